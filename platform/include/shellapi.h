// Shell file operations: deleting (permanently, or into the freedesktop.org trash with
// FOF_ALLOWUNDO), copying, moving and renaming. No dialog is ever shown.
#pragma once

#include "windef.h"

typedef const WCHAR* PCZZWSTR; // a list of strings, each ended by a zero, the list by another

#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

#define FOF_MULTIDESTFILES 0x0001
#define FOF_SILENT 0x0004
#define FOF_NOCONFIRMATION 0x0010
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400

typedef WORD FILEOP_FLAGS;

typedef struct _SHFILEOPSTRUCTW {
    HWND hwnd;
    UINT wFunc;
    PCZZWSTR pFrom;
    PCZZWSTR pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    LPCWSTR lpszProgressTitle;
} SHFILEOPSTRUCTW, *LPSHFILEOPSTRUCTW;

// 0 on success, else a Win32 error code or one of the shell's own codes (0x74: a drive root,
// 0x7C: a path whose folder does not exist). A wildcard in an item's last element deletes what
// it matches. Copying and moving put the items into pTo when it is a folder or there are
// several (made when missing), else give the one item that name, or each its own name under
// FOF_MULTIDESTFILES; a file in the way is replaced (into the trash under FOF_ALLOWUNDO).
// Renaming takes one item and never replaces. A source that is not there gives 0x402, an item
// onto itself 0x71, a folder into its own tree 0x76; an unknown operation
// ERROR_INVALID_PARAMETER.
PLATFORM_API int WINAPI SHFileOperationW(LPSHFILEOPSTRUCTW operation);
