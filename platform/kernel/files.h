// What the file functions and the shell share: attributes, times and renaming of host files
// in Windows terms.
#pragma once

#include <memory>
#include <string>
#include <sys/stat.h>
#include <windef.h>

namespace platform {

// Attributes of an existing host item whose stat result (links followed) is `info`.
PLATFORM_CXX_API DWORD FileAttributes(const std::string& host, const struct stat& info);

// GetFileAttributesW for a host path: INVALID_FILE_ATTRIBUTES and the last error on failure.
// A symbolic link reports FILE_ATTRIBUTE_REPARSE_POINT and what it points to.
PLATFORM_CXX_API DWORD HostAttributes(const std::string& host);

// True for what Windows has no such thing as among its files: FIFOs, sockets and devices.
PLATFORM_CXX_API bool IsSpecialFile(const struct stat& info);

// open() for a file's content that never waits on what is no file (opening a FIFO blocks until
// the other end comes): a special file is refused with EACCES, and not opened at all when it is
// there beforehand. Regular files and folders open as with open(); the descriptor blocks.
PLATFORM_CXX_API int OpenHostFile(const std::string& host, int flags, mode_t mode = 0);

// A host path as a folder descriptor and a name in it. Below a folder this process holds open
// without FILE_SHARE_DELETE (which Windows keeps in its place), the path is taken from the
// held folder itself, so that a link another process put at the folder's path cannot redirect
// it; `name` is "." for the held folder itself. Elsewhere `folder` is AT_FDCWD and `name` the
// path. The held folder stays open while the result lives.
struct HostAt {
    std::shared_ptr<const void> held;
    int folder;
    std::string name;
};
PLATFORM_CXX_API HostAt ResolveHeld(const std::string& host);

// True when the file has the read-only attribute (no write permission bit at all).
PLATFORM_CXX_API bool IsReadOnly(const struct stat& info);

PLATFORM_CXX_API FILETIME ToFileTime(const struct timespec& time);

// rename() that never replaces an existing target (errno EEXIST then). 0 or -1 with errno.
PLATFORM_CXX_API int RenameWithoutReplacing(const std::string& from, const std::string& to);

} // namespace platform
