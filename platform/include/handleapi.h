// Kernel object handles.
#pragma once

#include "windef.h"

PLATFORM_API BOOL WINAPI CloseHandle(HANDLE handle);
