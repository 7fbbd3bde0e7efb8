/*
 * Runs DeleteFileW, RecycleFile and DeleteDirectory of CGlobalFunc on real files and checks both
 * the result and what is left on disk. The fixture builds files, folders and whole trees below a
 * temporary folder, and Exists and IsEmptyFolder look at them afterwards. Mind the opposite
 * meaning of the results: DeleteFileW and DeleteDirectory give 1 for success and 0 for failure,
 * while RecycleFile gives 0 for success.
 */
#include <gtest/gtest.h>
#include <io.h>
#include <vector>
#include "test_support.h"

namespace {

class RemovalTest : public testing::Test {
protected:
    // The attributes come after the content, since a read-only file could not be opened for
    // writing. The checks are EXPECT and not ASSERT because gtest's ASSERT macros need a function
    // that returns void.
    CString MakeFile(const WCHAR* name, DWORD attributes = 0) {
        CString path = m_folder / name;
        EXPECT_TRUE(WriteTestFile(path)) << ToUtf8(path);
        if (attributes != 0) {
            EXPECT_TRUE(SetFileAttributesW(path, attributes));
        }
        return path;
    }
    // CreateDirectoryW makes a single level, so the parent must exist already; MakeTree therefore
    // creates each folder before anything inside it.
    CString MakeFolder(const WCHAR* name) {
        CString path = m_folder / name;
        EXPECT_TRUE(CreateDirectoryW(path, nullptr)) << ToUtf8(path);
        return path;
    }
    // A folder holding files, a hidden and a read-only one among them, and nested sub-folders.
    CString MakeTree(const WCHAR* name) {
        CString tree = MakeFolder(name);
        // Names stay relative to m_folder, because MakeFile and MakeFolder put the folder in front
        // themselves. This also lets a caller pass a nested name such as `tree\again`.
        CString prefix = CString(name) + TEXT("\\");
        MakeFile(prefix + TEXT("a.txt"));
        MakeFile(prefix + TEXT("noext"));
        MakeFile(prefix + TEXT("hidden.txt"), FILE_ATTRIBUTE_HIDDEN);
        MakeFolder(prefix + TEXT("sub"));
        MakeFile(prefix + TEXT("sub\\b.txt"));
        MakeFile(prefix + TEXT("sub\\ro.txt"), FILE_ATTRIBUTE_READONLY);
        MakeFolder(prefix + TEXT("sub\\deeper"));
        MakeFile(prefix + TEXT("sub\\deeper\\c.txt"));
        return tree;
    }
    // Mode 0 asks for existence alone, so folders, hidden files and read-only files count too.
    static bool Exists(const CString& path) { return _waccess(path, 0) != -1; }
    // FindNextFile must run before an entry can be read, and it returns 0 while delivering the
    // last one. The entry is therefore checked before `more` is tested again; otherwise the last
    // file would be missed. For a missing folder the loop does not run, and the final Exists turns
    // the answer into false.
    static bool IsEmptyFolder(const CString& folder) {
        CFileFind finder;
        BOOL more = finder.FindFile(folder + TEXT("\\*"));
        while (more) {
            more = finder.FindNextFile();
            if (!finder.IsDots())
                return false;
        }
        return Exists(folder);
    }

    // gtest builds a new fixture for each test, so no test sees files of another.
    TempFolder m_folder;
};

TEST_F(RemovalTest, DeleteFileWRemovesAFileOrAWholeFolder) {
    CString file = MakeFile(TEXT("a.txt"));
    EXPECT_EQ(CGlobalFunc::DeleteFileW(file), 1);
    EXPECT_FALSE(Exists(file));
    CString tree = MakeTree(TEXT("tree"));
    EXPECT_EQ(CGlobalFunc::DeleteFileW(tree), 1);
    EXPECT_FALSE(Exists(tree));
}

// Both rounds use the same file name, so the second one depends on the first deletion having
// worked.
TEST_F(RemovalTest, DeleteFileWRemovesHiddenFiles) {
    for (DWORD attributes :
         {DWORD(FILE_ATTRIBUTE_HIDDEN), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)}) {
        SCOPED_TRACE(attributes);
        CString file = MakeFile(TEXT("f.txt"), attributes);
        EXPECT_EQ(CGlobalFunc::DeleteFileW(file), 1);
        EXPECT_FALSE(Exists(file));
    }
}

// The first path lacks just the file, the second its folder as well.
TEST_F(RemovalTest, DeleteFileWOnAMissingPathDoesNothing) {
    EXPECT_EQ(CGlobalFunc::DeleteFileW(m_folder / TEXT("missing.txt")), 0);
    EXPECT_EQ(CGlobalFunc::DeleteFileW(m_folder / TEXT("missing\\a.txt")), 0);
}

// A path of `length` characters that names a.txt in `folder` through "." steps.
CString Detour(const CString& folder, int length) {
    // The folder has to end in a backslash, since the steps and the name are appended directly.
    CString path = folder;
    // The 7 is one step of 2 characters plus the 5 of `a.txt`. For a folder of 20 and a length of
    // 30, two steps give 24; a third would end at 31. 24 + 5 is 29, so one extra backslash makes
    // up the 30.
    while (path.GetLength() + 7 <= length)
        path += TEXT(".\\");
    if (path.GetLength() + 5 < length)
        path += TEXT("\\"); // a doubled separator counts once
    return path + TEXT("a.txt");
}

// 1024 units leave room for a path of 1022 characters and the list's two zeros.
TEST_F(RemovalTest, DeleteFileWRefusesPathsLongerThanItsBuffer) {
    CString file = MakeFile(TEXT("a.txt"));
    for (int length : {1023, 1024, 2000}) {
        SCOPED_TRACE(length);
        CString tooLong = Detour(m_folder.Path(), length);
        ASSERT_EQ(tooLong.GetLength(), length);
        // The path still leads to an existing file, so the file must survive the call as well as
        // the result being 0.
        EXPECT_EQ(CGlobalFunc::DeleteFileW(tooLong), 0);
        EXPECT_TRUE(Exists(file));
    }
}

TEST_F(RemovalTest, RecycleFileRecyclesOrDeletes) {
    for (bool permanently : {false, true}) {
        SCOPED_TRACE(permanently);
        CString file = MakeFile(TEXT("a.txt"));
        // RecycleFile takes a writable buffer, so the text is copied; the + 1 brings the
        // terminating zero along.
        std::vector<WCHAR> path(file.GetString(), file.GetString() + file.GetLength() + 1);
        EXPECT_EQ(CGlobalFunc::RecycleFile(path.data(), permanently), 0);
        EXPECT_FALSE(Exists(file));
        CString tree = MakeTree(TEXT("tree"));
        std::vector<WCHAR> folder(tree.GetString(), tree.GetString() + tree.GetLength() + 1);
        EXPECT_EQ(CGlobalFunc::RecycleFile(folder.data(), permanently), 0);
        EXPECT_FALSE(Exists(tree));
    }
}

TEST_F(RemovalTest, RecycleFileReportsAMissingPath) {
    for (bool permanently : {false, true}) {
        SCOPED_TRACE(permanently);
        CString missing = m_folder / TEXT("missing.txt");
        std::vector<WCHAR> path(missing.GetString(), missing.GetString() + missing.GetLength() + 1);
        EXPECT_NE(CGlobalFunc::RecycleFile(path.data(), permanently), 0);
    }
}

TEST_F(RemovalTest, RecycleFileRefusesPathsLongerThanItsBuffer) {
    CString file = MakeFile(TEXT("a.txt"));
    CString tooLong = Detour(m_folder.Path(), 261);
    ASSERT_EQ(tooLong.GetLength(), 261);
    // The text goes on past the 262 units the call may read; it is never looked at.
    std::vector<WCHAR> path(tooLong.GetString(), tooLong.GetString() + tooLong.GetLength());
    // The copy above leaves the zero out, so units 261 to 398 hold x and the first zero is at 399,
    // well outside what the call may read.
    path.resize(400, TEXT('x'));
    path.back() = 0;
    for (bool permanently : {false, true}) {
        SCOPED_TRACE(permanently);
        EXPECT_NE(CGlobalFunc::RecycleFile(path.data(), permanently), 0);
        EXPECT_TRUE(Exists(file));
    }
}

TEST_F(RemovalTest, DeleteDirectoryEmptiesTheFolderAndCanRemoveIt) {
    CString tree = MakeTree(TEXT("tree"));
    EXPECT_EQ(CGlobalFunc::DeleteDirectory(tree, 0), 1);
    EXPECT_TRUE(IsEmptyFolder(tree));
    // This needs the emptied folder to be still there, as MakeFolder cannot create `again` without
    // its parent.
    MakeTree(TEXT("tree\\again"));
    EXPECT_EQ(CGlobalFunc::DeleteDirectory(tree, 1), 1);
    EXPECT_FALSE(Exists(tree));
}

// Read-only files directly in the folder are left to the Linux suite: Wine's shell refuses to
// delete a read-only file named on its own, where Windows' deletes it.
TEST_F(RemovalTest, DeleteDirectoryRemovesHiddenAndReadOnlyEntries) {
    CString folder = MakeFolder(TEXT("d"));
    MakeFile(TEXT("d\\hidden.txt"), FILE_ATTRIBUTE_HIDDEN);
    CString hiddenFolder = MakeFolder(TEXT("d\\hidden"));
    MakeFile(TEXT("d\\hidden\\ro.txt"), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(SetFileAttributesW(hiddenFolder, FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(CGlobalFunc::DeleteDirectory(folder, 1), 1);
    EXPECT_FALSE(Exists(folder));
}

// Having nothing to delete counts as success with either flag.
TEST_F(RemovalTest, DeleteDirectoryOnAnEmptyFolder) {
    CString folder = MakeFolder(TEXT("empty"));
    EXPECT_EQ(CGlobalFunc::DeleteDirectory(folder, 0), 1);
    EXPECT_TRUE(IsEmptyFolder(folder));
    EXPECT_EQ(CGlobalFunc::DeleteDirectory(folder, 1), 1);
    EXPECT_FALSE(Exists(folder));
}

TEST_F(RemovalTest, DeleteDirectoryOnAMissingFolderRemovesNothing) {
    // A file next to the missing folder would show a deletion that reached into the parent.
    CString kept = MakeFile(TEXT("kept.txt"));
    EXPECT_EQ(CGlobalFunc::DeleteDirectory(m_folder / TEXT("missing"), 1), 0);
    EXPECT_TRUE(Exists(kept));
}

} // namespace
