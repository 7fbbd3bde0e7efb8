// The prefix: the folder that holds the drives and the registry of this Windows installation,
// and the user's folders it is found from.
#pragma once

#include <string>
#include <string_view>
#include <windef.h>

namespace platform {

// The prefix folder (GLOBALFUNC_PREFIX, else $XDG_DATA_HOME/globalfunc), made on first use.
PLATFORM_CXX_API std::string PrefixPath();
// Where the prefix folder is, without looking at the disk.
std::string PrefixLocation();

// The user's home folder and data folder ($XDG_DATA_HOME, else ~/.local/share).
PLATFORM_CXX_API std::string HomeFolder();
PLATFORM_CXX_API std::string DataHome();
// Makes a host folder and its missing ancestors with `mode`; false when one could not be made.
PLATFORM_CXX_API bool MakeHostFolders(const std::string& path, unsigned mode);

// Host path text, untouched by the disk: `folder` + "/" + `name`, and a path with "." and ".."
// resolved and doubled slashes dropped.
std::string JoinHost(const std::string& folder, const std::string& name);
std::string NormalizeHost(std::string_view path);

// The working folder, physical (no links); empty when it cannot be had (it was removed).
PLATFORM_CXX_API std::string CurrentHostFolder();

} // namespace platform
