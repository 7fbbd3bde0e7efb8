// The registry's connection to its database in the prefix.
#pragma once

#include <string>
#include <windows.h>

namespace platform {

// Closes this process's connection, so that the next registry call opens the database of the
// prefix in force then. Open keys stay valid names of their keys.
PLATFORM_CXX_API void CloseRegistry();

// A setting of the platform's own: the text of a value stored in at most `limit` units, a
// stored terminator counted among them, or empty when the key or value is missing or longer.
PLATFORM_CXX_API std::u16string ReadSetting(HKEY root, const char16_t* key, const char16_t* name,
                                            size_t limit);

} // namespace platform
