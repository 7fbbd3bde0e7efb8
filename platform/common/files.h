// File helpers on host paths, shared by the file calls and the shell.
#pragma once

#include <string>
#include <windef.h>

namespace platform {

// GetFileAttributesW for a host path: INVALID_FILE_ATTRIBUTES and the last error on failure.
// A symbolic link reports FILE_ATTRIBUTE_REPARSE_POINT and what it points to.
PLATFORM_CXX_API DWORD HostAttributes(const std::string& host);

// rename() that never replaces an existing target (errno EEXIST then). 0 or -1 with errno.
PLATFORM_CXX_API int RenameWithoutReplacing(const std::string& from, const std::string& to);

} // namespace platform
