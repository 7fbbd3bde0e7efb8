// The open and save dialogs: the request prepared the same way for both overloads (buffers,
// filter list, filter index and default extension of the proposed name), and the answer turned
// into the caller's list of full paths.
#include <windows.h>

#include <algorithm>
#include <vector>
#include <afxdlgs.h>
#include <GlobalFunc.h>

namespace {

constexpr DWORD kOpenBufferSize = 260000;
constexpr DWORD kSaveBufferSize = 260;

constexpr DWORD kFixedOpenFlags =
    OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;        // 0x00080A04
constexpr DWORD kFixedSaveFlags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY; // 0x00080804
constexpr DWORD kClassOpenFlags = OFN_ENABLESIZING | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
constexpr DWORD kClassSaveFlags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;

// What the record points to, kept until the dialog has closed.
struct Request {
    std::vector<WCHAR> open = std::vector<WCHAR>(kOpenBufferSize, 0);
    std::vector<WCHAR> save = std::vector<WCHAR>(kSaveBufferSize, 0);
    std::vector<WCHAR> filter;
    CString extension;
};

// The caller's filter with each bar made a NUL. Two NULs end the list whether or not the text
// ends with its bar, so that a filter without it is read no further than its own end.
std::vector<WCHAR> FilterList(const CString& filter) {
    const WCHAR* text = filter;
    std::vector<WCHAR> list(text, text + filter.GetLength());
    std::replace(list.begin(), list.end(), WCHAR('|'), WCHAR(0));
    list.push_back(0);
    list.push_back(0);
    return list;
}

void Prepare(OPENFILENAMEW& record, Request& request, CStringList* files, const CString& filter,
             bool open) {
    if (open) {
        files->RemoveAll();
        record.lpstrFile = request.open.data();
        record.nMaxFile = kOpenBufferSize;
        record.nFilterIndex = 1;
    } else {
        CString proposed = files->IsEmpty() ? CString() : files->GetHead();
        size_t length = std::min<size_t>(proposed.GetLength(), kSaveBufferSize - 1);
        std::copy_n(static_cast<const WCHAR*>(proposed), length, request.save.data());
        record.lpstrFile = request.save.data();
        record.nMaxFile = kSaveBufferSize;
        request.extension = CGlobalFunc::FindExtension(CString(request.save.data()));
        request.extension.MakeLower();
        switch (CGlobalFunc::FindType(request.extension)) {
        case 1: // bmp
        case 2: // jpg, jpeg
        case 3: // png
            record.nFilterIndex = static_cast<DWORD>(CGlobalFunc::FindType(request.extension));
            break;
        default:
            record.nFilterIndex = 0;
            break;
        }
        record.lpstrDefExt = request.extension;
    }
    request.filter = FilterList(filter);
    record.lpstrFilter = request.filter.data();
}

// The answer in the list: one full path, or a folder and the names chosen in it, joined with
// a backslash always (so a drive's root gives "C:\\name").
int ReadAnswer(const Request& request, CStringList* files, bool open) {
    if (!open) {
        files->RemoveAll();
        files->AddTail(CString(request.save.data()));
        return 1;
    }
    const WCHAR* buffer = request.open.data();
    const WCHAR* end = buffer + request.open.size();
    const WCHAR* first = buffer;
    const WCHAR* next = std::find(first, end, 0) + 1;
    if (next >= end || *next == 0) {
        files->AddTail(CString(first));
        return 1;
    }
    CString folder(first);
    while (next < end && *next != 0) {
        const WCHAR* after = std::find(next, end, 0);
        files->AddTail(folder + TEXT("\\") + CString(next, static_cast<int>(after - next)));
        next = after + 1;
    }
    return 1;
}

HWND MainWindow() {
    CWinThread* thread = AfxGetThread();
    return thread != nullptr && thread->m_pMainWnd != nullptr ? thread->m_pMainWnd->m_hWnd
                                                              : nullptr;
}

} // namespace

int CGlobalFunc::ShowFileDialog(CStringList* files, CString filter, int open) {
    Request request;
    OPENFILENAMEW record = {};
    record.lStructSize = sizeof record;
    record.hwndOwner = MainWindow();
    record.hInstance = AfxGetModuleState()->m_hCurrentInstanceHandle;
    Prepare(record, request, files, filter, open != 0);
    record.lpstrTitle = open ? TEXT("Open") : TEXT("Save As");
    record.Flags = open ? kFixedOpenFlags : kFixedSaveFlags;
    BOOL chosen = open ? GetOpenFileNameW(&record) : GetSaveFileNameW(&record);
    if (chosen != 1)
        return 0;
    return ReadAnswer(request, files, open != 0);
}

int CGlobalFunc::ShowFileDialog(CStringList* files, CString filter, CString title, int open) {
    Request request;
    CFileDialog dialog(open, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr,
                       nullptr, 0);
    OPENFILENAMEW& record = dialog.GetOFN();
    Prepare(record, request, files, filter, open != 0);
    record.lpstrTitle = title;
    record.Flags |= open ? kClassOpenFlags : kClassSaveFlags;
    if (open) {
        if (dialog.DoModal() != IDOK)
            return 0;
    } else if (GetSaveFileNameW(&record) != 1) {
        return 0;
    }
    return ReadAnswer(request, files, open != 0);
}
