// Low-level file access of the C runtime.
#pragma once

#include <cstdio>
#include "wincrt.h"

// Mode 0 tests existence, 2 writing, 4 reading, 6 both; 0 or -1 with errno set. A file without
// any write permission bit is read-only, also for root, as the attribute is on Windows.
PLATFORM_API int _waccess(const WCHAR* path, int mode);
// The narrow name is in the ANSI code page.
PLATFORM_API int _access(const char* path, int mode);

// Descriptors of the runtime's streams, and whether one is a terminal (a console on Windows).
PLATFORM_API int _fileno(FILE* stream);
PLATFORM_API int _isatty(int descriptor);
