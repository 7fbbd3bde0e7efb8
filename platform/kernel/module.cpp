// Modules are dlopen handles; the running program is dlopen(NULL).
#include <climits>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>
#include <windows.h>
#include "errors.h"
#include "hostpath.h"
#include "text.h"

using namespace platform;

namespace {

// readlink writes no terminating NUL, so the string is built from the returned length. Failure
// gives an empty string.
std::string ExecutablePath() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// The handle is opened once and kept for the life of the program, so the other functions can
// recognise the program by comparing pointers with it.
HMODULE ProgramModule() {
    static HMODULE program = static_cast<HMODULE>(dlopen(nullptr, RTLD_LAZY));
    return program;
}

// The host file of a module, or empty when the handle names none.
std::string ModulePath(HMODULE module) {
    if (module == nullptr || module == ProgramModule())
        return ExecutablePath();
    // The loader's link map holds the file name under which the module was loaded.
    struct link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
        return std::string();
    // The loader leaves the name of the main program empty in its link map, so this handle also
    // means the executable.
    if (map->l_name[0] == 0)
        return ExecutablePath();
    char resolved[PATH_MAX];
    return realpath(map->l_name, resolved) != nullptr ? resolved : map->l_name;
}

} // namespace

// The extended call sets module to null before it looks, so a failed lookup returns null here with
// the last error already set.
HMODULE WINAPI GetModuleHandleW(LPCWSTR name) {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, name, &module);
    return module;
}

BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module) {
    if (module == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    *module = nullptr;
    void* handle = nullptr;
    if (name == nullptr) {
        handle = ProgramModule();
    } else if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
        // With this flag name is not a string but an address inside some module; dladdr finds the
        // object that contains it.
        Dl_info info;
        if (dladdr(reinterpret_cast<const void*>(name), &info) == 0 || info.dli_fname == nullptr)
            return Fail(ERROR_MOD_NOT_FOUND);
        char resolved[PATH_MAX];
        std::string file =
            realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
        // An address in the executable must give the same handle as ProgramModule, because
        // FreeLibrary and ModulePath compare against that one.
        if (file == ExecutablePath())
            handle = ProgramModule();
        else if ((handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD)) != nullptr &&
                 (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))
            dlclose(handle);
    } else {
        // RTLD_NOLOAD finds a library only if it is already loaded, but still adds a reference.
        // With UNCHANGED_REFCOUNT that reference is given back at once, so the caller must not
        // free the handle.
        std::optional<HostPath> path = ToHostPath(name);
        std::string file = path ? path->host : ToUtf8(name);
        handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        // A library may have been loaded under its bare name rather than this path, so the last
        // component is tried too: "/opt/app/libx.so" becomes "libx.so".
        if (handle == nullptr && file.find('/') != std::string::npos)
            handle =
                dlopen(file.substr(file.find_last_of('/') + 1).c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (handle != nullptr && (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))
            dlclose(handle);
    }
    if (handle == nullptr)
        return Fail(ERROR_MOD_NOT_FOUND);
    *module = static_cast<HMODULE>(handle);
    return TRUE;
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    std::string host = ModulePath(module);
    if (host.empty()) {
        Fail(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::u16string windows = ToWindowsPath(host);
    if (buffer == nullptr || size == 0) {
        Fail(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Vista and later: a truncated name still ends with a NUL and reports the buffer size.
    if (windows.size() >= size) {
        // With size 4 and the path "C:\ab", three characters and a NUL are written and 4 is
        // returned.
        windows.copy(buffer, size - 1);
        buffer[size - 1] = 0;
        Fail(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    SetLastError(ERROR_SUCCESS);
    return CopyToBuffer(windows, buffer, size);
}

namespace {

// A drive prefix is enough, so "C:x.dll" counts too, though it is relative to a folder on that
// drive. Such names are not tried beside the program.
bool IsAbsoluteName(std::u16string_view name) {
    return (name.size() >= 2 && name[1] == u':') ||
           (!name.empty() && (name[0] == u'\\' || name[0] == u'/'));
}

// A trailing dot means "no extension" and is removed: "tool." gives "tool", while "tool" gives
// "tool.dll". The name must not be empty, since back() is read first.
std::u16string WithExtension(std::u16string name) {
    if (name.back() == u'.') {
        name.pop_back();
        return name;
    }
    // Only a dot after the last separator counts, so "v1.2\tool" still gets ".dll".
    size_t base = name.find_last_of(u"\\/");
    if (name.find(u'.', base == std::u16string::npos ? 0 : base + 1) == std::u16string::npos)
        name += u".dll";
    return name;
}

// The host files to try for a name, in the order of the search.
std::vector<std::string> Candidates(const std::u16string& name) {
    std::vector<std::string> candidates;
    auto add = [&](const std::u16string& windows) {
        if (std::optional<HostPath> path = ToHostPath(windows.c_str()))
            candidates.push_back(path->host);
    };
    if (IsAbsoluteName(name)) {
        add(name);
        return candidates;
    }
    // The program's folder comes before the current one. It is left out when the executable lies
    // on no mapped drive, as the Windows path is then empty.
    std::u16string program = ToWindowsPath(ExecutablePath());
    size_t slash = program.find_last_of(u'\\');
    if (slash != std::u16string::npos)
        add(program.substr(0, slash + 1) + name);
    add(name);
    return candidates;
}

} // namespace

HMODULE WINAPI LoadLibraryW(LPCWSTR name) {
    if (name == nullptr || *name == 0) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string file = WithExtension(name);
    bool found = false;
    for (const std::string& host : Candidates(file)) {
        struct stat info;
        if (stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // From here a failure means that a file exists but does not load, which is reported as
        // ERROR_BAD_EXE_FORMAT instead of ERROR_MOD_NOT_FOUND. The loop still goes on to the next
        // candidate.
        found = true;
        // RTLD_NOW makes unresolved symbols fail here instead of at the first call, and RTLD_LOCAL
        // keeps the library's symbols from satisfying those of libraries loaded later.
        if (void* handle = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            SetLastError(ERROR_SUCCESS);
            return static_cast<HMODULE>(handle);
        }
    }
    // A bare name that matched no candidate is left to the host loader's own search, which covers
    // the system library folders.
    if (!found && file.find_first_of(u"\\/") == std::u16string::npos)
        if (void* handle = dlopen(ToUtf8(file).c_str(), RTLD_NOW | RTLD_LOCAL))
            return static_cast<HMODULE>(handle);
    Fail(found ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE module) {
    if (module == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    // The program's handle is shared by all callers and never closed, so freeing it succeeds
    // without effect.
    if (module == ProgramModule())
        return TRUE;
    return dlclose(module) == 0 ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
    // Names below 0x10000 are ordinals on Windows, which shared objects do not have.
    if (reinterpret_cast<ULONG_PTR>(name) < 0x10000) {
        Fail(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // A null module searches from the program's handle, which also covers the libraries loaded
    // with it at startup.
    void* handle = module != nullptr ? static_cast<void*>(module) : ProgramModule();
    dlerror();
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        Fail(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}
