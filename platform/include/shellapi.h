// Shell file operations. Deletion is what this layer offers: permanently, or into the
// freedesktop.org trash with FOF_ALLOWUNDO. No dialog is ever shown.
#pragma once

#include "windef.h"

typedef const WCHAR* PCZZWSTR; // a list of strings, each ended by a zero, the list by another

#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

#define FOF_SILENT 0x0004
#define FOF_NOCONFIRMATION 0x0010
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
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
// it matches. FO_MOVE, FO_COPY and FO_RENAME give ERROR_NOT_SUPPORTED, other operations
// ERROR_INVALID_PARAMETER.
PLATFORM_API int WINAPI SHFileOperationW(LPSHFILEOPSTRUCTW operation);
