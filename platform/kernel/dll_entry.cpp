// Linked into each library of ours that has a DllMain: the Windows loader's attach and detach
// calls, made when the shared object is loaded and unloaded.
#include <cstdio>
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace {

HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

__attribute__((constructor)) void Attach() {
    if (!DllMain(ThisModule(), DLL_PROCESS_ATTACH, nullptr))
        std::fprintf(stderr, "a library refused to attach to the process\n");
}

__attribute__((destructor)) void Detach() {
    DllMain(ThisModule(), DLL_PROCESS_DETACH, nullptr);
}

} // namespace
