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

// Starting programs. A program is a host executable (ELF or a script with "#!") with execute
// permission, started in the working directory asked for (or the current one) mapped to the
// host. The file is taken as a path, relative ones from that directory; only "open" is a
// verb here, and other documents have no association. No error dialog is ever shown.
#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_NOASYNC 0x00000100
#define SEE_MASK_FLAG_DDEWAIT 0x00000100
#define SEE_MASK_FLAG_NO_UI 0x00000400

// The failure codes in hInstApp and ShellExecuteW's result; success is any value above 32.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

typedef struct _SHELLEXECUTEINFOW {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void* lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    union {
        HANDLE hIcon;
        HANDLE hMonitor;
    };
    HANDLE hProcess; // with SEE_MASK_NOCLOSEPROCESS: the new process, closed by the caller
} SHELLEXECUTEINFOW, *LPSHELLEXECUTEINFOW;

PLATFORM_API BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW* info);
PLATFORM_API HINSTANCE WINAPI ShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file,
                                            LPCWSTR parameters, LPCWSTR directory, INT show);
