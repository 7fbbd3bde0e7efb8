// Classification of media files: the type codes of extensions, the categories of names with
// and without the media-information component, and the check of a sound file's extension
// against the stream facts the scripted component reports.
#include <cmath>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>
#include <GlobalFunc.h>
#include "components.h"
#include "test_support.h"

namespace {

// The extension is compared whole, without regard to case and without a dot: "JPG" gives 2, while
// ".jpg", "jpg " and "jp" give 0. Near relatives need a row of their own, as "tif" is known and
// "tiff" is not.
TEST(FindType, MapsExtensionsRowByRow) {
    struct {
        const WCHAR* extension;
        int code;
    } cases[] = {
        {TEXT("bmp"), 1},  {TEXT("JPG"), 2},  {TEXT("jpeg"), 2}, {TEXT("png"), 3},
        {TEXT("gif"), 4},  {TEXT("wbmp"), 5}, {TEXT("tif"), 6},  {TEXT("tiff"), 0},
        {TEXT("avi"), 7},  {TEXT("mpg"), 7},  {TEXT("MPEG"), 7}, {TEXT("3gp"), 7},
        {TEXT("mp4"), 7},  {TEXT("wmv"), 7},  {TEXT("asf"), 7},  {TEXT("divx"), 7},
        {TEXT("Mp3"), 8},  {TEXT("aac"), 8},  {TEXT("wav"), 8},  {TEXT("ogg"), 8},
        {TEXT("amr"), 8},  {TEXT("wma"), 8},  {TEXT("m4a"), 8},  {TEXT("mid"), 8},
        {TEXT("midi"), 8}, {TEXT("mmf"), 8},  {TEXT("pmd"), 8},  {TEXT("qcp"), 8},
        {TEXT("mmk"), 9},  {TEXT("CAF"), 9},  {TEXT("fwp"), 9},  {TEXT(""), 0},
        {TEXT(".jpg"), 0}, {TEXT("jpg "), 0}, {TEXT("jp"), 0},   {TEXT("txt"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.extension));
        EXPECT_EQ(CGlobalFunc::FindType(c.extension), c.code);
    }
}

// The category follows from the last extension: 300 for pictures, 301 for video, 302 for sound,
// 303 for names like ring.mmk and -1 for the rest. A dot in a folder name or at the very end gives
// no known extension. The containers mp4, 3gp and asf count as video here, since nobody can be
// asked about their content.
TEST(FindMediaType, FallsBackToTheExtensionWithoutTheComponent) {
    ComApartment apartment;
    struct {
        const WCHAR* path;
        int category;
    } cases[] = {
        {TEXT("photo.PNG"), 300},     {TEXT("C:\\a\\b.tif"), 300},  {TEXT("song.amr"), 302},
        {TEXT("ring.mmk"), 303},      {TEXT("readme.txt"), -1},     {TEXT("noextension"), -1},
        {TEXT("clip.mp4"), 301},      {TEXT("clip.3GP"), 301},      {TEXT("talk.asf"), 301},
        {TEXT("C:\\v1.2\\file"), -1}, {TEXT("archive.tar.gz"), -1}, {TEXT(""), -1},
        {TEXT("trailing.jpg."), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(CGlobalFunc::FindMediaType(c.path), c.category);
    }
}

// The facts the scripted component reports for every file.
struct Streams {
    // The tables fill these fields by position. {true, 1, true, 0, true, 1000} is a described file
    // of format 1 whose video has length 0 and whose audio has length 1000.
    bool described;
    LONG format;
    bool video;
    double videoLength;
    bool audio;
    double audioLength;
};

class ClassificationTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_component.Loaded());
        ASSERT_EQ(m_component.Registration(), S_OK);
    }
    void Report(const Streams& facts) {
        // Reset comes first, so the facts start from a clean script. A test that wants to change
        // more of the state has to do so after Report().
        m_component.Reset();
        QelMovieInfo streams;
        // Fields not set below keep the 0xEE bytes, so code that relied on one of them would work
        // with nonsense values instead of convenient zeros.
        std::memset(&streams, 0xEE, sizeof streams); // the bridge clears it first
        streams.bDescribed = facts.described;
        streams.nAudioFormat = facts.format;
        streams.bHasVideo = facts.video;
        streams.dVideoLength = facts.videoLength;
        streams.bHasAudio = facts.audio;
        streams.dAudioLength = facts.audioLength;
        ScriptedState& state = m_component.State();
        state.writeStreams = true;
        // The bytes are copied into the component's state, so the local record may go out of scope
        // before the call under test.
        std::memcpy(state.streams, &streams, sizeof streams);
    }

    ComApartment m_apartment;
    ScriptedComponent m_component;
};

// kVideo has an audio stream as well, so a file with both shows that video decides the category.
const Streams kSound = {true, 12, false, 0, true, 5000};
const Streams kVideo = {true, 1, true, 5000, true, 5000};

// The component is asked for mp4, 3gp and asf, whose extension does not tell sound from video. The
// last four rows report facts that contradict the extension, yet the category stays and the log
// shows no question: x.avi with sound alone is still 301.
TEST_F(ClassificationTest, FindMediaTypeAsksAboutContainersOfEitherKind) {
    struct {
        const WCHAR* path;
        Streams facts;
        int category;
        bool asked;
    } cases[] = {
        {TEXT("x.mp4"), kSound, 302, true},
        {TEXT("x.MP4"), kVideo, 301, true},
        {TEXT("x.3gp"), kSound, 302, true},
        {TEXT("x.asf"), kVideo, 301, true},
        {TEXT("x.asf"), kSound, 302, true},
        // A file the component could not describe keeps its extension's category.
        {TEXT("x.mp4"), {false, 0, false, 0, false, 0}, 301, true},
        {TEXT("x.avi"), kSound, 301, false},
        {TEXT("x.wma"), kVideo, 302, false},
        {TEXT("x.m4a"), kVideo, 302, false},
        {TEXT("x.jpg"), kVideo, 300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        Report(c.facts);
        EXPECT_EQ(CGlobalFunc::FindMediaType(c.path), c.category);
        CString asked = CString(TEXT("ReadStreams ")) + c.path;
        // The search gives -1 when the text is absent, so the comparison turns the log into a yes
        // or no. It also proves that the component saw the path as given.
        EXPECT_EQ(m_component.Log().Find(asked) != -1, c.asked) << ToUtf8(m_component.Log());
        EXPECT_TRUE(m_component.AllReleased());
    }
}

// Neither failure reaches the caller: whether the object cannot be created or its interface is
// refused, the extension's category is returned.
TEST_F(ClassificationTest, FindMediaTypeFallsBackWhenTheComponentFails) {
    m_component.Reset();
    m_component.State().createInstance = E_OUTOFMEMORY;
    EXPECT_EQ(CGlobalFunc::FindMediaType(TEXT("x.mp4")), 301);
    m_component.Reset();
    m_component.Refuse(IID_IQelMediaInfo);
    EXPECT_EQ(CGlobalFunc::FindMediaType(TEXT("x.3gp")), 301);
    EXPECT_TRUE(m_component.AllReleased());
}

// No extension looks like this, so finding it afterwards shows that the proposal was left alone
// and not, for instance, emptied.
const WCHAR kUntouched[] = TEXT("<untouched>");
// Comparisons with NaN are false, so it is not caught by a test for lengths of 0 or less.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The rows fix the order of the checks. A file that is not described passes by a MIDI-like name
// alone. With video, the video length decides and the extension is not looked at. With sound
// alone, the length comes first, so even x.mid fails at 0; then MIDI-like names pass, and then the
// format is held against the extension. Format 12 in x.wav is refused with "mp3" proposed, while
// format 0, 14 or -1 accepts x.mp3.
TEST_F(ClassificationTest, VerifyMediaTypeByExtChecksTheExtensionAgainstTheContent) {
    // Builds the facts of a file with sound and no video. The default length is positive, so rows
    // about formats get past the length check.
    auto sound = [](LONG format, double length = 5000) {
        return Streams{true, format, false, 0, true, length};
    };
    struct {
        const WCHAR* path;
        Streams facts;
        bool accepted;
        const WCHAR* proposed;
    } cases[] = {
        {TEXT("x.mp4"), sound(1), true, kUntouched},
        {TEXT("x.3gp"), sound(1), true, kUntouched},
        {TEXT("x.M4A"), sound(1), true, kUntouched},
        {TEXT("x.aac"), sound(1), false, TEXT("m4a")},
        {TEXT("x.amr"), sound(2), true, kUntouched},
        {TEXT("x.wav"), sound(2), false, TEXT("amr")},
        {TEXT("x.aac"), sound(3), true, kUntouched},
        {TEXT("x.aac"), sound(4), true, kUntouched},
        {TEXT("x.aac"), sound(5), true, kUntouched},
        {TEXT("x.mp3"), sound(5), false, TEXT("aac")},
        {TEXT("x.xyz"), sound(6), true, kUntouched},
        {TEXT("x.mp3"), sound(7), true, kUntouched},
        {TEXT("x.wav"), sound(8), true, kUntouched},
        {TEXT("x.asf"), sound(9), true, kUntouched},
        {TEXT("x.wma"), sound(9), true, kUntouched},
        {TEXT("x.mp3"), sound(9), false, TEXT("wma")},
        {TEXT("x.wav"), sound(10), true, kUntouched},
        {TEXT("x.ogg"), sound(10), false, TEXT("wav")},
        {TEXT("x.ogg"), sound(11), true, kUntouched},
        {TEXT("x.mp3"), sound(11), false, TEXT("ogg")},
        {TEXT("x.mp3"), sound(12), true, kUntouched},
        {TEXT("x.wav"), sound(12), false, TEXT("mp3")},
        {TEXT("x.qcp"), sound(13), true, kUntouched},
        {TEXT("x.mp3"), sound(13), false, TEXT("qcp")},
        {TEXT("x.mp3"), sound(0), true, kUntouched},
        {TEXT("x.mp3"), sound(14), true, kUntouched},
        {TEXT("x.mp3"), sound(-1), true, kUntouched},
        // MIDI-like names pass whatever the content.
        {TEXT("x.mid"), sound(12), true, kUntouched},
        {TEXT("x.MMF"), sound(2), true, kUntouched},
        // Lengths: 0 or less fails whatever the extension; NaN passes on to the format.
        {TEXT("x.mp3"), sound(12, 0), false, kUntouched},
        {TEXT("x.mp3"), sound(12, -0.0), false, kUntouched},
        {TEXT("x.mp3"), sound(12, -1), false, kUntouched},
        {TEXT("x.mid"), sound(12, 0), false, kUntouched},
        {TEXT("x.mp3"), sound(12, 0.5), true, kUntouched},
        {TEXT("x.mp3"), sound(12, kNaN), true, kUntouched},
        {TEXT("x.wav"), sound(12, kNaN), false, TEXT("mp3")},
        // Video: its own length decides, and no extension test follows.
        {TEXT("x.wav"), {true, 12, true, 1000, true, 0}, true, kUntouched},
        {TEXT("x.mp4"), {true, 1, true, 0, true, 1000}, false, kUntouched},
        {TEXT("x.avi"), {true, 0, true, kNaN, false, 0}, true, kUntouched},
        // Neither stream: nothing to test.
        {TEXT("x.wav"), {true, 12, false, 0, false, 0}, true, kUntouched},
        // Not described: only MIDI-like names pass.
        {TEXT("x.mp3"), {false, 12, false, 0, true, 5000}, false, kUntouched},
        {TEXT("tone.mid"), {false, 0, false, 0, false, 0}, true, kUntouched},
        {TEXT("tone.PMD"), {false, 0, false, 0, false, 0}, true, kUntouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        // Many rows share a path, so the format is traced too to tell them apart.
        SCOPED_TRACE(c.facts.format);
        Report(c.facts);
        // Set again for each row, because a refusal does not always write a proposal: a bad length
        // or an undescribed file leaves it alone, and only a mismatch of format and extension
        // fills it in.
        CString proposed = kUntouched;
        EXPECT_EQ(CGlobalFunc::VerifyMediaTypeByExt(c.path, proposed), c.accepted);
        EXPECT_EQ(proposed, CString(c.proposed));
        EXPECT_TRUE(m_component.AllReleased());
    }
}

// Without the component there are no facts, so this behaves like a file that is not described. The
// extension has to follow the last dot: "a.mid.txt" and a bare "mid" are refused.
TEST(VerifyMediaTypeByExt, AcceptsOnlyMidiLikeNamesWithoutTheComponent) {
    ComApartment apartment;
    struct {
        const WCHAR* path;
        bool accepted;
    } cases[] = {
        {TEXT("tone.mid"), true},   {TEXT("TONE.MIDI"), true}, {TEXT("a.mmf"), true},
        {TEXT("a.pmd"), true},      {TEXT("a.mp3"), false},    {TEXT("a.wav"), false},
        {TEXT("a.mid.txt"), false}, {TEXT("mid"), false},      {TEXT(""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        CString proposed = kUntouched;
        EXPECT_EQ(CGlobalFunc::VerifyMediaTypeByExt(c.path, proposed), c.accepted);
        EXPECT_EQ(proposed, CString(kUntouched));
    }
}

TEST(IsM4AFile, AnswersNothingWithoutTheComponent) {
    ComApartment apartment;
    // 7 is neither of the answers 0 and 1, so it shows whether the variable was written.
    int isMpeg4 = 7;
    EXPECT_EQ(CGlobalFunc::IsM4AFile(TEXT("C:\\Music\\x.aac"), isMpeg4), 0);
    EXPECT_EQ(isMpeg4, 7);
}

// There are two results: the return value says whether the question was answered, and isMpeg4 is
// written only if it was. Format 1 gives 1, while 3 and 0 give 0. S_FALSE counts as an answer;
// E_FAIL does not and leaves the 7 in place. Here the facts come through ReadInfo, where
// FindMediaType uses ReadStreams.
TEST_F(ClassificationTest, IsM4AFileAsksAboutAacNamesAlone) {
    auto sound = [](LONG format) { return Streams{true, format, false, 0, true, 5000}; };
    struct {
        const WCHAR* path;
        Streams facts;
        HRESULT status; // of the component's ReadInfo
        int answered;
        int isMpeg4; // 7: left alone
        bool asked;
    } cases[] = {
        {TEXT("x.aac"), sound(1), S_OK, 1, 1, true},
        {TEXT("C:\\Music\\x.AAC"), sound(1), S_OK, 1, 1, true},
        {TEXT("x.Aac"), sound(3), S_OK, 1, 0, true},
        {TEXT("x.aac"), sound(0), S_OK, 1, 0, true},
        {TEXT("x.aac"), sound(1), S_FALSE, 1, 1, true},
        {TEXT("x.aac"), sound(1), E_FAIL, 0, 7, true},
        {TEXT("aac"), sound(1), S_OK, 1, 1, true}, // no dot: the whole path is compared
        {TEXT("x.mp3"), sound(1), S_OK, 0, 7, false},
        {TEXT("x.m4a"), sound(1), S_OK, 0, 7, false},
        {TEXT("C:\\x.aac\\file"), sound(1), S_OK, 0, 7, false},
        {TEXT("x.aac.bak"), sound(1), S_OK, 0, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        Report(c.facts);
        // This has to follow Report(), which resets the state.
        m_component.State().status[kReadInfo] = c.status;
        int isMpeg4 = 7;
        EXPECT_EQ(CGlobalFunc::IsM4AFile(c.path, isMpeg4), c.answered);
        EXPECT_EQ(isMpeg4, c.isMpeg4);
        EXPECT_EQ(m_component.Log().Find(CString(TEXT("ReadInfo ")) + c.path) != -1, c.asked);
        EXPECT_TRUE(m_component.AllReleased());
    }
}

// Ties the two checks together on the same facts: format 1 under an aac name is refused with m4a
// proposed, and IsM4AFile answers 1 for it. A change to how one of them reads the format has to be
// matched in the other.
TEST_F(ClassificationTest, MpegFourAudioNamedAacIsFoundByBoth) {
    Report({true, 1, false, 0, true, 31000});
    CString proposed = kUntouched;
    EXPECT_FALSE(CGlobalFunc::VerifyMediaTypeByExt(TEXT("x.aac"), proposed));
    EXPECT_EQ(proposed, CString(TEXT("m4a")));
    // Starts at 0 so that the 1 below must come from the call.
    int isMpeg4 = 0;
    EXPECT_EQ(CGlobalFunc::IsM4AFile(TEXT("x.aac"), isMpeg4), 1);
    EXPECT_EQ(isMpeg4, 1);
}

} // namespace
