/*
 * Checks the CGlobalFunc helpers that take a Windows path apart, shorten a file name or create the
 * folders above a path. The string helpers run from tables: each row goes through a loop that
 * names its path in the trace, so a failure points at its row while the remaining rows still run.
 * The CreateParentPath tests work on disk inside a TempFolder and look the result up with
 * IsFolder. They take the created folders away again at their end.
 */
#include <gtest/gtest.h>
#include <climits>
#include "test_support.h"

namespace {

// The second argument decides whether the extension stays on. With 0, a name with no full stop of
// its own gives an empty string and not the whole name: `C:\dir.old\readme` gives "", and the full
// stop in the folder does not count.
TEST(FindFilename, SplitsAtTheLastBackslashAndFullStop) {
    struct {
        const WCHAR* path;
        const WCHAR* withExtension;
        const WCHAR* withoutExtension;
    } cases[] = {
        {TEXT("C:\\dir\\song.mp3"), TEXT("song.mp3"), TEXT("song")},
        {TEXT("song.mp3"), TEXT("song.mp3"), TEXT("song")},
        {TEXT("C:\\dir\\"), TEXT(""), TEXT("")},
        {TEXT("C:\\dir.old\\readme"), TEXT("readme"), TEXT("")},
        {TEXT("C:\\dir\\.profile"), TEXT(".profile"), TEXT("")},
        {TEXT("a.tar.gz"), TEXT("a.tar.gz"), TEXT("a.tar")},
        {TEXT("C:/x/y.txt"), TEXT("C:/x/y.txt"), TEXT("C:/x/y")}, // slashes are not separators
        {TEXT(""), TEXT(""), TEXT("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(CGlobalFunc::FindFilename(c.path, 1), c.withExtension);
        EXPECT_EQ(CGlobalFunc::FindFilename(c.path, 0), c.withoutExtension);
    }
}

// The search covers the whole path, not just the file name, so a full stop in a folder counts when
// the name has none: `C:\a.b\c` gives `b\c`.
TEST(FindExtension, IsTheTextAfterTheLastFullStop) {
    struct {
        const WCHAR* path;
        const WCHAR* extension;
    } cases[] = {
        {TEXT("a.tar.gz"), TEXT("gz")},      {TEXT("noext"), TEXT("")},
        {TEXT("name."), TEXT("")},           {TEXT("C:\\a.b\\c"), TEXT("b\\c")},
        {TEXT(".profile"), TEXT("profile")}, {TEXT(""), TEXT("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(CGlobalFunc::FindExtension(c.path), c.extension);
    }
}

// Without any backslash the result is empty for both flags. In `\f` the only backslash is also the
// last one, so dropping it leaves nothing.
TEST(FindFilesPath, KeepsOrDropsTheLastBackslash) {
    EXPECT_EQ(CGlobalFunc::FindFilesPath(TEXT("C:\\dir\\f.txt"), 1), TEXT("C:\\dir\\"));
    EXPECT_EQ(CGlobalFunc::FindFilesPath(TEXT("C:\\dir\\f.txt"), 0), TEXT("C:\\dir"));
    EXPECT_EQ(CGlobalFunc::FindFilesPath(TEXT("f.txt"), 1), TEXT(""));
    EXPECT_EQ(CGlobalFunc::FindFilesPath(TEXT("f.txt"), 0), TEXT(""));
    EXPECT_EQ(CGlobalFunc::FindFilesPath(TEXT("\\f"), 0), TEXT(""));
}

// A path longer than the limit has its stem cut to the limit less 4, for the full stop and three
// letters. With 10, `abcdefghijklmnop.jpg` keeps 6 letters and comes to exactly 10; the same stem
// with `.jpeg` comes to 11. A limit of 2 gives a stem length of -2, which counts as empty, and
// INT_MIN must not wrap round to a large positive length when 4 is taken off.
TEST(VerifyFilePathName, ShortensTheStemInFrontOfTheExtension) {
    struct {
        const WCHAR* path;
        int maxLength;
        const WCHAR* expected;
    } cases[] = {
        {TEXT("abcdefghijklmnop.jpg"), 10, TEXT("abcdef.jpg")},
        {TEXT("abcdefghijklmnop.jpg"), 20, TEXT("abcdefghijklmnop.jpg")},
        {TEXT("abcdefghijklmnop.jpg"), 25, TEXT("abcdefghijklmnop.jpg")},
        {TEXT("abcdefgh.x"), 10, TEXT("abcdefgh.x")}, // exactly at the limit
        // The reserve assumes three letters: other extensions miss the limit.
        {TEXT("abcdefghijklmnop.jpeg"), 10, TEXT("abcdef.jpeg")},
        {TEXT("abcdefghijklmnopqrst"), 10, TEXT("abcdefghijklmnopqrst")}, // no full stop
        {TEXT("abcdefgh.jpg"), 2, TEXT(".jpg")},                          // negative stem length
        {TEXT("abcdefgh.jpg"), INT_MIN, TEXT(".jpg")},
        {TEXT("\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc.mp3"), 8,
         TEXT("\u00fc\u00fc\u00fc\u00fc.mp3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(CGlobalFunc::VerifyFilePathName(c.path, c.maxLength), c.expected);
    }
}

TEST(GetParentPath, CutsAtTheLastBackslash) {
    struct {
        const WCHAR* path;
        int withBackslash;
        const WCHAR* expected;
    } cases[] = {
        {TEXT("C:\\dir\\sub\\file"), 1, TEXT("C:\\dir\\sub\\")},
        {TEXT("C:\\dir\\sub\\file"), 0, TEXT("C:\\dir\\sub")},
        {TEXT("file"), 1, TEXT("")},
        {TEXT("file"), 0, TEXT("")},
        {TEXT("C:\\\\x"), 0, TEXT("C:")},   // doubled backslashes are all removed
        {TEXT("C:\\\\x"), 1, TEXT("C:\\")}, // already ends with one
        {TEXT("C:\\dir\\"), 1, TEXT("C:\\dir\\")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        // The old text shows that a path without a backslash really sets the output to an empty
        // string.
        CString parent = TEXT("before");
        CGlobalFunc::GetParentPath(c.path, parent, c.withBackslash);
        EXPECT_EQ(parent, c.expected);
    }
}

// An empty path is the exception to the table above: the output is not cleared, so a caller that
// reuses a string still finds its former value there.
TEST(GetParentPath, LeavesTheOutputAloneForAnEmptyPath) {
    CString parent = TEXT("kept");
    CGlobalFunc::GetParentPath(TEXT(""), parent, 1);
    EXPECT_EQ(parent, TEXT("kept"));
}

// The comparison has to come first: INVALID_FILE_ATTRIBUTES has all bits set, so a missing path
// would otherwise pass the directory test.
bool IsFolder(const CString& path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Two levels above X are A\B and A. CreateDirectoryW makes one folder at a time and fails when the
// parent is missing, so A has to come first and X last.
TEST(CreateParentPath, CreatesTheAncestorsOutermostFirst) {
    TempFolder temp;
    CGlobalFunc::CreateParentPath(temp / TEXT("A\\B\\X"), 2);
    EXPECT_TRUE(IsFolder(temp / TEXT("A")));
    EXPECT_TRUE(IsFolder(temp / TEXT("A\\B")));
    EXPECT_TRUE(IsFolder(temp / TEXT("A\\B\\X")));
    // RemoveDirectoryW takes empty folders only, hence the innermost first.
    for (const WCHAR* folder : {TEXT("A\\B\\X"), TEXT("A\\B"), TEXT("A")})
        RemoveDirectoryW(temp / folder);
}

TEST(CreateParentPath, MakesOnlyAsManyLevelsAsAsked) {
    TempFolder temp;
    // With 0 levels just A\B itself is tried, which fails because A is missing.
    CGlobalFunc::CreateParentPath(temp / TEXT("A\\B"), 0);
    EXPECT_FALSE(IsFolder(temp / TEXT("A")));
    // One level of a path ending in a backslash only strips that backslash.
    CGlobalFunc::CreateParentPath(temp / TEXT("A\\B\\"), 1);
    EXPECT_FALSE(IsFolder(temp / TEXT("A")));
    CGlobalFunc::CreateParentPath(temp / TEXT("A"), -3); // negative counts as 0
    EXPECT_TRUE(IsFolder(temp / TEXT("A")));
    RemoveDirectoryW(temp / TEXT("A"));
}

TEST(TokenString, ChangesNothing) {
    CString text = TEXT("a,b");
    CStringArray parts;
    EXPECT_EQ(CGlobalFunc::TokenString(text, parts, TEXT(",")), 0);
    EXPECT_EQ(text, TEXT("a,b"));
    EXPECT_EQ(parts.GetSize(), 0);
}

} // namespace
