#include <cstring>
#include <gtest/gtest.h>
#include <io.h>
#include <string>
#include <vector>
#include "test_support.h"

namespace {

constexpr WCHAR kForbidden[] = TEXT("\\/:*?\"<>|");

TEST(ValidFileName, ReplacesEveryForbiddenCharacter) {
    struct {
        const WCHAR* name;
        WCHAR replacement;
        const WCHAR* expected;
        int result;
    } cases[] = {
        {TEXT("a:b?c"), TEXT('_'), TEXT("a_b_c"), 0},
        {TEXT("abc.txt"), TEXT('_'), TEXT("abc.txt"), 1},
        {kForbidden, TEXT('-'), TEXT("---------"), 0},
        {TEXT("x|y"), TEXT('?'), TEXT("x?y"), 0}, // a forbidden replacement is written too
        {TEXT("a.b c;d'e,f\u00fc\ud55c"), TEXT('_'), TEXT("a.b c;d'e,f\u00fc\ud55c"), 1},
        {TEXT(""), TEXT('_'), TEXT(""), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        CString name = c.name;
        EXPECT_EQ(CGlobalFunc::ValidFileName(name, c.replacement), c.result);
        EXPECT_EQ(name, c.expected);
    }
}

TEST(ValidFileName, EachOfTheNineAloneIsForbidden) {
    for (const WCHAR* c = kForbidden; *c != 0; ++c) {
        WCHAR text[] = {TEXT('a'), *c, TEXT('b'), 0};
        SCOPED_TRACE(ToUtf8(text));
        CString wide = text;
        EXPECT_EQ(CGlobalFunc::ValidFileName(wide, TEXT('~')), 0);
        EXPECT_EQ(wide, TEXT("a~b"));
        EXPECT_EQ(CGlobalFunc::CheckFileSpecialChar(text), 1);
        char narrow[] = {'a', static_cast<char>(*c), 'b', 0};
        EXPECT_EQ(CGlobalFunc::ValidFileName(narrow, '~'), 0);
        EXPECT_STREQ(narrow, "a~b");
    }
}

TEST(ValidFileName, NarrowFormComparesBytes) {
    struct {
        const char* name;
        const char* expected;
        int result;
    } cases[] = {
        {"a:b?c", "a_b_c", 0},
        {"abc.txt", "abc.txt", 1},
        {"\xb0\\\xe9|", "\xb0_\xe9_", 0}, // bytes above 127 are no forbidden characters
        {"", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[16] = {};
        strcpy(buffer, c.name);
        buffer[strlen(c.name) + 1] = ':'; // past the terminator: not looked at
        EXPECT_EQ(CGlobalFunc::ValidFileName(buffer, '_'), c.result);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[strlen(c.name) + 1], ':');
    }
}

TEST(CheckFileSpecialChar, FindsAForbiddenCharacter) {
    struct {
        const WCHAR* name;
        int result;
    } cases[] = {
        {TEXT("x|y"), 1},   {TEXT(""), 0},      {TEXT("a.b"), 0},
        {TEXT("C:\\a"), 1}, {TEXT("end\""), 1}, {TEXT("\u00fc\ud55c"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        EXPECT_EQ(CGlobalFunc::CheckFileSpecialChar(c.name), c.result);
    }
}

TEST(GetFixedQoute, DoublesEveryApostrophe) {
    struct {
        const WCHAR* text;
        const WCHAR* expected;
    } cases[] = {
        {TEXT("It's"), TEXT("It''s")},
        {TEXT("''"), TEXT("''''")},
        {TEXT(""), TEXT("")},
        {TEXT("'a'b'"), TEXT("''a''b''")},
        {TEXT("no quote \""), TEXT("no quote \"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        CString text = c.text;
        EXPECT_EQ(CGlobalFunc::GetFixedQoute(text), c.expected);
        EXPECT_EQ(text, c.text);
    }
}

// Files in a temporary folder, and the suite's application folder, so that the "Temp" folder
// can appear in it. Tests run side by side share that folder; none removes it.
class CheckFileWithMBSTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = CGlobalFunc::GetAppPath();
        m_temp = m_app + TEXT("Temp");
        CString app = m_app.Left(m_app.GetLength() - 1);
        CreateDirectoryW(app.Left(app.ReverseFind(TEXT('\\'))), nullptr);
        CreateDirectoryW(app, nullptr);
    }
    CString MakeFile(const WCHAR* name) {
        EXPECT_TRUE(WriteTestFile(m_folder / name)) << ToUtf8(m_folder / name);
        return m_folder / name;
    }
    static bool AnsiLacksHangul() {
        return GetACP() == 1252; // the test names need a Western code page
    }

    TempFolder m_folder;
    CString m_app;
    CString m_temp;
};

TEST_F(CheckFileWithMBSTest, AMissingPathIsReported) {
    CString missing = m_folder / TEXT("missing.txt");
    EXPECT_EQ(CGlobalFunc::CheckFileWithMBS(missing), 1);
    CString substitute = TEXT("untouched");
    EXPECT_EQ(CGlobalFunc::CheckFileWithMBS(missing, substitute, 0), 1);
    EXPECT_EQ(substitute, TEXT("untouched"));
}

TEST_F(CheckFileWithMBSTest, AnAnsiNameIsSafe) {
    CString path = MakeFile(TEXT("plain name.txt"));
    EXPECT_EQ(CGlobalFunc::CheckFileWithMBS(path), 0);
    CString substitute = TEXT("cleared");
    EXPECT_EQ(CGlobalFunc::CheckFileWithMBS(path, substitute, 0), 0);
    EXPECT_EQ(substitute, TEXT(""));
}

TEST_F(CheckFileWithMBSTest, ANameOutsideTheCodePageGetsASubstituteInTemp) {
    if (!AnsiLacksHangul())
        GTEST_SKIP() << "needs code page 1252";
    CString path = MakeFile(TEXT("\ud55c\uae00 song \u00e9.mp3"));
    RemoveDirectoryW(m_temp); // empty: nothing is ever put there
    EXPECT_EQ(CGlobalFunc::CheckFileWithMBS(path), 2);
    CString substitute;
    EXPECT_EQ(CGlobalFunc::CheckFileWithMBS(path, substitute, 0), 2);
    EXPECT_EQ(substitute, m_temp + TEXT("\\~~ song \u00e9.mp3"));
    EXPECT_NE(_waccess(m_temp, 0), -1);
    // Nothing is copied or renamed.
    EXPECT_EQ(_waccess(substitute, 0), -1);
    EXPECT_NE(_waccess(path, 0), -1);
}

TEST_F(CheckFileWithMBSTest, SkippingTheExistenceTestExaminesTheNameOnly) {
    if (!AnsiLacksHangul())
        GTEST_SKIP() << "needs code page 1252";
    CString substitute;
    EXPECT_EQ(CGlobalFunc::CheckFileWithMBS(m_folder / TEXT("gone.txt"), substitute, 1), 0);
    EXPECT_EQ(substitute, TEXT(""));
    EXPECT_EQ(CGlobalFunc::CheckFileWithMBS(TEXT("no folder \ud55c.txt"), substitute, 1), 2);
    EXPECT_EQ(substitute, m_temp + TEXT("\\no folder ~.txt"));
}

// A look-alike is no way to reach a file: "\u0141.txt" is not "L.txt", even when a file of
// that name exists beside it.
TEST_F(CheckFileWithMBSTest, ALookAlikeDoesNotMakeANameSafe) {
    if (!AnsiLacksHangul())
        GTEST_SKIP() << "needs code page 1252";
    CString path = MakeFile(TEXT("\u0141\uff11.txt"));
    MakeFile(TEXT("L1.txt"));
    EXPECT_EQ(CGlobalFunc::CheckFileWithMBS(path), 2);
    CString substitute;
    EXPECT_EQ(CGlobalFunc::CheckFileWithMBS(path, substitute, 0), 2);
    EXPECT_EQ(substitute, m_temp + TEXT("\\~~.txt"));
}

// Only the name is converted: a question mark in the folder part is not the name's.
TEST_F(CheckFileWithMBSTest, OnlyTheNameIsRepaired) {
    if (!AnsiLacksHangul())
        GTEST_SKIP() << "needs code page 1252";
    CString substitute;
    EXPECT_EQ(CGlobalFunc::CheckFileWithMBS(TEXT("C:\\\ud55c\\plain.txt"), substitute, 1), 0);
    EXPECT_EQ(substitute, TEXT(""));
}

// The ANSI form of a name must fit the 260-byte buffer with its terminator; a longer one is
// refused: reported unsafe, without a substitute and without touching the disk.
TEST_F(CheckFileWithMBSTest, ANameTooLongForTheBufferIsRefused) {
    struct {
        int length;
        int result;
    } cases[] = {{259, 0}, {260, 2}, {400, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        CString name(TEXT('a'), c.length);
        CString substitute = TEXT("cleared");
        EXPECT_EQ(CGlobalFunc::CheckFileWithMBS(m_folder / name, substitute, 1), c.result);
        EXPECT_EQ(substitute, TEXT(""));
        CString flawed(TEXT('?'), c.length);
        EXPECT_EQ(CGlobalFunc::CheckFileWithMBS(m_folder / flawed, substitute, 1), 2);
        EXPECT_EQ(substitute.IsEmpty(), c.result == 2);
    }
}

// The chain is removed here, deepest first: the shell behind TempFolder may not reach so far.
TEST_F(CheckFileWithMBSTest, APathTooLongForTheBufferIsNotReachable) {
    struct Chain {
        std::vector<CString> items;
        ~Chain() {
            for (auto it = items.rbegin(); it != items.rend(); ++it)
                if (!::DeleteFileW(*it))
                    RemoveDirectoryW(*it);
        }
    } chain;
    CString folder = m_folder.Path();
    while (folder.GetLength() < 300) {
        folder += CString(TEXT('d'), 40) + TEXT("\\");
        if (!CreateDirectoryW(folder, nullptr))
            GTEST_SKIP() << "the system does not make paths this long";
        chain.items.push_back(folder);
    }
    CString path = folder + TEXT("f.txt");
    if (!WriteTestFile(path))
        GTEST_SKIP() << "the system does not make paths this long";
    chain.items.push_back(path);
    EXPECT_EQ(CGlobalFunc::CheckFileWithMBS(path), 2);
}

} // namespace
