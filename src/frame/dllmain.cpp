#include <GlobalFunc.h>

namespace {
AFX_EXTENSION_MODULE g_module = {FALSE, nullptr, nullptr};
} // namespace

// An extension library of the class library: on attach it records its module and links itself
// into the application's chain of class-library modules.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (!AfxInitExtensionModule(g_module, instance))
            return FALSE;
        new CDynLinkLibrary(g_module);
    } else if (reason == DLL_PROCESS_DETACH) {
        AfxTermExtensionModule(g_module);
    }
    return TRUE;
}
