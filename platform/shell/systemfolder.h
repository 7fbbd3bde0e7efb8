// The prefix's system folder, C:\windows\system32, where bare program names are looked up.
#pragma once

#include <string>

namespace platform {

// Its host path, made on first use with links to the tools installed beside the platform
// (notepad.exe among them); empty when it cannot be made.
std::string SystemFolder();

} // namespace platform
