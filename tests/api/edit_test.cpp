// The multi-line edit control: Windows' selection rules, replacing the selection, the modify
// flag, lines, typing and scrolling to the caret.
#include <gtest/gtest.h>
#include <string>
#include "test_support.h"

namespace {

using Text = std::basic_string<WCHAR>;

// Sends window messages to a real multi-line edit control and checks what it then reports: text,
// selection, modify flag, line positions and first visible line. Each test builds its own Edit
// objects, which create a hidden parent of the class registered here and the control as its child.
// The messages reach the control directly through SendMessageW, so no message loop is needed. The
// static atom registers the class on the first call; later calls find it registered and only check
// the atom again.
const WCHAR* ParentClass() {
    static const ATOM atom = [] {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = TEXT("GfEditParent");
        return RegisterClassW(&windowClass);
    }();
    EXPECT_NE(atom, 0);
    return TEXT("GfEditParent");
}

// A multi-line edit control in a hidden parent window.
class Edit {
public:
    // With ES_AUTOHSCROLL a multi-line control does not wrap words, so the line numbers expected
    // below depend only on the line breaks in the text, not on the font or the width of 300. The
    // parent lacks WS_VISIBLE, which keeps the child off the screen despite its own WS_VISIBLE.
    explicit Edit(const WCHAR* text = TEXT(""), int height = 300) {
        m_parent = CreateWindowExW(0, ParentClass(), TEXT("parent"), WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                   400, nullptr, nullptr, nullptr, nullptr);
        m_edit = CreateWindowExW(0, TEXT("Edit"), text,
                                 WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL |
                                     ES_AUTOHSCROLL | ES_WANTRETURN,
                                 0, 0, 300, height, m_parent, nullptr, nullptr, nullptr);
    }
    // Destroying the parent destroys its child too, so m_edit needs no call of its own.
    ~Edit() { DestroyWindow(m_parent); }
    // A copy would destroy the same parent window a second time.
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;
    operator HWND() const { return m_edit; }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendMessageW(m_edit, message, wParam, lParam);
    }
    Text Content() const {
        // WM_GETTEXTLENGTH leaves out the terminator, but the size given to WM_GETTEXT includes
        // it. "abc" gets a buffer of 4, and pop_back then drops the zero.
        Text text(static_cast<size_t>(Send(WM_GETTEXTLENGTH)) + 1, 0);
        Send(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
        text.pop_back();
        return text;
    }
    std::pair<DWORD, DWORD> Selection() const {
        DWORD start = 0;
        DWORD end = 0;
        // The pointers receive full 32-bit positions; the message's return value holds only 16
        // bits of each.
        Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    void Replace(const WCHAR* text) const {
        Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
    }
    // A start of -1 is sign-extended by the cast, so the control receives all bits set, the value
    // that drops the selection.
    void Select(int start, int end) const { Send(EM_SETSEL, static_cast<WPARAM>(start), end); }

private:
    HWND m_parent = nullptr;
    HWND m_edit = nullptr;
};

TEST(EditSelection, FollowsWindowsRules) {
    // The caret ends up at the second position given, even when that is the smaller one. So {5, 2}
    // selects 2 to 5 with the caret at 2, and a following -1 leaves 2, 2, while {2, 5} followed by
    // -1 leaves 5, 5.
    struct {
        int firstStart, firstEnd; // a selection made first
        int start, end;           // then this one
        DWORD expectedStart, expectedEnd;
    } cases[] = {
        {0, 0, 0, -1, 0, 11},  // all
        {0, 0, 2, 5, 2, 5},    // a part
        {0, 0, 5, 2, 2, 5},    // the start may lie after the end
        {0, 0, 3, 100, 3, 11}, // beyond the end is the end
        {0, 0, 100, 2, 2, 11},
        {0, 0, 4, 4, 4, 4},  // only the caret
        {2, 5, -1, 0, 5, 5}, // -1 drops the selection where the caret is
        {5, 2, -1, 7, 2, 2},
        {0, -1, -1, 0, 11, 11}, // select all, then drop it: the caret at the end
    };
    Edit edit(TEXT("hello world"));
    ASSERT_NE(static_cast<HWND>(edit), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.firstStart << "," << c.firstEnd << " then " << c.start << "," << c.end);
        // The control is shared by the cases, so the first selection also overrides what the case
        // before left behind.
        edit.Select(c.firstStart, c.firstEnd);
        edit.Select(c.start, c.end);
        EXPECT_EQ(edit.Selection(), std::make_pair(c.expectedStart, c.expectedEnd));
        // The returned value has the start in its low word and the end in its high word: 2 and 5
        // give 0x00050002.
        EXPECT_EQ(edit.Send(EM_GETSEL), MAKELRESULT(c.expectedStart, c.expectedEnd));
    }
}

TEST(EditReplace, AppendsAtTheEndOrReplacesTheSelection) {
    // The caret ends behind the inserted text: "there" put in at 6 leaves it at 6 + 5 = 11. In the
    // last case 11 is cut to the length 3 and swapped with 2, so only "c" is replaced.
    struct {
        const WCHAR* text;
        int start, end;
        const WCHAR* replacement;
        Text expected;
        DWORD caret;
    } cases[] = {
        {TEXT("line\r\n"), 0, -1, TEXT("n=5\r\n"), TEXT("n=5\r\n"), 5}, // over everything
        {TEXT("hello world"), 6, 11, TEXT("there"), TEXT("hello there"), 11},
        {TEXT("hello world"), 5, 5, TEXT(","), TEXT("hello, world"), 6},
        {TEXT("hello world"), 0, 6, TEXT(""), TEXT("world"), 0},
        {TEXT("abc"), 11, 2, TEXT("Z"), TEXT("abZ"), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        Edit edit(c.text);
        edit.Select(c.start, c.end);
        edit.Replace(c.replacement);
        EXPECT_EQ(edit.Content(), c.expected);
        EXPECT_EQ(edit.Selection(), std::make_pair(c.caret, c.caret));
    }

    // Selecting all and dropping the selection puts the caret at the end: a line is appended.
    Edit log(TEXT("first\r\n"));
    for (const WCHAR* line : {TEXT("n=5\r\n"), TEXT("n=6\r\n")}) {
        log.Select(0, -1);
        log.Select(-1, 0);
        log.Replace(line);
    }
    EXPECT_EQ(log.Content(), TEXT("first\r\nn=5\r\nn=6\r\n"));
}

TEST(EditModify, IsSetByChangesAndClearedBySetText) {
    Edit edit;
    EXPECT_EQ(edit.Send(EM_GETMODIFY), FALSE);
    edit.Send(WM_CHAR, 'x');
    EXPECT_NE(edit.Send(EM_GETMODIFY), FALSE);
    edit.Send(EM_SETMODIFY, FALSE);
    EXPECT_EQ(edit.Send(EM_GETMODIFY), FALSE);
    // Sets the flag by hand so that WM_SETTEXT below has something to clear.
    edit.Send(EM_SETMODIFY, TRUE);
    EXPECT_NE(edit.Send(EM_GETMODIFY), FALSE);
    edit.Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(TEXT("fresh")));
    EXPECT_EQ(edit.Send(EM_GETMODIFY), FALSE);
    EXPECT_EQ(edit.Selection(), std::make_pair(DWORD(0), DWORD(0)));
}

TEST(EditLines, AreCountedAndIndexed) {
    Edit edit(TEXT("one\r\ntwo\r\n\r\nfour"));
    EXPECT_EQ(edit.Send(EM_GETLINECOUNT), 4);
    struct {
        int line;
        LRESULT index;
    } starts[] = {{0, 0}, {1, 5}, {2, 10}, {3, 12}, {4, -1}};
    for (const auto& c : starts) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(edit.Send(EM_LINEINDEX, c.line), c.index);
    }
    struct {
        int position;
        LRESULT line;
        LRESULT length;
    } positions[] = {{0, 0, 3}, {3, 0, 3}, {5, 1, 3}, {10, 2, 0}, {12, 3, 4}, {16, 3, 4}};
    for (const auto& c : positions) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(edit.Send(EM_LINEFROMCHAR, c.position), c.line);
        EXPECT_EQ(edit.Send(EM_LINELENGTH, c.position), c.length);
    }
}

TEST(EditTyping, InsertsCharactersAndLineBreaksAndDeletes) {
    Edit edit;
    struct Step {
        UINT message;
        WPARAM key;
    };
    // The caret goes from 5 to 4 with VK_LEFT, and the backspace there removes both "\r" and "\n",
    // leaving "abc" with the caret at 2. Home and Delete take the "a", and Right moves to 1, where
    // the X goes in.
    Step steps[] = {
        {WM_CHAR, 'a'},         {WM_CHAR, 'b'},          {WM_CHAR, '\r'},
        {WM_CHAR, 'c'},         {WM_CHAR, 'd'},          {WM_CHAR, 0x08}, // "ab\r\nc"
        {WM_KEYDOWN, VK_LEFT},  {WM_CHAR, 0x08},         // the line break goes at once
        {WM_KEYDOWN, VK_HOME},  {WM_KEYDOWN, VK_DELETE}, // "bc"
        {WM_KEYDOWN, VK_RIGHT}, {WM_CHAR, 'X'},          // "bXc"
    };
    for (const Step& step : steps)
        edit.Send(step.message, step.key, 1);
    EXPECT_EQ(edit.Content(), TEXT("bXc"));
    EXPECT_EQ(edit.Selection(), std::make_pair(DWORD(2), DWORD(2)));
}

TEST(EditScrolling, FollowsTheCaret) {
    Edit edit(TEXT(""), 60);
    EXPECT_EQ(edit.Send(EM_GETFIRSTVISIBLELINE), 0);
    for (int i = 0; i < 40; ++i) {
        edit.Select(0, -1);
        edit.Select(-1, 0);
        edit.Replace(TEXT("another line\r\n"));
    }
    LRESULT first = edit.Send(EM_GETFIRSTVISIBLELINE);
    EXPECT_GT(first, 20);
    EXPECT_LE(first, 40);
    edit.Select(0, 0);
    edit.Send(EM_SCROLLCARET);
    EXPECT_EQ(edit.Send(EM_GETFIRSTVISIBLELINE), 0);
}

TEST(EditText, IsCutToTheBuffer) {
    Edit edit(TEXT("abcdef"));
    WCHAR buffer[8];
    // The fill shows that the call writes the terminator itself: without it the string would not
    // end after "abc".
    std::fill(std::begin(buffer), std::end(buffer), WCHAR('#'));
    EXPECT_EQ(edit.Send(WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_EQ(Text(buffer), TEXT("abc"));
    EXPECT_EQ(edit.Send(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
}

} // namespace
