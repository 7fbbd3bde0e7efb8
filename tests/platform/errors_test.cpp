// The errno table, both ways, and the widths of the error codes (Linux only).
#include <cerrno>
#include <gtest/gtest.h>
#include <type_traits>
#include <windows.h>
#include "errors.h"

namespace {

// Pins the translation between errno values and Win32 error codes, one table for each direction,
// and at compile time the type of the code constants. The two directions are not inverses: EACCES,
// EPERM and EISDIR all become ERROR_ACCESS_DENIED, which goes back to EACCES alone. A change to
// the mapping therefore has to be weighed in both tables.
static_assert(std::is_same_v<decltype(ERROR_SUCCESS), LONG> &&
                  std::is_same_v<decltype(ERROR_ACCESS_DENIED), LSTATUS>,
              "error codes are as wide as LONG, as on Windows");

// Each row is checked twice, by passing the value to ErrorFromErrno and by way of errno itself,
// where FailWithErrno must leave the same code as the last error.
TEST(ErrnoTable, GivesEveryErrnoItsWin32Code) {
    struct {
        int error;
        DWORD code;
    } cases[] = {
        {0, ERROR_SUCCESS},
        // A missing file's folder may be missing too: MissingPathError tells them apart.
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EISDIR, ERROR_ACCESS_DENIED},
        {EROFS, ERROR_WRITE_PROTECT},
        {EEXIST, ERROR_ALREADY_EXISTS},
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
        {EIO, ERROR_GEN_FAILURE},
        // Anything else is a general failure, never success.
        {ECHILD, ERROR_GEN_FAILURE},
        {12345, ERROR_GEN_FAILURE},
        {-1, ERROR_GEN_FAILURE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(platform::ErrorFromErrno(c.error), c.code);
        // Set directly before the call, because the check above may itself change errno.
        errno = c.error;
        // The result is false even for errno 0, where the last error becomes ERROR_SUCCESS, so a
        // caller can return it as its own failure.
        EXPECT_FALSE(platform::FailWithErrno());
        EXPECT_EQ(GetLastError(), c.code);
    }
}

// Several codes may share one errno: ENOTDIR becomes ERROR_PATH_NOT_FOUND, but that code comes
// back as ENOENT. Codes without a match fall back to EINVAL here, while an unknown errno falls
// back to ERROR_GEN_FAILURE in the other direction.
TEST(ErrnoTable, GivesEveryWin32CodeTheRuntimesErrno) {
    struct {
        DWORD code;
        int error;
    } cases[] = {
        {ERROR_SUCCESS, 0},
        {ERROR_FILE_NOT_FOUND, ENOENT},
        {ERROR_PATH_NOT_FOUND, ENOENT},
        {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
        {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
        {ERROR_ACCESS_DENIED, EACCES},
        {ERROR_WRITE_PROTECT, EROFS},
        {ERROR_ALREADY_EXISTS, EEXIST},
        {ERROR_FILE_EXISTS, EEXIST},
        {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
        {ERROR_BUSY, EBUSY},
        {ERROR_SHARING_VIOLATION, ETXTBSY},
        {ERROR_NOT_SAME_DEVICE, EXDEV},
        {ERROR_DISK_FULL, ENOSPC},
        {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
        {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
        {ERROR_INVALID_PARAMETER, EINVAL},
        {ERROR_INVALID_HANDLE, EBADF},
        {ERROR_SEEK, ESPIPE},
        {ERROR_BROKEN_PIPE, EPIPE},
        {ERROR_LOCK_VIOLATION, EAGAIN},
        {ERROR_NOT_SUPPORTED, ENOTSUP},
        {ERROR_CALL_NOT_IMPLEMENTED, ENOSYS},
        {ERROR_GEN_FAILURE, EIO},
        // Codes without an errno of their own.
        {ERROR_BADDB, EINVAL},
        {ERROR_MORE_DATA, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(platform::ErrnoFromError(c.code), c.error);
    }
}

} // namespace
