/*
 * Walks a directory search one entry behind the system, so that each step can tell the caller
 * whether another entry follows. FindFile reads the first match into m_next; FindNextFile moves it
 * to m_current and fetches the one after. The getters describe m_current, so FindNextFile must be
 * called once before they return anything. Its FALSE can still come with a valid last entry, so
 * callers should use the entry before testing the result.
 */
#include <afx.h>

CFileFind::~CFileFind() {
    Close();
}

void CFileFind::Close() {
    if (m_search != INVALID_HANDLE_VALUE)
        FindClose(m_search);
    m_search = INVALID_HANDLE_VALUE;
    // Clears the entry flags along with the handle, so the getters return empty values after a
    // close or a failed FindFile.
    m_hasCurrent = m_hasNext = false;
    m_root.Empty();
}

BOOL CFileFind::FindFile(LPCWSTR pattern, DWORD) {
    Close();
    if (pattern == nullptr)
        pattern = TEXT("*.*");
    m_search = FindFirstFileW(pattern, &m_next);
    if (m_search == INVALID_HANDLE_VALUE)
        return FALSE;
    m_hasNext = true;
    // Entries are reported under the full form of the pattern's folder.
    WCHAR full[MAX_PATH * 4];
    DWORD length = GetFullPathNameW(pattern, MAX_PATH * 4, full, nullptr);
    CString root = length > 0 && length < MAX_PATH * 4 ? CString(full) : CString(pattern);
    int slash = root.ReverseFind(TEXT('\\'));
    // "C:\*.txt" has its last backslash at index 2 and keeps it, giving "C:\", because "C:" alone
    // means the drive's current folder. "C:\dir\*.*" gives "C:\dir".
    m_root = slash == 2 && root[1] == TEXT(':') ? root.Left(3) : root.Left(slash);
    return TRUE;
}

BOOL CFileFind::FindNextFile() {
    if (m_search == INVALID_HANDLE_VALUE || !m_hasNext)
        return FALSE;
    m_current = m_next;
    m_hasCurrent = true;
    // Any failure here is treated as the end of the search, and later calls return FALSE without
    // touching m_current.
    m_hasNext = ::FindNextFileW(m_search, &m_next) != FALSE;
    return m_hasNext;
}

CString CFileFind::GetFileName() const {
    return m_hasCurrent ? CString(m_current.cFileName) : CString();
}

CString CFileFind::GetFilePath() const {
    if (!m_hasCurrent)
        return CString();
    bool separated = !m_root.IsEmpty() && m_root[m_root.GetLength() - 1] == TEXT('\\');
    return m_root + (separated ? TEXT("") : TEXT("\\")) + m_current.cFileName;
}

CString CFileFind::GetFileTitle() const {
    CString name = GetFileName();
    int dot = name.ReverseFind(TEXT('.'));
    // A dot in first place does not start an extension, so ".profile" is returned whole.
    return dot > 0 ? name.Left(dot) : name;
}

ULONGLONG CFileFind::GetLength() const {
    return m_hasCurrent
               ? (static_cast<ULONGLONG>(m_current.nFileSizeHigh) << 32) | m_current.nFileSizeLow
               : 0;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* time) const {
    if (!m_hasCurrent || time == nullptr)
        return FALSE;
    *time = m_current.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::MatchesMask(DWORD mask) const {
    // One matching attribute bit is enough; the mask need not match in full.
    return m_hasCurrent && (m_current.dwFileAttributes & mask) != 0;
}

BOOL CFileFind::IsDots() const {
    if (!m_hasCurrent || !IsDirectory())
        return FALSE;
    const WCHAR* name = m_current.cFileName;
    // Matches exactly "." and "..", so a folder named "..a" is not skipped.
    return name[0] == TEXT('.') && (name[1] == 0 || (name[1] == TEXT('.') && name[2] == 0));
}
