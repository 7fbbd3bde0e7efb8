// The EDIT class: a multi-line text field. Lines end with "\r\n"; the selection runs from an
// anchor to the caret, either way round, and typing replaces it. The window scrolls to keep
// the caret in view and paints its lines with the selected font.
#include <algorithm>
#include <vector>
#include "window.h"

namespace user {
namespace {

// Pixels left free at the left and right of the text. Painting, hit testing and scrolling must all
// use the same value, or clicks would land beside the character shown.
constexpr int kMargin = 2;

// What one edit control remembers. It is allocated at WM_NCCREATE, kept as a pointer in the
// window's extra bytes and deleted at WM_NCDESTROY. Positions are offsets in UTF-16 units from the
// start of the text, and line starts are not stored but worked out again when needed.
struct EditState {
    std::u16string text;
    // The fixed end of the selection; `caret` is the moving end. Equal values mean nothing is
    // selected, and both must stay within the text's length.
    size_t anchor = 0;
    size_t caret = 0;
    bool modified = false;
    bool focused = false;
    // Set by WM_SETFONT and not owned: the control never deletes it. Null stands for the system
    // font.
    HFONT font = nullptr;
    size_t firstLine = 0;
    // Pixels by which the text is shifted left; `firstLine` counts whole lines instead.
    int scrollX = 0;
};

// Null until WM_NCCREATE has stored the state and again after WM_NCDESTROY has cleared it.
EditState* StateOf(HWND window) {
    return reinterpret_cast<EditState*>(GetWindowLongPtrW(window, 0));
}

// The offset at which each line begins. "ab\r\ncd" gives {0, 4}, and empty text gives {0}, so
// there is always at least one line. Text ending in a break has an empty last line. A lone '\r' or
// '\n' does not start a line.
std::vector<size_t> LineStarts(const std::u16string& text) {
    std::vector<size_t> starts = {0};
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == u'\r' && text[i + 1] == u'\n')
            starts.push_back(i + 2);
    return starts;
}

size_t LineOf(const std::vector<size_t>& starts, size_t position) {
    return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), position) -
                               starts.begin()) -
           1;
}

size_t LineEnd(const std::u16string& text, const std::vector<size_t>& starts, size_t line) {
    return line + 1 < starts.size() ? starts[line + 1] - 2 : text.size();
}

// A memory DC with the control's font, for measuring outside of painting.
class Measure {
public:
    explicit Measure(const EditState& state) : dc_(CreateCompatibleDC(nullptr)) {
        HGDIOBJ font = state.font != nullptr ? state.font : GetStockObject(SYSTEM_FONT);
        // The font selected before is kept because the destructor must put it back before deleting
        // the DC.
        previous_ = SelectObject(dc_, font);
        TEXTMETRICW metrics = {};
        GetTextMetricsW(dc_, &metrics);
        // At least 1, since callers divide by it.
        lineHeight_ = std::max<int>(metrics.tmHeight, 1);
    }
    ~Measure() {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
    }
    // A copy would delete the same DC a second time.
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    int Width(const char16_t* text, size_t length) const {
        SIZE size = {};
        if (length > 0)
            GetTextExtentPoint32W(dc_, text, static_cast<int>(length), &size);
        return size.cx;
    }
    int LineHeight() const { return lineHeight_; }

private:
    HDC dc_;
    HGDIOBJ previous_;
    int lineHeight_ = 1;
};

// Changes the scroll offsets just enough to show the caret, and leaves them alone if it is already
// in view. It does not repaint; callers invalidate the window themselves.
void ScrollToCaret(HWND window, EditState& state) {
    RECT client = {};
    GetClientRect(window, &client);
    Measure measure(state);
    std::vector<size_t> starts = LineStarts(state.text);
    size_t line = LineOf(starts, state.caret);
    // Counts only lines that fit completely, but at least one: a client height of 100 with lines
    // of 16 gives 6.
    size_t visible = std::max<size_t>(
        static_cast<size_t>(client.bottom) / static_cast<size_t>(measure.LineHeight()), 1);
    if (line < state.firstLine)
        state.firstLine = line;
    else if (line >= state.firstLine + visible)
        state.firstLine = line - visible + 1;
    int x = measure.Width(state.text.data() + starts[line], state.caret - starts[line]);
    int width = std::max<int>(client.right - 2 * kMargin, 1);
    // Sideways the view jumps by more than is needed, so that it does not shift at each character.
    // With a width of 300 and no scrolling, a caret at 350 scrolls to 150 and appears two thirds
    // across; moving out at the left puts it one third in, or scrolls to 0.
    if (x < state.scrollX)
        state.scrollX = std::max(0, x - width / 3);
    else if (x > state.scrollX + width)
        state.scrollX = x - width * 2 / 3;
}

// Follows every edit made through ReplaceSelection. The caret must already be at its new place,
// because scrolling measures from it.
void Changed(HWND window, EditState& state) {
    state.modified = true;
    ScrollToCaret(window, state);
    InvalidateRect(window, nullptr, TRUE);
}

// The one path by which typing, deleting and EM_REPLACESEL alter the text. With nothing selected
// it inserts at the caret; with empty text it deletes. The caret ends up after the new text and
// nothing stays selected.
void ReplaceSelection(HWND window, EditState& state, std::u16string_view text) {
    size_t start = std::min(state.anchor, state.caret);
    size_t end = std::max(state.anchor, state.caret);
    state.text.replace(start, end - start, text);
    state.anchor = state.caret = start + text.size();
    Changed(window, state);
}

// One step left or right, a line break counting as one character.
size_t Step(const std::u16string& text, size_t position, bool forward) {
    if (forward) {
        if (position >= text.size())
            return text.size();
        bool lineBreak =
            text[position] == u'\r' && position + 1 < text.size() && text[position + 1] == u'\n';
        return position + (lineBreak ? 2 : 1);
    }
    if (position == 0)
        return 0;
    bool lineBreak = position >= 2 && text[position - 2] == u'\r' && text[position - 1] == u'\n';
    return position - (lineBreak ? 2 : 1);
}

// Without a selection, it selects the neighbouring character first and then deletes it like any
// selection, so a line break goes as a whole.
void DeleteOne(HWND window, EditState& state, bool forward) {
    if (state.anchor == state.caret) {
        size_t other = Step(state.text, state.caret, forward);
        // At the edge of the text nothing is deleted, and the modified flag stays as it was.
        if (other == state.caret)
            return;
        state.anchor = other;
    }
    ReplaceSelection(window, state, u"");
}

// The position on the line above or below nearest to the caret's column.
size_t Vertical(const EditState& state, bool down) {
    std::vector<size_t> starts = LineStarts(state.text);
    size_t line = LineOf(starts, state.caret);
    if ((!down && line == 0) || (down && line + 1 >= starts.size()))
        return state.caret;
    size_t column = state.caret - starts[line];
    size_t target = down ? line + 1 : line - 1;
    // The column is counted in characters and cut to the target line's length. In "abcdef\r\nxy",
    // going down from position 5 aims at 8 + 5 = 13 but stops at 10. The old column is not
    // remembered, so going up again leads to column 2.
    return std::min(starts[target] + column, LineEnd(state.text, starts, target));
}

// With `extend` the anchor stays behind and the selection grows or shrinks; without it the
// selection collapses to the new position.
void MoveCaret(HWND window, EditState& state, size_t position, bool extend) {
    state.caret = position;
    if (!extend)
        state.anchor = position;
    ScrollToCaret(window, state);
    InvalidateRect(window, nullptr, TRUE);
}

void KeyDown(HWND window, EditState& state, WPARAM key) {
    // GetKeyState sets the high bit for a key that is down, which makes the result negative.
    bool extend = GetKeyState(VK_SHIFT) < 0;
    std::vector<size_t> starts = LineStarts(state.text);
    size_t line = LineOf(starts, state.caret);
    switch (key) {
    case VK_DELETE:
        DeleteOne(window, state, true);
        break;
    case VK_LEFT:
        MoveCaret(window, state, Step(state.text, state.caret, false), extend);
        break;
    case VK_RIGHT:
        MoveCaret(window, state, Step(state.text, state.caret, true), extend);
        break;
    case VK_UP:
        MoveCaret(window, state, Vertical(state, false), extend);
        break;
    case VK_DOWN:
        MoveCaret(window, state, Vertical(state, true), extend);
        break;
    case VK_HOME: // with Ctrl, to the start of the text
        MoveCaret(window, state, GetKeyState(VK_CONTROL) < 0 ? 0 : starts[line], extend);
        break;
    case VK_END:
        MoveCaret(window, state,
                  GetKeyState(VK_CONTROL) < 0 ? state.text.size()
                                              : LineEnd(state.text, starts, line),
                  extend);
        break;
    default:
        break;
    }
}

// Handles WM_CHAR; keys that move the caret come through KeyDown instead.
void Character(HWND window, EditState& state, WCHAR character) {
    if (GetWindowLongW(window, GWL_STYLE) & ES_READONLY)
        return;
    if (character == 0x08)
        DeleteOne(window, state, false);
    else if (character == u'\r')
        ReplaceSelection(window, state, u"\r\n");
    else if (character == u'\t' || (character >= 0x20 && character != 0x7F))
        ReplaceSelection(window, state, std::u16string_view(&character, 1));
}

// Turns a point in the client area into a text position. A point above the area counts as the
// first visible line, and one below the text as the last line.
size_t PositionAt(HWND window, const EditState& state, int x, int y) {
    Measure measure(state);
    std::vector<size_t> starts = LineStarts(state.text);
    size_t line = std::min(state.firstLine + static_cast<size_t>(std::max(y, 0)) /
                                                 static_cast<size_t>(measure.LineHeight()),
                           starts.size() - 1);
    size_t end = LineEnd(state.text, starts, line);
    // Undoes the shift that Paint applies, giving the distance from the start of the line.
    int target = x - kMargin + state.scrollX;
    for (size_t position = starts[line]; position < end; ++position) {
        // Both edges are measured from the start of the line, the same way Paint places the caret,
        // so the two agree even where character widths do not simply add up.
        int left = measure.Width(state.text.data() + starts[line], position - starts[line]);
        int right = measure.Width(state.text.data() + starts[line], position + 1 - starts[line]);
        // The click goes to the nearer edge of a character. If each is 10 wide, a target of 14
        // gives position 1, whose middle is 15, while 15 already gives position 2.
        if (target < (left + right) / 2)
            return position;
    }
    (void)window;
    return end;
}

void Paint(HWND window, EditState& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (dc == nullptr)
        return;
    RECT client = {};
    GetClientRect(window, &client);
    // Clears everything on each paint, as WM_ERASEBKGND reports the background as done without
    // drawing it.
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ previous =
        SelectObject(dc, state.font != nullptr ? state.font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    int lineHeight = std::max<int>(metrics.tmHeight, 1);
    // Transparent, so that the text drawn over the selection leaves its highlight visible.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));

    std::vector<size_t> starts = LineStarts(state.text);
    size_t selectionStart = std::min(state.anchor, state.caret);
    size_t selectionEnd = std::max(state.anchor, state.caret);
    auto width = [&](size_t from, size_t to) {
        SIZE size = {};
        if (to > from)
            GetTextExtentPoint32W(dc, state.text.data() + from, static_cast<int>(to - from), &size);
        return static_cast<int>(size.cx);
    };
    int y = 0;
    // Stops once a line would start below the window; a last line that fits only in part is still
    // drawn.
    for (size_t line = state.firstLine; line < starts.size() && y < client.bottom; ++line) {
        size_t start = starts[line];
        size_t end = LineEnd(state.text, starts, line);
        int x = kMargin - state.scrollX;
        // Clamping cuts the selection down to this line. For a line from 4 to 6 and a selection
        // from 1 to 5 it gives 4 to 5; a selection wholly outside gives two equal ends and no
        // highlight.
        size_t from = std::clamp(selectionStart, start, end);
        size_t to = std::clamp(selectionEnd, start, end);
        if (state.focused && to > from) {
            RECT selected = {x + width(start, from), y, x + width(start, to), y + lineHeight};
            HBRUSH highlight = CreateSolidBrush(RGB(173, 214, 255));
            FillRect(dc, &selected, highlight);
            DeleteObject(highlight);
        }
        if (end > start)
            TextOutW(dc, x, y, state.text.data() + start, static_cast<int>(end - start));
        // The caret is drawn as a bar one pixel wide. The end of the line is included so that it
        // shows after the last character and on empty lines.
        if (state.focused && state.caret >= start && state.caret <= end)
            PatBlt(dc, x + width(start, state.caret), y, 1, lineHeight, BLACKNESS);
        y += lineHeight;
    }
    // The caller's DC must get its own font back before painting ends.
    SelectObject(dc, previous);
    EndPaint(window, &paint);
}

// Either pointer may be null. The pointers receive the full 32-bit positions, while the return
// value packs both into 16 bits each and is -1 if one does not fit.
LRESULT Selection(const EditState& state, WPARAM startOut, LPARAM endOut) {
    DWORD start = static_cast<DWORD>(std::min(state.anchor, state.caret));
    DWORD end = static_cast<DWORD>(std::max(state.anchor, state.caret));
    if (startOut != 0)
        *reinterpret_cast<DWORD*>(startOut) = start;
    if (endOut != 0)
        *reinterpret_cast<DWORD*>(endOut) = end;
    return start > 0xFFFF || end > 0xFFFF ? -1 : MAKELRESULT(start, end);
}

void SetSelection(EditState& state, WPARAM startIn, LPARAM endIn) {
    // -1 as the start drops the selection where the caret is; any other value past the end of
    // the text (-1 as the end among them) means the end, and the start may lie after the end.
    auto start = static_cast<DWORD>(startIn);
    auto end = static_cast<DWORD>(endIn);
    if (start == 0xFFFFFFFF) {
        state.anchor = state.caret;
        return;
    }
    // The start becomes the anchor and the end the caret. With 10 characters, 0 and -1 select
    // everything and leave the caret at 10. Nothing is scrolled; EM_SCROLLCARET does that.
    state.anchor = std::min<size_t>(start, state.text.size());
    state.caret = std::min<size_t>(end, state.text.size());
}

} // namespace

LRESULT CALLBACK EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    EditState* state = StateOf(window);
    // Handled before the null check, because this is the message that creates the state.
    if (message == WM_NCCREATE) {
        state = new EditState;
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(state));
        auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // A name pointer below 0x10000 is a resource number and must not be read as text.
        if (create != nullptr && create->lpszName != nullptr &&
            reinterpret_cast<uintptr_t>(create->lpszName) >= 0x10000)
            state->text = create->lpszName;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // Messages can arrive before WM_NCCREATE or after WM_NCDESTROY, when there is no state to work
    // on.
    if (state == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_NCDESTROY:
        // The slot is cleared before the state is deleted, so a later message finds null and not a
        // dangling pointer.
        SetWindowLongPtrW(window, 0, 0);
        delete state;
        return 0;
    // Starts afresh instead of going through ReplaceSelection, which would mark the text as
    // modified.
    case WM_SETTEXT:
        state->text = lParam != 0 ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : u"";
        state->anchor = state->caret = 0;
        state->modified = false;
        state->firstLine = 0;
        state->scrollX = 0;
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (buffer == nullptr || wParam == 0)
            return 0;
        // The buffer size includes the terminator: with room for 5, "abcdef" is copied as "abcd"
        // and 4 is returned. The check for 0 above keeps the subtraction from wrapping round.
        size_t length = std::min(state->text.size(), static_cast<size_t>(wParam) - 1);
        std::copy_n(state->text.data(), length, buffer);
        buffer[length] = 0;
        return static_cast<LRESULT>(length);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(state->text.size());
    case EM_GETSEL:
        return Selection(*state, wParam, lParam);
    case EM_SETSEL:
        SetSelection(*state, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case EM_REPLACESEL: {
        // A null text replaces the selection with nothing.
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        ReplaceSelection(window, *state, text != nullptr ? std::u16string_view(text) : u"");
        return 0;
    }
    case EM_GETMODIFY:
        return state->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        state->modified = wParam != 0;
        return 0;
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(LineStarts(state->text).size());
    case EM_LINEINDEX: {
        std::vector<size_t> starts = LineStarts(state->text);
        // A line of -1 means the caret's line. The cast to int recognises it whether or not the
        // sender extended it to 64 bits. A line past the last gives -1.
        size_t line = static_cast<int>(wParam) == -1 ? LineOf(starts, state->caret) : wParam;
        return line < starts.size() ? static_cast<LRESULT>(starts[line]) : -1;
    }
    case EM_LINEFROMCHAR: {
        std::vector<size_t> starts = LineStarts(state->text);
        // -1 asks for the line where the selection starts; a position past the end counts as the
        // last line.
        size_t position = static_cast<int>(wParam) == -1
                              ? std::min(state->anchor, state->caret)
                              : std::min<size_t>(wParam, state->text.size());
        return static_cast<LRESULT>(LineOf(starts, position));
    }
    case EM_LINELENGTH: {
        std::vector<size_t> starts = LineStarts(state->text);
        size_t position = static_cast<int>(wParam) == -1
                              ? state->caret
                              : std::min<size_t>(wParam, state->text.size());
        size_t line = LineOf(starts, position);
        return static_cast<LRESULT>(LineEnd(state->text, starts, line) - starts[line]);
    }
    case EM_GETFIRSTVISIBLELINE:
        return static_cast<LRESULT>(state->firstLine);
    case EM_SCROLLCARET:
        ScrollToCaret(window, *state);
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    case WM_SETFONT:
        state->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Paint shows the caret and the selection only while this is set, so both changes of focus
        // need a repaint.
        state->focused = message == WM_SETFOCUS;
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_CHAR:
        Character(window, *state, static_cast<WCHAR>(wParam));
        return 0;
    case WM_KEYDOWN:
        KeyDown(window, *state, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(window);
        // The coordinates are read as signed values. A click drops any selection, because `extend`
        // is false.
        MoveCaret(window, *state,
                  PositionAt(window, *state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), false);
        return 0;
    // A smaller window may have cut off the caret, so it is brought back into view.
    case WM_SIZE:
        ScrollToCaret(window, *state);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1; // painting fills the whole client area
    case WM_PAINT:
        Paint(window, *state);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// May be called repeatedly and from several threads; the class is registered once.
void RegisterSystemClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW edit = {};
        edit.cbSize = sizeof edit;
        edit.style = 0;
        edit.lpfnWndProc = EditProcedure;
        // Room for the one pointer that StateOf reads at offset 0.
        edit.cbWndExtra = sizeof(EditState*);
        edit.lpszClassName = u"Edit";
        RegisterClassExW(&edit);
    });
}

} // namespace user
