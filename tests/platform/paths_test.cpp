// The prefix and the mapping between Windows and host paths (Linux only).
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <windows.h>
#include "host_support.h"
#include "hostpath.h"
#include "prefix.h"
#include "test_support.h"
#include "text.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own prefix and working directory, both removed afterwards.
class PrefixTest : public testing::Test {
protected:
    // Creates the working folder but not m_prefix, so a test can watch the prefix being made on
    // first use or lay out its own beforehand. The old working folder is kept because the new one
    // lies inside m_root and goes away with it.
    void SetUp() override {
        m_previousCwd = platform::CurrentHostFolder();
        ASSERT_FALSE(m_previousCwd.empty());
        fs::create_directories(m_root + "/work");
        ASSERT_EQ(chdir((m_root + "/work").c_str()), 0);
    }
    // Leaves m_root before m_folder's destructor removes it; otherwise the next test would start
    // in a deleted folder and its SetUp could not read a current one.
    void TearDown() override { ASSERT_EQ(chdir(m_previousCwd.c_str()), 0); }
    std::string Host(const WCHAR* windows) {
        auto path = platform::ToHostPath(windows);
        return path ? path->host : "<none>";
    }

    // The order of these members matters: each initializer uses the one before it, from the folder
    // to the variable. Destruction runs backwards, so the variable gets its old value back before
    // the folder is removed.
    HostTempFolder m_folder{"prefix"};
    const std::string m_root = m_folder.Path();
    const std::string m_prefix = m_root + "/prefix";
    ScopedEnv m_prefixVariable{"GLOBALFUNC_PREFIX", m_prefix};
    std::string m_previousCwd;
};

TEST_F(PrefixTest, IsCreatedWithItsDefaultDrivesOnFirstUse) {
    EXPECT_EQ(platform::PrefixPath(), m_prefix);
    // read_symlink gives the link's own text, not what it resolves to. The relative target is
    // taken from dosdevices, so it leads to drive_c beside it.
    EXPECT_EQ(fs::read_symlink(m_prefix + "/dosdevices/c:"), "../drive_c");
    EXPECT_EQ(fs::read_symlink(m_prefix + "/dosdevices/z:"), "/");
    EXPECT_TRUE(fs::is_directory(m_prefix + "/drive_c"));
}

TEST_F(PrefixTest, KeepsDrivesTheUserChanged) {
    // The link is in place before the first path call, so setting up the prefix meets an existing
    // c: and has to leave it alone.
    fs::create_directories(m_prefix + "/dosdevices");
    fs::create_directories(m_root + "/elsewhere");
    fs::create_directory_symlink(m_root + "/elsewhere", m_prefix + "/dosdevices/c:");
    EXPECT_EQ(Host(TEXT("C:\\x")), m_root + "/elsewhere/x");
}

TEST_F(PrefixTest, MapsWindowsPathsToHostPaths) {
    std::string cwd = m_root + "/work";
    // The working folder lies outside drive_c, so Z:, whose target is the root, is the current
    // drive. Dots are resolved within the drive: in C:\a\..\..\b the first ".." removes a, the
    // second finds nothing left to remove, and the result is drive_c/b. C:there starts at the root
    // of C: because the current folder is on another drive.
    struct {
        const WCHAR* windows;
        std::string host;
    } cases[] = {
        {TEXT("C:\\Users\\a.txt"), m_prefix + "/drive_c/Users/a.txt"},
        {TEXT("c:/Users/a.txt"), m_prefix + "/drive_c/Users/a.txt"},
        {TEXT("Z:\\tmp\\x"), "/tmp/x"},
        {TEXT("z:\\"), "/"},
        {TEXT("C:\\a\\.\\b\\..\\c"), m_prefix + "/drive_c/a/c"},
        {TEXT("C:\\a\\..\\..\\b"), m_prefix + "/drive_c/b"},
        {TEXT("C:\\name. \\x"), m_prefix + "/drive_c/name/x"}, // trailing dots and spaces go
        {TEXT("\\tmp\\rooted"), "/tmp/rooted"},                // the current drive is Z:
        {TEXT("relative\\file"), cwd + "/relative/file"},
        {TEXT("..\\up"), m_root + "/up"},
        {TEXT("Z:here"), cwd + "/here"}, // drive-relative on the current drive
        {TEXT("C:there"), m_prefix + "/drive_c/there"},
        {TEXT("\\\\?\\C:\\long"), m_prefix + "/drive_c/long"},
        // The NT form names the drive's root; it never climbs out of it onto the current drive.
        {TEXT("\\??\\C:\\..\\..\\x"), m_prefix + "/drive_c/x"},
        {TEXT("\\??\\c:\\long"), m_prefix + "/drive_c/long"},
        {TEXT("\\??\\C:"), m_prefix + "/drive_c"},
        {TEXT("C:\\\u00fc\u00e9"), m_prefix + "/drive_c/\xc3\xbc\xc3\xa9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.windows));
        EXPECT_EQ(Host(c.windows), c.host);
    }
}

TEST_F(PrefixTest, RefusesUnmappedDrivesAndNonLocalPaths) {
    for (const WCHAR* path : {TEXT("Q:\\file"), TEXT("\\\\server\\share\\f"), TEXT(""),
                              TEXT("\\\\.\\device"), TEXT("\\??\\UNC\\server\\share"),
                              TEXT("\\??\\tmp\\x"), TEXT("\\??\\C:tmp"), TEXT("\\\\?\\C:tmp")}) {
        SCOPED_TRACE(ToUtf8(path));
        // Clears the error of the previous round, which would otherwise satisfy the check below
        // even if this call set none.
        SetLastError(0);
        EXPECT_FALSE(platform::ToHostPath(path).has_value());
        EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    }
    EXPECT_FALSE(platform::ToHostPath(nullptr).has_value());
}

TEST_F(PrefixTest, MapsHostPathsToTheDriveWithTheLongestTarget) {
    // Called for its side effect: it creates the prefix with its dosdevices folder, without which
    // the link below could not be made.
    platform::PrefixPath();
    // A second letter for drive C's folder: on a tie the first letter wins.
    fs::create_directory_symlink("../drive_c", m_prefix + "/dosdevices/d:");
    // A path under drive_c is also under "/", so both Z: and C: fit it; C: has the longer target
    // and wins. A relative host path belongs to no drive and gives an empty string.
    struct {
        std::string host;
        std::u16string windows;
    } cases[] = {
        {"/tmp/x", u"Z:\\tmp\\x"},
        {"/", u"Z:\\"},
        {m_prefix + "/drive_c/Users", u"C:\\Users"},
        {m_prefix + "/drive_c", u"C:\\"},
        {m_prefix + "/drive_c/x", u"C:\\x"},
        {"relative", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(platform::ToWindowsPath(c.host), c.windows);
    }
}

TEST_F(PrefixTest, HostNamesWindowsCannotHoldGetUnitsOfTheirOwn) {
    // A character Windows forbids becomes 0xF000 plus its byte: a backslash, 0x5C, becomes U+F05C.
    // Dots and spaces are mapped only at the end of a name, where Windows would drop them, so
    // "inner. dot" stays as it is. A byte that is not valid UTF-8 becomes 0xDC00 plus the byte,
    // 0xFF giving U+DCFF. The bytes ED B2 80 would decode to U+DC80, which already stands for a
    // stray 0x80, so each of the three is escaped by itself.
    struct {
        std::string host;
        std::u16string windows;
    } cases[] = {
        {"plain \xc3\xbc.txt", u"plain \u00fc.txt"},
        {"..\\victim.txt", u"..\uF05Cvictim.txt"},
        {"a?b*c:d\"e<f>g|h", u"a\uF03Fb\uF02Ac\uF03Ad\uF022e\uF03Cf\uF03Eg\uF07Ch"},
        {"tab\t", u"tab\uF009"},
        {"dot.", u"dot\uF02E"},
        {"a. .", u"a\uF02E\uF020\uF02E"},
        {"...", u"\uF02E\uF02E\uF02E"},
        {"inner. dot", u"inner. dot"},
        {"bad\xff", u"bad\xDCFF"},
        {"\xc3(", u"\xDCC3("},
        // An unpaired surrogate has the three bytes UTF-8 would give it, except those that
        // stand for stray bytes.
        {"\xed\xa0\x80", u"\xD800"},
        {"\xed\xbf\xbf", u"\xDFFF"},
        {"a\xed\xb0\xaf"
         "b",
         u"a\xDC2F"
         "b"},
        {"\xed\xb2\x80", u"\xDCED\xDCB2\xDC80"},
        {".", u"."},
        {"..", u".."},
    };
    // Checks both directions, since a name taken from a listing must lead back to exactly the same
    // bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(platform::WindowsName(c.host), c.windows);
        EXPECT_EQ(platform::HostName(c.windows), c.host);
    }
    // Units that only look mapped never walk up, split a path or end a name.
    EXPECT_EQ(platform::HostName(u"\uF02E\uF02E"), "\xef\x80\xae\xef\x80\xae");
    // U+F02F and U+F000 would decode to a slash and a NUL, which no host name can contain, so they
    // stay as ordinary characters in their three UTF-8 bytes.
    EXPECT_EQ(platform::HostName(u"a\uF02Fb"), "a\xef\x80\xaf"
                                               "b");
    EXPECT_EQ(platform::HostName(u"a\uF000b"), "a\xef\x80\x80"
                                               "b");
    // The same through a whole path: had the two units become "..", the x would be dropped and the
    // result would be drive_c/y.
    EXPECT_EQ(Host(TEXT("C:\\x\\\uF02E\uF02E\\y")),
              m_prefix + "/drive_c/x/\xef\x80\xae\xef\x80\xae/y");
    // Nor do lone surrogates below the range of escaped bytes become a separator or a NUL.
    for (char16_t unit : {u'\xDC2F', u'\xDC00'}) {
        SCOPED_TRACE(static_cast<int>(unit));
        std::string host = platform::HostName(std::u16string(u"a") + unit + u"b");
        // The explicit length of 2 keeps the NUL in the search set; a plain literal would end
        // before it.
        EXPECT_EQ(host.find_first_of(std::string("/\0", 2)), std::string::npos);
        EXPECT_EQ(host.front(), 'a');
        EXPECT_EQ(host.back(), 'b');
    }
}

// Every entry of a listing names that entry, whatever its host name holds.
// Two names that differ only in an unpaired surrogate are two files, each listed as itself.
TEST_F(PrefixTest, UnpairedSurrogatesKeepNamesApart) {
    // The last name holds a real U+FFFD, the usual replacement for an invalid unit. If the
    // conversion replaced lone surrogates with it, these names would fall together on one file.
    const std::u16string names[] = {
        std::u16string{u'x', char16_t(0xD800)},
        std::u16string{u'x', char16_t(0xDFFF)},
        std::u16string{u'x', char16_t(0xDC2F)},
        u"x\uFFFD",
    };
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(i);
        // CREATE_NEW fails when the file exists, so two names that map to the same host file are
        // caught here.
        HANDLE file =
            CreateFileW(names[i].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // Each file holds its own index as a digit, which the last loop uses to tell that a name
        // opens its own file and not another's.
        char content = static_cast<char>('0' + i);
        DWORD written = 0;
        WriteFile(file, &content, 1, &written, nullptr);
        CloseHandle(file);
    }
    std::set<std::u16string> listed;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(TEXT("x*"), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do
        listed.insert(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    // Compares the names unit for unit; a name altered by the listing, or two merged into one,
    // makes the sets differ.
    EXPECT_EQ(listed, std::set<std::u16string>(std::begin(names), std::end(names)));
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ReadHostFile(Host(names[i].c_str())), std::string(1, static_cast<char>('0' + i)));
    }
}

TEST_F(PrefixTest, ListedNamesLeadBackToTheirEntries) {
    std::string folder = m_root + "/work/odd";
    fs::create_directories(folder);
    const std::string names[] = {"..\\victim.txt", "a?b",     "star*",    "dot.",
                                 "space ",         "bad\xff", "plain.txt"};
    for (const std::string& name : names)
        WriteHostFile(folder + "/" + name, name);
    // A decoy one level above the listed folder: if "..\victim.txt" were listed with a real
    // backslash, its path would lead here instead of to the entry.
    WriteHostFile(m_root + "/work/victim.txt", "victim");

    std::u16string windows = platform::ToWindowsPath(folder);
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((windows + u"\\*").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::set<std::string> found;
    do {
        std::u16string name = data.cFileName;
        // These two are the folder itself and its parent, which would fail the parent check below.
        if (name == u"." || name == u"..")
            continue;
        std::u16string path = windows + u"\\" + name;
        SCOPED_TRACE(platform::ToUtf8(path));
        std::string host = Host(path.c_str());
        // Catches a name that climbs out of the folder or splits into two parts on its way back to
        // a host path.
        EXPECT_EQ(fs::path(host).parent_path(), folder);
        found.insert(fs::path(host).filename());
        // A failed call returns INVALID_FILE_ATTRIBUTES, which has all bits set, so this also
        // fails when the path finds no file.
        EXPECT_EQ(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    EXPECT_EQ(found, std::set<std::string>(std::begin(names), std::end(names)));
}

TEST_F(PrefixTest, CurrentDirectoryIsAWindowsPath) {
    WCHAR buffer[MAX_PATH];
    DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
    std::u16string expected = platform::ToWindowsPath(m_root + "/work");
    EXPECT_EQ(std::u16string(buffer, length), expected);
    // On success the result leaves out the terminating null, but for a buffer too small it is the
    // size needed with the null, hence the 1 added.
    EXPECT_EQ(GetCurrentDirectoryW(3, buffer), expected.size() + 1); // too small: size needed
    ASSERT_TRUE(CreateDirectoryW(TEXT("C:\\cwd"), nullptr));
    // The drive is given in lower case to show that the folder is reported back with a capital
    // letter.
    ASSERT_TRUE(SetCurrentDirectoryW(TEXT("c:\\cwd")));
    length = GetCurrentDirectoryW(MAX_PATH, buffer);
    EXPECT_EQ(std::u16string(buffer, length), u"C:\\cwd");
    EXPECT_EQ(Host(TEXT("file")), m_prefix + "/drive_c/cwd/file");
    EXPECT_EQ(Host(TEXT("\\rooted")), m_prefix + "/drive_c/rooted"); // now on C:
    EXPECT_FALSE(SetCurrentDirectoryW(TEXT("C:\\missing")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(PrefixTest, FollowsAWorkingFolderDeeperThanPathMax) {
    // Each level adds 201 characters with its separator. From a start of 26, as in
    // /tmp/gf-prefix-XXXXXX/work, 20 levels give 4046, still within Linux's PATH_MAX of 4096, and
    // the 21st gives 4247 and ends the loop.
    std::string name(200, 'd');
    std::u16string windows = platform::ToWindowsPath(m_root + "/work");
    std::string host = m_root + "/work";
    while (host.size() <= PATH_MAX) {
        // Goes down one relative name at a time, because the system refuses a single path longer
        // than PATH_MAX. The expected host and Windows paths are built alongside as plain text.
        ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
        ASSERT_EQ(chdir(name.c_str()), 0);
        host += "/" + name;
        windows += u'\\';
        windows.append(name.begin(), name.end());
    }
    EXPECT_EQ(Host(TEXT("file")), host + "/file");
    // MAX_PATH would be far too small here; the extra unit is for the terminating null.
    std::vector<WCHAR> buffer(windows.size() + 1);
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    EXPECT_EQ(std::u16string(buffer.data(), length), windows);
}

// The drive links are read once and kept, but a change to them counts at once.
TEST_F(PrefixTest, SeesChangedDriveLinksAtOnce) {
    std::string devices = m_prefix + "/dosdevices";
    fs::create_directories(m_root + "/other");
    // The changes add up from case to case: c: still leads to the other folder when d: is added,
    // and both remain when z: is removed.
    struct {
        const char* change;
        std::function<void()> apply;
        const WCHAR* windows;
        std::string host;
    } cases[] = {
        {"c: relinked",
         [&] {
             fs::remove(devices + "/c:");
             fs::create_directory_symlink(m_root + "/other", devices + "/c:");
         },
         TEXT("C:\\x"), m_root + "/other/x"},
        {"d: added", [&] { fs::create_directory_symlink(m_root + "/other", devices + "/d:"); },
         TEXT("D:\\y"), m_root + "/other/y"},
        {"z: removed", [&] { fs::remove(devices + "/z:"); }, TEXT("Z:\\tmp"), "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        Host(TEXT("C:\\")); // reads the links
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Host(TEXT("C:\\")); // keeps them, the folder's times being past
        c.apply();
        EXPECT_EQ(Host(c.windows), c.host);
    }
    // Now c: and d: have the same target, so the first letter wins the tie. This shows that the
    // mapping from host to Windows paths follows the changed links too.
    EXPECT_EQ(platform::ToWindowsPath(m_root + "/other/x"), u"C:\\x");
}

TEST_F(PrefixTest, CreateDirectoryGivesWin32Results) {
    struct {
        const WCHAR* path;
        BOOL result;
        DWORD error;
    } cases[] = {
        {TEXT("C:\\made"), TRUE, 0},
        {TEXT("C:\\made"), FALSE, ERROR_ALREADY_EXISTS},
        {TEXT("C:\\made\\"), FALSE, ERROR_ALREADY_EXISTS},
        {TEXT("C:\\missing\\child"), FALSE, ERROR_PATH_NOT_FOUND},
        {TEXT("C:\\bad|name"), FALSE, ERROR_INVALID_NAME},
        {TEXT("Q:\\unmapped"), FALSE, ERROR_PATH_NOT_FOUND},
        {TEXT(""), FALSE, ERROR_PATH_NOT_FOUND},
        {nullptr, FALSE, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path != nullptr ? ToUtf8(c.path) : "null");
        SetLastError(0);
        EXPECT_EQ(CreateDirectoryW(c.path, nullptr), c.result);
        if (!c.result) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    EXPECT_TRUE(fs::is_directory(m_prefix + "/drive_c/made"));
    fs::create_directories(m_prefix + "/drive_c/locked");
    // Without write permission on the folder, its owner cannot create an entry in it, and that
    // refusal must come out as ERROR_ACCESS_DENIED.
    chmod((m_prefix + "/drive_c/locked").c_str(), 0500);
    if (geteuid() != 0) { // root writes anywhere
        EXPECT_FALSE(CreateDirectoryW(TEXT("C:\\locked\\x"), nullptr));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    // Gives the owner write permission again, so that the fixture can clear the folder whatever it
    // holds.
    chmod((m_prefix + "/drive_c/locked").c_str(), 0700);
}

} // namespace
