// Snapshots of the system's processes.
#pragma once

#include "windef.h"

// Lists processes from a snapshot handle: create it, read the first entry, then call for the next
// until a call returns FALSE.
#define TH32CS_SNAPHEAPLIST 0x00000001
#define TH32CS_SNAPPROCESS 0x00000002
#define TH32CS_SNAPTHREAD 0x00000004
#define TH32CS_SNAPMODULE 0x00000008
#define TH32CS_SNAPMODULE32 0x00000010
// Gives 0xF; TH32CS_SNAPMODULE32 and TH32CS_INHERIT are not part of it.
#define TH32CS_SNAPALL                                                                             \
    (TH32CS_SNAPHEAPLIST | TH32CS_SNAPPROCESS | TH32CS_SNAPTHREAD | TH32CS_SNAPMODULE)
#define TH32CS_INHERIT 0x80000000

// Set dwSize to sizeof the record before the first call. The pointer-sized heap id makes that size
// depend on the host: 568 bytes with 64-bit pointers, 556 with 32-bit ones.
typedef struct tagPROCESSENTRY32W {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    ULONG_PTR th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    WCHAR szExeFile[MAX_PATH];
} PROCESSENTRY32W, *PPROCESSENTRY32W, *LPPROCESSENTRY32W;

// The processes running when the snapshot is taken; close it with CloseHandle.
PLATFORM_API HANDLE WINAPI CreateToolhelp32Snapshot(DWORD flags, DWORD process);
PLATFORM_API BOOL WINAPI Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry);
PLATFORM_API BOOL WINAPI Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry);

#define PROCESSENTRY32 PROCESSENTRY32W
#define LPPROCESSENTRY32 LPPROCESSENTRY32W
#define Process32First Process32FirstW
#define Process32Next Process32NextW
