// The process's environment: its current directory and its variables.
#pragma once

#include "windef.h"

PLATFORM_API DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
PLATFORM_API BOOL WINAPI SetCurrentDirectoryW(LPCWSTR path);
// Names ignore case, as on Windows; a value set with another case replaces the variable.
PLATFORM_API DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
// A null value removes the variable.
PLATFORM_API BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
