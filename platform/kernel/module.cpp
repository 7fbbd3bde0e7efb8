// Modules are dlopen handles; the running program is dlopen(NULL).
#include <climits>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <unistd.h>
#include <windows.h>
#include "errors.h"
#include "paths.h"
#include "text.h"

using namespace platform;

namespace {

std::string ExecutablePath() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

HMODULE ProgramModule() {
    static HMODULE program = static_cast<HMODULE>(dlopen(nullptr, RTLD_LAZY));
    return program;
}

// The host file of a module, or empty when the handle names none.
std::string ModulePath(HMODULE module) {
    if (module == nullptr || module == ProgramModule())
        return ExecutablePath();
    struct link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
        return std::string();
    if (map->l_name[0] == 0)
        return ExecutablePath();
    char resolved[PATH_MAX];
    return realpath(map->l_name, resolved) != nullptr ? resolved : map->l_name;
}

} // namespace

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
        Dl_info info;
        if (dladdr(reinterpret_cast<const void*>(name), &info) == 0 || info.dli_fname == nullptr)
            return Fail(ERROR_MOD_NOT_FOUND);
        char resolved[PATH_MAX];
        std::string file =
            realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
        if (file == ExecutablePath())
            handle = ProgramModule();
        else if ((handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD)) != nullptr &&
                 (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))
            dlclose(handle);
    } else {
        std::optional<HostPath> path = ToHostPath(name);
        std::string file = path ? path->host : ToUtf8(name);
        handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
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
        windows.copy(buffer, size - 1);
        buffer[size - 1] = 0;
        Fail(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    SetLastError(ERROR_SUCCESS);
    return CopyToBuffer(windows, buffer, size);
}
