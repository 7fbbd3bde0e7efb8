// The calling process and thread. Ids are the system's: a process id is the Linux pid, a
// thread id the Linux thread id, so that they match what other processes see.
#pragma once

#include "windef.h"

PLATFORM_API DWORD WINAPI GetCurrentProcessId(void);
PLATFORM_API DWORD WINAPI GetCurrentThreadId(void);
