// Windows, messages and the user-interface helpers of user32.
#pragma once

#include "windef.h"

// Case mapping of UTF-16 units, the same in every locale.
PLATFORM_API DWORD WINAPI CharLowerBuffW(LPWSTR text, DWORD length);
PLATFORM_API DWORD WINAPI CharUpperBuffW(LPWSTR text, DWORD length);
