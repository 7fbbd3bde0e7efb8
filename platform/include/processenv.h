// The process's environment: its current directory.
#pragma once

#include "windef.h"

PLATFORM_API DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
PLATFORM_API BOOL WINAPI SetCurrentDirectoryW(LPCWSTR path);
