// The user's XDG folders as shell folders, and the library's fallbacks when they are missing
// (Linux only: the folders come from the environment and user-dirs.dirs); the free space of the
// program's drive on a file system of a chosen size.
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <shlobj.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>
#include "host_support.h"
#include "hostpath.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class XdgFolders : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(m_home + "/.config"); }
    void UserDirs(const std::string& lines) {
        std::ofstream(m_home + "/.config/user-dirs.dirs") << "# written by the test\n" << lines;
    }
    CString Windows(const std::string& host) {
        return CString(reinterpret_cast<const WCHAR*>(platform::ToWindowsPath(host).c_str()));
    }
    CString Special(int folder, BOOL create) {
        WCHAR path[MAX_PATH] = {TEXT('x')};
        return SHGetSpecialFolderPathW(nullptr, path, folder, create) ? CString(path)
                                                                      : CString(TEXT("<failed>"));
    }

    HostTempFolder m_temp{"home"};
    const std::string m_home = m_temp.Path();
    ScopedEnv m_homeVariable{"HOME", m_home};
    ScopedEnv m_configHome{"XDG_CONFIG_HOME", nullptr};
    ScopedEnv m_dataHome{"XDG_DATA_HOME", nullptr};
};

TEST_F(XdgFolders, ComeFromUserDirsAsWindowsPaths) {
    UserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_PICTURES_DIR=\"" + m_home +
             "/Pics/\"\nXDG_MUSIC_DIR=\"$HOME\"\n  XDG_VIDEOS_DIR=\"relative\"\n");
    fs::create_directories(m_home + "/Docs");
    EXPECT_EQ(Special(CSIDL_PERSONAL, FALSE), Windows(m_home + "/Docs"));
    EXPECT_EQ(Special(CSIDL_MYPICTURES, FALSE), TEXT("<failed>")); // missing, not created
    EXPECT_EQ(Special(CSIDL_MYPICTURES, TRUE), Windows(m_home + "/Pics"));
    EXPECT_TRUE(fs::is_directory(m_home + "/Pics"));
    EXPECT_EQ(Special(CSIDL_MYMUSIC, TRUE), TEXT("<failed>"));            // set to $HOME: disabled
    EXPECT_EQ(Special(CSIDL_MYVIDEO, TRUE), Windows(m_home + "/Videos")); // not absolute: none
    EXPECT_EQ(Special(CSIDL_APPDATA | CSIDL_FLAG_CREATE, FALSE), Windows(m_home + "/.local/share"));
    setenv("XDG_DATA_HOME", (m_home + "/data").c_str(), 1);
    EXPECT_EQ(Special(CSIDL_APPDATA, TRUE), Windows(m_home + "/data"));
}

TEST_F(XdgFolders, MissingMediaFoldersFallBackToDocuments) {
    // Videos and music disabled: the system knows no folder for them.
    UserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n"
             "XDG_VIDEOS_DIR=\"$HOME\"\nXDG_MUSIC_DIR=\"$HOME\"\n");
    fs::create_directories(m_home + "/Pictures");
    fs::create_directories(m_home + "/.local/share");
    CString documents = Windows(m_home + "/Documents");
    EXPECT_EQ(CGlobalFunc::GetDocumentPhotoPath(), Windows(m_home + "/Pictures") + TEXT("\\"));
    EXPECT_FALSE(fs::exists(m_home + "/Documents/My Pictures"));
    EXPECT_EQ(CGlobalFunc::GetDocumentMoviePath(), documents + TEXT("\\My Videos\\"));
    EXPECT_TRUE(fs::is_directory(m_home + "/Documents/My Videos"));
    EXPECT_EQ(CGlobalFunc::GetDocumentMusicPath(), documents + TEXT("\\My Music\\"));
    EXPECT_TRUE(fs::is_directory(m_home + "/Documents/My Music"));
    EXPECT_EQ(CGlobalFunc::GetDocumentMyArtPath(), documents + TEXT("\\My Art\\"));
    EXPECT_TRUE(fs::is_directory(m_home + "/Documents/My Art"));
    EXPECT_EQ(CGlobalFunc::GetAppPath(),
              Windows(m_home + "/.local/share") + TEXT("\\Zorvan\\Teloria 5\\"));
    EXPECT_FALSE(fs::exists(m_home + "/.local/share/Zorvan"));
}

// A home that xdg-user-dirs-update never saw, as on a fresh system without a desktop: the
// folders are the ones that program would make there.
TEST_F(XdgFolders, WithoutUserDirsTheFoldersAreTheStandardOnesOfTheHome) {
    struct {
        const char* name;
        std::string userDirs; // empty: no user-dirs.dirs at all
    } homes[] = {
        {"no user-dirs.dirs", ""},
        {"no line for them", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"},
    };
    struct {
        int folder;
        const char* name;
    } cases[] = {
        {CSIDL_PERSONAL, "Documents"},
        {CSIDL_MYPICTURES, "Pictures"},
        {CSIDL_MYVIDEO, "Videos"},
        {CSIDL_MYMUSIC, "Music"},
    };
    for (const auto& home : homes) {
        SCOPED_TRACE(home.name);
        fs::remove(m_home + "/.config/user-dirs.dirs");
        if (!home.userDirs.empty())
            UserDirs(home.userDirs);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            fs::remove(m_home + "/" + c.name);
            EXPECT_EQ(Special(c.folder, FALSE), TEXT("<failed>")); // missing, not created
            EXPECT_EQ(Special(c.folder, TRUE), Windows(m_home + "/" + c.name));
            EXPECT_TRUE(fs::is_directory(m_home + "/" + c.name));
        }
    }
    EXPECT_EQ(CGlobalFunc::GetDocumentPath(), Windows(m_home + "/Documents") + TEXT("\\"));
}

TEST_F(XdgFolders, WithoutAnyFolderThePathsLoseTheirFolderPart) {
    // Each set to the home folder: disabled.
    UserDirs("XDG_DOCUMENTS_DIR=\"$HOME\"\nXDG_PICTURES_DIR=\"$HOME\"\n"
             "XDG_VIDEOS_DIR=\"$HOME/\"\nXDG_MUSIC_DIR=\"" +
             m_home + "\"\n");
    EXPECT_EQ(CGlobalFunc::GetDocumentPath(), TEXT("\\"));
    for (int folder : {CSIDL_MYPICTURES, CSIDL_MYVIDEO, CSIDL_MYMUSIC})
        EXPECT_EQ(Special(folder, TRUE), TEXT("<failed>"));
    EXPECT_EQ(Special(CSIDL_PERSONAL, TRUE), TEXT("<failed>"));
    // Asking for the suite's folder does not make the data folder it would lie in.
    EXPECT_EQ(CGlobalFunc::GetAppPath(), TEXT("\\Zorvan\\Teloria 5\\"));
    EXPECT_FALSE(fs::exists(m_home + "/.local/share"));
}

// The free space of the program's drive, exact: in a child process with a mount namespace of
// its own (so root only) the program's folder is covered by a tmpfs of a chosen size, and drive
// Q: of a prefix of its own points there. A tmpfs counts in pages, so 500,000,000 bytes itself
// (not a multiple of any block size) is out of reach; the pages either side of it are not.
TEST(IsEmptySpace, IsOneBelow500000000FreeBytesOfTheProgramsDrive) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    char program[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", program, sizeof program - 1), 0);
    const std::string folder = fs::path(program).parent_path();
    HostTempFolder temp("space");
    const std::string prefix = temp / "prefix";
    fs::create_directories(prefix + "/dosdevices");
    fs::create_directory_symlink(folder, prefix + "/dosdevices/q:");

    const ULONGLONG page = static_cast<ULONGLONG>(sysconf(_SC_PAGESIZE));
    const ULONGLONG below = 500000000 / page * page;
    struct {
        ULONGLONG freeBytes;
        int expected;
    } cases[] = {
        {below, 1},
        {below + page, 0},
        {(1ULL << 32) + page, 0}, // compared whole, not in its low 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freeBytes);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string size = "size=" + std::to_string(c.freeBytes);
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("none", folder.c_str(), "tmpfs", 0, size.c_str()) != 0)
                _exit(77);
            setenv("GLOBALFUNC_PREFIX", prefix.c_str(), 1);
            ULARGE_INTEGER freeToCaller = {}, total = {}, totalFree = {};
            bool exact = CGlobalFunc::GetRunDir() == TEXT("Q:\\") &&
                         GetDiskFreeSpaceExW(TEXT("Q:"), &freeToCaller, &total, &totalFree) &&
                         freeToCaller.QuadPart == c.freeBytes;
            _exit(exact ? CGlobalFunc::IsEmptySpace() : 78);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77)
            GTEST_SKIP() << "no tmpfs mount here";
        EXPECT_NE(WEXITSTATUS(status), 78) << "the drive does not have the free space made";
        EXPECT_EQ(WEXITSTATUS(status), c.expected);
    }
}

} // namespace
