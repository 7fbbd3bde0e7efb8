// Dump2Notepad with the system's editor: started when none runs, the line appended and read
// back from the editor's edit control, the same window used again, another one found or
// started once it is closed, a text longer than the buffer cut; and the editor itself, which
// asks before it loses unsaved typing and closes at once without.
#include <gtest/gtest.h>
#include <string>
#include "test_support.h"

namespace {

using Text = std::basic_string<WCHAR>;

HWND EditOf(HWND editor) {
    return GetWindow(editor, GW_CHILD);
}

Text EditorText(HWND editor) {
    HWND edit = EditOf(editor);
    Text text(static_cast<size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)) + 1, 0);
    LRESULT copied =
        SendMessageW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(copied));
    return text;
}

bool EndsWith(const Text& text, const Text& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool Gone(HWND window) {
    for (int waited = 0; IsWindow(window); waited += 50) {
        if (waited >= 10000)
            return false;
        Sleep(50);
    }
    return true;
}

// Closes an editor without a question: what it shows is marked as saved first.
void CloseEditor(HWND editor) {
    if (!IsWindow(editor))
        return;
    SendMessageW(EditOf(editor), EM_SETMODIFY, FALSE, 0);
    PostMessageW(editor, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Gone(editor));
}

struct OwnedSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindOwned(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<OwnedSearch*>(data);
    if (GetWindow(window, GW_OWNER) != search->owner || !IsWindowVisible(window))
        return TRUE;
    search->found = window;
    return FALSE;
}

HWND WaitForOwnedWindow(HWND owner) {
    for (int waited = 0; waited < 10000; waited += 50) {
        OwnedSearch search = {owner, nullptr};
        EnumWindows(FindOwned, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr)
            return search.found;
        Sleep(50);
    }
    return nullptr;
}

// The editors of these tests are the tests' own: none runs before, none after.
class Notepad : public testing::Test {
protected:
    void SetUp() override { CGlobalFunc::m_hNotepad = nullptr; }
    void TearDown() override {
        CloseEditor(CGlobalFunc::m_hNotepad);
        CGlobalFunc::m_hNotepad = nullptr;
    }
};

TEST_F(Notepad, StartsAnEditorAppendsLinesAndFindsAnotherOnceClosed) {
    CGlobalFunc::Dump2Notepad(TEXT("n=%d"), 5);
    HWND first = CGlobalFunc::m_hNotepad;
    ASSERT_TRUE(IsWindow(first));
    EXPECT_TRUE(IsWindowVisible(first));
    EXPECT_TRUE(EndsWith(EditorText(first), TEXT("n=5\r\n"))) << ToUtf8(EditorText(first).c_str());

    CGlobalFunc::Dump2Notepad(TEXT("%s and %d"), TEXT("again"), 6);
    EXPECT_EQ(CGlobalFunc::m_hNotepad, first);
    EXPECT_TRUE(EndsWith(EditorText(first), TEXT("n=5\r\nagain and 6\r\n")));

    CloseEditor(first);
    CGlobalFunc::Dump2Notepad(TEXT("after %c"), TEXT('x'));
    HWND second = CGlobalFunc::m_hNotepad;
    ASSERT_TRUE(IsWindow(second));
    EXPECT_NE(second, first);
    EXPECT_TRUE(EndsWith(EditorText(second), TEXT("after x\r\n")));
}

TEST_F(Notepad, CutsATextLongerThanItsBuffer) {
    Text longer(5000, TEXT('a'));
    CGlobalFunc::Dump2Notepad(TEXT("%s"), longer.c_str());
    ASSERT_TRUE(IsWindow(CGlobalFunc::m_hNotepad));
    Text text = EditorText(CGlobalFunc::m_hNotepad);
    EXPECT_TRUE(EndsWith(text, Text(4093, TEXT('a')) + TEXT("\r\n")));
    EXPECT_FALSE(EndsWith(text, Text(4094, TEXT('a')) + TEXT("\r\n")));
}

TEST_F(Notepad, AsksBeforeLosingTypingAndClosesAtOnceWithout) {
    CGlobalFunc::Dump2Notepad(TEXT("start"));
    HWND editor = CGlobalFunc::m_hNotepad;
    ASSERT_TRUE(IsWindow(editor));
    SendMessageW(EditOf(editor), WM_CHAR, 'x', 1); // typing
    ASSERT_NE(SendMessageW(EditOf(editor), EM_GETMODIFY, 0, 0), 0);
    PostMessageW(editor, WM_CLOSE, 0, 0);

    // The question is a window of the editor's own process, owned by its window.
    HWND question = WaitForOwnedWindow(editor);
    ASSERT_NE(question, nullptr);
    DWORD editorProcess = 0;
    DWORD questionProcess = 0;
    GetWindowThreadProcessId(editor, &editorProcess);
    GetWindowThreadProcessId(question, &questionProcess);
    EXPECT_EQ(questionProcess, editorProcess);
    EXPECT_TRUE(IsWindow(editor));
    PostMessageW(question, WM_COMMAND, IDNO, 0); // don't save
    EXPECT_TRUE(Gone(editor));

    // Without typing it closes at once.
    CGlobalFunc::Dump2Notepad(TEXT("again"));
    editor = CGlobalFunc::m_hNotepad;
    ASSERT_TRUE(IsWindow(editor));
    SendMessageW(EditOf(editor), EM_SETMODIFY, FALSE, 0);
    PostMessageW(editor, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Gone(editor));
}

} // namespace
