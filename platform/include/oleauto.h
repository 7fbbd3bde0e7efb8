// Counted wide strings (BSTR): a 32-bit byte count stands before the characters, and a zero
// after them.
#pragma once

#include "objbase.h"

typedef OLECHAR* BSTR;

PLATFORM_API BSTR WINAPI SysAllocString(const OLECHAR* text);
// `length` characters, copied from `text` unless it is null.
PLATFORM_API BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length);
PLATFORM_API void WINAPI SysFreeString(BSTR text);
PLATFORM_API UINT WINAPI SysStringLen(BSTR text);
PLATFORM_API UINT WINAPI SysStringByteLen(BSTR text);
