// The thread's last error, and the one table that turns errno values into Win32 codes.
#pragma once

#include <windef.h>

namespace platform {

PLATFORM_CXX_API DWORD ErrorFromErrno(int error);
// The C runtime's errno for a Win32 code, EINVAL for codes without one.
PLATFORM_CXX_API int ErrnoFromError(DWORD code);
// Sets the last error from errno and returns FALSE, for the common failure path.
PLATFORM_CXX_API BOOL FailWithErrno();
PLATFORM_CXX_API BOOL Fail(DWORD code);

} // namespace platform
