// Version resources of PE files, the emulated Windows version and the library loader
// (Linux only).
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>
#include <windows.h>
#include "host_support.h"
#include "hostpath.h"
#include "prefix.h"
#include "own_prefix.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Checks what programs learn about versions and libraries: the version resource inside a PE file,
// the Windows version played to the program, and the search order and errors of LoadLibraryW.
// Files are placed in temporary host folders and passed on under their Windows paths. The version
// tests start from one intact fixture and go on to shortened and damaged copies of it. The
// emulated version is driven by a registry value, and the loader tests depend on the working
// directory, which their fixture changes and restores.
std::u16string Windows(const std::string& host) {
    return platform::ToWindowsPath(host);
}

class VersionFileTest : public testing::Test {
protected:
    void SetUp() override {
        m_fixture = ReadHostFile(VERSION_FIXTURE);
        // The damage test picks offsets among the first 1024 bytes, so the fixture has to be
        // larger than that.
        ASSERT_GT(m_fixture.size(), 1024u);
    }

    // Writes `content` to a file of the folder and returns its Windows path.
    std::u16string Place(const std::string& name, const std::string& content) {
        WriteHostFile(m_folder + "/" + name, content);
        return Windows(m_folder + "/" + name);
    }

    // Must be declared before `m_folder`, which is initialized from its path.
    HostTempFolder m_temp{"version"};
    const std::string m_folder = m_temp.Path();
    std::string m_fixture;
};

TEST_F(VersionFileTest, ReadsTheFixedRecordAndTheStrings) {
    std::u16string path = Place("fixture.exe", m_fixture);
    // Starts at a value other than 0 to show that the call really writes it.
    DWORD handle = 99;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The query returns a pointer into `block` and no copy, so the block has to stay alive and
    // unchanged while the results are used.
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
    EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);

    WCHAR* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\FileVersion",
                               reinterpret_cast<LPVOID*>(&text), &length));
    EXPECT_EQ(std::u16string(text), u"1.2.3.4");
    EXPECT_EQ(length, 8u); // characters, terminator included
    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation",
                               reinterpret_cast<LPVOID*>(&translation), &length));
    // Binary values are measured in bytes, unlike strings: two WORDs make 4. They hold language
    // 0x0409 and code page 1200, which is 0x04B0, and together they spell the string table's name
    // 040904B0.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\Nothing",
                                reinterpret_cast<LPVOID*>(&text), &length));
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}

TEST_F(VersionFileTest, FilesWithoutAVersionGiveZeroAndAReason) {
    // The text begins with the two letters of a program header, so the signature alone must not be
    // enough. A missing file and a missing folder have to give different errors.
    struct {
        const char* what;
        std::u16string path;
        DWORD error;
    } cases[] = {
        {"text", Place("notes.txt", "MZ is not enough to be a program\n"),
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"empty", Place("empty.exe", ""), ERROR_RESOURCE_DATA_NOT_FOUND},
        {"ELF", Windows(REGISTRY_WORKER), ERROR_RESOURCE_DATA_NOT_FOUND},
        {"missing", Windows(m_folder + "/missing.exe"), ERROR_FILE_NOT_FOUND},
        {"missing folder", Windows(m_folder + "/none/missing.exe"), ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeW(c.path.c_str(), nullptr), 0u);
        EXPECT_EQ(GetLastError(), c.error);
        BYTE block[64];
        EXPECT_FALSE(GetFileVersionInfoW(c.path.c_str(), 0, sizeof block, block));
    }
}

TEST_F(VersionFileTest, AShortCopyOfTheBlockStaysInsideItself) {
    std::u16string path = Place("fixture.exe", m_fixture);
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    // The sizes cut the block at different depths, down to losing just its last byte. The vector
    // has exactly that size, so the bound checked below is the real end of the memory.
    for (DWORD copied : {DWORD{2}, DWORD{6}, DWORD{40}, DWORD{90}, size - 1}) {
        SCOPED_TRACE(copied);
        std::vector<BYTE> block(copied);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, copied, block.data()));
        void* value = nullptr;
        UINT length = 0;
        // A query may fail on a cut block; only a successful one has to point inside it.
        if (VerQueryValueW(block.data(), u"\\", &value, &length)) {
            EXPECT_LE(static_cast<BYTE*>(value) + length, block.data() + copied);
        }
        if (VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\ProductName", &value,
                           &length)) {
            // String lengths are in characters of two bytes, hence the doubling that the fixed
            // record above does not need.
            EXPECT_LE(static_cast<BYTE*>(value) + length * 2, block.data() + copied);
        }
    }
}

// Copies cut short or with bytes changed never make a reader leave the file or the block;
// what they still give is the fixture's own record.
TEST_F(VersionFileTest, TruncatedAndDamagedCopiesAreReadSafely) {
    // Read from the intact file first, as the reference for the copies.
    VS_FIXEDFILEINFO original;
    std::u16string whole = Place("whole.exe", m_fixture);
    ASSERT_EQ(CGlobalFunc::GetFileVersion(whole.data(), &original), 1);

    // Returns false if a copy gives a wrong record or a value that runs past the block. A
    // shortened copy has to give the original record or none; a copy of full size may differ,
    // since its bytes were changed.
    auto check = [&](const std::string& content) {
        std::u16string path = Place("copy.exe", content);
        VS_FIXEDFILEINFO record;
        // The pattern makes a record that was only partly filled differ from the original.
        std::memset(&record, 0xAB, sizeof record);
        int filled = CGlobalFunc::GetFileVersion(path.data(), &record);
        if (filled == 1)
            return std::memcmp(&record, &original, sizeof record) == 0 ||
                   content.size() == m_fixture.size(); // a damaged byte may sit in the record
        DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
        // One byte more than needed, so the vector is not empty when the size is 0.
        std::vector<BYTE> block(size + 1);
        if (size != 0 && GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
            void* value = nullptr;
            UINT length = 0;
            for (const char16_t* sub :
                 {u"\\", u"\\StringFileInfo\\040904b0\\FileVersion", u"\\VarFileInfo\\Translation"})
                if (VerQueryValueW(block.data(), sub, &value, &length) &&
                    static_cast<BYTE*>(value) + length > block.data() + size)
                    return false;
        }
        return true;
    };

    // The start of the resource's key in UTF-16, low byte first. The length is given because the
    // bytes contain zeros: six characters without the last zero byte make 11.
    size_t resource = m_fixture.rfind(std::string("V\0S\0_\0V\0E\0R", 11));
    ASSERT_NE(resource, std::string::npos);
    // Cuts before the key go in steps of 61 bytes to save time, and from there on every length is
    // tried.
    for (size_t length = 0; length < m_fixture.size(); length += length < resource ? 61 : 1) {
        std::string cut = m_fixture.substr(0, length);
        ASSERT_TRUE(check(cut)) << "cut at " << length;
        // The key and its terminator take 32 bytes and the record behind them another 52, so a cut
        // less than 52 bytes past the key's start cannot hold a whole record.
        if (length > resource && length < resource + 52) {
            ASSERT_EQ(CGlobalFunc::GetFileVersion(Place("copy.exe", cut).data(), &original), 0);
        }
    }
    // The fixed seed gives the same sequence on each run, so the round number in a failure is
    // enough to repeat it.
    std::mt19937 random(20240607);
    for (int round = 0; round < 1500; ++round) {
        std::string damaged = m_fixture;
        // One to four bytes are overwritten: even rounds change one or three in the headers, odd
        // rounds two or four in the resource.
        for (int flips = 1 + round % 4; flips > 0; --flips) {
            // Half the damage lands in the headers, half in the version resource.
            size_t at = round % 2 == 0 ? random() % 1024
                                       : resource - 6 + random() % (m_fixture.size() - resource);
            damaged[at % damaged.size()] = static_cast<char>(random());
        }
        ASSERT_TRUE(check(damaged)) << "round " << round;
    }
}

using EmulatedVersionTest = OwnPrefixTest;

TEST_F(EmulatedVersionTest, EveryKindOfWindowsCanBePlayed) {
    // An unset or unknown name falls back to Windows 7, and upper case is accepted. On the 9x rows
    // the build's high word repeats the version: 0x040A07CE is 4.10 with build 0x07CE, 1998.
    struct {
        const WCHAR* setting; // null: not set
        DWORD platform;
        DWORD major;
        DWORD minor;
        DWORD build;
        const char16_t* servicePack;
        int systemKind; // what the library makes of it
    } cases[] = {
        {nullptr, 2, 6, 1, 7601, u"Service Pack 1", 4},
        {TEXT("bogus"), 2, 6, 1, 7601, u"Service Pack 1", 4},
        {TEXT("win31"), 0, 3, 10, 0, u"Win32s 1.3", 11},
        {TEXT("win95"), 1, 4, 0, 0x040003B6, u"", 7},
        {TEXT("win95osr2"), 1, 4, 0, 0x04000457, u" B", 8},
        {TEXT("win95osr25"), 1, 4, 0, 0x040004BC, u" C", 8},
        {TEXT("win98"), 1, 4, 10, 0x040A07CE, u"", 5},
        {TEXT("WIN98SE"), 1, 4, 10, 0x040A08AE, u" A ", 6},
        {TEXT("winme"), 1, 4, 90, 0x045A0BB8, u" ", 9},
        {TEXT("nt40"), 2, 4, 0, 1381, u"Service Pack 6a", 10},
        {TEXT("win2k"), 2, 5, 0, 2195, u"Service Pack 4", 2},
        {TEXT("winxp"), 2, 5, 1, 2600, u"Service Pack 3", 1},
        {TEXT("win2003"), 2, 5, 2, 3790, u"Service Pack 2", 3},
        {TEXT("vista"), 2, 6, 0, 6002, u"Service Pack 2", 4},
        {TEXT("win7"), 2, 6, 1, 7601, u"Service Pack 1", 4},
        {TEXT("win8"), 2, 6, 2, 9200, u"", 4},
        {TEXT("win81"), 2, 6, 3, 9600, u"", 4},
        {TEXT("win10"), 2, 10, 0, 19045, u"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting != nullptr ? ToUtf8(c.setting) : "unset");
        // Each pass sets another value within the same process, so the version must follow the
        // registry at each call and cannot be remembered from the first.
        RegistryValue setting(HKEY_LOCAL_MACHINE, TEXT("Software\\GlobalFunc"), TEXT("Version"),
                              c.setting);
        OSVERSIONINFOEXW info = {};
        info.dwOSVersionInfoSize = sizeof info;
        ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)));
        EXPECT_EQ(info.dwPlatformId, c.platform);
        EXPECT_EQ(info.dwMajorVersion, c.major);
        EXPECT_EQ(info.dwMinorVersion, c.minor);
        EXPECT_EQ(info.dwBuildNumber, c.build);
        EXPECT_EQ(std::u16string(info.szCSDVersion), c.servicePack);
        EXPECT_EQ(CGlobalFunc::GetOperationSystemEnv(), c.systemKind);
    }
}

TEST_F(EmulatedVersionTest, TakesOnlyTheTwoRecordSizes) {
    OSVERSIONINFOEXW info = {};
    // The basic record has 276 bytes and the extended one 284. The sizes tried are zero, one
    // below, one between and one above, so nothing is rounded to the nearest record.
    for (DWORD size : {DWORD{0}, DWORD{275}, DWORD{280}, DWORD{285}}) {
        SCOPED_TRACE(size);
        info.dwOSVersionInfoSize = size;
        EXPECT_FALSE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    }
    OSVERSIONINFOW basic = {};
    basic.dwOSVersionInfoSize = sizeof basic;
    EXPECT_TRUE(GetVersionExW(&basic));
    // No setting is made in this test, so this is the major number of the default, Windows 7.
    EXPECT_EQ(basic.dwMajorVersion, 6u);
}

class LoadLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        // The working directory belongs to the whole process, so it is remembered here and has to
        // be put back for the tests that follow.
        m_previousCwd = platform::CurrentHostFolder();
        ASSERT_FALSE(m_previousCwd.empty());
        ASSERT_EQ(chdir(m_folder.c_str()), 0);
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time `m_temp` goes away.
    void TearDown() override { ASSERT_EQ(chdir(m_previousCwd.c_str()), 0); }
    HostTempFolder m_temp{"library"};
    const std::string m_folder = m_temp.Path();
    std::string m_previousCwd;
};

TEST_F(LoadLibraryTest, FindsRelativeNamesBesideTheProgramThenInTheWorkingDirectory) {
    fs::create_directory(m_folder + "/Lang");
    // The copies exist only in the working directory. A name that loads from here shows that the
    // search went on after the program's own folder.
    fs::copy_file(LANGUAGE_FIXTURE, m_folder + "/Lang/Other_FRA.dll");
    fs::copy_file(LANGUAGE_FIXTURE, m_folder + "/plain.dll");
    WriteHostFile(m_folder + "/text.dll", "not a library");
    // A final dot means that the name has no extension and none is added, so "plain." fails where
    // "plain" finds plain.dll. A file that exists but is no library gives a different error from a
    // missing one.
    struct {
        const char16_t* name;
        bool loads;
        DWORD error;
    } cases[] = {
        {u"Lang\\Fixture_DEU.dll", true, 0}, // beside the program
        {u"Lang\\Other_FRA.dll", true, 0},   // in the working directory
        {u"Lang/Other_FRA.dll", true, 0},
        {u"plain", true, 0}, // ".dll" is added
        {u"plain.", false, ERROR_MOD_NOT_FOUND},
        {u"text.dll", false, ERROR_BAD_EXE_FORMAT},
        {u"Lang\\Missing_DEU.dll", false, ERROR_MOD_NOT_FOUND},
        {u"", false, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        SetLastError(0);
        HMODULE module = LoadLibraryW(c.name);
        EXPECT_EQ(module != nullptr, c.loads);
        if (module == nullptr) {
            EXPECT_EQ(GetLastError(), c.error);
            continue;
        }
        auto function = reinterpret_cast<int (*)()>(
            reinterpret_cast<void*>(GetProcAddress(module, "FixtureLanguage")));
        ASSERT_NE(function, nullptr);
        // The libraries are copies of one fixture, so even the one named FRA returns the German
        // language identifier 0x0407.
        EXPECT_EQ(function(), 0x0407);
        EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
        // A small number in place of the name pointer asks for a function by ordinal; here such a
        // lookup gives null and must not read the number as an address.
        EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(1)), nullptr);
        EXPECT_TRUE(FreeLibrary(module));
    }
    // A full Windows path has to load as well, without any search.
    EXPECT_NE(LoadLibraryW(Windows(m_folder + "/plain.dll").c_str()), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

} // namespace
