// File attributes and the single-file calls as Linux keeps them (Linux only).
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <windows.h>
#include "errors.h"
#include "host_support.h"
#include "hostpath.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Checks the Win32 file calls against what they leave on the Linux file system, and the reverse. A
// test usually changes a file from one side and looks at it from the other, with Path giving the
// Windows name and Host the name for direct system calls. Attributes are spread over three places:
// read-only lives in the permission bits, the kind of item in the file system, and the rest as a
// hex text in the extended attribute named here. The later tests cover how copying, moving and
// deleting treat those attributes and symbolic links.
constexpr char kDosAttribute[] = "user.DOSATTRIB";

// A temporary folder, seen both as a Windows and as a host path.
class FilesTest : public testing::Test {
protected:
    CString Path(const WCHAR* name) const { return m_folder / name; }
    // A path that cannot be converted gives an empty text, on which the system calls then fail. An
    // empty name gives the test folder itself.
    std::string Host(const WCHAR* name) const {
        auto path = platform::ToHostPath(Path(name));
        return path ? path->host : std::string();
    }
    // Written through the host path, so the setup does not lean on the calls being tested, and
    // returned as the Windows path those calls take.
    CString MakeFile(const WCHAR* name, const std::string& content = "content") const {
        WriteHostFile(Host(name), content);
        return Path(name);
    }
    // The attribute's bytes, or "<none>".
    static std::string Stored(const std::string& host) {
        char buffer[64];
        ssize_t length = getxattr(host.c_str(), kDosAttribute, buffer, sizeof buffer);
        return length < 0 ? "<none>" : std::string(buffer, static_cast<size_t>(length));
    }
    // Keeps the permission bits and drops the file type. A failed stat gives 0, the same as a file
    // with no permissions.
    static mode_t Mode(const std::string& host) {
        struct stat info;
        return stat(host.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    TempFolder m_folder;
};

// The read-only bit is left out of the stored text: 0x27 is stored as 0x26, and the 1 comes back
// from the permissions. A file without the attribute counts as archive, so setting archive alone
// stores nothing, whereas normal has to store "0x0" to be told apart from it.
TEST_F(FilesTest, AttributesAreStoredAsWineWritesThem) {
    struct {
        DWORD set;
        const char* stored;
        DWORD reported;
    } cases[] = {
        {FILE_ATTRIBUTE_NORMAL, "0x0", FILE_ATTRIBUTE_NORMAL},
        {FILE_ATTRIBUTE_ARCHIVE, "<none>", FILE_ATTRIBUTE_ARCHIVE},
        {FILE_ATTRIBUTE_HIDDEN, "0x2", FILE_ATTRIBUTE_HIDDEN},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, "0x22", 0x22},
        {FILE_ATTRIBUTE_READONLY, "0x0", FILE_ATTRIBUTE_READONLY},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
             FILE_ATTRIBUTE_ARCHIVE,
         "0x26", 0x27},
        {FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN, "0x2", FILE_ATTRIBUTE_HIDDEN},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, "0x0", FILE_ATTRIBUTE_NORMAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        // A new file for each row, so that no attribute from the row before can show through.
        CString file = MakeFile(TEXT("f.txt"));
        ASSERT_TRUE(SetFileAttributesW(file, c.set));
        EXPECT_EQ(Stored(Host(TEXT("f.txt"))), c.stored);
        EXPECT_EQ(GetFileAttributesW(file), c.reported);
        bool readOnly = (c.set & FILE_ATTRIBUTE_READONLY) != 0;
        EXPECT_EQ((Mode(Host(TEXT("f.txt"))) & 0222) == 0, readOnly);
        SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL);
        fs::remove(Host(TEXT("f.txt")));
    }
}

// The texts are written straight to the extended attribute. In "0x12" the 0x10 would mean a folder
// and is ignored, which leaves hidden. A text that is not wholly a lowercase 0x number is treated
// as if there were none, hence archive.
TEST_F(FilesTest, StoredTextsAreReadAsWineReadsThem) {
    struct {
        std::string stored;
        DWORD reported;
    } cases[] = {
        {"0x2", FILE_ATTRIBUTE_HIDDEN},
        {std::string("0x2\0", 4), FILE_ATTRIBUTE_HIDDEN}, // Samba's ends with a zero
        {"0x22", 0x22},
        {"0x12", FILE_ATTRIBUTE_HIDDEN}, // the kind of item comes from the file system
        {"0x1", FILE_ATTRIBUTE_NORMAL},  // and read-only from the permissions
        {"0X2", FILE_ATTRIBUTE_ARCHIVE},
        {"0x2\n", FILE_ATTRIBUTE_ARCHIVE},
        {"junk", FILE_ATTRIBUTE_ARCHIVE},
        {"", FILE_ATTRIBUTE_ARCHIVE},
    };
    CString file = MakeFile(TEXT("f.txt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Flags of 0 create or replace the value, so one file serves all rows. The size is passed
        // along so that the zero byte in one row and the empty text in another are stored as they
        // are.
        ASSERT_EQ(setxattr(Host(TEXT("f.txt")).c_str(), kDosAttribute, c.stored.data(),
                           c.stored.size(), 0),
                  0);
        EXPECT_EQ(GetFileAttributesW(file), c.reported);
    }
}

// On a Linux folder the write bits decide who may add and remove entries, so setting read-only
// leaves them alone and only hidden is stored.
TEST_F(FilesTest, FoldersKeepTheirPermissionsAndTakeHidden) {
    CString folder = Path(TEXT("d"));
    ASSERT_TRUE(CreateDirectoryW(folder, nullptr));
    EXPECT_EQ(GetFileAttributesW(folder), FILE_ATTRIBUTE_DIRECTORY);
    mode_t before = Mode(Host(TEXT("d")));
    ASSERT_TRUE(SetFileAttributesW(folder, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(Mode(Host(TEXT("d"))), before);
    EXPECT_EQ(Stored(Host(TEXT("d"))), "0x2");
    EXPECT_EQ(GetFileAttributesW(folder), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(SetFileAttributesW(folder, FILE_ATTRIBUTE_NORMAL));
    // Unlike a file, a folder without the attribute is not reported as archive, so normal can
    // simply remove it instead of storing "0x0".
    EXPECT_EQ(Stored(Host(TEXT("d"))), "<none>");
    // A folder without write permission is reported read-only, as Wine does.
    chmod(Host(TEXT("d")).c_str(), 0555);
    EXPECT_EQ(GetFileAttributesW(folder), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY);
    chmod(Host(TEXT("d")).c_str(), 0755);
}

// One write bit of any class is enough to count as writable: 0464 is not read-only because the
// group may write. Clearing read-only gives the owner read and write and leaves the other bits, so
// 0444 becomes 0644 and 0000 becomes 0600.
TEST_F(FilesTest, ReadOnlyIsTheAbsenceOfEveryWriteBit) {
    struct {
        mode_t mode;
        bool readOnly;
        mode_t cleared; // after SetFileAttributesW(FILE_ATTRIBUTE_NORMAL)
    } cases[] = {
        {0444, true, 0644},  {0400, true, 0600},  {0000, true, 0600},
        {0464, false, 0664}, {0644, false, 0644},
    };
    CString file = MakeFile(TEXT("f.txt"));
    std::string host = Host(TEXT("f.txt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        chmod(host.c_str(), c.mode);
        EXPECT_EQ((GetFileAttributesW(file) & FILE_ATTRIBUTE_READONLY) != 0, c.readOnly);
        ASSERT_TRUE(SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL));
        EXPECT_EQ(Mode(host), c.cleared);
    }
    // Setting read-only takes the write bits from owner, group and others at once: 0664 without
    // 0222 is 0444.
    chmod(host.c_str(), 0664);
    ASSERT_TRUE(SetFileAttributesW(file, FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Mode(host), 0444u);
}

// The attributes come from the target, with the reparse point added for the link. A dangling link
// has no target to ask and reports the reparse point alone, without the archive a plain file would
// get.
TEST_F(FilesTest, LinksReportTheReparsePointAndWhatTheyPointTo) {
    CString folder = Path(TEXT("d"));
    ASSERT_TRUE(CreateDirectoryW(folder, nullptr));
    CString file = MakeFile(TEXT("f.txt"));
    ASSERT_TRUE(SetFileAttributesW(file, FILE_ATTRIBUTE_HIDDEN));
    fs::create_directory_symlink(Host(TEXT("d")), Host(TEXT("to-folder")));
    fs::create_symlink(Host(TEXT("f.txt")), Host(TEXT("to-file")));
    fs::create_symlink(Host(TEXT("missing")), Host(TEXT("dangling")));
    struct {
        const WCHAR* name;
        DWORD attributes;
    } cases[] = {
        {TEXT("to-folder"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
        {TEXT("to-file"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_REPARSE_POINT},
        {TEXT("dangling"), FILE_ATTRIBUTE_REPARSE_POINT},
        {TEXT("f.txt"), FILE_ATTRIBUTE_HIDDEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        EXPECT_EQ(GetFileAttributesW(Path(c.name)), c.attributes);
        // A search reports the same, as a walk of the folder sees it.
        WIN32_FIND_DATAW data;
        // With no wildcard in the name the search finds just this one entry, so its data can be
        // compared directly.
        HANDLE search = FindFirstFileW(Path(c.name), &data);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        EXPECT_EQ(data.dwFileAttributes, c.attributes);
        FindClose(search);
    }
}

// Without user attributes (ramfs in a mount namespace of a child process, so root only),
// read-only still works and the rest is left out.
TEST_F(FilesTest, AFileSystemWithoutUserAttributesKeepsWorking) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a ramfs needs root";
    ASSERT_TRUE(CreateDirectoryW(Path(TEXT("ramfs")), nullptr));
    std::string mountPoint = Host(TEXT("ramfs"));
    CString file = Path(TEXT("ramfs\\f.txt"));
    // The mount is made in a child with a mount namespace of its own, so it vanishes with the
    // child and the parent never sees it.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit in each branch; returning would run the remaining tests a
    // second time in the copied process.
    if (child == 0) {
        // The mounts are made private first, since on a system that shares them the new one would
        // spread back to the parent's namespace. Exit code 77 reports a setup that was not
        // allowed, and lies outside the 0 to 15 the checks can add up to.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
            mount("none", mountPoint.c_str(), "ramfs", 0, nullptr) != 0)
            _exit(77);
        std::ofstream(mountPoint + "/f.txt") << "x";
        int failures = 0;
        // Each check adds a bit of its own, so the exit code names those that failed: 10 is 2 + 8,
        // the two reads.
        failures +=
            SetFileAttributesW(file, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN) ? 0 : 1;
        // Setting hidden succeeds although it cannot be stored, and the file then reads as
        // read-only plus the archive of a file without the attribute.
        failures +=
            GetFileAttributesW(file) == (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE) ? 0 : 2;
        failures += SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL) ? 0 : 4;
        failures += GetFileAttributesW(file) == FILE_ATTRIBUTE_ARCHIVE ? 0 : 8;
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this comes before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no ramfs mount here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks, as bits";
}

TEST_F(FilesTest, CopyCarriesContentTimesAndAttributes) {
    // The text at the end makes a copy that stops early or loses its last piece differ from the
    // source.
    CString source = MakeFile(TEXT("a.txt"), std::string(200000, 'x') + "end");
    // The first entry is the access time and the second the modification time. The 500 nanoseconds
    // show that the copy keeps more than whole seconds.
    struct timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, Host(TEXT("a.txt")).c_str(), times, 0), 0);
    // Changing permissions or extended attributes moves neither of the two times just set, so this
    // can follow them.
    ASSERT_TRUE(SetFileAttributesW(source, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(CopyFileW(source, Path(TEXT("b.txt")), TRUE));
    struct stat copy; // before reading, which moves the access time
    ASSERT_EQ(stat(Host(TEXT("b.txt")).c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(copy.st_mtim.tv_nsec, 500);
    EXPECT_EQ(copy.st_atim.tv_sec, 1000000000);
    EXPECT_EQ(ReadHostFile(Host(TEXT("b.txt"))), ReadHostFile(Host(TEXT("a.txt"))));
    EXPECT_EQ(GetFileAttributesW(Path(TEXT("b.txt"))),
              FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
}

// Windows refuses to overwrite hidden or read-only files (Wine copies over them).
TEST_F(FilesTest, CopyRefusesProtectedTargets) {
    CString source = MakeFile(TEXT("a.txt"), "new");
    struct {
        const WCHAR* name;
        DWORD attributes;
    } cases[] = {
        {TEXT("ro.txt"), FILE_ATTRIBUTE_READONLY},
        {TEXT("hidden.txt"), FILE_ATTRIBUTE_HIDDEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        CString file = MakeFile(c.name, "kept");
        ASSERT_TRUE(SetFileAttributesW(file, c.attributes));
        // Clears the last error, so that a code left by an earlier call cannot pass for the one
        // expected here.
        SetLastError(0);
        EXPECT_FALSE(CopyFileW(source, file, FALSE));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(ReadHostFile(Host(c.name)), "kept");
        SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL);
    }
}

// /dev/shm is another file system on most machines: files are copied there, folders refused.
TEST_F(FilesTest, MoveToAnotherVolumeCopiesFilesOnly) {
    // Two paths lie on the same file system when their device numbers match, and then a move would
    // be a plain rename and show nothing of the copying.
    struct stat here, there;
    if (stat(Host(TEXT("")).c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system";
    HostTempFolder temp("test", "/dev/shm");
    const std::string& pattern = temp.Path();
    CString other = CString(platform::ToWindowsPath(pattern).c_str()) + TEXT("\\");
    CString file = MakeFile(TEXT("a.txt"), "travels");
    ASSERT_TRUE(SetFileAttributesW(file, FILE_ATTRIBUTE_HIDDEN));
    // A rename cannot cross file systems, so the file is copied and the source removed. The hidden
    // attribute has to be carried over as well, which the check on the new file shows.
    EXPECT_TRUE(MoveFileW(file, other + TEXT("a.txt")));
    EXPECT_FALSE(fs::exists(Host(TEXT("a.txt"))));
    EXPECT_EQ(ReadHostFile(pattern + "/a.txt"), "travels");
    EXPECT_EQ(GetFileAttributesW(other + TEXT("a.txt")), FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(CreateDirectoryW(Path(TEXT("d")), nullptr));
    SetLastError(0);
    // A folder is refused with its own error code and must still be in place afterwards.
    EXPECT_FALSE(MoveFileW(Path(TEXT("d")), other + TEXT("d")));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    EXPECT_TRUE(fs::is_directory(Host(TEXT("d"))));
}

// The link and its target are checked separately: is_symlink looks at the link itself without
// following it, and the target must keep its content.
TEST_F(FilesTest, DeleteRemovesALinkAndNotItsTarget) {
    MakeFile(TEXT("target.txt"), "kept");
    fs::create_symlink(Host(TEXT("target.txt")), Host(TEXT("link")));
    EXPECT_TRUE(DeleteFileW(Path(TEXT("link"))));
    EXPECT_FALSE(fs::is_symlink(Host(TEXT("link"))));
    EXPECT_EQ(ReadHostFile(Host(TEXT("target.txt"))), "kept");
}

// ERROR_INVALID_NAME is the row that the table in errors_test.cpp does not have.
TEST(ErrnoTable, GivesTheRuntimesErrnoForWin32Codes) {
    struct {
        DWORD code;
        int error;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, ENOENT}, {ERROR_PATH_NOT_FOUND, ENOENT},
        {ERROR_ALREADY_EXISTS, EEXIST}, {ERROR_FILE_EXISTS, EEXIST},
        {ERROR_ACCESS_DENIED, EACCES},  {ERROR_NOT_SAME_DEVICE, EXDEV},
        {ERROR_INVALID_NAME, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(platform::ErrnoFromError(c.code), c.error);
    }
}

} // namespace
