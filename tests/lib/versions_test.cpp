#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>
#include <gtest/gtest.h>
#include "test_support.h"

namespace {

const WCHAR kTestKey[] = TEXT("Software\\GlobalFuncTests\\Package");
const WCHAR kUninstallKey[] = TEXT("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\")
    TEXT("{6F3A2C1E-84B7-4d2a-9C15-0E7B3D48A962}");

CString PackageVersion(const WCHAR* displayVersion) {
    RegistryValue value(HKEY_CURRENT_USER, kTestKey, TEXT("DisplayVersion"), displayVersion);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    CString version = CGlobalFunc::GetPackageVer(key);
    RegCloseKey(key);
    return version;
}

TEST(GetPackageVer, BuildsTheSuffixFromTheLastPartOfDisplayVersion) {
    struct {
        const WCHAR* displayVersion; // null: no such value
        const WCHAR* expected;
    } cases[] = {
        {TEXT("5.0.1233"), TEXT("5.0 AW3")},
        {TEXT("4.2.11012"), TEXT("4.2 AJC")},
        {TEXT("4.2.10520"), TEXT("4.2 AEK")}, // third number 20: a letter, not hexadecimal
        {TEXT("4.2.10516"), TEXT("4.2 AEG")},
        {TEXT("4.2.10515"), TEXT("4.2 AEF")},
        {TEXT("3.1.2"), TEXT("3.1 B@0")}, // tail of one character: 0 is the character 64
        {TEXT("5.0."), TEXT("5.0 @@0")},  // empty tail
        {TEXT("1.2.3.456"), TEXT("1.2.3 Dx0")},
        {TEXT("7"), TEXT("3.00 VERR")},
        {TEXT(".1234"), TEXT(" AW4")}, // a full stop first: an empty head
        // 2147483600 + 55 is past INT_MAX: the character is the low unit of the sum
        {TEXT("1.2.3002147483600"), TEXT("1.2 C@\x0007")},
        {TEXT(""), TEXT("3.00 VERR")},
        {nullptr, TEXT("3.00 VERR")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.displayVersion != nullptr ? ToUtf8(c.displayVersion) : "absent");
        EXPECT_EQ(PackageVersion(c.displayVersion), c.expected);
    }
    EXPECT_EQ(CGlobalFunc::GetPackageVer(nullptr), TEXT("3.00 VERR"));
}

TEST(GetPackageVer, ReadsAtMost256Bytes) {
    // 127 characters and the terminator fill the limit exactly; one more is too long to read.
    struct {
        int headLength; // of the text in front of ".11012"
        bool read;
    } cases[] = {{120, true}, {121, true}, {122, false}, {130, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headLength + 6);
        CString head(TEXT('1'), c.headLength);
        EXPECT_EQ(PackageVersion(head + TEXT(".11012")),
                  c.read ? head + TEXT(" AJC") : CString(TEXT("3.00 VERR")));
    }
}

TEST(GetProgramVersion, ReadsTheSuitesUninstallEntry) {
    CString package, program;
    {
        RegistryValue value(HKEY_LOCAL_MACHINE, kUninstallKey, TEXT("DisplayVersion"),
                            TEXT("5.0.1233"));
        CGlobalFunc::GetProgramVersion(package, program);
        EXPECT_EQ(package, TEXT("5.0 AW3"));
        EXPECT_EQ(program, TEXT("5.0.0 HA2"));
    }
    package = program = TEXT("untouched");
    CGlobalFunc::GetProgramVersion(package, program);
    EXPECT_EQ(package, TEXT("3.00 VERR"));
    EXPECT_EQ(program, TEXT("5.0.0 HA2"));
}

TEST(GetFileVersion, FillsTheRecordFromAnExecutable) {
    CString path = TestProgramFolder() + TEXT("version_fixture.exe");
    VS_FIXEDFILEINFO record;
    std::memset(&record, 0xAB, sizeof record);
    ASSERT_EQ(CGlobalFunc::GetFileVersion(path.GetBuffer(), &record), 1);
    EXPECT_EQ(record.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(record.dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(record.dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(record.dwProductVersionMS, 0x00050006u);
    EXPECT_EQ(record.dwProductVersionLS, 0x00070008u);
    EXPECT_EQ(record.dwFileType, static_cast<DWORD>(VFT_APP));
}

bool WriteWholeFile(const CString& path, const void* data, UINT size) {
    CFile file;
    return file.Open(path, CFile::modeCreate | CFile::modeWrite) && file.Write(data, size);
}

TEST(GetFileVersion, LeavesTheRecordAloneWithoutAVersion) {
    TempFolder folder;
    CString text = folder / TEXT("notes.txt");
    const char notes[] = "MZ\r\nnot a program at all\r\n";
    ASSERT_TRUE(WriteWholeFile(text, notes, sizeof notes - 1));
    // The copy ends inside the version resource, in the key of its root block.
    CFile fixture;
    ASSERT_TRUE(fixture.Open(TestProgramFolder() + TEXT("version_fixture.exe"), CFile::modeRead));
    std::vector<BYTE> program(static_cast<size_t>(fixture.GetLength()));
    ASSERT_EQ(fixture.Read(program.data(), static_cast<UINT>(program.size())), program.size());
    const BYTE key[] = {'V', 0, 'S', 0, '_', 0, 'V', 0, 'E', 0, 'R', 0};
    auto resource = std::search(program.begin(), program.end(), std::begin(key), std::end(key));
    ASSERT_NE(resource, program.end());
    CString truncated = folder / TEXT("truncated.exe");
    ASSERT_TRUE(WriteWholeFile(truncated, program.data(),
                               static_cast<UINT>(resource - program.begin() + 8)));
    CString missing = folder / TEXT("no such file.exe");
    CString library = TestProgramFolder() + TEXT("Lang\\Fixture_DEU.dll"); // no version in it
    for (CString* path : {&text, &truncated, &missing, &library}) {
        SCOPED_TRACE(ToUtf8(*path));
        VS_FIXEDFILEINFO record;
        std::memset(&record, 0xAB, sizeof record);
        EXPECT_EQ(CGlobalFunc::GetFileVersion(path->GetBuffer(), &record), 0);
        EXPECT_EQ(record.dwSignature, 0xABABABABu);
    }
}

// The system's version is read when a process starts, so each case runs in a fresh one: the
// death-test child runs this test again up to its statement. The Linux platform plays the
// version named under "Software\\GlobalFunc", Wine the one named in its settings for this
// program; each ignores the other's key, and the names below mean the same to both.
TEST(GetOperationSystemEnv, TellsTheKindOfWindows) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CString program = TestProgramFolder();
    WCHAR path[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    CString wineKey = CString(TEXT("Software\\Wine\\AppDefaults\\")) + (path + program.GetLength());
    struct {
        const WCHAR* version;
        int kind;
    } cases[] = {
        {TEXT("win31"), 11},  {TEXT("win95"), 7}, {TEXT("winme"), 9},
        {TEXT("nt40"), 10},   {TEXT("win2k"), 2}, {TEXT("winxp"), 1},
        {TEXT("win2003"), 3}, {TEXT("vista"), 4}, {TEXT("win7"), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.version));
        RegistryValue platform(HKEY_LOCAL_MACHINE, TEXT("Software\\GlobalFunc"), TEXT("Version"),
                               c.version);
        RegistryValue wine(HKEY_CURRENT_USER, wineKey, TEXT("Version"), c.version);
        EXPECT_EXIT(std::exit(CGlobalFunc::GetOperationSystemEnv()),
                    testing::ExitedWithCode(c.kind), "");
    }
}

} // namespace
