/*
 * Shows a message box titled with the program's name and picks an icon from the button set when
 * the caller names none. The box has no owner window.
 */
#include <afxwin.h>

namespace {

// The running program's file name without its folder and extension.
CString ProgramName() {
    WCHAR path[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    CString name(path);
    // Without a backslash ReverseFind gives -1, so Mid starts at 0 and keeps everything.
    name = name.Mid(name.ReverseFind(TEXT('\\')) + 1);
    int dot = name.ReverseFind(TEXT('.'));
    // Just the last extension goes: "Editor.v2.exe" becomes "Editor.v2". A leading dot at index 0
    // is kept, so the title does not become empty.
    return dot > 0 ? name.Left(dot) : name;
}

UINT WithDefaultIcon(UINT type) {
    if ((type & MB_ICONMASK) != 0)
        return type;
    switch (type & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
        return type | MB_ICONEXCLAMATION;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return type | MB_ICONQUESTION;
    default:
        return type;
    }
}

} // namespace

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
    return MessageBoxW(nullptr, text, ProgramName(), WithDefaultIcon(type));
}
