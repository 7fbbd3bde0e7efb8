// The component through COM, as the library and applications reach it: registered in the test
// prefix, created in process as IBaseFilter, asked for the suite's interfaces.
#include <cstring>
#include <gtest/gtest.h>
#include <strmif.h>
#include <sys/stat.h>
#include <vfwmsgs.h>
#include <GlobalFunc.h>
#include "components.h"
#include "fixtures.h"
#include "hostpath.h"
#include "media.h"
#include "test_support.h"

namespace {

// Converts a host path into the UTF-16 Windows form the component's methods take. The string is
// returned by value, so a pointer from c_str() on the result is good only until the end of the
// full expression. Tests that pass the path more than once keep it in a named variable.
std::u16string Windows(const std::string& host) {
    return platform::ToWindowsPath(host);
}

// A function type, not a pointer type, hence EntryPoint* at the uses. It fits the exports called
// here, DllRegisterServer, DllUnregisterServer and DllCanUnloadNow, which take no arguments and
// return an HRESULT.
typedef HRESULT STDAPICALLTYPE EntryPoint();

// The callers invoke the result at once, and GetProcAddress gives null for an unknown name, so the
// name must be one the module exports.
EntryPoint* Entry(HMODULE module, const char* name) {
    return reinterpret_cast<EntryPoint*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The component loaded and registered for one test, unregistered afterwards.
class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, but GoogleTest still calls TearDown, which
        // is why TearDown checks m_module for null.
        m_module = LoadLibraryW(Windows(QELMEDIA_MODULE).c_str());
        ASSERT_NE(m_module, nullptr);
        // CoCreateInstance finds the module through the registry, so Create works only after this
        // call.
        ASSERT_EQ(Entry(m_module, "DllRegisterServer")(), S_OK);
    }
    void TearDown() override {
        if (m_module != nullptr) {
            // Unregistering comes before FreeLibrary because the function being called lives in
            // the module.
            EXPECT_EQ(Entry(m_module, "DllUnregisterServer")(), S_OK);
            FreeLibrary(m_module);
        }
    }

    // Creates the object as IBaseFilter, asks it for the wanted interface and drops the first
    // pointer, so the returned pointer carries the reference the caller must release. Failures are
    // recorded without ending the test and give null, so callers assert on the result before using
    // it. Interface and iid must name the same interface, since the cast hides a mismatch from the
    // compiler.
    template <class Interface> Interface* Create(REFCLSID clsid, REFIID iid) {
        IBaseFilter* filter = nullptr;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&filter)),
                  S_OK);
        if (filter == nullptr)
            return nullptr;
        Interface* wanted = nullptr;
        EXPECT_EQ(filter->QueryInterface(iid, reinterpret_cast<void**>(&wanted)), S_OK);
        filter->Release();
        return wanted;
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it spans
    // loading, the test body and unregistering.
    ComApartment m_apartment;
    HMODULE m_module = nullptr;
    // A temporary folder of this test's own, deleted with its contents after TearDown. Tests that
    // write work on copies in it, so the cached fixtures shared with other test processes stay
    // unchanged.
    fixtures::HostFolder m_folder;
};

TEST_F(ComponentTest, ServesThreeFiltersThatOfferTheirOwnInterfaces) {
    struct {
        const CLSID& clsid;
        // Holds addresses of the IID constants. The lookup below compares these pointers, not the
        // GUID values, so both tables must refer to the same constants.
        std::vector<const IID*> offered;
    } cases[] = {
        {CLSID_QelMediaReader, {&IID_IQelMediaInfo, &IID_IQelGraceTagReader}},
        {CLSID_QelMediaTagWriter, {&IID_IQelTagWriter, &IID_IQelGraceTagWriter}},
        {CLSID_QelOggReader, {&IID_IFileSourceFilter, &IID_IQelOggComments}},
    };
    // The union of the interfaces in the cases. Each filter is asked for all six:
    // CLSID_QelOggReader, for example, must grant IFileSourceFilter and IQelOggComments and refuse
    // the other four. An interface missing from this list is not checked for refusal.
    const IID* suite[] = {&IID_IQelMediaInfo,      &IID_IQelGraceTagReader, &IID_IQelTagWriter,
                          &IID_IQelGraceTagWriter, &IID_IFileSourceFilter,  &IID_IQelOggComments};
    for (const auto& c : cases) {
        // A GUID in text form has 32 digits, 4 hyphens and 2 braces, 38 characters, and the
        // terminator makes 39.
        WCHAR name[39];
        StringFromGUID2(c.clsid, name, 39);
        SCOPED_TRACE(ToUtf8(name));
        IBaseFilter* filter = Create<IBaseFilter>(c.clsid, IID_IBaseFilter);
        ASSERT_NE(filter, nullptr);
        CLSID clsid{};
        EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
        EXPECT_TRUE(IsEqualCLSID(clsid, c.clsid));
        // Starts with the opposite of the expected value, so the check passes only if GetState
        // really writes the state.
        FILTER_STATE state = State_Running;
        EXPECT_EQ(filter->GetState(0, &state), S_OK);
        EXPECT_EQ(state, State_Stopped);
        EXPECT_EQ(filter->Run(0), S_OK);
        EXPECT_EQ(filter->GetState(0, &state), S_OK);
        EXPECT_EQ(state, State_Running);
        EXPECT_EQ(filter->Stop(), S_OK);
        FILTER_INFO info;
        // The pattern makes a member that QueryFilterInfo leaves unwritten show up as a non-empty
        // name or a non-null graph.
        std::memset(&info, 0xAB, sizeof info);
        EXPECT_EQ(filter->QueryFilterInfo(&info), S_OK);
        EXPECT_EQ(info.achName[0], 0);
        EXPECT_EQ(info.pGraph, nullptr);
        // A non-null dummy that is never dereferenced. It shows that FindPin clears the pointer
        // when it finds nothing.
        IPin* pin = reinterpret_cast<IPin*>(1);
        EXPECT_EQ(filter->FindPin(TEXT("Output"), &pin), VFW_E_NOT_FOUND);
        EXPECT_EQ(pin, nullptr);
        for (const IID* iid : suite) {
            bool offered = std::find(c.offered.begin(), c.offered.end(), iid) != c.offered.end();
            IUnknown* unknown = nullptr;
            EXPECT_EQ(filter->QueryInterface(*iid, reinterpret_cast<void**>(&unknown)),
                      offered ? S_OK : E_NOINTERFACE);
            EXPECT_EQ(unknown != nullptr, offered);
            if (unknown != nullptr)
                unknown->Release();
        }
        // A count of zero shows that the references handed out by QueryInterface in the loop were
        // all given back. One left over would also make the DllCanUnloadNow check after the loop
        // fail.
        EXPECT_EQ(filter->Release(), 0u);
    }
    EXPECT_EQ(Entry(m_module, "DllCanUnloadNow")(), S_OK);
}

TEST_F(ComponentTest, UnloadsOnlyWhenNothingOfItLives) {
    IQelMediaInfo* info = Create<IQelMediaInfo>(CLSID_QelMediaReader, IID_IQelMediaInfo);
    ASSERT_NE(info, nullptr);
    // The object is now held only through IQelMediaInfo, since Create released its IBaseFilter
    // pointer. That one reference must be enough to keep the module from reporting that it can be
    // unloaded.
    EXPECT_EQ(Entry(m_module, "DllCanUnloadNow")(), S_FALSE);
    info->Release();
    EXPECT_EQ(Entry(m_module, "DllCanUnloadNow")(), S_OK);
}

TEST_F(ComponentTest, FillsTheStreamRecordFieldByField) {
    IQelMediaInfo* info = Create<IQelMediaInfo>(CLSID_QelMediaReader, IID_IQelMediaInfo);
    ASSERT_NE(info, nullptr);
    QelMovieInfo streams = {};
    // The expected values follow from the fixture's recipe: a 160x120 test picture at 25 frames a
    // second and a sine tone, both two seconds long, encoded as mpeg4 and aac. Lengths are in
    // milliseconds, hence 2000. Bit rates depend on the encoder, so they are only required to be
    // positive.
    ASSERT_EQ(info->ReadStreams(Windows(fixtures::Media("video.mp4")).c_str(), &streams), S_OK);
    EXPECT_EQ(streams.bDescribed, 1);
    EXPECT_EQ(streams.nAudioFormat, QEL_FORMAT_MPEG4);
    EXPECT_GT(streams.nBitRate, 0);
    EXPECT_EQ(streams.bHasVideo, 1);
    EXPECT_EQ(streams.nWidth, 160);
    EXPECT_EQ(streams.nHeight, 120);
    EXPECT_DOUBLE_EQ(streams.dFrameRate, 25);
    EXPECT_STREQ(streams.szVideoCodec, "mpeg4");
    EXPECT_DOUBLE_EQ(streams.dVideoLength, 2000);
    EXPECT_EQ(streams.bHasAudio, 1);
    EXPECT_EQ(streams.nSampleRate, 44100);
    EXPECT_EQ(streams.nChannels, 1);
    EXPECT_GT(streams.nAudioBitRate, 0);
    EXPECT_STREQ(streams.szAudioCodec, "aac");
    EXPECT_DOUBLE_EQ(streams.dAudioLength, 2000);

    // Reuses the record that still holds the video's values, so the zero checks below also show
    // that a successful read clears fields that do not apply to the new file.
    ASSERT_EQ(info->ReadStreams(Windows(fixtures::Media("cover.mp3")).c_str(), &streams), S_OK);
    EXPECT_EQ(streams.nAudioFormat, QEL_FORMAT_MPEG_AUDIO);
    EXPECT_EQ(streams.bHasVideo, 0); // the cover is no video
    EXPECT_EQ(streams.szVideoCodec[0], 0);
    EXPECT_EQ(streams.dVideoLength, 0);
    info->Release();
}

TEST_F(ComponentTest, ReportsWhyAFileIsNotDescribedAndLeavesTheRecords) {
    std::string folder = m_folder / "folder.mp3";
    // The folder has to exist under its media-like name. Without it the case would be one more
    // missing file and not give E_ACCESSDENIED.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // Each way of failing has its own status. A missing file in an existing folder is "file not
    // found", while a missing parent folder or drive is "path not found". The MIDI file exists and
    // can be read, but its type is not one the reader describes.
    struct {
        std::u16string path;
        HRESULT status;
    } cases[] = {
        {Windows(m_folder / "missing.mp3"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {Windows(m_folder / "missing/x.mp3"), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
        {Windows(folder), E_ACCESSDENIED},
        {Windows(fixtures::Media("tone.mid")), VFW_E_UNKNOWN_FILE_TYPE},
        {u"Q:\\no drive\\x.mp3", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
    };
    IQelMediaInfo* info = Create<IQelMediaInfo>(CLSID_QelMediaReader, IID_IQelMediaInfo);
    IQelGraceTagReader* reader =
        Create<IQelGraceTagReader>(CLSID_QelMediaReader, IID_IQelGraceTagReader);
    ASSERT_TRUE(info != nullptr && reader != nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(reinterpret_cast<const WCHAR*>(c.path.c_str())));
        QelMovieInfo streams, untouchedStreams;
        QelMetaInfo tags, untouchedTags;
        QelGraceTagID identifier, untouchedIdentifier;
        // A non-zero pattern, so that a method which zeroes a record before failing is caught as
        // well as one that fills it partly. The copies taken next are what the records must still
        // equal after all three calls.
        std::memset(&streams, 0xAB, sizeof streams);
        std::memset(&tags, 0xAB, sizeof tags);
        std::memset(&identifier, 0xAB, sizeof identifier);
        untouchedStreams = streams;
        untouchedTags = tags;
        untouchedIdentifier = identifier;
        EXPECT_EQ(info->ReadStreams(c.path.c_str(), &streams), c.status);
        EXPECT_EQ(info->ReadInfo(c.path.c_str(), &streams, &tags), c.status);
        EXPECT_EQ(reader->ReadGraceTagID(c.path.c_str(), &identifier), c.status);
        EXPECT_EQ(std::memcmp(&streams, &untouchedStreams, sizeof streams), 0);
        EXPECT_EQ(std::memcmp(&tags, &untouchedTags, sizeof tags), 0);
        EXPECT_EQ(std::memcmp(&identifier, &untouchedIdentifier, sizeof identifier), 0);
    }
    EXPECT_EQ(info->ReadStreams(nullptr, nullptr), E_POINTER);
    info->Release();
    reader->Release();
}

TEST_F(ComponentTest, WritesAndReadsTagsThroughTheRecords) {
    // The fixture already carries the title "Old title" and the artist "Old artist", so the test
    // covers replacing one field and removing another, not only adding to an untagged file.
    std::u16string path = Windows(fixtures::CopyMedia("tagged.mp3", m_folder.Path()));
    IQelTagWriter* writer = Create<IQelTagWriter>(CLSID_QelMediaTagWriter, IID_IQelTagWriter);
    IQelMediaInfo* info = Create<IQelMediaInfo>(CLSID_QelMediaReader, IID_IQelMediaInfo);
    ASSERT_TRUE(writer != nullptr && info != nullptr);

    // The note sign lies outside Latin-1, so the title survives only if it is stored and read back
    // as Unicode.
    WCHAR title[] = TEXT("Sérénade ♪");
    QelMetaInfo change = {};
    change.pszTitle = title;
    change.pszArtist = nullptr; // removes the artist
    change.nYear = 2009;
    change.pszAlbum = title; // not changed: no bit
    // The mask decides which members count. A selected null string removes the field, as for the
    // artist, and an unselected member is ignored even when it is set, as for the album.
    change.dwFields = QEL_META_TITLE | QEL_META_ARTIST | QEL_META_YEAR;
    ASSERT_EQ(writer->WriteTags(path.c_str(), &change), S_OK);

    QelMovieInfo streams = {};
    QelMetaInfo tags = {};
    ASSERT_EQ(info->ReadInfo(path.c_str(), &streams, &tags), S_OK);
    EXPECT_EQ(streams.bDescribed, 1);
    // On reading, the mask names the fields the file has. The artist was removed and the album
    // never written, so neither has a bit and their pointers are null.
    EXPECT_EQ(tags.dwFields, DWORD(QEL_META_TITLE | QEL_META_YEAR));
    ASSERT_NE(tags.pszTitle, nullptr);
    EXPECT_EQ(CString(tags.pszTitle), CString(title));
    EXPECT_EQ(tags.pszArtist, nullptr);
    EXPECT_EQ(tags.pszAlbum, nullptr);
    EXPECT_EQ(tags.nYear, 2009);
    EXPECT_EQ(tags.nTrack, 0);
    // The strings ReadInfo returns belong to the caller and are given back here. The call also
    // nulls the pointer, so the record does not keep a dangling title.
    QelFreeMetaInfo(&tags);
    EXPECT_EQ(tags.pszTitle, nullptr);

    change.dwFields = 0x80; // no such field
    EXPECT_EQ(writer->WriteTags(path.c_str(), &change), E_INVALIDARG);
    // Back to a known field, so that only the negative year can cause the next refusal.
    change.dwFields = QEL_META_YEAR;
    change.nYear = -1;
    EXPECT_EQ(writer->WriteTags(path.c_str(), &change), E_INVALIDARG);
    writer->Release();
    info->Release();
}

TEST_F(ComponentTest, GivesEmptyTagsWhereNoTagReaderOpensTheFileAndRefusesToWriteThem) {
    std::u16string path = Windows(fixtures::CopyMedia("tone.aac", m_folder.Path()));
    IQelMediaInfo* info = Create<IQelMediaInfo>(CLSID_QelMediaReader, IID_IQelMediaInfo);
    IQelTagWriter* writer = Create<IQelTagWriter>(CLSID_QelMediaTagWriter, IID_IQelTagWriter);
    ASSERT_TRUE(writer != nullptr && info != nullptr);
    QelMovieInfo streams = {};
    QelMetaInfo tags;
    // Unlike the failing reads, this one succeeds, so the record must be overwritten with zeros
    // and not left as it was. The pattern tells the two apart.
    std::memset(&tags, 0xAB, sizeof tags);
    ASSERT_EQ(info->ReadInfo(path.c_str(), &streams, &tags), S_OK);
    EXPECT_EQ(streams.nAudioFormat, QEL_FORMAT_ADTS_MPEG4);
    QelMetaInfo empty = {};
    EXPECT_EQ(std::memcmp(&tags, &empty, sizeof tags), 0);
    WCHAR title[] = TEXT("Title");
    QelMetaInfo change = {};
    change.pszTitle = title;
    change.dwFields = QEL_META_TITLE;
    EXPECT_EQ(writer->WriteTags(path.c_str(), &change), HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED));
    writer->Release();
    info->Release();
}

TEST_F(ComponentTest, RefusesToChangeAReadOnlyFile) {
    std::string host = fixtures::CopyMedia("tone.m4a", m_folder.Path());
    std::u16string path = Windows(host);
    // Set only after the copy is made, since making the copy writes the file.
    ASSERT_EQ(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY), TRUE);
    IQelTagWriter* writer = Create<IQelTagWriter>(CLSID_QelMediaTagWriter, IID_IQelTagWriter);
    IQelGraceTagWriter* identifiers =
        Create<IQelGraceTagWriter>(CLSID_QelMediaTagWriter, IID_IQelGraceTagWriter);
    ASSERT_TRUE(writer != nullptr && identifiers != nullptr);
    // An MD5 over the audio and video packet data. Comparing it after both refused writes shows
    // that the sound was left as it was.
    std::string before = fixtures::PacketChecksum(host);
    WCHAR title[] = TEXT("Title");
    QelMetaInfo change = {};
    change.pszTitle = title;
    change.dwFields = QEL_META_TITLE;
    EXPECT_EQ(writer->WriteTags(path.c_str(), &change), E_ACCESSDENIED);
    QelGraceTagID identifier = {};
    identifier.szID[0] = 'x';
    EXPECT_EQ(identifiers->WriteGraceTagID(path.c_str(), &identifier), E_ACCESSDENIED);
    EXPECT_EQ(fixtures::PacketChecksum(host), before);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    writer->Release();
    identifiers->Release();
}

TEST_F(ComponentTest, WritesReadsAndRemovesTheIdentifier) {
    std::u16string path = Windows(fixtures::CopyMedia("tone.ogg", m_folder.Path()));
    IQelGraceTagWriter* writer =
        Create<IQelGraceTagWriter>(CLSID_QelMediaTagWriter, IID_IQelGraceTagWriter);
    IQelGraceTagReader* reader =
        Create<IQelGraceTagReader>(CLSID_QelMediaReader, IID_IQelGraceTagReader);
    ASSERT_TRUE(writer != nullptr && reader != nullptr);
    QelGraceTagID identifier;
    std::memset(&identifier, 0xAB, sizeof identifier);
    // S_FALSE is a success code, so SUCCEEDED would not tell a file without an identifier from one
    // that has it. The record is emptied in this case, not left alone.
    EXPECT_EQ(reader->ReadGraceTagID(path.c_str(), &identifier), S_FALSE); // none yet
    EXPECT_EQ(identifier.szID[0], 0);

    QelGraceTagID written = {};
    const WCHAR text[] = TEXT("{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    // The size of the array includes the terminator: 38 characters and the zero make 39 units,
    // which szID must have room for.
    std::memcpy(written.szID, text, sizeof text);
    ASSERT_EQ(writer->WriteGraceTagID(path.c_str(), &written), S_OK);
    ASSERT_EQ(reader->ReadGraceTagID(path.c_str(), &identifier), S_OK);
    EXPECT_EQ(CString(identifier.szID), CString(text));

    QelGraceTagID full;
    for (WCHAR& unit : full.szID)
        unit = 'x'; // no terminator in the record
    EXPECT_EQ(writer->WriteGraceTagID(path.c_str(), &full), E_INVALIDARG);
    // A record holding an empty string asks for removal, after which reading gives S_FALSE again
    // as it did at the start.
    QelGraceTagID removal = {};
    ASSERT_EQ(writer->WriteGraceTagID(path.c_str(), &removal), S_OK);
    EXPECT_EQ(reader->ReadGraceTagID(path.c_str(), &identifier), S_FALSE);
    writer->Release();
    reader->Release();
}

TEST_F(ComponentTest, RefusesAStoredIdentifierLongerThanTheRecord) {
    std::string host = fixtures::CopyMedia("tone.mp3", m_folder.Path());
    // Written through the media library, not the COM writer, because the test needs an identifier
    // that does not fit the record: 64 characters want 65 units with the terminator. The reader
    // must refuse it outright and not hand back a shortened one.
    ASSERT_EQ(media::WriteIdentifier(host, std::string(64, 'x')), media::Status::Ok);
    IQelGraceTagReader* reader =
        Create<IQelGraceTagReader>(CLSID_QelMediaReader, IID_IQelGraceTagReader);
    ASSERT_NE(reader, nullptr);
    QelGraceTagID identifier, untouched;
    std::memset(&identifier, 0xAB, sizeof identifier);
    untouched = identifier;
    EXPECT_EQ(reader->ReadGraceTagID(Windows(host).c_str(), &identifier),
              HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::memcmp(&identifier, &untouched, sizeof identifier), 0);
    reader->Release();
}

TEST_F(ComponentTest, LoadsAnOggFileAndListsItsComments) {
    std::string host = fixtures::CopyMedia("tone.ogg", m_folder.Path());
    // Gives the file a known comment, looked for at the end as "QELGRACETAGID=id".
    ASSERT_EQ(media::WriteIdentifier(host, "id"), media::Status::Ok);
    std::u16string path = Windows(host);
    IFileSourceFilter* source =
        Create<IFileSourceFilter>(CLSID_QelOggReader, IID_IFileSourceFilter);
    ASSERT_NE(source, nullptr);
    IQelOggComments* comments = nullptr;
    // Asks the same object for its second interface. What Load stores through one is read through
    // the other, so a second object from Create would have nothing loaded.
    ASSERT_EQ(source->QueryInterface(IID_IQelOggComments, reinterpret_cast<void**>(&comments)),
              S_OK);
    QelOggInfo ogg = {};
    LPOLESTR name = nullptr;
    EXPECT_EQ(comments->ReadComments(&ogg), E_UNEXPECTED); // nothing loaded
    EXPECT_EQ(source->GetCurFile(&name, nullptr), E_UNEXPECTED);
    // A refused file must not spoil the object, which loads the Ogg file next.
    EXPECT_EQ(source->Load(Windows(fixtures::Media("tone.mp3")).c_str(), nullptr),
              VFW_E_UNKNOWN_FILE_TYPE);

    ASSERT_EQ(source->Load(path.c_str(), nullptr), S_OK);
    AM_MEDIA_TYPE type;
    ASSERT_EQ(source->GetCurFile(&name, &type), S_OK);
    EXPECT_EQ(CString(name), CString(reinterpret_cast<const WCHAR*>(path.c_str())));
    // GetCurFile returns the name in memory from the COM task allocator, which the caller frees.
    CoTaskMemFree(name);
    EXPECT_EQ(type.cbFormat, 0u);
    EXPECT_EQ(type.pbFormat, nullptr);

    ASSERT_EQ(comments->ReadComments(&ogg), S_OK);
    media::OggComments expected;
    // Reads the same file without COM for comparison. The lists are compared as vectors, so the
    // component must keep the order and any duplicates, and join each name and value with "=".
    ASSERT_EQ(media::ReadOggComments(host, expected), media::Status::Ok);
    ASSERT_NE(ogg.pszVendor, nullptr);
    EXPECT_EQ(ToUtf8(ogg.pszVendor), expected.vendor);
    std::vector<std::string> listed, wanted;
    for (LONG i = 0; i < ogg.nComments; ++i)
        listed.push_back(ToUtf8(ogg.ppszComments[i]));
    for (const auto& [name, value] : expected.fields)
        wanted.push_back(name + "=" + value);
    EXPECT_EQ(listed, wanted);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "QELGRACETAGID=id"), listed.end());
    // Frees the strings and resets the count, so it has to come after the comments were copied
    // into the list.
    QelFreeOggInfo(&ogg);
    EXPECT_EQ(ogg.nComments, 0);
    comments->Release();
    source->Release();
}

} // namespace

namespace {

// The module named as the server of a class, or "<none>".
std::string ServerOf(REFCLSID clsid) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, InprocServerKey(clsid), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return "<none>";
    WCHAR path[MAX_PATH] = {};
    // Offers one WCHAR less than the buffer holds. Registry strings need not be stored with a
    // terminator, and the zeroed last unit ends the path in any case.
    DWORD bytes = sizeof path - sizeof(WCHAR), type = 0;
    // The null value name selects the key's default value, where COM keeps the path of an
    // in-process server.
    LSTATUS status =
        RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &bytes);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? ToUtf8(path) : "<none>";
}

// QelRegistry.exe in the shared test prefix; the classes are unregistered afterwards.
class QelRegistryTest : public ::testing::Test {
protected:
    // Runs even after a failed assertion, so no registration leaks into the next test. The result
    // is ignored because the classes may already be gone.
    void TearDown() override { fixtures::Run({QELREGISTRY, "/u"}); }
    fixtures::HostFolder m_folder;
};

TEST_F(QelRegistryTest, RegistersTheComponentBesideItsRealLocationAndUnregistersIt) {
    std::string module = ToUtf8(reinterpret_cast<const WCHAR*>(Windows(QELMEDIA_MODULE).c_str()));
    std::string link = m_folder / "QelRegistry.exe"; // as an application keeps it
    // Started through the link, the program sits in a folder without the component, so it must
    // follow the link to its real location to find it.
    ASSERT_EQ(symlink(QELREGISTRY, link.c_str()), 0);
    for (const std::string& program : {std::string(QELREGISTRY), link}) {
        SCOPED_TRACE(program);
        // It reports on standard error, leaving the output of the program that started it.
        std::string output;
        // Run captures standard output only, so the empty text below shows that the report went
        // elsewhere.
        ASSERT_TRUE(fixtures::Run({program}, &output));
        EXPECT_EQ(output, "");
        // The shell sends standard error into the captured output, with the program passed as $0
        // so that its path needs no quoting in the script. This is the second registration in a
        // row, so repeating it must succeed too.
        ASSERT_TRUE(fixtures::Run({"sh", "-c", "\"$0\" 2>&1", program}, &output));
        EXPECT_EQ(output, "QelRegistry: registered " + module + "\n");
        for (const CLSID* clsid :
             {&CLSID_QelMediaReader, &CLSID_QelMediaTagWriter, &CLSID_QelOggReader})
            EXPECT_EQ(ServerOf(*clsid), module);
        // Unregistering inside the loop lets the pass through the link start with no classes
        // registered.
        ASSERT_TRUE(fixtures::Run({"sh", "-c", "\"$0\" /u 2>&1", program}, &output));
        EXPECT_EQ(output, "QelRegistry: unregistered " + module + "\n");
        for (const CLSID* clsid :
             {&CLSID_QelMediaReader, &CLSID_QelMediaTagWriter, &CLSID_QelOggReader})
            EXPECT_EQ(ServerOf(*clsid), "<none>");
    }
}

TEST_F(QelRegistryTest, FailsWithStatusOneWhenItFindsNoComponentOrIsMisused) {
    std::string copy = m_folder / "QelRegistry.exe"; // a copy, far from the component
    ASSERT_TRUE(fixtures::Run({"cp", QELREGISTRY, copy}));
    struct {
        std::vector<std::string> command;
    } cases[] = {{{copy}}, {{copy, "/u"}}, {{QELREGISTRY, "/x"}}, {{QELREGISTRY, "/u", "/u"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.back());
        // Run returns false both for a program that could not be started and for one that exits
        // with a non-zero status, but it sets the output only in the second case. "stale"
        // surviving would therefore reveal a program that never ran.
        std::string output = "stale";
        EXPECT_FALSE(fixtures::Run(c.command, &output));
        EXPECT_EQ(output, ""); // the message goes to standard error
        EXPECT_EQ(ServerOf(CLSID_QelMediaReader), "<none>");
    }
}

} // namespace
