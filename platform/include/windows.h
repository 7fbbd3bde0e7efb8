// The Win32 subset of the Linux build: one include gives what <windows.h> gives on Windows.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winnls.h"
#include "wincrt.h"
#include "wingdi.h"
#include "winuser.h"
#include "winreg.h"
#include "winver.h"
#include "shellapi.h"
#include "commdlg.h"
