// Copying, moving and deleting files, and the shell's delete, with Win32's results.
#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <io.h>
#include <string>
#include <vector>
#include "test_support.h"
#include <shellapi.h>
#include <shlobj.h>

namespace {

// Runs the Win32, runtime and shell file calls on real files in a temporary folder and checks the
// result, the error code and what is left on disk. Win32 calls report through GetLastError, which
// is set to 0 before the failing calls whose code is checked; _wrename reports through errno, and
// the shell calls return their code directly. Tables of shell operations that would spoil each
// other's files make a further TempFolder for each case, while other tables share one folder. The
// shell takes its paths as zero-separated lists, built by Delete for one item and by ListIn for
// several.
class FileOpsTest : public testing::Test {
protected:
    CString Path(const WCHAR* name) const { return m_folder / name; }
    // A failed write is recorded as a test failure but does not stop the test, and the full path
    // is returned either way.
    CString MakeFile(const WCHAR* name, const std::string& content = "content") const {
        EXPECT_TRUE(WriteTestFile(Path(name), content)) << ToUtf8(Path(name));
        return Path(name);
    }
    CString MakeFolder(const WCHAR* name) const {
        CString path = Path(name);
        EXPECT_TRUE(CreateDirectoryW(path, nullptr)) << ToUtf8(path);
        return path;
    }
    static std::string Read(const CString& path) { return ReadTestFile(path); }
    // Folders and hidden files count as existing too, since only the failure value means absence.
    static bool Exists(const CString& path) {
        return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
    }
    static int Delete(const CString& item, WORD flags, UINT function = FO_DELETE) {
        std::vector<WCHAR> from(item.GetString(), item.GetString() + item.GetLength());
        // The copy above leaves out the terminator, so both zeros are added here: the first ends
        // the name, the second the list. With only one, the shell would read on past the end of
        // the vector.
        from.resize(from.size() + 2, 0);
        SHFILEOPSTRUCTW operation = {};
        operation.wFunc = function;
        operation.pFrom = from.data();
        operation.fFlags = flags;
        return SHFileOperationW(&operation);
    }

    TempFolder m_folder;
};

TEST_F(FileOpsTest, MissingItemsTellAFileFromAFolder) {
    // In the first name only the last element is missing, in the second the folder that should
    // hold it, and each call in the loop must tell the two apart.
    struct {
        const WCHAR* name;
        DWORD error;
    } cases[] = {
        {TEXT("missing.txt"), ERROR_FILE_NOT_FOUND},
        {TEXT("missing\\f.txt"), ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(Path(c.name)), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_FALSE(SetFileAttributesW(Path(c.name), FILE_ATTRIBUTE_HIDDEN));
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_FALSE(DeleteFileW(Path(c.name)));
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_FALSE(CopyFileW(Path(c.name), Path(TEXT("copy")), TRUE));
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_FALSE(MoveFileW(Path(c.name), Path(TEXT("moved"))));
        EXPECT_EQ(GetLastError(), c.error);
        // The runtime has one code for both cases, so errno is ENOENT whichever part of the path
        // is missing.
        errno = 0;
        EXPECT_EQ(_wrename(Path(c.name), Path(TEXT("moved"))), -1);
        EXPECT_EQ(errno, ENOENT);
    }
}

TEST_F(FileOpsTest, AttributesSurviveAndClear) {
    CString file = MakeFile(TEXT("f.txt"));
    ASSERT_TRUE(SetFileAttributesW(file, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                             FILE_ATTRIBUTE_SYSTEM));
    // The mask hides other bits that the file system may report, such as the archive attribute.
    DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(GetFileAttributesW(file) & kept, kept);
    // FILE_ATTRIBUTE_NORMAL means that no other attribute is set, so it clears all three.
    ASSERT_TRUE(SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(file) & kept, 0u);
    CString folder = MakeFolder(TEXT("d"));
    // The directory bit is not given here, yet it must still be reported afterwards.
    ASSERT_TRUE(SetFileAttributesW(folder, FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesW(folder) & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
}

TEST_F(FileOpsTest, CopyHonoursFailIfExists) {
    CString source = MakeFile(TEXT("a.txt"), "new");
    CString target = MakeFile(TEXT("b.txt"), "old");
    SetLastError(0);
    EXPECT_FALSE(CopyFileW(source, target, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    // The refused copy must not have touched the target before it failed.
    EXPECT_EQ(Read(target), "old");
    ASSERT_TRUE(CopyFileW(source, target, FALSE));
    EXPECT_EQ(Read(target), "new");
    // Attributes travel with the content, so the copy of a hidden file is hidden as well.
    ASSERT_TRUE(SetFileAttributesW(source, FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(CopyFileW(source, Path(TEXT("c.txt")), TRUE));
    EXPECT_EQ(Read(Path(TEXT("c.txt"))), "new");
    EXPECT_NE(GetFileAttributesW(Path(TEXT("c.txt"))) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(FileOpsTest, CopyRefusesFoldersAndMissingFolders) {
    CString source = MakeFile(TEXT("a.txt"), "a");
    CString folder = MakeFolder(TEXT("d"));
    // The copies are made without fail-if-exists, so the codes come from the kind of path and not
    // from a target that is already there.
    struct {
        CString from;
        CString to;
        DWORD error;
    } cases[] = {
        {source, folder, ERROR_ACCESS_DENIED},
        {folder, Path(TEXT("e")), ERROR_ACCESS_DENIED},
        {source, Path(TEXT("missing\\x.txt")), ERROR_PATH_NOT_FOUND},
        {source, source, ERROR_SHARING_VIOLATION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.to));
        SetLastError(0);
        EXPECT_FALSE(CopyFileW(c.from, c.to, FALSE));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Opening the target for writing before noticing that it is the source would have emptied the
    // file.
    EXPECT_EQ(Read(source), "a");
}

TEST_F(FileOpsTest, MoveNeverReplacesAnExistingTarget) {
    CString a = MakeFile(TEXT("a.txt"), "a");
    CString b = MakeFile(TEXT("b.txt"), "b");
    CString folder = MakeFolder(TEXT("d"));
    // An existing folder blocks the move just as a file does; the source is not moved into it.
    for (const CString& target : {b, folder}) {
        SCOPED_TRACE(ToUtf8(target));
        SetLastError(0);
        EXPECT_FALSE(MoveFileW(a, target));
        // MoveFileW answers ERROR_ALREADY_EXISTS where CopyFileW answers ERROR_FILE_EXISTS for the
        // same situation.
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        errno = 0;
        EXPECT_EQ(_wrename(a, target), -1);
        EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_EQ(Read(a), "a");
    EXPECT_EQ(Read(b), "b");
    SetLastError(0);
    EXPECT_FALSE(MoveFileW(a, Path(TEXT("missing\\a.txt"))));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A move onto its own name succeeds, although that name exists.
    EXPECT_TRUE(MoveFileW(a, a));
}

TEST_F(FileOpsTest, MoveRenamesFilesAndFolders) {
    CString file = MakeFile(TEXT("a.txt"), "a");
    // The read-only attribute neither stops a move nor gets lost by it, and it does not stop the
    // second rename either.
    ASSERT_TRUE(SetFileAttributesW(file, FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(MoveFileW(file, Path(TEXT("d.txt"))));
    EXPECT_NE(GetFileAttributesW(Path(TEXT("d.txt"))) & FILE_ATTRIBUTE_READONLY, 0u);
    ASSERT_EQ(_wrename(Path(TEXT("d.txt")), Path(TEXT("e.txt"))), 0);
    EXPECT_EQ(Read(Path(TEXT("e.txt"))), "a");
    EXPECT_FALSE(Exists(file));
    SetFileAttributesW(Path(TEXT("e.txt")), FILE_ATTRIBUTE_NORMAL);
    MakeFolder(TEXT("f"));
    MakeFile(TEXT("f\\inner.txt"), "inner");
    // Renaming a folder takes its contents along, so the inner file is found under the new name.
    ASSERT_TRUE(MoveFileW(Path(TEXT("f")), Path(TEXT("g"))));
    EXPECT_EQ(Read(Path(TEXT("g\\inner.txt"))), "inner");
    EXPECT_FALSE(Exists(Path(TEXT("f"))));
}

TEST_F(FileOpsTest, DeleteRefusesFoldersAndReadOnlyFiles) {
    CString file = MakeFile(TEXT("ro.txt"));
    ASSERT_TRUE(SetFileAttributesW(file, FILE_ATTRIBUTE_READONLY));
    CString folder = MakeFolder(TEXT("d"));
    for (const CString& item : {file, folder}) {
        SCOPED_TRACE(ToUtf8(item));
        SetLastError(0);
        EXPECT_FALSE(DeleteFileW(item));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    EXPECT_TRUE(Exists(file));
    // The call replaces the whole set of attributes, so giving only HIDDEN also removes READONLY.
    // The delete that follows then succeeds and shows that a hidden file is no obstacle.
    ASSERT_TRUE(SetFileAttributesW(file, FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(DeleteFileW(file));
    EXPECT_FALSE(Exists(file));
}

TEST_F(FileOpsTest, TheShellDeletesTreesAndReportsMissingItems) {
    CString tree = MakeFolder(TEXT("tree"));
    MakeFolder(TEXT("tree\\sub"));
    MakeFile(TEXT("tree\\sub\\a.txt"));
    // The hidden file and the read-only one below must not stop the shell's delete when
    // confirmation is off, whereas DeleteFileW refuses a read-only file.
    ASSERT_TRUE(SetFileAttributesW(MakeFile(TEXT("tree\\hidden.txt")), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesW(MakeFile(TEXT("tree\\sub\\ro.txt")), FILE_ATTRIBUTE_READONLY));
    const WORD quiet = FOF_NOERRORUI | FOF_NOCONFIRMATION | FOF_SILENT;
    EXPECT_EQ(Delete(tree, quiet), 0);
    EXPECT_FALSE(Exists(tree));
    // The shell's answers differ from DeleteFileW's: a missing item gives the Win32 code, but a
    // missing parent folder gives a code of the shell's own.
    EXPECT_EQ(Delete(Path(TEXT("missing.txt")), quiet), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Delete(Path(TEXT("missing\\a.txt")), quiet), 0x7C); // DE_INVALIDFILES
    CString kept = MakeFile(TEXT("kept.txt"));
    // Asking for undo must not change the answer for a missing item, nor touch the file beside it.
    EXPECT_EQ(Delete(Path(TEXT("missing.txt")), quiet | FOF_ALLOWUNDO), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(Exists(kept));
}

// The last element of an item may hold wildcards; FOF_FILESONLY leaves the folders they match.
TEST_F(FileOpsTest, TheShellDeletesWhatAWildcardMatches) {
    const WORD quiet = FOF_NOERRORUI | FOF_NOCONFIRMATION | FOF_SILENT;
    // The mixed-case "test2.TXT" shows that patterns ignore case, and "testd.txt" is turned into a
    // folder below.
    const WCHAR* all[] = {TEXT("test1.txt"), TEXT("test2.TXT"), TEXT("test10.txt"),
                          TEXT("other.doc"), TEXT("testd.txt")};
    // A question mark stands for exactly one character here, so "test?.txt" matches test1, test2
    // and testd but not test10. Whatever is not listed in left must be gone afterwards.
    struct {
        const WCHAR* pattern;
        WORD flags;
        std::vector<const WCHAR*> left;
    } cases[] = {
        {TEXT("test?.txt"), 0, {TEXT("test10.txt"), TEXT("other.doc")}},
        {TEXT("test?.txt"),
         FOF_FILESONLY,
         {TEXT("test10.txt"), TEXT("other.doc"), TEXT("testd.txt")}},
        {TEXT("*.txt"), 0, {TEXT("other.doc")}},
        {TEXT("*.txt"), FOF_FILESONLY, {TEXT("other.doc"), TEXT("testd.txt")}},
        {TEXT("*"), FOF_FILESONLY, {TEXT("testd.txt")}},
        {TEXT("*.xyz"),
         0,
         {TEXT("test1.txt"), TEXT("test2.TXT"), TEXT("test10.txt"), TEXT("other.doc"),
          TEXT("testd.txt")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.pattern));
        // Each case deletes files, so each starts with a folder of its own.
        TempFolder folder;
        for (const WCHAR* name : all)
            ASSERT_TRUE(WriteTestFile(folder / name));
        // The loop above made this name a plain file. It becomes a folder with a file inside, so
        // that FOF_FILESONLY has something to leave and a delete without that flag must remove a
        // whole tree.
        DeleteFileW(folder / TEXT("testd.txt"));
        ASSERT_TRUE(CreateDirectoryW(folder / TEXT("testd.txt"), nullptr));
        ASSERT_TRUE(WriteTestFile(folder / TEXT("testd.txt\\inside")));
        // Zero is expected for "*.xyz" too: a pattern that matches nothing is no error, unlike a
        // plain name that is missing.
        EXPECT_EQ(Delete(folder / c.pattern, quiet | c.flags), 0);
        for (const WCHAR* name : all) {
            bool kept = std::find_if(c.left.begin(), c.left.end(), [&](const WCHAR* left) {
                            // The CString makes this a comparison of text; two bare pointers would
                            // be compared by address.
                            return CString(left) == name;
                        }) != c.left.end();
            EXPECT_EQ(Exists(folder / name), kept) << ToUtf8(name);
        }
    }
}

TEST_F(FileOpsTest, TheShellRefusesAnUnknownOperation) {
    CString file = MakeFile(TEXT("a.txt"));
    // The known operations run from 1 to 4, so 0 and 5 lie just outside. 0x13 is FO_DELETE, 3,
    // with a higher bit set, and would delete the file if only the low bits were looked at.
    for (UINT function : {0u, 5u, 0x13u}) {
        SCOPED_TRACE(function);
        EXPECT_EQ(Delete(file, FOF_NOERRORUI | FOF_NOCONFIRMATION | FOF_SILENT, function),
                  ERROR_INVALID_PARAMETER);
        EXPECT_TRUE(Exists(file));
    }
}

TEST_F(FileOpsTest, TempFileNamesJoinFolderPrefixAndNumber) {
    // The prefix is cut to three characters and the number is written in lower-case hexadecimal
    // without leading zeros. 0x12345 is reduced to 0x2345, both in the name and in the result. A
    // null prefix works like an empty one.
    struct {
        const WCHAR* prefix;
        UINT unique;
        UINT result;
        const WCHAR* name;
    } cases[] = {
        {TEXT("abcdef"), 0x1A2B, 0x1A2B, TEXT("abc1a2b.tmp")},
        {TEXT("ab"), 0x12345, 0x2345, TEXT("ab2345.tmp")}, // the low 16 bits
        {TEXT(""), 5, 5, TEXT("5.tmp")},
        {nullptr, 0xFFFF, 0xFFFF, TEXT("ffff.tmp")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unique);
        WCHAR name[MAX_PATH] = {};
        EXPECT_EQ(GetTempFileNameW(m_folder.Path(), c.prefix, c.unique, name), c.result);
        EXPECT_EQ(CString(name), Path(c.name));
        EXPECT_FALSE(Exists(name)); // a given number makes no file
    }
    WCHAR name[MAX_PATH] = {};
    // The name must come out the same with or without the closing backslash, so the call has to
    // add one when it is missing.
    CString folder = m_folder.Path().Left(m_folder.Path().GetLength() - 1); // no backslash
    EXPECT_EQ(GetTempFileNameW(folder, TEXT("x"), 7, name), 7u);
    EXPECT_EQ(CString(name), Path(TEXT("x7.tmp")));
    SetLastError(0);
    // The number 0 asks for a new file, so the call has to use the folder and finds that it is
    // missing.
    EXPECT_EQ(GetTempFileNameW(Path(TEXT("missing")), TEXT("x"), 0, name), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(FileOpsTest, TempFileNamesWithoutANumberMakeFreshEmptyFiles) {
    WCHAR first[MAX_PATH] = {}, second[MAX_PATH] = {};
    UINT one = GetTempFileNameW(m_folder.Path(), TEXT("gf"), 0, first);
    // The same arguments must give another number, because the first call has already made the
    // file that holds the name.
    UINT two = GetTempFileNameW(m_folder.Path(), TEXT("gf"), 0, second);
    ASSERT_NE(one, 0u);
    ASSERT_NE(two, 0u);
    EXPECT_NE(one, two);
    CString expected;
    // The returned number is the one in the name, so the full path can be rebuilt from it.
    expected.Format(TEXT("gf%x.tmp"), one);
    EXPECT_EQ(CString(first), Path(expected));
    EXPECT_EQ(Read(first), "");
    EXPECT_EQ(Read(second), "");
}

TEST_F(FileOpsTest, CopyFileExCopiesAndHonoursFailIfExists) {
    // The size is large enough to show a copy that stops after a first small block.
    CString source = MakeFile(TEXT("source.bin"), std::string(200000, 'q'));
    CString target = Path(TEXT("target.bin"));
    EXPECT_TRUE(CopyFileExW(source, target, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(Read(target), std::string(200000, 'q'));
    MakeFile(TEXT("kept.bin"), "kept");
    SetLastError(0);
    // This flag does the work of CopyFileW's last argument; with flags of 0, as above and below,
    // an existing target is replaced.
    EXPECT_FALSE(CopyFileExW(source, Path(TEXT("kept.bin")), nullptr, nullptr, nullptr,
                             COPY_FILE_FAIL_IF_EXISTS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(Read(Path(TEXT("kept.bin"))), "kept");
    EXPECT_TRUE(CopyFileExW(source, Path(TEXT("kept.bin")), nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(Read(Path(TEXT("kept.bin"))), std::string(200000, 'q'));
}

TEST_F(FileOpsTest, SetFileTimeChangesWhatItIsGiven) {
    CString path = MakeFile(TEXT("timed.txt"));
    // Changing the times needs a handle with write access, and reading them back needs read
    // access; one handle serves the whole table.
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The first number is the low half and the second the high half, so the second decides the
    // year.
    const FILETIME older = {0x12345678, 0x01C00000}; // 1998
    const FILETIME newer = {0x9ABCDEF0, 0x01D00000}; // 2015
    const FILETIME zero = {0, 0};
    // The cases build on each other and must stay in this order. The access time goes older,
    // older, newer, newer and the write time newer, older, older, older: a null pointer leaves a
    // time as the case before set it.
    struct {
        const FILETIME* access;
        const FILETIME* write;
        FILETIME accessAfter;
        FILETIME writeAfter;
    } cases[] = {
        {&older, &newer, older, newer},
        {nullptr, &older, older, older},
        {&newer, nullptr, newer, older},
        {&zero, &zero, newer, older}, // zero leaves a time alone
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SetFileTime(file, nullptr, c.access, c.write));
        FILETIME access = {}, write = {};
        ASSERT_TRUE(GetFileTime(file, nullptr, &access, &write));
        EXPECT_EQ(access.dwHighDateTime, c.accessAfter.dwHighDateTime);
        EXPECT_EQ(access.dwLowDateTime, c.accessAfter.dwLowDateTime);
        EXPECT_EQ(write.dwHighDateTime, c.writeAfter.dwHighDateTime);
        EXPECT_EQ(write.dwLowDateTime, c.writeAfter.dwLowDateTime);
    }
    CloseHandle(file);
    // The handle has been closed, so the call must now fail.
    EXPECT_FALSE(SetFileTime(file, nullptr, &older, &older));
}

TEST_F(FileOpsTest, TheShellMakesFoldersWithTheirParents) {
    MakeFile(TEXT("file"));
    // The order matters: the first case makes a, a\b and a\b\c, and the second finds them there. A
    // file cannot serve as a parent, so "file\sub" counts as a missing path.
    struct {
        CString path;
        int result;
    } cases[] = {
        {Path(TEXT("a\\b\\c")), ERROR_SUCCESS},
        {Path(TEXT("a\\b\\c")), ERROR_ALREADY_EXISTS},
        {Path(TEXT("file")), ERROR_ALREADY_EXISTS},
        {Path(TEXT("file\\sub")), ERROR_PATH_NOT_FOUND},
        {TEXT("relative\\folder"), ERROR_BAD_PATHNAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(SHCreateDirectoryExW(nullptr, c.path, nullptr), c.result);
    }
    EXPECT_EQ(GetFileAttributesW(Path(TEXT("a\\b\\c"))) & FILE_ATTRIBUTE_DIRECTORY,
              DWORD(FILE_ATTRIBUTE_DIRECTORY));
    // The refused relative path must not have left a folder in the current directory.
    EXPECT_FALSE(Exists(TEXT("relative")));
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, nullptr, nullptr), ERROR_BAD_PATHNAME);
}

// A list of names in the test folder, as the shell takes them: each ended by a zero, the
// list by another.
std::vector<WCHAR> ListIn(const CString& folder, std::initializer_list<const WCHAR*> names) {
    std::vector<WCHAR> list;
    for (const WCHAR* name : names) {
        // The names are simply appended, so the folder has to end with a backslash.
        CString path = folder + name;
        // The extra 1 takes the path's own terminator along, which separates it from the next
        // path.
        list.insert(list.end(), path.GetString(), path.GetString() + path.GetLength() + 1);
    }
    list.push_back(0);
    return list;
}

TEST_F(FileOpsTest, TheShellCopiesMovesAndRenames) {
    const WORD quiet = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    struct Expected {
        const WCHAR* name;
        const char* content; // null: not there
    };
    // A single target that is an existing folder receives the source inside it; a new name becomes
    // the target itself, or a new folder for several sources or a pattern. FOF_MULTIDESTFILES
    // pairs sources and targets one to one. FO_RENAME takes one plain source and refuses an
    // existing target, while FO_MOVE replaces a file. One missing source stops the whole operation
    // before the target folder is made. The after lists hold only the names worth checking, not
    // the full contents.
    struct {
        const char* what;
        UINT function;
        std::initializer_list<const WCHAR*> from;
        std::initializer_list<const WCHAR*> to;
        WORD flags;
        int result;
        std::vector<Expected> after;
    } cases[] = {
        {"a file into a folder",
         FO_COPY,
         {TEXT("one.txt")},
         {TEXT("dst")},
         0,
         0,
         {{TEXT("dst\\one.txt"), "one"}, {TEXT("one.txt"), "one"}}},
        {"a file to a new name",
         FO_COPY,
         {TEXT("one.txt")},
         {TEXT("copy.txt")},
         0,
         0,
         {{TEXT("copy.txt"), "one"}}},
        {"two files into a new folder",
         FO_COPY,
         {TEXT("one.txt"), TEXT("two.txt")},
         {TEXT("new")},
         0,
         0,
         {{TEXT("new\\one.txt"), "one"}, {TEXT("new\\two.txt"), "two"}}},
        {"a tree into a folder",
         FO_COPY,
         {TEXT("tree")},
         {TEXT("dst")},
         0,
         0,
         {{TEXT("dst\\tree\\in.txt"), "in"}, {TEXT("tree\\in.txt"), "in"}}},
        {"a tree to a new name",
         FO_COPY,
         {TEXT("tree")},
         {TEXT("tree2")},
         0,
         0,
         {{TEXT("tree2\\in.txt"), "in"}}},
        {"a file over another",
         FO_COPY,
         {TEXT("two.txt")},
         {TEXT("one.txt")},
         0,
         0,
         {{TEXT("one.txt"), "two"}}},
        {"what a wildcard matches",
         FO_COPY,
         {TEXT("*.txt")},
         {TEXT("wild")},
         0,
         0,
         {{TEXT("wild\\one.txt"), "one"}, {TEXT("wild\\two.txt"), "two"}}},
        {"files only",
         FO_COPY,
         {TEXT("*")},
         {TEXT("files")},
         FOF_FILESONLY,
         0,
         {{TEXT("files\\one.txt"), "one"}, {TEXT("files\\tree"), nullptr}}},
        {"a name of each",
         FO_COPY,
         {TEXT("one.txt"), TEXT("two.txt")},
         {TEXT("m1.txt"), TEXT("m2.txt")},
         FOF_MULTIDESTFILES,
         0,
         {{TEXT("m1.txt"), "one"}, {TEXT("m2.txt"), "two"}}},
        {"a missing source", FO_COPY, {TEXT("missing.txt")}, {TEXT("dst")}, 0, 0x402, {}},
        {"a missing source among others",
         FO_COPY,
         {TEXT("one.txt"), TEXT("missing.txt")},
         {TEXT("new")},
         0,
         0x402,
         {{TEXT("new"), nullptr}}},
        {"a file onto itself",
         FO_COPY,
         {TEXT("one.txt")},
         {TEXT("one.txt")},
         0,
         0x71,
         {{TEXT("one.txt"), "one"}}},
        {"a move into a folder",
         FO_MOVE,
         {TEXT("one.txt")},
         {TEXT("dst")},
         0,
         0,
         {{TEXT("dst\\one.txt"), "one"}, {TEXT("one.txt"), nullptr}}},
        {"a move to a new name",
         FO_MOVE,
         {TEXT("one.txt")},
         {TEXT("moved.txt")},
         0,
         0,
         {{TEXT("moved.txt"), "one"}, {TEXT("one.txt"), nullptr}}},
        {"a move of a tree",
         FO_MOVE,
         {TEXT("tree")},
         {TEXT("dst")},
         0,
         0,
         {{TEXT("dst\\tree\\in.txt"), "in"}, {TEXT("tree"), nullptr}}},
        {"a move over a file",
         FO_MOVE,
         {TEXT("two.txt")},
         {TEXT("one.txt")},
         0,
         0,
         {{TEXT("one.txt"), "two"}, {TEXT("two.txt"), nullptr}}},
        {"a rename",
         FO_RENAME,
         {TEXT("one.txt")},
         {TEXT("renamed.txt")},
         0,
         0,
         {{TEXT("renamed.txt"), "one"}, {TEXT("one.txt"), nullptr}}},
        {"a rename of a folder",
         FO_RENAME,
         {TEXT("tree")},
         {TEXT("tree3")},
         0,
         0,
         {{TEXT("tree3\\in.txt"), "in"}}},
        {"a rename onto a file",
         FO_RENAME,
         {TEXT("one.txt")},
         {TEXT("two.txt")},
         0,
         ERROR_ALREADY_EXISTS,
         {{TEXT("one.txt"), "one"}, {TEXT("two.txt"), "two"}}},
        {"a rename of a missing file",
         FO_RENAME,
         {TEXT("missing.txt")},
         {TEXT("x.txt")},
         0,
         0x402,
         {}},
        {"a rename of two",
         FO_RENAME,
         {TEXT("one.txt"), TEXT("two.txt")},
         {TEXT("x.txt")},
         0,
         ERROR_GEN_FAILURE,
         {{TEXT("one.txt"), "one"}}},
        {"a rename of a pattern",
         FO_RENAME,
         {TEXT("*.txt")},
         {TEXT("x.txt")},
         0,
         ERROR_GEN_FAILURE,
         {{TEXT("one.txt"), "one"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Moves and renames take their sources away, so each case gets a fresh set: two files, an
        // empty folder and a folder with one file.
        TempFolder folder;
        ASSERT_TRUE(WriteTestFile(folder / TEXT("one.txt"), "one"));
        ASSERT_TRUE(WriteTestFile(folder / TEXT("two.txt"), "two"));
        ASSERT_TRUE(CreateDirectoryW(folder / TEXT("dst"), nullptr));
        ASSERT_TRUE(CreateDirectoryW(folder / TEXT("tree"), nullptr));
        ASSERT_TRUE(WriteTestFile(folder / TEXT("tree\\in.txt"), "in"));
        // The operation stores bare pointers into these two vectors, so they have to live until
        // the call returns.
        std::vector<WCHAR> from = ListIn(folder.Path(), c.from);
        std::vector<WCHAR> to = ListIn(folder.Path(), c.to);
        SHFILEOPSTRUCTW operation = {};
        operation.wFunc = c.function;
        operation.pFrom = from.data();
        operation.pTo = to.data();
        // Combining the flags gives an int, which is narrowed back to the type of the field.
        operation.fFlags = static_cast<FILEOP_FLAGS>(quiet | c.flags);
        EXPECT_EQ(SHFileOperationW(&operation), c.result);
        for (const Expected& e : c.after) {
            SCOPED_TRACE(ToUtf8(e.name));
            // Absence is checked through the attributes, so it covers folders as well, such as the
            // "new" that must not have been made.
            if (e.content == nullptr)
                EXPECT_FALSE(Exists(folder / e.name));
            else
                EXPECT_EQ(Read(folder / e.name), e.content);
        }
    }
}

} // namespace
