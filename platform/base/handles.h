// Kernel handles: one table of live objects of every kind, so that a stale or forged handle,
// or one of another kind, is an error (ERROR_INVALID_HANDLE), never a crash or another object.
#pragma once

#include <memory>
#include <winbase.h>

namespace platform {

// Every kind of object behind a kernel handle.
enum class HandleKind : uint8_t {
    File,
    Search, // FindFirstFileW's; closed by FindClose alone
    Key,    // an open registry key
    Process,
    Snapshot, // CreateToolhelp32Snapshot's list of processes
};

class KernelObject {
public:
    explicit KernelObject(HandleKind k) : kind(k) {}
    virtual ~KernelObject() = default;
    const HandleKind kind;
};

// The base of the object behind a handle of one kind: LookupHandle<T> finds it by T::kKind.
template <HandleKind K> class KernelObjectOf : public KernelObject {
public:
    static constexpr HandleKind kKind = K;
    KernelObjectOf() : KernelObject(K) {}
};

PLATFORM_CXX_API HANDLE AddHandle(std::shared_ptr<KernelObject> object);
// The object behind a handle if it is of `kind`, without touching the last error.
PLATFORM_CXX_API std::shared_ptr<KernelObject> FindHandle(HANDLE handle, HandleKind kind);

// The object behind a handle if it is a T; sets ERROR_INVALID_HANDLE otherwise.
template <typename T> std::shared_ptr<T> LookupHandle(HANDLE handle) {
    std::shared_ptr<KernelObject> object = FindHandle(handle, T::kKind);
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return std::static_pointer_cast<T>(object);
}

// Takes a handle out of the table; false, without touching the last error, unless it names an
// object of `kind`. The object goes when its last user lets it go.
PLATFORM_CXX_API bool RemoveHandle(HANDLE handle, HandleKind kind);
// CloseHandle's removal: any kind but a search, which is no kernel object on Windows.
PLATFORM_CXX_API bool RemoveKernelHandle(HANDLE handle);

} // namespace platform
