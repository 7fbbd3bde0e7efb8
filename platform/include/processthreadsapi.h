// The calling process and thread, and processes started through the shell, by their handles.
// Ids are the system's: a process id is the Linux pid, a thread id the Linux thread id, so
// that they match what other processes see.
#pragma once

#include "windef.h"

#define STILL_ACTIVE 259

PLATFORM_API DWORD WINAPI GetCurrentProcessId(void);
PLATFORM_API DWORD WINAPI GetCurrentThreadId(void);
// STILL_ACTIVE while the process runs. A process ended by a signal s reports 128 + s, as a
// shell does, unless TerminateProcess ended it with a code of its own.
PLATFORM_API BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
PLATFORM_API BOOL WINAPI TerminateProcess(HANDLE process, UINT exitCode);
