// Changing a file so that a crash or a kill at any moment leaves either the old file or the new
// one at its path, whole.
#pragma once

#include <functional>
#include <string>
#include "media.h"

namespace media {

// Lets `inspect` read the file (the target of a symbolic link) and refuse it, copies it to a
// temporary file in its folder, lets `edit` change the copy through a read-write descriptor,
// gives the copy the original's mode, owner, extended attributes (user.DOSATTRIB among them)
// and access time as they were before the call, flushes it and renames it over the original.
// A read-only file (no write permission bit, root included) is refused untouched; when
// anything fails the original stays as it was and the copy is removed.
Status ReplaceThroughCopy(const std::string& path,
                          const std::function<Status(int original)>& inspect,
                          const std::function<Status(int copy)>& edit);

} // namespace media
