/*
 * Drives the Windows open and save dialogs through one OPENFILENAME structure that the constructor
 * fills and DoModal passes to the system. The dialog writes its result into the buffer at
 * lpstrFile, and the getters parse that buffer on each call, so they reflect the choice only after
 * DoModal has returned IDOK. They read through m_ofn rather than the built-in array, so a
 * different buffer set there is followed too. For multiple selection, GetStartPosition and
 * GetNextPathName walk the names in the same buffer.
 */
#include <afxdlgs.h>

#include <algorithm>
#include <cstring>

namespace {

// Windows' dialogs call the hook with their own messages; ours wants the default for each.
UINT_PTR CALLBACK DefaultHook(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

} // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension, LPCTSTR fileName,
                         DWORD flags, LPCTSTR filter, CWnd* parent, DWORD size)
    : m_bOpenFileDialog(openFileDialog), m_pParentWnd(parent) {
    std::memset(&m_ofn, 0, sizeof m_ofn);
    std::fill(std::begin(m_szFileName), std::end(m_szFileName), WCHAR(0));
    std::fill(std::begin(m_szFileTitle), std::end(m_szFileTitle), WCHAR(0));
    // A nonzero size replaces the structure size reported to Windows.
    m_ofn.lStructSize = size != 0 ? size : sizeof m_ofn;
    m_ofn.hInstance = AfxGetResourceHandle();
    // The structure points into this object's own arrays, so it is usable only while the object
    // lives at this address.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = static_cast<DWORD>(std::size(m_szFileTitle));
    // Only the pointer is stored, so the extension text must still exist when DoModal runs.
    m_ofn.lpstrDefExt = defaultExtension;
    // OFN_EXPLORER makes a multiple selection come back separated by NULs, the layout
    // GetNextPathName expects.
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK;
    m_ofn.lpfnHook = DefaultHook;
    if (fileName != nullptr) {
        // Longer names are cut to 259 characters; the zero fill above supplies the terminator.
        size_t length = std::min<size_t>(wcslen(fileName), MAX_PATH - 1);
        std::copy_n(fileName, length, m_szFileName);
    }
    if (filter != nullptr) {
        // Two NULs end the list even when the filter lacks its final bar.
        m_filter.assign(filter, filter + wcslen(filter));
        std::replace(m_filter.begin(), m_filter.end(), WCHAR('|'), WCHAR(0));
        m_filter.push_back(0);
        m_filter.push_back(0);
        // Points into m_filter, which must not change or be resized while m_ofn is in use.
        m_ofn.lpstrFilter = m_filter.data();
    }
}

INT_PTR CFileDialog::DoModal() {
    // Without an explicit parent, the thread's main window becomes the owner, if there is one.
    if (m_pParentWnd != nullptr)
        m_ofn.hwndOwner = m_pParentWnd->m_hWnd;
    else if (CWinThread* thread = AfxGetThread(); thread != nullptr && thread->m_pMainWnd)
        m_ofn.hwndOwner = thread->m_pMainWnd->m_hWnd;
    BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
    // An error in the dialog gives IDCANCEL just as a cancel does.
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
    // Stops at the first NUL, so after several files are chosen this is their folder;
    // GetNextPathName gives the files.
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const {
    CString path = GetPathName();
    int slash = path.ReverseFind(TEXT('\\'));
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
    CString name = GetFileName();
    // Only the last dot counts: "a.tar.gz" has the extension "gz" and the title "a.tar".
    int dot = name.ReverseFind(TEXT('.'));
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
    CString name = GetFileName();
    int dot = name.ReverseFind(TEXT('.'));
    return dot < 0 ? name : name.Left(dot);
}

POSITION CFileDialog::GetStartPosition() const {
    // A position is simply an address inside the file buffer, and null means there is nothing to
    // walk.
    return m_ofn.lpstrFile != nullptr && m_ofn.lpstrFile[0] != 0
               ? reinterpret_cast<POSITION>(m_ofn.lpstrFile)
               : nullptr;
}

CString CFileDialog::GetNextPathName(POSITION& position) const {
    const WCHAR* start = m_ofn.lpstrFile;
    const WCHAR* at = reinterpret_cast<const WCHAR*>(position);
    if (at == nullptr || start == nullptr) {
        position = nullptr;
        return CString();
    }
    const WCHAR* afterFolder = start + wcslen(start) + 1;
    // With several files the buffer holds folder, NUL, name, NUL, name, and two NULs at the end. A
    // single choice is one full path with nothing after it, and is returned as it stands.
    bool list = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && *afterFolder != 0;
    if (!list) {
        position = nullptr;
        return CString(start);
    }
    // The start position addresses the folder, so the first call steps over it to the first name.
    if (at == start)
        at = afterFolder;
    // Looks one name ahead so that position is already null when the last path is returned. For
    // "C:\d", "a.txt", "b.txt" the first call gives "C:\d\a.txt" and leaves position at "b.txt".
    const WCHAR* following = at + wcslen(at) + 1;
    position =
        *following != 0 ? reinterpret_cast<POSITION>(const_cast<WCHAR*>(following)) : nullptr;
    CString path(start);
    // A drive root such as "C:\" already ends in a backslash and must not get another.
    if (path.IsEmpty() || path[path.GetLength() - 1] != TEXT('\\'))
        path += TEXT('\\');
    return path + at;
}
