// The class library: strings, collections, value types and the module state.
#pragma once

#include <windows.h>
#include "afxstr.h"
#include "afxcoll.h"
#include "atltypes.h"
#include "classlib_export.h"

class CDynLinkLibrary;

// What an extension library records about itself when it is loaded.
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized;
    HMODULE hModule;
    HMODULE hResource;
};

// The state of the application module: its instance and resource handles, and the chain of
// extension libraries that class-library lookups search after the application itself.
struct AFX_MODULE_STATE {
    HINSTANCE m_hCurrentInstanceHandle;
    HINSTANCE m_hCurrentResourceHandle;
    CDynLinkLibrary* m_pLibraries;
};

CLASSLIB_EXPORT AFX_MODULE_STATE* AfxGetModuleState();
CLASSLIB_EXPORT HINSTANCE AfxGetInstanceHandle();
CLASSLIB_EXPORT HINSTANCE AfxGetResourceHandle();

CLASSLIB_EXPORT BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module);
CLASSLIB_EXPORT void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all = FALSE);

// Links an extension library into the application's chain; unlinks it when destroyed.
class CLASSLIB_EXPORT CDynLinkLibrary {
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL system = FALSE);
    CDynLinkLibrary(const CDynLinkLibrary&) = delete;
    CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;
    virtual ~CDynLinkLibrary();

    HMODULE m_hModule;
    HMODULE m_hResource;
    BOOL m_bSystem;
    CDynLinkLibrary* m_pNextDLL;
};
