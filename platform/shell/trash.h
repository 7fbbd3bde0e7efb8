// The freedesktop.org trash.
#pragma once

#include <string>
#include <sys/stat.h>

namespace platform {

// Moves the item at `host` (whose lstat is `info`) into the trash of its file system. Returns
// 0, or the Win32 error code that kept the item where it was.
int MoveToTrash(const std::string& host, const struct stat& info);

} // namespace platform
