// The COM runtime: apartments per thread, in-process activation through the registry, task
// memory and identifier strings.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "guiddef.h"
#include "unknwn.h"
#include "objidl.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

typedef enum tagCLSCTX {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
} CLSCTX;
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL                                                                                 \
    (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

typedef enum tagCOINIT {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8,
} COINIT;

// A thread enters an apartment with its first call and leaves it when the calls are balanced
// by CoUninitialize; a repeat gives S_FALSE, another threading model RPC_E_CHANGED_MODE.
PLATFORM_API HRESULT WINAPI CoInitialize(LPVOID reserved);
PLATFORM_API HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD flags);
PLATFORM_API void WINAPI CoUninitialize(void);

// The class's InprocServer32 module (a Windows path, or a host path of a shared object) is
// loaded once and stays loaded until CoFreeUnusedLibraries finds it unused or the last
// apartment ends.
PLATFORM_API HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context,
                                             REFIID riid, LPVOID* object);
PLATFORM_API void WINAPI CoFreeUnusedLibraries(void);

PLATFORM_API LPVOID WINAPI CoTaskMemAlloc(SIZE_T bytes);
PLATFORM_API LPVOID WINAPI CoTaskMemRealloc(LPVOID memory, SIZE_T bytes);
PLATFORM_API void WINAPI CoTaskMemFree(LPVOID memory);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": the characters written with the zero (39), or 0
// when the buffer is smaller.
PLATFORM_API int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);
// The braced form, or a ProgID registered under HKEY_CLASSES_ROOT.
PLATFORM_API HRESULT WINAPI CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
