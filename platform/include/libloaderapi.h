// Modules: the running program and the shared objects it has loaded.
#pragma once

#include "windef.h"

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

// A module is a loaded executable or shared object; null names the running program.
PLATFORM_API HMODULE WINAPI GetModuleHandleW(LPCWSTR name);
PLATFORM_API BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module);
PLATFORM_API DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// A name with a drive or a leading backslash is taken as it is; any other is looked up in the
// program's folder, then in the working directory, and a bare name last in the system's own
// library search. A name without an extension gets ".dll", unless it ends with a full stop.
PLATFORM_API HMODULE WINAPI LoadLibraryW(LPCWSTR name);
PLATFORM_API BOOL WINAPI FreeLibrary(HMODULE module);
// Exported symbols by name; there are no ordinals.
PLATFORM_API FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
