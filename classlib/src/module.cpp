/*
 * Keeps one process-wide state record with the instance handle, the resource handle and a linked
 * list of extension libraries. A CDynLinkLibrary adds itself to that list when constructed and
 * takes itself out when destroyed. AfxInitExtensionModule has to fill the extension's record
 * first, because the constructor copies its handles from there, and AfxTermExtensionModule later
 * deletes the entries with the same module handle.
 */
#include <afx.h>

AFX_MODULE_STATE* AfxGetModuleState() {
    // The application is the executable that loaded us; the library shares its state.
    static AFX_MODULE_STATE state = [] {
        HINSTANCE application = GetModuleHandleW(nullptr);
        return AFX_MODULE_STATE{application, application, nullptr};
    }();
    return &state;
}

HINSTANCE AfxGetInstanceHandle() {
    return AfxGetModuleState()->m_hCurrentInstanceHandle;
}

HINSTANCE AfxGetResourceHandle() {
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module) {
    if (module == nullptr)
        return FALSE;
    state.hModule = module;
    state.hResource = module;
    state.bInitialized = TRUE;
    return TRUE;
}

// Deletes the matching entries, so they must have been created with new.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all) {
    (void)all;
    AFX_MODULE_STATE* moduleState = AfxGetModuleState();
    for (CDynLinkLibrary** link = &moduleState->m_pLibraries; *link != nullptr;) {
        CDynLinkLibrary* library = *link;
        if (library->m_hModule == state.hModule) {
            *link = library->m_pNextDLL;
            // The entry is already unlinked here, so the destructor's own search finds nothing to
            // remove. The link is not advanced, because it now points at the next entry.
            library->m_pNextDLL = nullptr;
            delete library;
        } else {
            link = &library->m_pNextDLL;
        }
    }
    state.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL system)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(system),
      m_pNextDLL(nullptr) {
    AFX_MODULE_STATE* moduleState = AfxGetModuleState();
    // Walking to the end keeps the list in order of construction.
    CDynLinkLibrary** tail = &moduleState->m_pLibraries;
    while (*tail != nullptr)
        tail = &(*tail)->m_pNextDLL;
    *tail = this;
}

CDynLinkLibrary::~CDynLinkLibrary() {
    AFX_MODULE_STATE* moduleState = AfxGetModuleState();
    for (CDynLinkLibrary** link = &moduleState->m_pLibraries; *link != nullptr;
         link = &(*link)->m_pNextDLL) {
        if (*link == this) {
            *link = m_pNextDLL;
            break;
        }
    }
}
