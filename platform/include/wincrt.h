// The parts of the Windows C runtime that take UTF-16 text or use Windows widths. On Linux
// wchar_t is 32-bit, so these are overloads for WCHAR beside the host's own functions.
#pragma once

// The host's own declarations come first, so that std:: keeps seeing only them.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include "windef.h"

typedef int64_t __time64_t;

PLATFORM_CXX_API size_t wcslen(const WCHAR* text);
PLATFORM_CXX_API size_t wcsnlen(const WCHAR* text, size_t limit);
PLATFORM_CXX_API WCHAR* wcscpy(WCHAR* target, const WCHAR* source);
PLATFORM_CXX_API WCHAR* wcsncpy(WCHAR* target, const WCHAR* source, size_t count);
PLATFORM_CXX_API WCHAR* wcscat(WCHAR* target, const WCHAR* source);
PLATFORM_CXX_API int wcscmp(const WCHAR* a, const WCHAR* b);
PLATFORM_CXX_API int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count);
PLATFORM_CXX_API const WCHAR* wcschr(const WCHAR* text, WCHAR c);
PLATFORM_CXX_API const WCHAR* wcsrchr(const WCHAR* text, WCHAR c);
PLATFORM_CXX_API const WCHAR* wcsstr(const WCHAR* text, const WCHAR* part);
inline WCHAR* wcschr(WCHAR* text, WCHAR c) {
    return const_cast<WCHAR*>(wcschr(const_cast<const WCHAR*>(text), c));
}
inline WCHAR* wcsrchr(WCHAR* text, WCHAR c) {
    return const_cast<WCHAR*>(wcsrchr(const_cast<const WCHAR*>(text), c));
}
inline WCHAR* wcsstr(WCHAR* text, const WCHAR* part) {
    return const_cast<WCHAR*>(wcsstr(const_cast<const WCHAR*>(text), part));
}

// Windows' long is 32-bit: out-of-range values clamp to LONG_MIN/LONG_MAX with errno ERANGE.
PLATFORM_CXX_API LONG wcstol(const WCHAR* text, WCHAR** end, int base);
PLATFORM_CXX_API ULONG wcstoul(const WCHAR* text, WCHAR** end, int base);
PLATFORM_API LONG _wtol(const WCHAR* text);
PLATFORM_API int _wtoi(const WCHAR* text);
PLATFORM_API LONGLONG _wtoi64(const WCHAR* text);

// Local time of a 64-bit time; null for times before 1970 or after the year 3000, as on Windows.
PLATFORM_API struct tm* _localtime64(const __time64_t* time);
PLATFORM_API __time64_t _time64(__time64_t* time);

// Renames a file or folder; fails when the new name exists (errno EEXIST), as on Windows.
PLATFORM_API int _wrename(const WCHAR* oldName, const WCHAR* newName);
