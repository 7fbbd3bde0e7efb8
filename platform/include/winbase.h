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
#include "processthreadsapi.h"
#include "synchapi.h"

PLATFORM_API DWORD WINAPI GetLastError(void);
PLATFORM_API void WINAPI SetLastError(DWORD code);

PLATFORM_API BOOL WINAPI CopyFileW(LPCWSTR existing, LPCWSTR newName, BOOL failIfExists);
PLATFORM_API BOOL WINAPI MoveFileW(LPCWSTR existing, LPCWSTR newName);

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// Global memory: fixed blocks are their own handle; movable blocks are reached by locking.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_LOCKCOUNT 0x00FF
#define GMEM_INVALID_HANDLE 0x8000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

PLATFORM_API HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
PLATFORM_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags);
PLATFORM_API HGLOBAL WINAPI GlobalFree(HGLOBAL memory);
PLATFORM_API LPVOID WINAPI GlobalLock(HGLOBAL memory);
PLATFORM_API BOOL WINAPI GlobalUnlock(HGLOBAL memory);
PLATFORM_API SIZE_T WINAPI GlobalSize(HGLOBAL memory);
PLATFORM_API UINT WINAPI GlobalFlags(HGLOBAL memory);
PLATFORM_API HGLOBAL WINAPI GlobalHandle(LPCVOID pointer);
