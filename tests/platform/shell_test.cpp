// The shell's delete operation and the freedesktop.org trash behind it (Linux only).
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/fs.h>
#include <random>
#include <thread>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <windows.h>
#include "host_support.h"
#include "hostpath.h"
#include "prefix.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr WORD kDeleteFlags = FOF_NOERRORUI | FOF_FILESONLY | FOF_NOCONFIRMATION;
constexpr WORD kRecycleFlags = FOF_NOERRORUI | FOF_NOCONFIRMATION | FOF_SILENT | FOF_ALLOWUNDO;

int Delete(const std::vector<CString>& items, WORD flags) {
    std::vector<WCHAR> from;
    for (const CString& item : items) {
        from.insert(from.end(), item.GetString(), item.GetString() + item.GetLength());
        from.push_back(0);
    }
    from.push_back(0);
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.data();
    operation.fFlags = flags;
    operation.fAnyOperationsAborted = TRUE;
    int result = SHFileOperationW(&operation);
    EXPECT_FALSE(operation.fAnyOperationsAborted);
    return result;
}

int Delete(const CString& item, WORD flags) {
    return Delete(std::vector<CString>{item}, flags);
}

// Makes a file immutable for its lifetime, so that not even root can remove it. Made() is
// false where the file system or the user cannot set the flag.
class ImmutableFile {
public:
    explicit ImmutableFile(const std::string& host) : m_fd(open(host.c_str(), O_RDONLY)) {
        m_made = m_fd >= 0 && ioctl(m_fd, FS_IOC_GETFLAGS, &m_flags) == 0 &&
                 (m_flags |= FS_IMMUTABLE_FL, ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags) == 0);
    }
    ~ImmutableFile() {
        if (m_made) {
            m_flags &= ~FS_IMMUTABLE_FL;
            ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags);
        }
        if (m_fd >= 0)
            close(m_fd);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool Made() const { return m_made; }

private:
    int m_fd;
    int m_flags = 0;
    bool m_made = false;
};

// A temporary folder for the items and another one as the user's data folder, so the trash
// used is never the real one.
class ShellTest : public testing::Test {
protected:
    void SetUp() override {
        m_root = Host(TEXT(""));
        m_data = m_root + "/data";
        SetEnv("XDG_DATA_HOME", m_data.c_str());
    }
    void TearDown() override {
        while (!m_env.empty())
            m_env.pop_back(); // the latest first, for variables set twice
    }
    void SetEnv(const char* name, const char* value) {
        m_env.push_back(std::make_unique<ScopedEnv>(name, value));
    }
    CString Path(const WCHAR* name) const { return m_folder / name; }
    std::string Host(const WCHAR* name) const {
        auto path = platform::ToHostPath(Path(name));
        return path ? path->host : std::string();
    }
    CString MakeFile(const WCHAR* name, const std::string& content = "content") const {
        WriteHostFile(Host(name), content);
        return Path(name);
    }
    CString MakeFolder(const WCHAR* name) const {
        fs::create_directories(Host(name));
        return Path(name);
    }
    std::string Trash() const { return m_data + "/Trash"; }
    // A folder holding files, a read-only and a hidden one among them, a sub-folder, and links
    // to a folder "outside" and to a file in it; the link targets hold content of their own.
    CString MakeLinkedTree(const WCHAR* name) {
        MakeFolder(TEXT("outside\\inner"));
        MakeFile(TEXT("outside\\kept.txt"), "kept");
        MakeFile(TEXT("outside\\inner\\kept.txt"), "kept too");
        CString tree = MakeFolder(name);
        auto inside = [&](const WCHAR* item) { return CString(name) + TEXT("\\") + item; };
        MakeFile(inside(TEXT("a.txt")));
        MakeFile(inside(TEXT("noext")));
        EXPECT_TRUE(SetFileAttributesW(MakeFile(inside(TEXT("ro.txt"))), FILE_ATTRIBUTE_READONLY));
        EXPECT_TRUE(
            SetFileAttributesW(MakeFile(inside(TEXT("hidden.txt"))), FILE_ATTRIBUTE_HIDDEN));
        MakeFolder(inside(TEXT("sub\\deeper")));
        MakeFile(inside(TEXT("sub\\deeper\\b.txt")));
        fs::create_directory_symlink(Host(TEXT("outside")), Host(inside(TEXT("link"))));
        fs::create_directory_symlink(Host(TEXT("outside")), Host(inside(TEXT("sub\\link"))));
        fs::create_symlink(Host(TEXT("outside\\kept.txt")), Host(inside(TEXT("file-link"))));
        fs::create_symlink(Host(TEXT("nowhere")), Host(inside(TEXT("dangling"))));
        return tree;
    }
    void ExpectOutsideKept() const {
        EXPECT_EQ(ReadHostFile(Host(TEXT("outside\\kept.txt"))), "kept");
        EXPECT_EQ(ReadHostFile(Host(TEXT("outside\\inner\\kept.txt"))), "kept too");
    }

    TempFolder m_folder;
    std::string m_root;
    std::string m_data;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

// The info file's lines, without the deletion date, and whether that date is within a minute
// of now.
struct Info {
    std::string header;
    std::string path;
    bool recentDate = false;
};

Info ReadInfo(const std::string& file) {
    Info info;
    std::ifstream in(file);
    std::string line;
    std::getline(in, info.header);
    while (std::getline(in, line)) {
        if (line.rfind("Path=", 0) == 0)
            info.path = line.substr(5);
        if (line.rfind("DeletionDate=", 0) == 0) {
            struct tm date = {};
            const char* end = strptime(line.c_str() + 13, "%Y-%m-%dT%H:%M:%S", &date);
            date.tm_isdst = -1;
            info.recentDate =
                end != nullptr && *end == 0 && std::labs(mktime(&date) - time(nullptr)) < 60;
        }
    }
    return info;
}

TEST_F(ShellTest, ATreeGoesWithEverythingInItButNotWhatItsLinksPointTo) {
    CString tree = MakeLinkedTree(TEXT("tree"));
    EXPECT_EQ(Delete(tree, kDeleteFlags), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Host(TEXT("tree")))));
    ExpectOutsideKept();
}

TEST_F(ShellTest, ReadOnlyAndHiddenItemsAreDeleted) {
    CString readOnly = MakeFile(TEXT("ro.txt"));
    ASSERT_TRUE(SetFileAttributesW(readOnly, FILE_ATTRIBUTE_READONLY));
    CString hidden = MakeFile(TEXT("hidden.txt"));
    ASSERT_TRUE(SetFileAttributesW(hidden, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(Delete({readOnly, hidden}, kDeleteFlags), 0);
    EXPECT_FALSE(fs::exists(Host(TEXT("ro.txt"))));
    EXPECT_FALSE(fs::exists(Host(TEXT("hidden.txt"))));
}

TEST_F(ShellTest, ALinkNamedItselfIsRemovedAsALink) {
    MakeFolder(TEXT("target"));
    MakeFile(TEXT("target\\kept.txt"), "kept");
    fs::create_directory_symlink(Host(TEXT("target")), Host(TEXT("link")));
    EXPECT_EQ(Delete(Path(TEXT("link")), kDeleteFlags), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Host(TEXT("link")))));
    EXPECT_EQ(ReadHostFile(Host(TEXT("target\\kept.txt"))), "kept");
}

TEST_F(ShellTest, RefusedItemsGiveTheShellsCodes) {
    struct {
        CString item;
        int result;
    } cases[] = {
        {Path(TEXT("missing.txt")), ERROR_FILE_NOT_FOUND},
        {Path(TEXT("missing\\a.txt")), 0x7C}, // DE_INVALIDFILES
        {Path(TEXT("missing\\*.txt")), 0x7C},
        {Path(TEXT("*\\a.txt")), 0x7C}, // a wildcard only in the last element
        {TEXT("C:\\"), 0x74},           // DE_ROOTDIR
        {TEXT("\\\\server\\share\\a.txt"), 0x7C},
    };
    CString kept = MakeFile(TEXT("a.txt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.item));
        EXPECT_EQ(Delete(c.item, kDeleteFlags), c.result);
        EXPECT_EQ(Delete(c.item, kRecycleFlags), c.result);
    }
    EXPECT_TRUE(fs::exists(Host(TEXT("a.txt"))));
    EXPECT_FALSE(fs::exists(Trash() + "/info"));
}

// Windows looks at every item first: a list naming one missing file deletes nothing. Wine
// deletes the items before the missing one.
int Transfer(UINT function, const CString& source, const CString& target, WORD flags) {
    std::vector<WCHAR> from(source.GetString(), source.GetString() + source.GetLength() + 1);
    from.push_back(0);
    std::vector<WCHAR> to(target.GetString(), target.GetString() + target.GetLength() + 1);
    to.push_back(0);
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = function;
    operation.pFrom = from.data();
    operation.pTo = to.data();
    operation.fFlags = flags;
    return SHFileOperationW(&operation);
}

// Windows refuses to copy a folder into its own tree and to move what is not there; Wine
// answers both with success.
TEST_F(ShellTest, CopiesIntoItselfAndMovesOfNothingAreRefused) {
    MakeFolder(TEXT("tree"));
    MakeFile(TEXT("tree\\in.txt"), "in");
    EXPECT_EQ(Transfer(FO_COPY, Path(TEXT("tree")), Path(TEXT("tree\\sub")), kDeleteFlags), 0x76);
    EXPECT_EQ(Transfer(FO_MOVE, Path(TEXT("tree")), Path(TEXT("tree\\sub")), kDeleteFlags), 0x76);
    EXPECT_FALSE(fs::exists(Host(TEXT("tree\\sub"))));
    EXPECT_EQ(Transfer(FO_MOVE, Path(TEXT("missing.txt")), Path(TEXT("tree")), kDeleteFlags),
              0x402);
}

// Merging folders never removes a folder that stands where a file would go.
TEST_F(ShellTest, AFolderInTheWayOfAFileIsKept) {
    MakeFolder(TEXT("tree"));
    MakeFile(TEXT("tree\\in.txt"), "in");
    MakeFolder(TEXT("dst\\tree\\in.txt"));
    MakeFile(TEXT("dst\\tree\\in.txt\\kept.txt"), "kept");
    for (UINT function : {UINT(FO_COPY), UINT(FO_MOVE)}) {
        SCOPED_TRACE(function);
        EXPECT_EQ(Transfer(function, Path(TEXT("tree")), Path(TEXT("dst")), kDeleteFlags),
                  ERROR_ALREADY_EXISTS);
        EXPECT_EQ(ReadHostFile(Host(TEXT("dst\\tree\\in.txt\\kept.txt"))), "kept");
        EXPECT_EQ(ReadHostFile(Host(TEXT("tree\\in.txt"))), "in");
    }
}

// Under FOF_ALLOWUNDO a file that a copy or a move replaces goes to the trash, as a delete
// would send it there.
TEST_F(ShellTest, AReplacedFileGoesToTheTrashWhenUndoIsAllowed) {
    MakeFile(TEXT("new.txt"), "new");
    MakeFile(TEXT("old.txt"), "old");
    EXPECT_EQ(Transfer(FO_COPY, Path(TEXT("new.txt")), Path(TEXT("old.txt")), kRecycleFlags), 0);
    EXPECT_EQ(ReadHostFile(Host(TEXT("old.txt"))), "new");
    EXPECT_EQ(ReadHostFile(Trash() + "/files/old.txt"), "old");
    MakeFile(TEXT("other.txt"), "other");
    EXPECT_EQ(Transfer(FO_MOVE, Path(TEXT("other.txt")), Path(TEXT("new.txt")), kDeleteFlags), 0);
    EXPECT_EQ(ReadHostFile(Host(TEXT("new.txt"))), "other");
    EXPECT_FALSE(fs::exists(Trash() + "/files/new.txt")); // removed without FOF_ALLOWUNDO
}

TEST_F(ShellTest, AListNamingAMissingItemDeletesNothing) {
    CString first = MakeFile(TEXT("first.txt"));
    CString last = MakeFile(TEXT("last.txt"));
    for (const WCHAR* missing : {TEXT("missing.txt"), TEXT("missing\\a.txt")}) {
        SCOPED_TRACE(ToUtf8(missing));
        std::vector<WCHAR> from;
        for (const CString& item : {first, Path(missing), last, Path(TEXT("*.txt"))})
            from.insert(from.end(), item.GetString(), item.GetString() + item.GetLength() + 1);
        from.push_back(0);
        SHFILEOPSTRUCTW operation = {};
        operation.wFunc = FO_DELETE;
        operation.pFrom = from.data();
        operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        EXPECT_NE(SHFileOperationW(&operation), 0);
        EXPECT_TRUE(fs::exists(Host(TEXT("first.txt"))));
        EXPECT_TRUE(fs::exists(Host(TEXT("last.txt"))));
    }
}

// Root can remove anything, so the item belongs to an ordinary user for this one.
TEST_F(ShellTest, AReadOnlyFolderDoesNotProtectItsContent) {
    MakeFolder(TEXT("tree\\locked"));
    MakeFile(TEXT("tree\\locked\\a.txt"));
    chmod(Host(TEXT("tree\\locked")).c_str(), 0555);
    CString tree = Path(TEXT("tree"));
    uid_t user = geteuid();
    if (user == 0) {
        user = 65534; // nobody
        for (const auto& entry : fs::recursive_directory_iterator(Host(TEXT("tree"))))
            ASSERT_EQ(lchown(entry.path().c_str(), user, user), 0);
        ASSERT_EQ(lchown(Host(TEXT("tree")).c_str(), user, user), 0);
        chmod(m_root.c_str(), 0777); // the tree's parent must let the user remove the tree
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(user) != 0 || setuid(user) != 0))
            _exit(99);
        // The test prefix is private to its owner; the user gets a prefix of its own.
        setenv("GLOBALFUNC_PREFIX", (m_root + "/prefix").c_str(), 1);
        _exit(Delete(tree, kDeleteFlags));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(Host(TEXT("tree"))));
}

// An immutable file cannot be removed even by root; the rest of its folder still goes.
TEST_F(ShellTest, AnItemThatCannotBeRemovedStaysAndFailsTheCall) {
    MakeFolder(TEXT("tree"));
    MakeFile(TEXT("tree\\a.txt"));
    MakeFile(TEXT("tree\\stuck.txt"));
    ImmutableFile stuck(Host(TEXT("tree\\stuck.txt")));
    if (!stuck.Made())
        GTEST_SKIP() << "cannot make a file immutable here";
    EXPECT_EQ(Delete(Path(TEXT("tree")), kDeleteFlags), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists(Host(TEXT("tree\\stuck.txt"))));
    EXPECT_FALSE(fs::exists(Host(TEXT("tree\\a.txt"))));
    EXPECT_EQ(Delete(Path(TEXT("tree")), kRecycleFlags), 0); // a rename is still allowed
}

TEST_F(ShellTest, RecyclingMovesTheItemIntoTheHomeTrashWithItsInfo) {
    CString file = MakeFile(TEXT("my file ü.txt"), "recycled");
    std::string original = Host(TEXT("my file ü.txt"));
    ASSERT_EQ(Delete(file, kRecycleFlags), 0);
    EXPECT_FALSE(fs::exists(original));
    EXPECT_EQ(ReadHostFile(Trash() + "/files/my file ü.txt"), "recycled");
    Info info = ReadInfo(Trash() + "/info/my file ü.txt.trashinfo");
    EXPECT_EQ(info.header, "[Trash Info]");
    std::string escaped = fs::canonical(m_root).string() + "/my%20file%20%C3%BC.txt";
    EXPECT_EQ(info.path, escaped);
    EXPECT_TRUE(info.recentDate);
    EXPECT_EQ(fs::status(Trash()).permissions(), fs::perms::owner_all);
}

TEST_F(ShellTest, WithoutADataFolderTheTrashIsInTheHomeFolder) {
    SetEnv("XDG_DATA_HOME", nullptr);
    SetEnv("HOME", (m_root + "/home").c_str());
    CString file = MakeFile(TEXT("a.txt"), "recycled");
    ASSERT_EQ(Delete(file, kRecycleFlags), 0);
    std::string trash = m_root + "/home/.local/share/Trash";
    EXPECT_EQ(ReadHostFile(trash + "/files/a.txt"), "recycled");
    EXPECT_EQ(ReadInfo(trash + "/info/a.txt.trashinfo").path,
              fs::canonical(m_root).string() + "/a.txt");
}

TEST_F(ShellTest, TheSameNameRecycledAgainGetsANumber) {
    for (const char* content : {"first", "second", "third"}) {
        MakeFile(TEXT("a.txt"), content);
        ASSERT_EQ(Delete(Path(TEXT("a.txt")), kRecycleFlags), 0);
    }
    MakeFolder(TEXT("README"));
    ASSERT_EQ(Delete(Path(TEXT("README")), kRecycleFlags), 0);
    MakeFile(TEXT("README"));
    ASSERT_EQ(Delete(Path(TEXT("README")), kRecycleFlags), 0);
    for (const char* content : {"first", "second"}) {
        MakeFile(TEXT(".bashrc"), content); // a leading full stop starts no extension
        ASSERT_EQ(Delete(Path(TEXT(".bashrc")), kRecycleFlags), 0);
    }
    EXPECT_EQ(ReadHostFile(Trash() + "/files/a.txt"), "first");
    EXPECT_EQ(ReadHostFile(Trash() + "/files/a.2.txt"), "second");
    EXPECT_EQ(ReadHostFile(Trash() + "/files/a.3.txt"), "third");
    EXPECT_TRUE(fs::is_directory(Trash() + "/files/README"));
    EXPECT_TRUE(fs::is_regular_file(Trash() + "/files/README.2"));
    EXPECT_EQ(ReadHostFile(Trash() + "/files/.bashrc"), "first");
    EXPECT_EQ(ReadHostFile(Trash() + "/files/.bashrc.2"), "second");
    for (const char* name :
         {"a.txt", "a.2.txt", "a.3.txt", "README", "README.2", ".bashrc", ".bashrc.2"})
        EXPECT_TRUE(fs::exists(Trash() + "/info/" + name + ".trashinfo")) << name;
}

TEST_F(ShellTest, AStrayEntryInTheTrashKeepsItsName) {
    fs::create_directories(Trash() + "/files");
    fs::create_directories(Trash() + "/info");
    WriteHostFile(Trash() + "/files/a.txt", "stray");
    ASSERT_EQ(Delete(MakeFile(TEXT("a.txt"), "new"), kRecycleFlags), 0);
    EXPECT_EQ(ReadHostFile(Trash() + "/files/a.txt"), "stray");
    EXPECT_FALSE(fs::exists(Trash() + "/info/a.txt.trashinfo"));
    EXPECT_EQ(ReadHostFile(Trash() + "/files/a.2.txt"), "new");
}

// A name in files/ has room for 245 bytes, so that the info file's name, the same with
// ".trashinfo", fits in 255; a longer one is cut, never inside a character.
TEST_F(ShellTest, ALongNameIsShortenedInTheTrash) {
    std::string twoByteStem; // 120 times "é", 240 bytes
    for (int i = 0; i < 120; ++i)
        twoByteStem += "\xc3\xa9";
    struct {
        std::u16string name;
        std::string trashName;
    } cases[] = {
        // 250 bytes of UTF-8: a valid name, but too long for the info file's name.
        {std::u16string(123, u'\u00e9') + u".txt", twoByteStem + ".txt"},
        {std::u16string(245, u'a'), std::string(245, 'a')},
        {std::u16string(244, u'a') + u"\u00e9bbbb", std::string(244, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name.size() << " units");
        CString file = MakeFile(c.name.c_str(), "long");
        ASSERT_EQ(Delete(file, kRecycleFlags), 0);
        EXPECT_EQ(ReadHostFile(Trash() + "/files/" + c.trashName), "long");
        EXPECT_TRUE(fs::exists(Trash() + "/info/" + c.trashName + ".trashinfo"));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(Trash() + "/files"), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(std::size(cases)));
}

TEST_F(ShellTest, AFolderIsRecycledWholeWithItsLinks) {
    MakeFolder(TEXT("outside"));
    MakeFolder(TEXT("tree\\sub"));
    MakeFile(TEXT("tree\\sub\\a.txt"), "a");
    fs::create_directory_symlink(Host(TEXT("outside")), Host(TEXT("tree\\link")));
    ASSERT_EQ(Delete(Path(TEXT("tree")), kRecycleFlags), 0);
    EXPECT_EQ(ReadHostFile(Trash() + "/files/tree/sub/a.txt"), "a");
    EXPECT_TRUE(fs::is_symlink(Trash() + "/files/tree/link"));
    EXPECT_TRUE(fs::is_directory(Host(TEXT("outside"))));
}

TEST_F(ShellTest, AnItemThatCannotBeTrashedIsNotDeleted) {
    CString file = MakeFile(TEXT("a.txt"), "kept");
    fs::create_directories(m_data);
    WriteHostFile(Trash(), "a file where the trash should be");
    EXPECT_NE(Delete(file, kRecycleFlags), 0);
    EXPECT_EQ(ReadHostFile(Host(TEXT("a.txt"))), "kept");

    // The data folder inside the item: the move fails after the info file was written.
    fs::remove(Trash());
    CString tree = MakeFolder(TEXT("tree"));
    MakeFile(TEXT("tree\\b.txt"), "kept");
    SetEnv("XDG_DATA_HOME", (Host(TEXT("tree")) + "/data").c_str());
    EXPECT_NE(Delete(tree, kRecycleFlags), 0);
    EXPECT_EQ(ReadHostFile(Host(TEXT("tree\\b.txt"))), "kept");
    EXPECT_TRUE(fs::is_empty(Host(TEXT("tree")) + "/data/Trash/info"));
}

// An item on another file system goes to the trash of that file system's top folder.
TEST_F(ShellTest, ItemsOnOtherMountsUseTheTrashOfTheirTopFolder) {
    struct stat here, there;
    if (stat(m_root.c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system";
    std::string top = fs::canonical("/dev/shm").string();
    struct stat topInfo;
    ASSERT_EQ(stat(top.c_str(), &topInfo), 0);
    if (stat((top + "/..").c_str(), &there) == 0 && there.st_dev == topInfo.st_dev)
        GTEST_SKIP() << "/dev/shm is not the top of its mount";
    std::string uid = std::to_string(getuid());
    std::string own = top + "/.Trash-" + uid;
    std::string shared = top + "/.Trash";
    bool ownExisted = fs::exists(own);
    bool sharedExisted = fs::exists(shared);

    HostTempFolder temp("test", "/dev/shm");
    const std::string& folder = temp.Path();
    std::string name = folder.substr(folder.find_last_of('/') + 1);
    CString windows = CString(platform::ToWindowsPath(folder).c_str()) + TEXT("\\");
    WriteHostFile(folder + "/a.txt", "on shm");
    EXPECT_EQ(Delete(windows + TEXT("a.txt"), kRecycleFlags), 0);
    EXPECT_EQ(ReadHostFile(own + "/files/a.txt"), "on shm");
    EXPECT_EQ(ReadInfo(own + "/info/a.txt.trashinfo").path, name + "/a.txt");
    EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_all);
    fs::remove(own + "/files/a.txt");
    fs::remove(own + "/info/a.txt.trashinfo");

    // An administrator's sticky .Trash takes precedence, with a folder per user.
    if (!sharedExisted) {
        fs::create_directory(shared);
        chmod(shared.c_str(), 01777);
        WriteHostFile(folder + "/b.txt", "shared");
        EXPECT_EQ(Delete(windows + TEXT("b.txt"), kRecycleFlags), 0);
        EXPECT_EQ(ReadHostFile(shared + "/" + uid + "/files/b.txt"), "shared");
        EXPECT_EQ(ReadInfo(shared + "/" + uid + "/info/b.txt.trashinfo").path, name + "/b.txt");
        fs::remove_all(shared);
        // Without the sticky bit it must not be used.
        fs::create_directory(shared);
        chmod(shared.c_str(), 0777);
        WriteHostFile(folder + "/c.txt", "own");
        EXPECT_EQ(Delete(windows + TEXT("c.txt"), kRecycleFlags), 0);
        EXPECT_EQ(ReadHostFile(own + "/files/c.txt"), "own");
        EXPECT_FALSE(fs::exists(shared + "/" + uid));
        fs::remove_all(shared);
        fs::remove(own + "/files/c.txt");
        fs::remove(own + "/info/c.txt.trashinfo");
    }
    if (!ownExisted)
        fs::remove_all(own);
}

// Children are killed at random moments while RecycleFile runs on a file of their own; each
// file must end up either where it was or in the trash with its info file.
TEST_F(ShellTest, AKilledRecycleNeverLosesTheItem) {
    auto recycleInChild = [&](const CString& item) {
        std::vector<WCHAR> path(item.GetString(), item.GetString() + item.GetLength() + 1);
        pid_t child = fork();
        if (child == 0)
            _exit(CGlobalFunc::RecycleFile(path.data(), false) == 0 ? 0 : 1);
        return child;
    };
    // Calibrate: how long a whole child takes, so the kills land across its life.
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        CString item = MakeFile(TEXT("calibrate.txt"));
        pid_t child = recycleInChild(item);
        ASSERT_GT(child, 0);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_EQ(status, 0);
    }
    auto whole = (std::chrono::steady_clock::now() - start) / 20;
    std::mt19937 random(12345);
    std::uniform_int_distribution<long long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count() * 3 / 2);

    int inPlace = 0;
    int trashed = 0;
    for (int i = 0; i < 300; ++i) {
        std::string name = "victim-" + std::to_string(i) + ".txt";
        std::u16string wide(name.begin(), name.end());
        CString item = MakeFile(wide.c_str(), name);
        std::string original = Host(wide.c_str());
        pid_t child = recycleInChild(item);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        bool there = ReadHostFile(original) == name;
        bool inTrash = ReadHostFile(Trash() + "/files/" + name) == name;
        EXPECT_NE(there, inTrash) << name;
        if (inTrash) {
            EXPECT_EQ(ReadInfo(Trash() + "/info/" + name + ".trashinfo").path,
                      fs::canonical(m_root).string() + "/" + name);
        }
        inPlace += there;
        trashed += inTrash;
    }
    // Both outcomes must occur, or the kills missed the operation altogether.
    EXPECT_GT(inPlace, 0);
    EXPECT_GT(trashed, 0);
}

// The library's removal over this layer: what only Linux can set up.

TEST_F(ShellTest, DeleteDirectoryRemovesEverythingButWhatALinkPointsTo) {
    CString folder = MakeLinkedTree(TEXT("folder"));
    EXPECT_EQ(CGlobalFunc::DeleteDirectory(folder, 1), 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Host(TEXT("folder")))));
    ExpectOutsideKept();
}

// Linux names may hold what Windows names cannot, a backslash among them; each entry is
// removed as itself and nothing outside the folder is touched.
TEST_F(ShellTest, DeleteDirectoryRemovesEntriesWhoseNamesWindowsCannotHold) {
    CString folder = MakeFolder(TEXT("odd\\work"));
    MakeFile(TEXT("odd\\victim.txt"), "victim");
    MakeFolder(TEXT("odd\\kept"));
    MakeFile(TEXT("odd\\kept\\file.txt"), "kept");
    std::string host = Host(TEXT("odd\\work"));
    for (const char* name :
         {"..\\victim.txt", "..\\kept", "a?b", "star*", "dot.", "space ", "col:on", "bad\xff"})
        WriteHostFile(host + "/" + name, name);
    EXPECT_EQ(CGlobalFunc::DeleteDirectory(folder, 1), 1);
    EXPECT_FALSE(fs::exists(host));
    EXPECT_EQ(ReadHostFile(Host(TEXT("odd\\victim.txt"))), "victim");
    EXPECT_EQ(ReadHostFile(Host(TEXT("odd\\kept\\file.txt"))), "kept");
}

TEST_F(ShellTest, RecycleFileLeavesAFileOfTheHomeFolderRestorableInItsTrash) {
    SetEnv("XDG_DATA_HOME", nullptr);
    SetEnv("HOME", (m_root + "/home").c_str());
    fs::create_directories(m_root + "/home/Documents");
    CString file = Path(TEXT("home\\Documents\\report 1.txt"));
    WriteHostFile(Host(TEXT("home\\Documents\\report 1.txt")), "report");
    std::vector<WCHAR> path(file.GetString(), file.GetString() + file.GetLength() + 1);
    EXPECT_EQ(CGlobalFunc::RecycleFile(path.data(), false), 0);
    EXPECT_FALSE(fs::exists(Host(TEXT("home\\Documents\\report 1.txt"))));
    std::string trash = m_root + "/home/.local/share/Trash";
    EXPECT_EQ(ReadHostFile(trash + "/files/report 1.txt"), "report");
    Info info = ReadInfo(trash + "/info/report 1.txt.trashinfo");
    EXPECT_EQ(info.header, "[Trash Info]");
    EXPECT_EQ(info.path, fs::canonical(m_root).string() + "/home/Documents/report%201.txt");
    EXPECT_TRUE(info.recentDate);

    CString missing = Path(TEXT("home\\Documents\\missing.txt"));
    std::vector<WCHAR> gone(missing.GetString(), missing.GetString() + missing.GetLength() + 1);
    EXPECT_NE(CGlobalFunc::RecycleFile(gone.data(), false), 0);
    EXPECT_NE(CGlobalFunc::RecycleFile(gone.data(), true), 0);
}

// The removal functions take the longest paths their buffers hold with both terminators of
// the shell's list.
TEST_F(ShellTest, TheRemovalBuffersHoldTheirLongestPaths) {
    auto detour = [&](int length) {
        CString path = m_folder.Path();
        while (path.GetLength() + 7 <= length)
            path += TEXT(".\\");
        if (path.GetLength() + 5 < length)
            path += TEXT("\\");
        return path + TEXT("a.txt");
    };
    CString longest = detour(1022);
    ASSERT_EQ(longest.GetLength(), 1022);
    MakeFile(TEXT("a.txt"));
    EXPECT_EQ(CGlobalFunc::DeleteFileW(longest), 1);
    EXPECT_FALSE(fs::exists(Host(TEXT("a.txt"))));

    CString recyclable = detour(260);
    ASSERT_EQ(recyclable.GetLength(), 260);
    MakeFile(TEXT("a.txt"));
    std::vector<WCHAR> path(recyclable.GetString(),
                            recyclable.GetString() + recyclable.GetLength() + 1);
    EXPECT_EQ(CGlobalFunc::RecycleFile(path.data(), false), 0);
    EXPECT_FALSE(fs::exists(Host(TEXT("a.txt"))));
    EXPECT_TRUE(fs::exists(Trash() + "/files/a.txt"));
}

// What the shell cannot delete stays, and DeleteFileW still answers 1.
TEST_F(ShellTest, DeleteFileWAnswersOneForAFileThatStays) {
    CString file = MakeFile(TEXT("stuck.txt"));
    ImmutableFile stuck(Host(TEXT("stuck.txt")));
    if (!stuck.Made())
        GTEST_SKIP() << "cannot make a file immutable here";
    EXPECT_EQ(CGlobalFunc::DeleteFileW(file), 1);
    EXPECT_TRUE(fs::exists(Host(TEXT("stuck.txt"))));
}

// Windows' shell deletes a read-only file named on its own when told not to ask; Wine's
// refuses, so this is checked here only.
TEST_F(ShellTest, ReadOnlyFilesGoThroughDeleteFileWAndDeleteDirectory) {
    CString file = MakeFile(TEXT("ro.txt"));
    ASSERT_TRUE(SetFileAttributesW(file, FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(CGlobalFunc::DeleteFileW(file), 1);
    EXPECT_FALSE(fs::exists(Host(TEXT("ro.txt"))));

    CString folder = MakeFolder(TEXT("d"));
    ASSERT_TRUE(SetFileAttributesW(MakeFile(TEXT("d\\ro.txt")), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(CGlobalFunc::DeleteDirectory(folder, 1), 1);
    EXPECT_FALSE(fs::exists(Host(TEXT("d"))));
}

} // namespace

namespace {

std::string Numbered(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d", n);
    return name;
}

CString WindowsOf(const std::string& host) {
    return CString(platform::ToWindowsPath(host).c_str());
}

// A folder held open without FILE_SHARE_DELETE stays in its place on Windows; here removals and
// listings below its path go to it even when another process has put a link in its place.
// Shared for deletion, it may move, and the path counts, as on Windows.
TEST(HeldFolders, AreWhatPathsBelowThemReachWhateverStandsInTheirPlace) {
    struct {
        DWORD share;
        bool outsideKept;
    } cases[] = {
        {FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share);
        HostTempFolder root("held");
        fs::create_directories(root / "dir");
        fs::create_directories(root / "outside");
        for (const char* name : {"x", "y"}) {
            WriteHostFile(root / "dir" + "/" + name, "mine");
            WriteHostFile(root / "outside" + "/" + name, "theirs");
        }
        CString dir = WindowsOf(root / "dir");
        HANDLE held = CreateFileW(dir, FILE_READ_ATTRIBUTES, c.share, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        fs::rename(root / "dir", root / "moved");
        fs::create_directory_symlink(root / "outside", root / "dir");

        EXPECT_TRUE(DeleteFileW(dir + TEXT("\\x")));
        EXPECT_EQ(fs::exists(root / "outside/x"), c.outsideKept);
        EXPECT_EQ(fs::exists(root / "moved/x"), !c.outsideKept);
        CString sub = dir + TEXT("\\sub");
        fs::create_directory(c.outsideKept ? root / "moved/sub" : root / "outside/sub");
        EXPECT_TRUE(RemoveDirectoryW(sub));
        EXPECT_FALSE(fs::exists(root / "moved/sub") || fs::exists(root / "outside/sub"));
        std::vector<CString> listed;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(dir + TEXT("\\*"), &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        do
            listed.push_back(found.cFileName);
        while (FindNextFileW(search, &found));
        FindClose(search);
        // Whichever folder lost x is the one listed.
        EXPECT_EQ(listed, (std::vector<CString>{TEXT("."), TEXT(".."), TEXT("y")}));
        CloseHandle(held);
        // Closed, the folder no longer counts: the path leads where it leads.
        EXPECT_TRUE(DeleteFileW(dir + TEXT("\\y")));
        EXPECT_FALSE(fs::exists(root / "outside/y"));
    }
}

// DeleteDirectory empties the folder its path names when it starts. Another process that
// replaces the folder by a link to another folder meanwhile (here at a random moment after the
// first entry went) must never have it remove that other folder's entries. The rounds default to
// a few for the suite; GLOBALFUNC_RACE_ROUNDS asks for more.
TEST(DeleteDirectoryRace, ASwappedFolderNeverLeadsToAnothersEntries) {
    constexpr int kFiles = 300;
    const char* asked = getenv("GLOBALFUNC_RACE_ROUNDS");
    const int rounds = asked != nullptr ? std::atoi(asked) : 12;
    std::mt19937 random(std::random_device{}());
    int swapsDuringTheCall = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        HostTempFolder root("race");
        fs::create_directories(root / "dir");
        fs::create_directories(root / "outside");
        for (int n = 0; n < kFiles; ++n) {
            WriteHostFile(root / "dir" + "/" + Numbered(n), "mine");
            WriteHostFile(root / "outside" + "/" + Numbered(n), "theirs");
        }
        const auto delay = std::chrono::microseconds(random() % 4000);
        std::atomic<bool> done{false};
        bool swapped = false;
        std::thread racer([&] {
            // The first entry gone: the call has started emptying.
            auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (fs::exists(root / "dir" + "/" + Numbered(0)) &&
                   std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            std::this_thread::sleep_for(delay);
            if (!done && rename((root / "dir").c_str(), (root / "moved").c_str()) == 0) {
                swapped = !done;
                symlink((root / "outside").c_str(), (root / "dir").c_str());
            }
        });
        EXPECT_EQ(CGlobalFunc::DeleteDirectory(WindowsOf(root / "dir"), 1), 1);
        done = true;
        racer.join();
        swapsDuringTheCall += swapped ? 1 : 0;
        int kept = 0;
        for (int n = 0; n < kFiles; ++n)
            kept += ReadHostFile(root / "outside" + "/" + Numbered(n)) == "theirs";
        EXPECT_EQ(kept, kFiles);
    }
    RecordProperty("swaps_during_the_call", swapsDuringTheCall);
    std::printf("%d rounds, %d swaps while DeleteDirectory ran\n", rounds, swapsDuringTheCall);
}

} // namespace
