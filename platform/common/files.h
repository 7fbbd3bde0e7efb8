// What the file functions share: attributes and times of host files in Windows terms.
#pragma once

#include <string>
#include <sys/stat.h>
#include <windef.h>

namespace platform {

// Attributes of an existing host file whose stat result is `info`.
PLATFORM_CXX_API DWORD FileAttributes(const std::string& host, const struct stat& info);

// True when the file has the read-only attribute (no write permission bit at all).
PLATFORM_CXX_API bool IsReadOnly(const struct stat& info);

PLATFORM_CXX_API FILETIME ToFileTime(const struct timespec& time);

} // namespace platform
