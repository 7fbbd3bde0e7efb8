// QelRegistry.exe [/u]: registers the classes of the media-information component in the
// registry of the prefix in use, with the component as their server, or with /u unregisters
// them. The component is found from the program's real location, links followed, so that a
// link to the program in an application's folder serves that application. Exit status 0 on
// success, 1 with a message on failure.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <objbase.h>
#include <windows.h>

namespace {

std::string Utf8(const WCHAR* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(size > 0 ? static_cast<size_t>(size) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    narrow.resize(std::strlen(narrow.c_str()));
    return narrow;
}

// The component's full path: the folder of the program's executable (the platform gives the
// file behind every link), then the way from there to the component.
bool ComponentPath(WCHAR (&path)[MAX_PATH]) {
    WCHAR program[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    while (length > 0 && program[length - 1] != '\\')
        --length;
    std::u16string joined(program, program + length);
    for (const char* way = COMPONENT_FROM_PROGRAM; *way != 0; ++way)
        joined += static_cast<WCHAR>(*way);
    DWORD full = GetFullPathNameW(joined.c_str(), MAX_PATH, path, nullptr);
    return full > 0 && full < MAX_PATH;
}

int Fail(const char* what, const WCHAR* path, unsigned long code) {
    std::fprintf(stderr, "QelRegistry: %s %s: error 0x%08lX\n", what, Utf8(path).c_str(), code);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    bool unregister = argc == 2 && (strcasecmp(argv[1], "/u") == 0 || strcmp(argv[1], "-u") == 0);
    if (argc > 2 || (argc == 2 && !unregister)) {
        std::fprintf(stderr, "usage: QelRegistry.exe [/u]\n");
        return 1;
    }
    WCHAR path[MAX_PATH];
    if (!ComponentPath(path)) {
        std::fprintf(stderr, "QelRegistry: cannot find the program's own folder\n");
        return 1;
    }
    HMODULE component = LoadLibraryW(path);
    if (component == nullptr)
        return Fail("cannot load", path, GetLastError());
    using Entry = HRESULT(STDAPICALLTYPE*)();
    auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(
        GetProcAddress(component, unregister ? "DllUnregisterServer" : "DllRegisterServer")));
    HRESULT result = entry != nullptr ? entry() : HRESULT_FROM_WIN32(GetLastError());
    FreeLibrary(component);
    if (FAILED(result))
        return Fail(unregister ? "cannot unregister" : "cannot register", path,
                    static_cast<unsigned long>(result));
    // On standard error, as every other word of it: the program that started it may be writing
    // a report of its own on standard output.
    std::fprintf(stderr, "QelRegistry: %s %s\n", unregister ? "unregistered" : "registered",
                 Utf8(path).c_str());
    return 0;
}
