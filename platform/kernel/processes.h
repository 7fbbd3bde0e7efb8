// Starting host programs as processes with kernel handles.
#pragma once

#include <string>
#include <vector>
#include <windef.h>

namespace platform {

// Starts `program` (a host path) with `arguments` (the first is the program's own name) in the
// host folder `directory`, or in the current one when it is empty. The handle of the new
// process, or null with the last error set.
PLATFORM_CXX_API HANDLE SpawnProcess(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     const std::string& directory);

} // namespace platform
