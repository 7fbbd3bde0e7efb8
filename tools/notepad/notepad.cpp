// notepad.exe: a small text editor on the platform's own windows. A top-level window with an
// edit control filling it; the file named on the command line is opened, Ctrl+S saves, and
// closing with unsaved changes first asks, in a dialog of this process, whether to save them.
#include <string>
#include <vector>
#include <windows.h>

namespace {

using Text = std::basic_string<WCHAR>;

// Goes in the menu argument of CreateWindowExW, which for a child window holds its identifier.
constexpr int kEditId = 15;

// The state that the window procedures and Save share. `edit` is set while WM_CREATE is handled,
// that is, before CreateWindowExW returns and main can set `window`.
struct Editor {
    HWND window = nullptr;
    HWND edit = nullptr;
    Text path; // empty while untitled
};
Editor g_editor;

Text NameOf(const Text& path) {
    if (path.empty())
        return TEXT("Untitled");
    // Both separators count, so "C:\notes/a.txt" gives "a.txt"; a path with neither is returned
    // whole.
    size_t slash = path.find_last_of(TEXT("\\/"));
    return slash == Text::npos ? path : path.substr(slash + 1);
}

// Nothing watches `path`, so this has to be called after each change of it that the title should
// show.
void ShowTitle() {
    SetWindowTextW(g_editor.window, (NameOf(g_editor.path) + TEXT(" - Notepad")).c_str());
}

// Converts in two calls, the first only to learn the length. Because the byte count is passed, no
// terminator is counted or stored. Empty input returns early, as MultiByteToWideChar treats a
// length of zero as an error.
Text FromBytes(const std::string& bytes, UINT codePage) {
    if (bytes.empty())
        return Text();
    int units =
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    Text text(static_cast<size_t>(units), 0);
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                        units);
    return text;
}

// The file's text: UTF-16 after its byte order mark, else UTF-8 when it is valid, else the
// ANSI code page; line ends become the edit control's "\r\n".
Text Decode(const std::string& bytes) {
    Text text;
    // The casts matter: a plain char may be signed, and 0xFF would then compare as -1.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // Pairs are read low byte first after the mark: FF FE 41 00 gives the one unit 0x0041. An
        // odd last byte has no partner and is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<WCHAR>(static_cast<unsigned char>(bytes[i]) |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8));
    } else {
        // A UTF-8 mark is cut off so that it doesn't enter the text as U+FEFF. On input shorter
        // than three bytes, compare takes what there is and finds no match.
        std::string body = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
        // A trial run without output: with MB_ERR_INVALID_CHARS one malformed sequence makes the
        // result 0, and the bytes are then read in the ANSI code page.
        bool utf8 =
            body.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, body.data(),
                                                static_cast<int>(body.size()), nullptr, 0) > 0;
        text = FromBytes(body, utf8 ? CP_UTF8 : CP_ACP);
    }
    Text lines;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a line feed without a carriage return before it gets one, so "a\nb\r\n" becomes
        // "a\r\nb\r\n" and existing pairs aren't doubled.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            lines.push_back('\r');
        lines.push_back(text[i]);
    }
    return lines;
}

bool ReadWholeFile(const Text& path, std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char buffer[65536];
    DWORD read = 0;
    // At the end of the file ReadFile still succeeds, with zero bytes read, so the count has to
    // end the loop.
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return true;
}

bool WriteWholeFile(const Text& path, const std::string& bytes) {
    // CREATE_ALWAYS empties an existing file, so a shorter text leaves no tail of the old one. The
    // share mode of 0 keeps others from opening it meanwhile.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // Empty content needs no write, since creating the file has already emptied it. Otherwise a
    // short write counts as failure.
    bool ok = bytes.empty() ||
              (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size());
    // CloseHandle stands first so that `&&` can't skip it when the write failed.
    return CloseHandle(file) && ok;
}

Text EditText() {
    // WM_GETTEXTLENGTH leaves out the terminator but WM_GETTEXT's size includes it: five
    // characters need a buffer of six, and pop_back then removes the extra unit.
    Text text(static_cast<size_t>(SendMessageW(g_editor.edit, WM_GETTEXTLENGTH, 0, 0)) + 1, 0);
    SendMessageW(g_editor.edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.pop_back();
    return text;
}

bool AskForPath() {
    WCHAR file[MAX_PATH] = TEXT("*.txt");
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = g_editor.window;
    // Pairs of label and pattern, each string ended by a null; the literal's own terminator adds
    // the second null that ends the list.
    dialog.lpstrFilter = TEXT("Text Documents (*.txt)\0*.txt\0All Files (*.*)\0*.*\0");
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrDefExt = TEXT("txt");
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // The dialog takes the buffer's content as its initial file name, so it is emptied to start
    // with none.
    file[0] = 0;
    if (!GetSaveFileNameW(&dialog))
        return false;
    g_editor.path = file;
    return true;
}

// Saves as UTF-8; false when there was no name to save under or the file could not be written.
bool Save() {
    if (g_editor.path.empty() && !AskForPath())
        return false;
    Text text = EditText();
    // The length is passed explicitly, so no terminator ends up in the file. An empty text gives 0
    // bytes here and an empty file.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
    std::string content(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), content.data(),
                        bytes, nullptr, nullptr);
    if (!WriteWholeFile(g_editor.path, content))
        return false;
    // Cleared only after a successful write: after a failed one the text still counts as modified,
    // and closing asks again.
    SendMessageW(g_editor.edit, EM_SETMODIFY, FALSE, 0);
    ShowTitle();
    return true;
}

// The question before unsaved changes are lost: a small window of our own with three buttons,
// answered by a click, by Return (save), N (don't save) or Escape (cancel), or by WM_COMMAND
// with IDYES, IDNO or IDCANCEL.
struct Prompt {
    Text question;
    int answer = 0;
};

struct Button {
    int command;
    const WCHAR* label;
    RECT rect;
};
// Client coordinates, used both to draw the buttons and to find the one clicked, so the two can't
// drift apart. Not const, because DrawTextW takes a pointer to a mutable RECT.
Button g_buttons[] = {
    {IDYES, TEXT("Save"), {60, 70, 160, 100}},
    {IDNO, TEXT("Don't Save"), {170, 70, 270, 100}},
    {IDCANCEL, TEXT("Cancel"), {280, 70, 380, 100}},
};

void PaintPrompt(HWND window, const Prompt& prompt) {
    PAINTSTRUCT paint;
    // BeginPaint also marks the window as painted; without it WM_PAINT would keep coming.
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &client, face);
    DeleteObject(face);
    HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    RECT text = {20, 20, client.right - 20, 60};
    DrawTextW(dc, prompt.question.c_str(), -1, &text, DT_LEFT | DT_WORDBREAK);
    for (Button& button : g_buttons) {
        Rectangle(dc, button.rect.left, button.rect.top, button.rect.right, button.rect.bottom);
        DrawTextW(dc, button.label, -1, &button.rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The earlier font goes back before the device context is released. The stock font belongs to
    // the system and isn't deleted, unlike the brush above.
    SelectObject(dc, font);
    EndPaint(window, &paint);
}

LRESULT CALLBACK PromptProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_NCCREATE has stored the pointer, and some messages can arrive before that,
    // hence the null checks below.
    auto* prompt = reinterpret_cast<Prompt*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrW(
            window, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        // Goes on to DefWindowProcW, whose nonzero result lets the creation continue.
        break;
    case WM_PAINT:
        if (prompt != nullptr) {
            PaintPrompt(window, *prompt);
            return 0;
        }
        break;
    case WM_COMMAND:
        if (prompt != nullptr &&
            (LOWORD(wParam) == IDYES || LOWORD(wParam) == IDNO || LOWORD(wParam) == IDCANCEL))
            prompt->answer = LOWORD(wParam);
        return 0;
    case WM_KEYDOWN:
        // Keys, clicks and closing all post WM_COMMAND, so the answer is set in one place. 'N' is
        // compared with a virtual key code, so Shift makes no difference.
        if (wParam == VK_RETURN)
            PostMessageW(window, WM_COMMAND, IDYES, 0);
        else if (wParam == 'N')
            PostMessageW(window, WM_COMMAND, IDNO, 0);
        else if (wParam == VK_ESCAPE)
            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        return 0;
    case WM_LBUTTONDOWN: {
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        for (const Button& button : g_buttons)
            if (PtInRect(&button.rect, point))
                PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(button.command), 0);
        return 0;
    }
    // DefWindowProcW would destroy the window here; instead this counts as cancelling, and
    // AskToSave destroys it.
    case WM_CLOSE:
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Runs its own message loop until the prompt has an answer, and returns IDYES, IDNO or IDCANCEL.
// Whatever goes wrong on the way ends as IDCANCEL, so that the text stays open.
int AskToSave() {
    Prompt prompt;
    prompt.question = TEXT("Do you want to save changes to ") + NameOf(g_editor.path) + TEXT("?");
    RECT owner;
    GetWindowRect(g_editor.window, &owner);
    HWND window =
        CreateWindowExW(WS_EX_DLGMODALFRAME, TEXT("NotepadPrompt"), TEXT("Notepad"),
                        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, owner.left + 40,
                        owner.top + 60, 400, 120, g_editor.window, nullptr, nullptr, &prompt);
    if (window == nullptr)
        return IDCANCEL;
    // Key messages go to the window with the focus, so without this the shortcuts wouldn't reach
    // the prompt.
    SetFocus(window);
    MSG msg;
    while (prompt.answer == 0 && IsWindow(window)) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // This loop has taken the WM_QUIT meant for the loop in main, so it is posted again
            // with the same exit code.
            if (got == 0)
                PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DestroyWindow(window);
    return prompt.answer != 0 ? prompt.answer : IDCANCEL;
}

LRESULT CALLBACK EditorProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // Created with no size; WM_SIZE stretches it over the client area.
        g_editor.edit = CreateWindowExW(
            WS_EX_CLIENTEDGE, TEXT("Edit"), TEXT(""),
            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                ES_AUTOHSCROLL | ES_NOHIDESEL,
            0, 0, 0, 0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr,
            nullptr);
        // A result of -1 makes CreateWindowExW in main return null, and the program ends with
        // status 1.
        if (g_editor.edit == nullptr)
            return -1;
        // The negative height asks for characters 15 units high rather than cells of that height.
        SendMessageW(g_editor.edit, WM_SETFONT,
                     reinterpret_cast<WPARAM>(CreateFontW(-15, 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                                          FALSE, DEFAULT_CHARSET, 0, 0, 0,
                                                          FIXED_PITCH, TEXT("Courier New"))),
                     FALSE);
        return 0;
    case WM_SIZE:
        MoveWindow(g_editor.edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    // Activation gives the focus to the top-level window, which passes it on so that typing
    // reaches the text.
    case WM_SETFOCUS:
        SetFocus(g_editor.edit);
        return 0;
    case WM_CLOSE:
        if (SendMessageW(g_editor.edit, EM_GETMODIFY, 0, 0)) {
            int answer = AskToSave();
            // Returning without DestroyWindow keeps the editor open. That happens on Cancel and
            // when Save fails or its file dialog is cancelled; "Don't Save" goes on to destroy the
            // window.
            if (answer == IDCANCEL || (answer == IDYES && !Save()))
                return 0;
        }
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RegisterClasses(HINSTANCE instance) {
    WNDCLASSW editor = {};
    editor.lpfnWndProc = EditorProcedure;
    editor.hInstance = instance;
    // A system colour is given as its index plus one, so that index 0 isn't taken for a null
    // brush. The prompt class has no brush because PaintPrompt fills its whole client area.
    editor.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    editor.lpszClassName = TEXT("Notepad");
    WNDCLASSW prompt = {};
    prompt.lpfnWndProc = PromptProcedure;
    prompt.hInstance = instance;
    prompt.lpszClassName = TEXT("NotepadPrompt");
    return RegisterClassW(&editor) != 0 && RegisterClassW(&prompt) != 0;
}

// GetKeyState is negative while the key is down, as of the message being handled.
bool IsSave(const MSG& msg) {
    return msg.message == WM_KEYDOWN && msg.wParam == 'S' && GetKeyState(VK_CONTROL) < 0;
}

} // namespace

int main(int argc, char** argv) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterClasses(instance))
        return 1;
    Text text;
    if (argc > 1) {
        // The path is kept even when the file can't be read: the editor then starts empty, and
        // saving writes to that name.
        g_editor.path = FromBytes(argv[1], CP_UTF8);
        std::string bytes;
        if (ReadWholeFile(g_editor.path, bytes))
            text = Decode(bytes);
    }
    g_editor.window =
        CreateWindowExW(0, TEXT("Notepad"), TEXT(""), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                        CW_USEDEFAULT, 800, 600, nullptr, nullptr, instance, nullptr);
    if (g_editor.window == nullptr)
        return 1;
    // Has to follow the creation of the window, since the edit control exists only once WM_CREATE
    // has run.
    SendMessageW(g_editor.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ShowTitle();
    ShowWindow(g_editor.window, SW_SHOWNORMAL);
    UpdateWindow(g_editor.window);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The key message is addressed to the edit control, so it is caught here before dispatch.
        // Skipping TranslateMessage also keeps Ctrl+S from reaching the control as a character.
        if (IsSave(msg)) {
            Save();
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
