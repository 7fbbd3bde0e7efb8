/*
 * Wraps a Win32 file handle: the MFC-style open flags are translated into CreateFileW arguments,
 * and system errors into CFileException causes. Open stores the handle and the full path, and the
 * other calls work on that handle until Close resets both. INVALID_HANDLE_VALUE marks the closed
 * state, in which reads give 0, writes fail and position and length are reported as 0. Failures
 * come back as return values; only Open can fill in an exception object, and nothing here throws.
 */
#include <afx.h>

namespace {

// The low two bits hold the access mode; a value that is neither write nor read-write is opened
// for reading.
DWORD Access(UINT flags) {
    switch (flags & 3) {
    case CFile::modeWrite:
        return GENERIC_WRITE;
    case CFile::modeReadWrite:
        return GENERIC_READ | GENERIC_WRITE;
    default:
        return GENERIC_READ;
    }
}

DWORD Share(UINT flags) {
    switch (flags & 0x70) {
    case CFile::shareExclusive:
        return 0;
    case CFile::shareDenyWrite:
        return FILE_SHARE_READ;
    case CFile::shareDenyRead:
        return FILE_SHARE_WRITE;
    // Any other sharing value lets others read and write. Delete sharing is not granted in any
    // case, so the file cannot be deleted or renamed while it is open.
    default:
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

DWORD Disposition(UINT flags) {
    // modeNoTruncate matters only together with modeCreate: the pair keeps an existing file's
    // contents, while modeCreate alone empties it. Without modeCreate the file must already exist.
    if (flags & CFile::modeCreate)
        return (flags & CFile::modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    return OPEN_EXISTING;
}

int Cause(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return CFileException::fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return CFileException::badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return CFileException::tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
        return CFileException::accessDenied;
    case ERROR_SHARING_VIOLATION:
        return CFileException::sharingViolation;
    case ERROR_DISK_FULL:
        return CFileException::diskFull;
    default:
        return CFileException::genericException;
    }
}

} // namespace

CFile::~CFile() {
    Close();
}

BOOL CFile::Open(LPCWSTR path, UINT flags, CFileException* error) {
    // Reusing the object drops the earlier file first, even if the new open then fails.
    Close();
    m_hFile = CreateFileW(path, Access(flags), Share(flags), nullptr, Disposition(flags),
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE) {
        if (error != nullptr) {
            // Read before the assignments below, since later calls could overwrite the thread's
            // last error.
            DWORD code = GetLastError();
            error->m_lOsError = static_cast<LONG>(code);
            error->m_cause = Cause(code);
            error->m_strFileName = path;
        }
        return FALSE;
    }
    WCHAR full[MAX_PATH * 4];
    DWORD length = GetFullPathNameW(path, MAX_PATH * 4, full, nullptr);
    // GetFullPathNameW returns 0 on failure and the needed size when the buffer is too small. In
    // both cases full is not usable, so the path is kept as given.
    m_strFileName = length > 0 && length < MAX_PATH * 4 ? CString(full) : CString(path);
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
    DWORD read = 0;
    // A result of 0 can mean the end of the file, a failed read or no open file.
    if (m_hFile == INVALID_HANDLE_VALUE || !ReadFile(m_hFile, buffer, count, &read, nullptr))
        return 0;
    return read;
}

BOOL CFile::Write(const void* buffer, UINT count) {
    DWORD written = 0;
    // A short write counts as failure, so TRUE means all count bytes were accepted.
    return m_hFile != INVALID_HANDLE_VALUE &&
           WriteFile(m_hFile, buffer, count, &written, nullptr) && written == count;
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    // from is passed on unchanged, so its values must match Win32's move methods. After a failed
    // move the unchanged position is returned.
    if (m_hFile == INVALID_HANDLE_VALUE || !SetFilePointerEx(m_hFile, distance, &position, from))
        return GetPosition();
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    if (m_hFile != INVALID_HANDLE_VALUE)
        SetFilePointerEx(m_hFile, zero, &position, FILE_CURRENT);
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const {
    LARGE_INTEGER size;
    size.QuadPart = 0;
    if (m_hFile != INVALID_HANDLE_VALUE)
        GetFileSizeEx(m_hFile, &size);
    return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG length) {
    // SetEndOfFile cuts or extends at the file pointer, so the pointer has to move there and back.
    // Position 100 with a new length of 40 ends at 40; position 10 returns to 10.
    ULONGLONG position = GetPosition();
    Seek(static_cast<LONGLONG>(length), begin);
    SetEndOfFile(m_hFile);
    Seek(static_cast<LONGLONG>(position < length ? position : length), begin);
}

void CFile::Flush() {
    if (m_hFile != INVALID_HANDLE_VALUE)
        FlushFileBuffers(m_hFile);
}

void CFile::Close() {
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    // Resetting the handle makes a second Close harmless, which matters because Open, Abort and
    // the destructor all call it.
    m_hFile = INVALID_HANDLE_VALUE;
    m_strFileName.Empty();
}

void CFile::Abort() {
    Close();
}

CString CFile::GetFileName() const {
    // ReverseFind gives -1 when there is no backslash, so Mid starts at 0 and returns the whole
    // name.
    return m_strFileName.Mid(m_strFileName.ReverseFind(TEXT('\\')) + 1);
}
