// Windows paths and their host counterparts. Drive letters map through the prefix's
// dosdevices folder, as Wine does: c: -> ../drive_c and z: -> / by default.
#pragma once

#include <optional>
#include <string>
#include <windef.h>

namespace platform {

// The full Windows form of a path: drive, backslashes, "." and ".." resolved, trailing dots
// and spaces of names dropped. Empty when the path cannot be a local Windows path.
PLATFORM_CXX_API std::u16string FullWindowsPath(const WCHAR* path);

struct HostPath {
    std::string host;       // where the item lives on Linux
    std::u16string windows; // the full Windows form
};

// The host path of a Windows path. On failure the last error is set (ERROR_PATH_NOT_FOUND for
// an unmapped drive or an unusable path) and nothing is returned.
PLATFORM_CXX_API std::optional<HostPath> ToHostPath(const WCHAR* path);

// The mapping of entry `name` of a mapped folder, as ToHostPath gives folder\name, without
// mapping the folder again; nothing for a name that is no entry of it ("." and "..", a name of
// dots and spaces, a name holding a separator).
PLATFORM_CXX_API std::optional<HostPath> ChildPath(const HostPath& folder,
                                                   std::u16string_view name);

// The Windows form of an absolute host path, on the drive with the longest matching target.
PLATFORM_CXX_API std::u16string ToWindowsPath(const std::string& host);

// The error for a host path that does not exist: FILE_NOT_FOUND when its folder exists,
// PATH_NOT_FOUND otherwise.
PLATFORM_CXX_API DWORD MissingPathError(const std::string& host);
// Sets the last error for a call on `host` that failed with errno, telling a missing file from
// a missing folder, and returns FALSE.
PLATFORM_CXX_API BOOL FailOnPath(const std::string& host);

// A Linux name may hold what a Windows name cannot: characters Windows forbids in names,
// trailing dots or spaces (which Windows strips from a name it is given) and bytes that are no
// UTF-8. WindowsName shows each as a unit that ordinary names do not use, the forbidden ASCII
// character or trailing dot or space c as U+F000 + c and a stray byte b as the lone surrogate
// U+DC00 + b, and HostName maps them back, so that every entry of a folder listing names that
// very entry and nothing else. A Windows name may hold what UTF-8 cannot: an unpaired surrogate
// other than those escapes is given the three bytes UTF-8 would give it, and read back so.
PLATFORM_CXX_API std::u16string WindowsName(std::string_view host);
PLATFORM_CXX_API std::string HostName(std::u16string_view windows);

// True when a name holds a character that Windows file names may not contain.
PLATFORM_CXX_API bool HasInvalidNameCharacter(std::u16string_view name);

} // namespace platform
