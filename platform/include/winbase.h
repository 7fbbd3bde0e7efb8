// Kernel services. Files, handles, modules, the environment and system information each have
// a header of their own, included here as on Windows.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "fileapi.h"
#include "handleapi.h"
#include "libloaderapi.h"
#include "processenv.h"
#include "sysinfoapi.h"

PLATFORM_API DWORD WINAPI GetLastError(void);
PLATFORM_API void WINAPI SetLastError(DWORD code);

PLATFORM_API BOOL WINAPI CopyFileW(LPCWSTR existing, LPCWSTR newName, BOOL failIfExists);
PLATFORM_API BOOL WINAPI MoveFileW(LPCWSTR existing, LPCWSTR newName);

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
