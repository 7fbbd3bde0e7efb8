// The six functions that reach the media-information component, and their CGlobalFunc
// wrappers, driven through every step by the scripted component (tests/components/scripted):
// which class is created, which interfaces are asked for, what each call passes and returns,
// and that every reference is given back.
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <objbase.h>
#include <strmif.h>
#include <GlobalFunc.h>
#include "components.h"
#include "test_support.h"

namespace {

// Records of every kind, filled with a pattern that shows whether anyone wrote to them.
struct Records {
    // The buffers stand in for the records and are aligned so that they can be used through record
    // pointers. Their sizes, 176 and three times 256 bytes, are multiples of 8, so there is no
    // padding between them and the object can be compared byte by byte.
    alignas(8) BYTE streams[sizeof(QelMovieInfo)];
    alignas(8) BYTE tags[256];
    alignas(8) BYTE identifier[256];
    alignas(8) BYTE comments[256];

    explicit Records(BYTE pattern = 0xA5) { std::memset(this, pattern, sizeof *this); }
    QelMovieInfo* Streams() { return reinterpret_cast<QelMovieInfo*>(streams); }
    QelMetaInfo* Tags() { return reinterpret_cast<QelMetaInfo*>(tags); }
    QelGraceTagID* Identifier() { return reinterpret_cast<QelGraceTagID*>(identifier); }
    QelOggInfo* Comments() { return reinterpret_cast<QelOggInfo*>(comments); }
    // The comparison starts at the first member of a fresh object and runs over the whole size, so
    // it covers the four buffers. It holds for the default pattern; records filled with another
    // one count as touched.
    bool Untouched() const { return std::memcmp(this, Records().streams, sizeof *this) == 0; }
};

// The values are used as indexes into kNames and into the interface and method tables further
// down, so a new function needs an entry at the same position in each.
enum Function {
    kGetMetaInfo,
    kGetAVInfo,
    kGetGraceTagID,
    kChangeMetaInfo,
    kSetGraceTagID,
    kGetMetaInfoOgg
};

const char* const kNames[] = {"GetMetaInfo",    "GetAVInfo",     "GetGraceTagID",
                              "ChangeMetaInfo", "SetGraceTagID", "GetMetaInfoOgg"};

LONG CallPlain(Function function, CString* path, Records& records) {
    switch (function) {
    case kGetMetaInfo:
        return GetMetaInfo(path, records.Streams(), records.Tags());
    case kGetAVInfo:
        return GetAVInfo(path, records.Streams());
    case kGetGraceTagID:
        return GetGraceTagID(path, records.Identifier());
    case kChangeMetaInfo:
        return ChangeMetaInfo(path, records.Tags());
    case kSetGraceTagID:
        return SetGraceTagID(path, records.Identifier());
    case kGetMetaInfoOgg:
        return GetMetaInfoOgg(path, records.Comments());
    }
    // Reached when a function has no case above. The tests do not expect 1 anywhere, so a
    // forgotten case shows up as a failure.
    return 1;
}

// The wrappers take the path by reference where the plain functions take a pointer, so a null path
// can be tried on the plain functions alone.
LONG CallWrapper(Function function, CString& path, Records& records) {
    switch (function) {
    case kGetMetaInfo:
        return CGlobalFunc::GetMediaMetaInfo(path, records.Streams(), records.Tags());
    case kGetAVInfo:
        return CGlobalFunc::GetMediaAVInfo(path, records.Streams());
    case kGetGraceTagID:
        return CGlobalFunc::GetMediaGraceTagID(path, records.Identifier());
    case kChangeMetaInfo:
        return CGlobalFunc::ChangeMediaMetaInfo(path, records.Tags());
    case kSetGraceTagID:
        return CGlobalFunc::SetMediaGraceTagID(path, records.Identifier());
    case kGetMetaInfoOgg:
        return CGlobalFunc::GetMediaMetaInfoOgg(path, records.Comments());
    }
    return 1;
}

const Function kAll[] = {kGetMetaInfo,    kGetAVInfo,     kGetGraceTagID,
                         kChangeMetaInfo, kSetGraceTagID, kGetMetaInfoOgg};

// Here the scripted component is not registered, so creating the class fails before a record is
// passed on. Both calls share one Records object, and a single check at the end covers them.
TEST(MediaBridge, WithoutTheComponentNothingIsTouched) {
    ComApartment apartment;
    for (Function function : kAll) {
        SCOPED_TRACE(kNames[function]);
        CString path(TEXT("C:\\Music\\song.mp3"));
        Records records;
        EXPECT_EQ(CallPlain(function, &path, records), REGDB_E_CLASSNOTREG);
        EXPECT_EQ(CallWrapper(function, path, records), REGDB_E_CLASSNOTREG);
        EXPECT_TRUE(records.Untouched());
    }
}

class MediaBridgeTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // component that did not load or register.
        ASSERT_TRUE(m_component.Loaded());
        ASSERT_EQ(m_component.Registration(), S_OK);
    }
    // Calls the plain function and then its wrapper, as the script says, and requires both to
    // answer alike, to log the same calls and to give every reference back. Returns the log.
    LONG Call(Function function, CString path, Records& records,
              const std::function<void(ScriptedState&)>& script, CString& log) {
        // The script is applied after each Reset, once for the plain call and once for the
        // wrapper. A script therefore has to set up what it needs by itself and must stand being
        // run twice.
        m_component.Reset();
        script(m_component.State());
        LONG plain = CallPlain(function, &path, records);
        // The log is copied out before the second Reset, so that the wrapper's log can be held
        // against it.
        log = m_component.Log();
        EXPECT_TRUE(m_component.AllReleased());
        // The wrapper writes into records of its own, so the caller's hold just what the plain
        // call left there. From the wrapper, the answer, the log and the released references are
        // checked, not the contents.
        Records again;
        m_component.Reset();
        script(m_component.State());
        EXPECT_EQ(CallWrapper(function, path, again), plain) << "the wrapper answers alike";
        EXPECT_EQ(m_component.Log(), log);
        EXPECT_TRUE(m_component.AllReleased());
        return plain;
    }

    // Members are destroyed in reverse order, so the component goes away while the COM apartment
    // still stands. Swapping the two would break that.
    ComApartment m_apartment;
    ScriptedComponent m_component;
};

// The log of a call that went through: the object, the interface, the method, the release.
CString Through(const WCHAR* object, const WCHAR* iface, const WCHAR* method, const WCHAR* path) {
    // For the reader's ReadInfo this gives four lines: create Reader IBaseFilter, query
    // IQelMediaInfo, ReadInfo with the path, destroy Reader. The failure tests count on that
    // number.
    CString log;
    log.Format(TEXT("create %s IBaseFilter\nquery %s\n%s %s\ndestroy %s\n"), object, iface, method,
               path, object);
    return log;
}

// Five functions make one query and one method call that carries the path. The Ogg function first
// loads the file through IFileSourceFilter and then asks the same object for its comments, so the
// path appears at Load and not at ReadComments.
TEST_F(MediaBridgeTest, EachFunctionTakesItsClassInterfaceAndMethod) {
    const WCHAR* path = TEXT("C:\\Music\\song.mp3");
    struct {
        Function function;
        CString log;
    } cases[] = {
        {kGetMetaInfo, Through(TEXT("Reader"), TEXT("IQelMediaInfo"), TEXT("ReadInfo"), path)},
        {kGetAVInfo, Through(TEXT("Reader"), TEXT("IQelMediaInfo"), TEXT("ReadStreams"), path)},
        {kGetGraceTagID,
         Through(TEXT("Reader"), TEXT("IQelGraceTagReader"), TEXT("ReadGraceTagID"), path)},
        {kChangeMetaInfo,
         Through(TEXT("TagWriter"), TEXT("IQelTagWriter"), TEXT("WriteTags"), path)},
        {kSetGraceTagID,
         Through(TEXT("TagWriter"), TEXT("IQelGraceTagWriter"), TEXT("WriteGraceTagID"), path)},
        {kGetMetaInfoOgg,
         CString(TEXT("create OggReader IBaseFilter\nquery IFileSourceFilter\nLoad ")) + path +
             TEXT("\nquery IQelOggComments\nReadComments\ndestroy OggReader\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kNames[c.function]);
        Records records;
        CString log;
        EXPECT_EQ(Call(
                      c.function, path, records, [](ScriptedState&) {}, log),
                  0);
        // The whole log is compared, so an extra call, a missing one or a changed order fails too.
        EXPECT_EQ(log, c.log);
        EXPECT_TRUE(records.Untouched()) << "the script wrote nothing";
    }
}

TEST_F(MediaBridgeTest, FailuresComeBackAsTheyHappen) {
    // The top bit is set, which makes this a failure code. The literal is unsigned and needs the
    // cast to become a signed HRESULT.
    const HRESULT kUnknownType = static_cast<HRESULT>(0x80040240);
    // Both tables are indexed by Function. For the Ogg function they name its first step, the
    // load; the steps after it have a test of their own.
    const IID* const interfaceOf[] = {&IID_IQelMediaInfo,      &IID_IQelMediaInfo,
                                      &IID_IQelGraceTagReader, &IID_IQelTagWriter,
                                      &IID_IQelGraceTagWriter, &IID_IFileSourceFilter};
    const ScriptedMethod methodOf[] = {kReadInfo,  kReadStreams,     kReadGraceTagID,
                                       kWriteTags, kWriteGraceTagID, kLoad};
    for (Function function : kAll) {
        SCOPED_TRACE(kNames[function]);
        // GetAVInfo drops the status of ReadStreams, but failures to create the object or to get
        // its interface still come back.
        bool statusIgnored = function == kGetAVInfo;
        // The rows are built anew for each function, because their scripts and expected values
        // depend on it. The line counts follow the call: 0 when no class object is given, 1 for a
        // failed create, 3 for create, refused query and destroy, 4 for a full call. S_FALSE
        // counts as success and comes back as S_OK, so the Ogg function carries on from the load
        // to all 6 lines.
        struct {
            const char* name;
            std::function<void(ScriptedState&)> script;
            HRESULT expected;
            int logLines; // how far the call came
        } cases[] = {
            {"no class object", [](ScriptedState& s) { s.getClassObject = E_OUTOFMEMORY; },
             E_OUTOFMEMORY, 0},
            {"no object", [](ScriptedState& s) { s.createInstance = E_ACCESSDENIED; },
             E_ACCESSDENIED, 1},
            {"no interface",
             [&](ScriptedState& s) { s.refused[s.refusedCount++] = *interfaceOf[function]; },
             E_NOINTERFACE, 3},
            {"the method fails",
             [&](ScriptedState& s) { s.status[methodOf[function]] = kUnknownType; },
             statusIgnored ? S_OK : kUnknownType, 4},
            {"the method gives S_FALSE",
             [&](ScriptedState& s) { s.status[methodOf[function]] = S_FALSE; }, S_OK,
             function == kGetMetaInfoOgg ? 6 : 4},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Records records;
            CString log;
            EXPECT_EQ(Call(function, TEXT("C:\\x.ogg"), records, c.script, log), c.expected);
            // Each log entry ends in a line break, so counting the breaks counts the entries.
            int lines = 0;
            for (int i = 0; i < log.GetLength(); ++i)
                lines += log[i] == TEXT('\n') ? 1 : 0;
            EXPECT_EQ(lines, c.logLines) << ToUtf8(log);
        }
    }
}

// Each row gets one step further than the one before: 4 lines when the load fails, 5 when the
// comment interface is refused, 6 when reading the comments fails. The last line is the destroy in
// each of them, so the object is given back on these early ways out too.
TEST_F(MediaBridgeTest, OggCommentsAreAskedForOnlyAfterALoad) {
    struct {
        const char* name;
        std::function<void(ScriptedState&)> script;
        HRESULT expected;
        const WCHAR* log;
    } cases[] = {
        {"the load fails", [](ScriptedState& s) { s.status[kLoad] = E_FAIL; }, E_FAIL,
         TEXT("create OggReader IBaseFilter\nquery IFileSourceFilter\nLoad C:\\x.ogg\ndestroy "
              "OggReader\n")},
        {"no comment interface",
         [](ScriptedState& s) { s.refused[s.refusedCount++] = IID_IQelOggComments; }, E_NOINTERFACE,
         TEXT("create OggReader IBaseFilter\nquery IFileSourceFilter\nLoad C:\\x.ogg\nquery "
              "IQelOggComments\ndestroy OggReader\n")},
        {"the comments fail", [](ScriptedState& s) { s.status[kReadComments] = E_UNEXPECTED; },
         E_UNEXPECTED,
         TEXT("create OggReader IBaseFilter\nquery IFileSourceFilter\nLoad C:\\x.ogg\nquery "
              "IQelOggComments\nReadComments\ndestroy OggReader\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Records records;
        CString log;
        EXPECT_EQ(Call(kGetMetaInfoOgg, TEXT("C:\\x.ogg"), records, c.script, log), c.expected);
        EXPECT_EQ(log, CString(c.log));
    }
}

TEST_F(MediaBridgeTest, RecordsCarryWhatTheComponentWrote) {
    QelMovieInfo streams = {};
    streams.bDescribed = 1;
    streams.nAudioFormat = 12;
    streams.bHasAudio = 1;
    streams.dAudioLength = 183000.5;
    const BYTE record[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // One script serves the six functions: it offers both stream facts and a 16-byte record. What
    // arrives, and in which buffer, then depends on the method each function calls and the pointer
    // it passes.
    auto script = [&](ScriptedState& s) {
        s.writeStreams = true;
        std::memcpy(s.streams, &streams, sizeof streams);
        s.writeRecord = true;
        std::memcpy(s.record, record, sizeof record);
        s.status[kReadStreams] = E_FAIL; // still written, still 0
    };
    struct {
        Function function;
        bool streams;
        // 0 can mean none because streams lies at offset 0 and no row expects the record there.
        // The other buffers start at 176, 432 and 688.
        size_t recordOffset; // where the 16 bytes land, or 0 for none
    } cases[] = {
        {kGetMetaInfo, true, offsetof(Records, tags)},
        {kGetAVInfo, true, 0},
        {kGetGraceTagID, false, offsetof(Records, identifier)},
        {kChangeMetaInfo, false, offsetof(Records, tags)},
        {kSetGraceTagID, false, offsetof(Records, identifier)},
        {kGetMetaInfoOgg, false, offsetof(Records, comments)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kNames[c.function]);
        Records records;
        CString log;
        EXPECT_EQ(Call(c.function, TEXT("C:\\a.mp3"), records, script, log), 0);
        // The expected image starts from the fill pattern and gets just the bytes that should
        // arrive. Comparing whole objects therefore also catches a write into the wrong buffer or
        // past the 16 bytes.
        Records expected;
        if (c.streams)
            std::memcpy(expected.streams, &streams, sizeof streams);
        if (c.recordOffset != 0)
            std::memcpy(reinterpret_cast<BYTE*>(&expected) + c.recordOffset, record, sizeof record);
        EXPECT_EQ(std::memcmp(&records, &expected, sizeof records), 0);
    }
}

// The functions hand null record pointers on, and the E_POINTER comes from the component. The
// fixture's Call() takes real records, so these rows call the plain functions directly and leave
// the wrappers out.
TEST_F(MediaBridgeTest, NullRecordsAreTheComponentsToRefuse) {
    Records records;
    struct {
        const char* name;
        std::function<LONG(CString*)> call;
        LONG expected;
    } cases[] = {
        {"GetMetaInfo without streams",
         [&](CString* p) { return GetMetaInfo(p, nullptr, records.Tags()); }, E_POINTER},
        {"GetMetaInfo without tags",
         [&](CString* p) { return GetMetaInfo(p, records.Streams(), nullptr); }, E_POINTER},
        // GetAVInfo only says that the component was reached.
        {"GetAVInfo", [](CString* p) { return GetAVInfo(p, nullptr); }, 0},
        {"GetGraceTagID", [](CString* p) { return GetGraceTagID(p, nullptr); }, E_POINTER},
        {"ChangeMetaInfo", [](CString* p) { return ChangeMetaInfo(p, nullptr); }, E_POINTER},
        {"SetGraceTagID", [](CString* p) { return SetGraceTagID(p, nullptr); }, E_POINTER},
        {"GetMetaInfoOgg", [](CString* p) { return GetMetaInfoOgg(p, nullptr); }, E_POINTER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_component.Reset();
        CString path(TEXT("C:\a.mp3"));
        EXPECT_EQ(c.call(&path), c.expected);
        EXPECT_TRUE(m_component.AllReleased());
        EXPECT_TRUE(records.Untouched());
    }
}

TEST_F(MediaBridgeTest, PathsReachTheComponentUnchanged) {
    CString longPath = TEXT("C:\\");
    while (longPath.GetLength() < 32000)
        longPath += TEXT("abcdefghij\\");
    // The loop stops at 3 + 2909 * 11 = 32002 characters. Cutting to 31996 and adding ".mp3" gives
    // exactly 32000, far more than MAX_PATH.
    longPath = longPath.Left(31996) + TEXT(".mp3");
    for (Function function : kAll) {
        SCOPED_TRACE(kNames[function]);
        // A null path reaches it as a null string, which it refuses.
        Records records;
        m_component.Reset();
        // GetAVInfo again gives 0, because the refusal is the status of the method it ignores.
        EXPECT_EQ(CallPlain(function, nullptr, records), function == kGetAVInfo ? 0 : E_POINTER);
        EXPECT_TRUE(m_component.AllReleased());
        for (const CString& path : {CString(), longPath}) {
            // The length is traced and not the text, which would flood the output for the long
            // path.
            SCOPED_TRACE(path.GetLength());
            m_component.Reset();
            CString copy(path);
            EXPECT_EQ(CallPlain(function, &copy, records), 0);
            // The space before and the line break after the path make sure that it arrived whole.
            // For the empty path the search is for a space directly followed by a line break.
            // Unlike a null path, an empty one is accepted.
            EXPECT_NE(m_component.Log().Find(CString(TEXT(" ")) + path + TEXT("\n")), -1);
            EXPECT_TRUE(m_component.AllReleased());
        }
    }
}

TEST_F(MediaBridgeTest, AComponentWithoutDllGetClassObjectFailsCleanly) {
    // The reader's class is pointed at a library that is no COM server, after SetUp has registered
    // the scripted one. The null value name stands for the key's default value, where COM looks up
    // the server's path.
    RegistryValue server(HKEY_CLASSES_ROOT, InprocServerKey(CLSID_QelMediaReader), nullptr,
                         TestProgramFolder() + TEXT("Lang\\Fixture_DEU.dll"));
    CString path(TEXT("C:\\a.mp3"));
    Records records;
    LONG result = GetMetaInfo(&path, records.Streams(), records.Tags());
    // The exact code is left open. It has to be a failure, and a different one from a class that
    // is not registered.
    EXPECT_LT(result, 0);
    EXPECT_NE(result, REGDB_E_CLASSNOTREG);
    EXPECT_TRUE(records.Untouched());
    // An empty log shows that the scripted component was not entered.
    EXPECT_EQ(m_component.Log(), CString());
}

} // namespace
