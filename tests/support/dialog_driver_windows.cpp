// The dialog driver of the Windows build: the system's explorer-style dialog, found by its
// title, its file name box filled in and its buttons pressed by messages from this thread.
#include "dialog_driver.h"

namespace {

// The controls of the explorer-style dialog: the file name box (a combo box, or an edit box
// in older layouts) and the list of filters.
constexpr int kFileNameCombo = 0x047C;
constexpr int kFileNameEdit = 0x0480;
constexpr int kFilterList = 0x0470;

HWND FindDialog(const CString& title) {
    for (int waited = 0; waited < 20000; waited += 50) {
        HWND dialog = FindWindowW(L"#32770", title);
        if (dialog != nullptr && IsWindowVisible(dialog))
            return dialog;
        Sleep(50);
    }
    return nullptr;
}

int FileNameBox(HWND dialog) {
    return GetDlgItem(dialog, kFileNameCombo) != nullptr ? kFileNameCombo : kFileNameEdit;
}

CString ControlText(HWND dialog, int id) {
    WCHAR text[MAX_PATH] = {};
    GetDlgItemTextW(dialog, id, text, MAX_PATH);
    return text;
}

void Press(HWND dialog, int command) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, command)));
}

} // namespace

void DialogDriver::Drive() {
    HWND dialog = FindDialog(m_title);
    if (dialog == nullptr)
        return;
    Sleep(300); // until the dialog has filled its controls
    int nameBox = FileNameBox(dialog);
    m_proposed = ControlText(dialog, nameBox);
    HWND filters = GetDlgItem(dialog, kFilterList);
    LRESULT selected = SendMessageW(filters, CB_GETCURSEL, 0, 0);
    if (selected >= 0) {
        WCHAR name[MAX_PATH] = {};
        if (SendMessageW(filters, CB_GETLBTEXTLEN, selected, 0) < MAX_PATH)
            SendMessageW(filters, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(name));
        m_filter = name;
    }
    switch (m_answer.kind) {
    case DialogAnswer::kCancel:
        Press(dialog, IDCANCEL);
        break;
    case DialogAnswer::kTypePath:
        SetDlgItemTextW(dialog, nameBox, m_answer.path);
        Press(dialog, IDOK);
        break;
    case DialogAnswer::kConfirm:
        Press(dialog, IDOK);
        break;
    case DialogAnswer::kAllFiles: {
        CString names;
        for (const CString& name : m_answer.names)
            names += TEXT("\"") + name + TEXT("\" ");
        SetDlgItemTextW(dialog, nameBox, names);
        Press(dialog, IDOK);
        break;
    }
    }
    m_answered = true;
    for (int waited = 0; IsWindow(dialog); waited += 50) {
        if (waited >= 10000) {
            m_answered = false;
            Press(dialog, IDCANCEL);
            break;
        }
        Sleep(50);
    }
}

CString EmptyDriveRoot() {
    // The dialog is told every name, so any drive serves.
    return TEXT("C:\\");
}
