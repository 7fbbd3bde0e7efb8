// Version resources of executable files.
#pragma once

#include "windef.h"

typedef struct tagVS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FFI_STRUCVERSION 0x00010000L
#define VS_FILE_INFO ((LPWSTR)(ULONG_PTR)16)
#define VS_VERSION_INFO 1
#define VFT_APP 0x00000001L
#define VFT_DLL 0x00000002L
#define VOS_NT_WINDOWS32 0x00040004L

// The version resource of a PE file (.exe, .dll). Files without one, or whose resource cannot
// be read whole, give 0 and ERROR_RESOURCE_DATA_NOT_FOUND (ERROR_RESOURCE_TYPE_NOT_FOUND when
// the file has resources but no version).
PLATFORM_API DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR path, LPDWORD handle);
// Copies at most `size` bytes of the resource; a shortened copy is marked as that long, so that
// VerQueryValueW stays inside it.
PLATFORM_API BOOL WINAPI GetFileVersionInfoW(LPCWSTR path, DWORD handle, DWORD size, LPVOID data);
// "\" is the fixed record; deeper blocks are named by their keys, matched without case, such
// as "\VarFileInfo\Translation" or "\StringFileInfo\040904b0\FileVersion".
PLATFORM_API BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* value,
                                        PUINT length);
