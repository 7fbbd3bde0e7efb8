// Global memory blocks. A fixed block's handle is its address; a movable block's handle is
// the address of its record, and its data is reached through GlobalLock. Every handle is kept
// in one table, so that a stray value is refused instead of being followed.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <windows.h>
#include "errors.h"

using namespace platform;

namespace {

struct Block {
    void* data;
    SIZE_T size;
    bool movable;
    UINT locks;
};

std::mutex g_lock;
std::unordered_map<HGLOBAL, Block> g_blocks;

// The block of a handle; a stray value sets ERROR_INVALID_HANDLE.
Block* Find(HGLOBAL memory) {
    auto found = g_blocks.find(memory);
    if (found == g_blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &found->second;
}

// malloc(0) may give null; a fixed block of no bytes still needs an address of its own.
void* Allocate(SIZE_T bytes, UINT flags) {
    void* data = (flags & GMEM_ZEROINIT) ? calloc(bytes ? bytes : 1, 1) : malloc(bytes ? bytes : 1);
    return data;
}

} // namespace

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    void* data = Allocate(bytes, flags);
    if (data == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bool movable = (flags & GMEM_MOVEABLE) != 0;
    std::lock_guard<std::mutex> guard(g_lock);
    // The movable block's handle is a byte of its own, distinct from every data address.
    HGLOBAL handle = movable ? static_cast<HGLOBAL>(new char) : data;
    g_blocks[handle] = Block{data, bytes, movable, 0};
    return handle;
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) {
    std::lock_guard<std::mutex> guard(g_lock);
    Block* block = Find(memory);
    if (block == nullptr)
        return nullptr;
    if (flags & GMEM_MODIFY)
        return memory;
    // Without GMEM_MOVEABLE a block that others may hold the address of must stay in place.
    bool mayMove = (flags & GMEM_MOVEABLE) || (block->movable && block->locks == 0);
    if (bytes > block->size && !mayMove) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* data = block->data;
    if (bytes > block->size || mayMove) {
        data = realloc(block->data, bytes ? bytes : 1);
        if (data == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    if ((flags & GMEM_ZEROINIT) && bytes > block->size)
        memset(static_cast<char*>(data) + block->size, 0, bytes - block->size);
    Block updated{data, bytes, block->movable, block->locks};
    if (block->movable) {
        *block = updated;
        return memory;
    }
    g_blocks.erase(memory);
    g_blocks[data] = updated;
    return data;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL memory) {
    std::lock_guard<std::mutex> guard(g_lock);
    Block* block = Find(memory);
    if (block == nullptr)
        return memory;
    free(block->data);
    if (block->movable)
        delete static_cast<char*>(memory);
    g_blocks.erase(memory);
    return nullptr;
}

LPVOID WINAPI GlobalLock(HGLOBAL memory) {
    std::lock_guard<std::mutex> guard(g_lock);
    Block* block = Find(memory);
    if (block == nullptr)
        return nullptr;
    if (block->movable && block->locks < GMEM_LOCKCOUNT)
        ++block->locks;
    return block->data;
}

BOOL WINAPI GlobalUnlock(HGLOBAL memory) {
    std::lock_guard<std::mutex> guard(g_lock);
    Block* block = Find(memory);
    if (block == nullptr)
        return FALSE;
    if (!block->movable || block->locks == 0)
        return Fail(block->movable ? ERROR_NOT_LOCKED : NO_ERROR);
    --block->locks;
    if (block->locks == 0)
        return Fail(NO_ERROR);
    return TRUE;
}

SIZE_T WINAPI GlobalSize(HGLOBAL memory) {
    std::lock_guard<std::mutex> guard(g_lock);
    Block* block = Find(memory);
    if (block == nullptr)
        return 0;
    return block->size;
}

UINT WINAPI GlobalFlags(HGLOBAL memory) {
    std::lock_guard<std::mutex> guard(g_lock);
    Block* block = Find(memory);
    if (block == nullptr)
        return GMEM_INVALID_HANDLE;
    return block->locks;
}

HGLOBAL WINAPI GlobalHandle(LPCVOID pointer) {
    std::lock_guard<std::mutex> guard(g_lock);
    for (const auto& [handle, block] : g_blocks)
        if (block.data == pointer)
            return handle;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}
