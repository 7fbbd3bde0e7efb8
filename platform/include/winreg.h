// Registry.
#pragma once

#include "windef.h"
#include "fileapi.h" // SECURITY_ATTRIBUTES, DELETE, SYNCHRONIZE, GENERIC_*

typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK REGSAM;
typedef LONG LSTATUS;

// The predefined keys are sign-extended 32-bit values, as on 64-bit Windows.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))

#define READ_CONTROL 0x00020000L
#define WRITE_DAC 0x00040000L
#define WRITE_OWNER 0x00080000L
#define STANDARD_RIGHTS_READ READ_CONTROL
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#define STANDARD_RIGHTS_ALL 0x001F0000L
#define MAXIMUM_ALLOWED 0x02000000L

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ                                                                                   \
    ((STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE)
#define KEY_WRITE ((STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE)
#define KEY_EXECUTE (KEY_READ & ~SYNCHRONIZE)
#define KEY_ALL_ACCESS                                                                             \
    ((STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |                 \
      KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK) &                                     \
     ~SYNCHRONIZE)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

// RegGetValueW's flags: the types it may return, and how.
#define RRF_RT_REG_NONE 0x00000001
#define RRF_RT_REG_SZ 0x00000002
#define RRF_RT_REG_EXPAND_SZ 0x00000004
#define RRF_RT_REG_BINARY 0x00000008
#define RRF_RT_REG_DWORD 0x00000010
#define RRF_RT_REG_MULTI_SZ 0x00000020
#define RRF_RT_REG_QWORD 0x00000040
#define RRF_RT_DWORD (RRF_RT_REG_BINARY | RRF_RT_REG_DWORD)
#define RRF_RT_QWORD (RRF_RT_REG_BINARY | RRF_RT_REG_QWORD)
#define RRF_RT_ANY 0x0000FFFF
#define RRF_SUBKEY_WOW6464KEY 0x00010000
#define RRF_SUBKEY_WOW6432KEY 0x00020000
#define RRF_NOEXPAND 0x10000000
#define RRF_ZEROONFAILURE 0x20000000

#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

// Keys live in a database in the prefix that several processes share. Besides Win32's own
// results, every function may return ERROR_BADDB when that database is damaged or not ours,
// ERROR_CANTOPEN when it cannot be opened, ERROR_ACCESS_DENIED when it cannot be written,
// ERROR_BUSY when other processes hold it longer than the wait allows (ten seconds),
// ERROR_DISK_FULL, and ERROR_REGISTRY_IO_FAILED for other storage failures. A damaged
// database is left as it is.
PLATFORM_API LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access,
                                          PHKEY result);
PLATFORM_API LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved,
                                            LPWSTR keyClass, DWORD options, REGSAM access,
                                            const SECURITY_ATTRIBUTES* security, PHKEY result,
                                            LPDWORD disposition);
PLATFORM_API LSTATUS WINAPI RegCloseKey(HKEY key);
PLATFORM_API LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type,
                                             LPBYTE data, LPDWORD size);
PLATFORM_API LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type,
                                           const BYTE* data, DWORD size);
PLATFORM_API LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR name);
PLATFORM_API LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey);
PLATFORM_API LSTATUS WINAPI RegDeleteTreeW(HKEY key, LPCWSTR subKey);
PLATFORM_API LSTATUS WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength,
                                          LPDWORD reserved, LPWSTR keyClass, LPDWORD classLength,
                                          PFILETIME lastWriteTime);
PLATFORM_API LSTATUS WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength,
                                          LPDWORD reserved, LPDWORD type, LPBYTE data,
                                          LPDWORD size);
PLATFORM_API LSTATUS WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength,
                                             LPDWORD reserved, LPDWORD subKeys,
                                             LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                                             LPDWORD values, LPDWORD maxValueNameLength,
                                             LPDWORD maxValueLength, LPDWORD securityDescriptor,
                                             PFILETIME lastWriteTime);
// Reads a value, of a subkey when one is named, restricted to the types `flags` allow; a
// REG_EXPAND_SZ comes back expanded, as REG_SZ, unless RRF_NOEXPAND. Strings come back
// terminated.
PLATFORM_API LSTATUS WINAPI RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD flags,
                                         LPDWORD type, PVOID data, LPDWORD size);
// The unnamed value of a key or subkey as text (an unset one is ""); setting it makes the
// subkey when needed and takes REG_SZ only, its size from the text.
PLATFORM_API LSTATUS WINAPI RegQueryValueW(HKEY key, LPCWSTR subKey, LPWSTR data, PLONG size);
PLATFORM_API LSTATUS WINAPI RegSetValueW(HKEY key, LPCWSTR subKey, DWORD type, LPCWSTR data,
                                         DWORD size);
// Every change is written through when it is made; this only checks the handle.
PLATFORM_API LSTATUS WINAPI RegFlushKey(HKEY key);
