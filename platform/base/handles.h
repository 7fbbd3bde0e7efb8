// Kernel handles: one table of live objects, so that a stale or forged handle is an error
// (ERROR_INVALID_HANDLE), never a crash.
#pragma once

#include <memory>
#include <winbase.h>

namespace platform {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Search handles close with FindClose, everything else with CloseHandle.
    virtual bool IsSearch() const { return false; }
};

PLATFORM_CXX_API HANDLE AddHandle(std::shared_ptr<KernelObject> object);
PLATFORM_CXX_API std::shared_ptr<KernelObject> FindHandle(HANDLE handle);

// The object behind a handle if it is a T; sets ERROR_INVALID_HANDLE otherwise.
template <typename T> std::shared_ptr<T> LookupHandle(HANDLE handle) {
    std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(FindHandle(handle));
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

// Takes a handle out of the table; false (ERROR_INVALID_HANDLE) unless it names an object
// whose IsSearch() equals `search`.
PLATFORM_CXX_API bool RemoveHandle(HANDLE handle, bool search);

} // namespace platform
