// Diagnostic text in a text editor's window: the editor (the system's Notepad) is found by its
// executable's name and its visible top-level window, or started, and each line is appended at
// the end of its edit control.
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <shellapi.h>
#include <tlhelp32.h>
#include <GlobalFunc.h>

namespace {

constexpr int kBufferSize = 4096;
// The pauses while a newly started editor shows its window.
constexpr int kPause = 100;
constexpr int kPauses = 50;

DWORD ProcessOf(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

// For each top-level window of the process: the top of its chain of owners within the process,
// kept when it is visible, which ends the search.
BOOL CALLBACK FindEditorWindow(HWND window, LPARAM process) {
    if (ProcessOf(window) != static_cast<DWORD>(process))
        return TRUE;
    for (HWND owner = GetWindow(window, GW_OWNER);
         owner != nullptr && ProcessOf(owner) == static_cast<DWORD>(process);
         owner = GetWindow(window, GW_OWNER))
        window = owner;
    if (!IsWindowVisible(window))
        return TRUE;
    CGlobalFunc::m_hNotepad = window;
    return FALSE;
}

// Every process named exactly "notepad.exe" is searched, so the last one with a visible window
// is kept.
void FindEditor() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        if (wcscmp(entry.szExeFile, TEXT("notepad.exe")) == 0)
            EnumWindows(FindEditorWindow, static_cast<LPARAM>(entry.th32ProcessID));
    CloseHandle(snapshot);
}

} // namespace

void CGlobalFunc::Dump2Notepad(const WCHAR* format, ...) {
    // An editor is started once, and given time to show its window: starting another one
    // after a short pause would leave two editors and the line unwritten.
    if (!IsWindow(m_hNotepad)) {
        FindEditor();
        if (!IsWindow(m_hNotepad)) {
            ShellExecuteW(nullptr, nullptr, TEXT("notepad.exe"), nullptr, nullptr, SW_SHOWNORMAL);
            for (int pause = 0; pause < kPauses && !IsWindow(m_hNotepad); ++pause) {
                Sleep(kPause);
                FindEditor();
            }
        }
    }
    if (!IsWindow(m_hNotepad))
        return;

    va_list arguments;
    va_start(arguments, format);
    CString text;
    text.FormatV(format, arguments);
    va_end(arguments);
    // A text longer than the buffer is cut so that it and the line break fit.
    WCHAR buffer[kBufferSize] = {};
    int length = std::min(text.GetLength(), kBufferSize - 3);
    std::copy_n(static_cast<const WCHAR*>(text), length, buffer);
    wcscat(buffer, TEXT("\r\n"));

    HWND edit = GetWindow(m_hNotepad, GW_CHILD);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(buffer));
}
