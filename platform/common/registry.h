// The registry's connection to its database in the prefix.
#pragma once

#include <windef.h>

namespace platform {

// Closes this process's connection, so that the next registry call opens the database of the
// prefix in force then. Open keys stay valid names of their keys.
PLATFORM_CXX_API void CloseRegistry();

} // namespace platform
