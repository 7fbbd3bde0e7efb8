/*
 * Keeps a last Win32 error for each thread and converts between errno values and Win32 codes. One
 * table serves both directions and is scanned from the top, so the order of its rows decides which
 * of several matches wins. The failure helpers store a code and hand back FALSE, so that a caller
 * can record an error and return in one statement.
 */
#include <cerrno>
#include <windows.h>
#include "errors.h"

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

struct ErrnoMapping {
    int error;
    DWORD code;
};

// Context decides between FILE_NOT_FOUND and PATH_NOT_FOUND for ENOENT (MissingPathError).
// Read backwards, for the C runtime's errno, the first row that gives a code counts, so the
// second rows of ENOENT and EEXIST only serve that direction.
constexpr ErrnoMapping kErrnoTable[] = {
    {0, ERROR_SUCCESS},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOENT, ERROR_PATH_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_WRITE_PROTECT},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {EEXIST, ERROR_FILE_EXISTS},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EBUSY, ERROR_BUSY},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EBADF, ERROR_INVALID_HANDLE},
    {ESPIPE, ERROR_SEEK},
    {EPIPE, ERROR_BROKEN_PIPE},
    {EAGAIN, ERROR_LOCK_VIOLATION},
    {ENXIO, ERROR_FILE_NOT_FOUND},
    {ENODEV, ERROR_FILE_NOT_FOUND},
    {ENOTSUP, ERROR_NOT_SUPPORTED},
    {ENOSYS, ERROR_CALL_NOT_IMPLEMENTED},
    {ENOEXEC, ERROR_BAD_EXE_FORMAT},
    {EIO, ERROR_GEN_FAILURE},
};

} // namespace

DWORD WINAPI GetLastError(void) {
    return t_lastError;
}

void WINAPI SetLastError(DWORD code) {
    t_lastError = code;
}

namespace platform {

DWORD ErrorFromErrno(int error) {
    for (const ErrnoMapping& mapping : kErrnoTable)
        if (mapping.error == error)
            return mapping.code;
    // An errno without a row must still read as a failure, never as ERROR_SUCCESS.
    return ERROR_GEN_FAILURE;
}

// Several errno values share a code, so a round trip may change them: EPERM becomes
// ERROR_ACCESS_DENIED, which comes back as EACCES, the first row with that code.
int ErrnoFromError(DWORD code) {
    for (const ErrnoMapping& mapping : kErrnoTable)
        if (mapping.code == code)
            return mapping.error;
    return EINVAL;
}

// Call it right after the failed call, since any library call in between may overwrite errno.
BOOL FailWithErrno() {
    return Fail(ErrorFromErrno(errno));
}

BOOL Fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

} // namespace platform
