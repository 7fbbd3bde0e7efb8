/*
 * Checks the functions that look for a file name and invent free ones, against real files in a
 * temporary folder. GetNextFileName puts a number in brackets before the extension and starts from
 * 1 at each call, while GetUniqueName continues from a counter the caller keeps. Both are tested
 * with names already taken, with folders that don't exist and at the edges of their numbering.
 */
#include <climits>
#include <gtest/gtest.h>
#include "test_support.h"

namespace {

class NamesTest : public testing::Test {
protected:
    // The ASSERT leaves just this helper when the file can't be written; the test that called it
    // goes on, with a failure recorded.
    void MakeFile(const WCHAR* name) {
        ASSERT_TRUE(WriteTestFile(m_folder / name)) << ToUtf8(m_folder / name);
    }
    // The folder without its trailing backslash.
    CString Folder() const { return m_folder.Path().Left(m_folder.Path().GetLength() - 1); }

    TempFolder m_folder;
};

TEST_F(NamesTest, IsExistFileNameTestsTheComposedName) {
    MakeFile(TEXT("a.txt"));
    // A folder whose name splits into "sub" and "d" like a file name and its extension.
    ASSERT_TRUE(CreateDirectoryW(m_folder / TEXT("sub.d"), nullptr));
    struct {
        const WCHAR* name;
        const WCHAR* extension;
        int result;
    } cases[] = {
        {TEXT("a"), TEXT("txt"), 1}, {TEXT("b"), TEXT("txt"), 0},
        {TEXT("a"), TEXT("tx"), 0},  {TEXT("sub"), TEXT("d"), 1}, // a folder is taken too
        {TEXT("*"), TEXT("txt"), 1},                              // wildcards act as wildcards
        {TEXT("?"), TEXT("txt"), 1}, {TEXT("??"), TEXT("txt"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        EXPECT_EQ(CGlobalFunc::IsExistFileName(m_folder.Path(), c.name, c.extension), c.result);
    }
    // No separator is inserted: the folder must end with a backslash.
    EXPECT_EQ(CGlobalFunc::IsExistFileName(Folder(), TEXT("a"), TEXT("txt")), 0);
    EXPECT_EQ(CGlobalFunc::IsExistFileName(m_folder / TEXT("missing\\"), TEXT("a"), TEXT("txt")),
              0);
}

TEST_F(NamesTest, GetNextFileNameNumbersFromOne) {
    CString wanted = m_folder / TEXT("a.txt");
    EXPECT_EQ(CGlobalFunc::GetNextFileName(wanted), m_folder / TEXT("a(1).txt"));
    MakeFile(TEXT("a.txt")); // the wanted name itself is never returned, free or not
    EXPECT_EQ(CGlobalFunc::GetNextFileName(wanted), m_folder / TEXT("a(1).txt"));
    MakeFile(TEXT("a(1).txt"));
    MakeFile(TEXT("a(2).txt"));
    EXPECT_EQ(CGlobalFunc::GetNextFileName(wanted), m_folder / TEXT("a(3).txt"));
    ASSERT_TRUE(CreateDirectoryW(m_folder / TEXT("a(3).txt"), nullptr));
    // Number 4 is a gap between the folder a(3).txt and this file. The answer must be the first
    // free number, not one above the highest, which would be 6.
    MakeFile(TEXT("a(5).txt"));
    EXPECT_EQ(CGlobalFunc::GetNextFileName(wanted), m_folder / TEXT("a(4).txt"));
}

TEST_F(NamesTest, GetNextFileNameSplitsAtTheLastBackslashAndFullStop) {
    MakeFile(TEXT("a(1).txt"));
    struct {
        // Without a full stop the whole name counts as the extension, so README gets its number in
        // front. Without a backslash the folder part is empty but the separator is still added, so
        // a.txt becomes \a(1).txt. With two full stops the last one counts.
        CString wanted;
        CString expected;
    } cases[] = {
        {m_folder / TEXT("README"), m_folder / TEXT("(1).README")},
        {m_folder / TEXT("a(1).txt"), m_folder / TEXT("a(1)(1).txt")}, // no number is read
        {m_folder / TEXT("x.tar.gz"), m_folder / TEXT("x.tar(1).gz")},
        {TEXT("a.txt"), TEXT("\\a(1).txt")},
        {m_folder / TEXT("missing\\a.txt"), m_folder / TEXT("missing\\a(1).txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.wanted));
        EXPECT_EQ(CGlobalFunc::GetNextFileName(c.wanted), c.expected);
    }
}

TEST_F(NamesTest, GetUniqueNameSkipsTakenNumbersAndAdvancesTheCounter) {
    MakeFile(TEXT("IMG_005.jpg"));
    // Number 5 is taken by the file above, so 6 is handed out and the counter moves to 7, one past
    // the number used.
    int counter = 5;
    EXPECT_EQ(CGlobalFunc::GetUniqueName(m_folder.Path(), TEXT("IMG"), TEXT("jpg"), counter),
              TEXT("IMG_006.jpg"));
    EXPECT_EQ(counter, 7);
    // Nothing saved in between: the numbers still increase.
    EXPECT_EQ(CGlobalFunc::GetUniqueName(m_folder.Path(), TEXT("IMG"), TEXT("jpg"), counter),
              TEXT("IMG_007.jpg"));
    EXPECT_EQ(counter, 8);
}

TEST_F(NamesTest, GetUniqueNamePadsToThreeDigitsAndNeverTruncates) {
    struct {
        int counter;
        const WCHAR* expected;
    } cases[] = {
        {0, TEXT("IMG_000.jpg")},           {7, TEXT("IMG_007.jpg")},
        {999, TEXT("IMG_999.jpg")},         {1000, TEXT("IMG_1000.jpg")},
        {1234567, TEXT("IMG_1234567.jpg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        // A copy, because the function writes to its counter argument and the table is const.
        int counter = c.counter;
        EXPECT_EQ(CGlobalFunc::GetUniqueName(m_folder.Path(), TEXT("IMG"), TEXT("jpg"), counter),
                  c.expected);
        EXPECT_EQ(counter, c.counter + 1);
    }
}

TEST_F(NamesTest, GetUniqueNameInAMissingFolderTakesTheFirstNumber) {
    // Nothing can exist in a missing folder, so the number 3 is free at the first try and no error
    // is reported.
    int counter = 3;
    EXPECT_EQ(
        CGlobalFunc::GetUniqueName(m_folder / TEXT("missing\\"), TEXT("a"), TEXT("b"), counter),
        TEXT("a_003.b"));
}

// The counter cannot hold one more than INT_MAX, so that number is never handed out.
TEST_F(NamesTest, GetUniqueNameStopsWhereTheCounterEnds) {
    // The last number that can be handed out: afterwards the counter is INT_MAX, which still fits
    // in an int.
    int counter = INT_MAX - 1;
    EXPECT_EQ(CGlobalFunc::GetUniqueName(m_folder.Path(), TEXT("a"), TEXT("b"), counter),
              TEXT("a_2147483646.b"));
    EXPECT_EQ(counter, INT_MAX);
    // With the counter at INT_MAX no number is given out and the counter stays put, as adding one
    // would overflow.
    EXPECT_EQ(CGlobalFunc::GetUniqueName(m_folder.Path(), TEXT("a"), TEXT("b"), counter), TEXT(""));
    EXPECT_EQ(counter, INT_MAX);
}

} // namespace
