// Waiting.
#pragma once

#include "windef.h"

#define INFINITE 0xFFFFFFFF

PLATFORM_API void WINAPI Sleep(DWORD milliseconds);
