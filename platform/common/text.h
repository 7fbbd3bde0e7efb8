// UTF-16 <-> UTF-8 for talking to Linux, which names files and variables in UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <windef.h>

namespace platform {

// Unpaired surrogates become U+FFFD.
PLATFORM_CXX_API std::string ToUtf8(std::u16string_view text);
PLATFORM_CXX_API std::string ToUtf8(const WCHAR* text);
// Invalid sequences become U+FFFD.
PLATFORM_CXX_API std::u16string FromUtf8(std::string_view text);

// Copies text into a Win32-style output buffer of `size` units. Returns the length written
// without the terminator, or, when the buffer is too small, the size needed with it.
PLATFORM_CXX_API DWORD CopyToBuffer(std::u16string_view text, LPWSTR buffer, DWORD size);

} // namespace platform
