// 128-bit identifiers of classes and interfaces.
#pragma once

#include <cstring>
#include "windef.h"

// Represents a 128-bit identifier and compares it as 16 raw bytes; the named comparisons and both
// operators all end in the memcmp of IsEqualGUID. This holds because the fields, 4 + 2 + 2 + 8
// bytes, leave no padding whose content could differ.
typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
// IID and CLSID are aliases, not new types, so the operators below serve them too and overloads
// cannot tell them apart.
typedef GUID IID;
typedef GUID CLSID;
typedef GUID* LPGUID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool IsEqualGUID(REFGUID first, REFGUID second) {
    return std::memcmp(&first, &second, sizeof(GUID)) == 0;
}
inline bool IsEqualIID(REFIID first, REFIID second) {
    return IsEqualGUID(first, second);
}
inline bool IsEqualCLSID(REFCLSID first, REFCLSID second) {
    return IsEqualGUID(first, second);
}
inline bool operator==(REFGUID first, REFGUID second) {
    return IsEqualGUID(first, second);
}
inline bool operator!=(REFGUID first, REFGUID second) {
    return !IsEqualGUID(first, second);
}

PLATFORM_API const GUID GUID_NULL;
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL
