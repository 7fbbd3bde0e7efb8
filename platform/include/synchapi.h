// Waiting; a process is signalled when it ends.
#pragma once

#include "windef.h"

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)

PLATFORM_API void WINAPI Sleep(DWORD milliseconds);
// WAIT_FAILED with ERROR_INVALID_HANDLE for a handle that cannot be waited for.
PLATFORM_API DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
