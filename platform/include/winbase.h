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

#define COPY_FILE_FAIL_IF_EXISTS 0x00000001
#define COPY_FILE_RESTARTABLE 0x00000002
#define COPY_FILE_OPEN_SOURCE_FOR_WRITE 0x00000004
#define COPY_FILE_ALLOW_DECRYPTED_DESTINATION 0x00000008
#define CALLBACK_CHUNK_FINISHED 0x00000000
#define CALLBACK_STREAM_SWITCH 0x00000001
#define PROGRESS_CONTINUE 0
#define PROGRESS_CANCEL 1
#define PROGRESS_STOP 2
#define PROGRESS_QUIET 3

typedef DWORD(CALLBACK* LPPROGRESS_ROUTINE)(LARGE_INTEGER totalSize, LARGE_INTEGER totalCopied,
                                            LARGE_INTEGER streamSize, LARGE_INTEGER streamCopied,
                                            DWORD stream, DWORD reason, HANDLE source,
                                            HANDLE target, LPVOID data);
// The routine is told of the start and of every chunk copied (its file handles are NULL);
// PROGRESS_CANCEL or PROGRESS_STOP from it, or *cancel becoming TRUE, end the copy with
// ERROR_REQUEST_ABORTED and remove the partial copy.
PLATFORM_API BOOL WINAPI CopyFileExW(LPCWSTR existing, LPCWSTR newName, LPPROGRESS_ROUTINE progress,
                                     LPVOID data, LPBOOL cancel, DWORD flags);
// PATH\PPPXXXX.tmp: up to three units of the prefix and the number in hexadecimal. A number
// of 0 picks a free one and makes the empty file; another is used as given, nothing made.
PLATFORM_API UINT WINAPI GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR name);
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
