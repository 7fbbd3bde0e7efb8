// The library's media functions on real files, with the real component registered (and
// without it): the classification's edge cases, the bridge's calls, and CheckQelRegistry
// registering the component through QelRegistry.exe beside the program.
#include <cstdlib>
#include <gtest/gtest.h>
#include <strmif.h>
#include <GlobalFunc.h>
#include "components.h"
#include "fixtures.h"
#include "hostpath.h"
#include "test_support.h"

namespace {

// The converted path is a temporary that ends with this statement, so the characters are copied
// into the CString within it.
CString Windows(const std::string& host) {
    return CString(reinterpret_cast<const WCHAR*>(platform::ToWindowsPath(host).c_str()));
}

typedef HRESULT STDAPICALLTYPE EntryPoint();

// The component registered in the test prefix while the object lives.
class Registered {
public:
    // If the module does not load, the result stays E_FAIL, so Result() covers a failed load and a
    // failed registration alike.
    Registered() : m_module(LoadLibraryW(Windows(QELMEDIA_MODULE))) {
        if (m_module != nullptr)
            m_result = Entry("DllRegisterServer")();
    }
    ~Registered() {
        if (m_module == nullptr)
            return;
        // The entry point lies in the module, so it has to be called before the library is freed.
        Entry("DllUnregisterServer")();
        FreeLibrary(m_module);
    }
    // A copy would unregister the component and free the module a second time.
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;
    HRESULT Result() const { return m_result; }

private:
    EntryPoint* Entry(const char* name) {
        return reinterpret_cast<EntryPoint*>(
            reinterpret_cast<void*>(GetProcAddress(m_module, name)));
    }
    HMODULE m_module;
    HRESULT m_result = E_FAIL;
};

// A prefix of its own for one test, so that its registry starts empty.
class FreshPrefix {
public:
    FreshPrefix() {
        const char* old = std::getenv("GLOBALFUNC_PREFIX");
        // The value is copied because the pointer from getenv may not survive the setenv below.
        // The flag keeps an unset variable apart from an empty one, so that the destructor
        // restores the right state.
        m_old = old != nullptr ? old : "";
        m_hadOld = old != nullptr;
        setenv("GLOBALFUNC_PREFIX", (m_folder / "prefix").c_str(), 1);
    }
    ~FreshPrefix() {
        if (m_hadOld)
            setenv("GLOBALFUNC_PREFIX", m_old.c_str(), 1);
        else
            unsetenv("GLOBALFUNC_PREFIX");
    }
    FreshPrefix(const FreshPrefix&) = delete;
    FreshPrefix& operator=(const FreshPrefix&) = delete;

private:
    // Members go after the destructor body has run, so the variable no longer points into this
    // folder when the folder is destroyed.
    fixtures::HostFolder m_folder;
    std::string m_old;
    bool m_hadOld;
};

class BridgeTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so no test runs without a registered component.
    void SetUp() override { ASSERT_EQ(m_registered.Result(), S_OK); }

    // The new name is chosen apart from the contents, so a test can give a file an extension that
    // does not fit it.
    CString Copy(const char* fixture, const char* as) {
        return Windows(fixtures::CopyMedia(fixture, m_folder.Path(), as));
    }

    // The order matters: COM is set up before the component is registered. Destruction runs
    // backwards, so the copied files go first and the component is unregistered while COM is still
    // up.
    ComApartment m_apartment;
    Registered m_registered;
    fixtures::HostFolder m_folder;
};

TEST_F(BridgeTest, VerifyEachSoundFileByWhatItHolds) {
    // On a refusal the proposal names the extension that fits the contents: tone.mp3 as x.wav
    // gives mp3. The dash shows whether the function wrote anything. For tone.mid as x.mp3 it
    // refuses without a proposal.
    struct {
        const char* fixture;
        const char* as;
        bool accepted;
        const WCHAR* proposed; // "-": left untouched
    } cases[] = {
        {"tone.mp3", "x.mp3", true, TEXT("-")},
        {"tone.mp3", "x.wav", false, TEXT("mp3")}, // an MP3 stream named as a WAVE file
        {"tone.m4a", "x.m4a", true, TEXT("-")},
        {"tone.m4a", "x.aac", false, TEXT("m4a")}, // MPEG-4 audio named as ADTS
        {"sound.3gp", "x.3gp", true, TEXT("-")},
        {"amr.3gp", "x.amr", false, TEXT("m4a")}, // AMR inside 3GP: not an .amr file
        {"tone.amr", "x.amr", true, TEXT("-")},
        {"wide.amr", "x.3gp", false, TEXT("amr")},
        {"tone.aac", "x.aac", true, TEXT("-")},
        {"tone.aac", "x.m4a", false, TEXT("aac")},
        {"mpeg2.aac", "x.aac", true, TEXT("-")},
        {"tone.latm", "x.aac", true, TEXT("-")},
        {"tone.wav", "x.wav", true, TEXT("-")},
        {"mp3.wav", "x.wav", true, TEXT("-")}, // a WAVE file whatever its codec
        {"mp3.wav", "x.mp3", false, TEXT("wav")},
        {"tone.ogg", "x.ogg", true, TEXT("-")},
        {"tone.ogg", "x.mp3", false, TEXT("ogg")},
        {"tone.wma", "x.wma", true, TEXT("-")},
        {"tone.wma", "x.asf", true, TEXT("-")},
        {"tone.wma", "x.wav", false, TEXT("wma")},
        {"tone.qcp", "x.qcp", true, TEXT("-")},
        {"tone.qcp", "x.amr", false, TEXT("qcp")},
        {"tone.flac", "x.mp3", true, TEXT("-")}, // no extension rule
        {"tone.webm", "x.ogg", true, TEXT("-")},
        {"video.mp4", "x.mp3", true, TEXT("-")}, // video gets no further test
        {"tone.mid", "tone.mid", true, TEXT("-")},
        {"tone.mid", "x.mp3", false, TEXT("-")}, // not described
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " as " + c.as);
        // Set again for each case, so a proposal from the case before cannot pass for a new one.
        CString proposed = TEXT("-");
        EXPECT_EQ(CGlobalFunc::VerifyMediaTypeByExt(Copy(c.fixture, c.as), proposed), c.accepted);
        EXPECT_EQ(proposed, c.proposed);
    }
}

TEST_F(BridgeTest, ClassifyMpeg4AndAsfFilesByTheirStreams) {
    // Under the same name x.mp4, video.mp4 gives 301 and sound.mp4 gives 302, so the streams
    // decide and not the extension.
    struct {
        const char* fixture;
        const char* as;
        int category;
    } cases[] = {
        {"video.mp4", "x.mp4", 301}, {"sound.mp4", "x.mp4", 302}, {"sound.3gp", "x.3gp", 302},
        {"amr.3gp", "x.3gp", 302},   {"tone.wma", "x.asf", 302},  {"cover.m4a", "x.mp4", 302},
        {"tone.mp3", "x.mp3", 302},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " as " + c.as);
        EXPECT_EQ(CGlobalFunc::FindMediaType(Copy(c.fixture, c.as)), c.category);
    }
}

TEST_F(BridgeTest, TellMpeg4AudioNamedAac) {
    // Two answers are checked: the return value tells whether the question was decided, and the
    // flag tells whether the file is MPEG-4. The extension test ignores case, as x.AAC shows.
    struct {
        const char* fixture;
        const char* as;
        int answered;
        int flag; // 7: left untouched
    } cases[] = {
        {"tone.m4a", "x.aac", 1, 1},
        {"tone.aac", "x.AAC", 1, 0},
        {"tone.m4a", "x.m4a", 0, 7}, // not asked: the extension is no aac
        {"tone.mid", "x.aac", 0, 7}, // not described
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " as " + c.as);
        // 7 is neither of the two real answers, so a flag that was not written can be told from
        // one set to 0.
        int flag = 7;
        EXPECT_EQ(CGlobalFunc::IsM4AFile(Copy(c.fixture, c.as), flag), c.answered);
        EXPECT_EQ(flag, c.flag);
    }
}

TEST_F(BridgeTest, DescribeAndTagThroughThePlainFunctions) {
    CString path = Copy("tone.mp3", "song.mp3");
    QelMovieInfo streams = {};
    EXPECT_EQ(GetAVInfo(&path, &streams), 0);
    EXPECT_EQ(streams.bDescribed, 1);
    // The length may be off by one MPEG audio frame: 1152 samples at 44.1 per millisecond, about
    // 26 ms around 2000.
    EXPECT_NEAR(streams.dAudioLength, 2000, 1152 / 44.1);

    WCHAR title[] = TEXT("Title");
    QelMetaInfo change = {};
    change.pszTitle = title;
    change.nTrack = 4;
    // The mask names the members that carry a value: here the title and the track.
    change.dwFields = QEL_META_TITLE | QEL_META_TRACK;
    EXPECT_EQ(CGlobalFunc::ChangeMediaMetaInfo(path, &change), 0);
    QelMetaInfo tags = {};
    // Cleared so that the format checked below comes from this call and not from the first one.
    streams = {};
    EXPECT_EQ(GetMetaInfo(&path, &streams, &tags), 0);
    EXPECT_EQ(streams.nAudioFormat, QEL_FORMAT_MPEG_AUDIO);
    EXPECT_EQ(CString(tags.pszTitle), CString(title));
    EXPECT_EQ(tags.nTrack, 4);
    // The call filled tags with text that is released here, so the title is compared first. The
    // change record is not released, because its title points to the local array.
    QelFreeMetaInfo(&tags);

    QelGraceTagID identifier = {};
    identifier.szID[0] = 'q';
    EXPECT_EQ(SetGraceTagID(&path, &identifier), 0);
    // The first character is wiped, so the q compared below must have been read back from the
    // file.
    identifier.szID[0] = 0;
    EXPECT_EQ(CGlobalFunc::GetMediaGraceTagID(path, &identifier), 0);
    EXPECT_EQ(CString(identifier.szID), CString(TEXT("q")));

    CString ogg = Copy("tone.ogg", "song.ogg");
    QelOggInfo comments = {};
    EXPECT_EQ(GetMetaInfoOgg(&ogg, &comments), 0);
    EXPECT_NE(comments.pszVendor, nullptr);
    QelFreeOggInfo(&comments);
    EXPECT_LT(GetMetaInfoOgg(&path, &comments), 0); // no Ogg file
}

TEST(BridgeWithoutComponent, FallsBackToTheExtensions) {
    FreshPrefix prefix;
    ComApartment apartment;
    fixtures::HostFolder folder;
    CString sound = Windows(fixtures::CopyMedia("sound.mp4", folder.Path()));
    // With the component registered, this fixture named x.mp4 is classified as 302. Without it
    // just the extension counts, and .mp4 gives 301.
    EXPECT_EQ(CGlobalFunc::FindMediaType(sound), 301);
    CString proposed = TEXT("-");
    // What cannot be described is refused under .mp4 but accepted under .mid, and neither call
    // writes a proposal.
    EXPECT_FALSE(CGlobalFunc::VerifyMediaTypeByExt(sound, proposed));
    EXPECT_TRUE(CGlobalFunc::VerifyMediaTypeByExt(Windows(fixtures::Media("tone.mid")), proposed));
    EXPECT_EQ(proposed, TEXT("-"));
}

TEST(CheckQelRegistry, RegistersTheComponentThroughTheProgramBesideTheApplication) {
    // Declared first and so destroyed last: the variable is restored after COM has shut down.
    FreshPrefix prefix;
    ComApartment apartment;
    IBaseFilter* filter = nullptr;
    // This failure proves that the fresh registry does not know the component, so the success
    // below is the work of CheckQelRegistry. The pointer stays null, and there is nothing to
    // release.
    EXPECT_EQ(CoCreateInstance(CLSID_QelMediaReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&filter)),
              REGDB_E_CLASSNOTREG);
    // QelRegistry.exe beside this program is a link to the built one.
    CGlobalFunc::CheckQelRegistry();
    QelMovieInfo streams = {};
    // The fixture is read in place, without a copy, since nothing here writes to it.
    CString path = Windows(fixtures::Media("tone.m4a"));
    EXPECT_EQ(GetAVInfo(&path, &streams), 0);
    EXPECT_EQ(streams.bDescribed, 1);
    EXPECT_EQ(streams.nAudioFormat, QEL_FORMAT_MPEG4);
}

} // namespace
