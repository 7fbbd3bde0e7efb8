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

// The pieces of the two conversions, for callers that treat malformed text their own way.
PLATFORM_CXX_API void AppendUtf8(std::string& out, char32_t value);
PLATFORM_CXX_API void AppendUtf16(std::u16string& out, char32_t value);
// The scalar value at text[i], a surrogate pair joined, and i moved past it. An unpaired
// surrogate comes back as itself.
PLATFORM_CXX_API char32_t DecodeUtf16(std::u16string_view text, size_t& i);
// The scalar value at the front of non-empty `text` and the bytes it takes. False for bytes
// that are no well-formed UTF-8; `length` then covers what FromUtf8 replaces by one U+FFFD.
PLATFORM_CXX_API bool DecodeUtf8(std::string_view text, char32_t& value, size_t& length);

// The value of a hexadecimal digit of either case, or -1.
PLATFORM_CXX_API int HexDigitValue(char16_t c);

// Copies text into a Win32-style output buffer of `size` units. Returns the length written
// without the terminator, or, when the buffer is too small, the size needed with it.
PLATFORM_CXX_API DWORD CopyToBuffer(std::u16string_view text, LPWSTR buffer, DWORD size);

} // namespace platform
