/*
 * Maps handle values to shared objects under one mutex. Finding a handle gives out a further
 * reference and removing it drops only the table's own, so an object removed while another thread
 * uses it lives until that thread lets go.
 */
#include <mutex>
#include <unordered_map>
#include <windows.h>
#include "handles.h"

namespace platform {
namespace {

std::mutex g_mutex;
std::unordered_map<HANDLE, std::shared_ptr<KernelObject>> g_handles;
// Guarded by g_mutex. The first handles are 0x100 and 0x104, so a null handle is not among them.
uintptr_t g_next = 0x100;

template <typename Accepts> bool Remove(HANDLE handle, Accepts accepts) {
    std::shared_ptr<KernelObject> object;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto found = g_handles.find(handle);
        if (found == g_handles.end() || !accepts(found->second->kind))
            return false;
        // A destructor that ran under the lock and used the table again would deadlock, as
        // std::mutex is not recursive.
        object = std::move(found->second);
        g_handles.erase(found);
    }
    return true; // the object is released outside the lock
}

} // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Handles are multiples of 4, as on Windows, and never reused within a process.
    HANDLE handle = reinterpret_cast<HANDLE>(g_next);
    g_next += 4;
    g_handles.emplace(handle, std::move(object));
    return handle;
}

std::shared_ptr<KernelObject> FindHandle(HANDLE handle, HandleKind kind) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto found = g_handles.find(handle);
    if (found == g_handles.end() || found->second->kind != kind)
        return nullptr;
    return found->second;
}

bool RemoveHandle(HANDLE handle, HandleKind kind) {
    return Remove(handle, [kind](HandleKind found) { return found == kind; });
}

bool RemoveKernelHandle(HANDLE handle) {
    return Remove(handle, [](HandleKind found) { return found != HandleKind::Search; });
}

} // namespace platform
