// Task memory and counted strings, which components and their callers free on either side.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <oleauto.h>

// Task memory comes straight from the C heap, so CoTaskMemFree is a plain free. A BSTR is one heap
// block: a 32-bit byte count, the characters, then a zero. Callers hold a pointer to the
// characters, and SysFreeString and SysStringByteLen step back over the count to reach the block's
// start.
LPVOID WINAPI CoTaskMemAlloc(SIZE_T bytes) {
    return std::malloc(bytes != 0 ? bytes : 1); // a zero-byte block is still a block
}

LPVOID WINAPI CoTaskMemRealloc(LPVOID memory, SIZE_T bytes) {
    // Zero bytes means free. When a nonzero request fails, realloc leaves the old block allocated
    // and the caller still owns it.
    if (bytes == 0) {
        std::free(memory);
        return nullptr;
    }
    return std::realloc(memory, bytes);
}

void WINAPI CoTaskMemFree(LPVOID memory) {
    std::free(memory);
}

BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length) {
    // The byte count must fit its 32 bits.
    if (length > (UINT_MAX - sizeof(DWORD) - sizeof(OLECHAR)) / sizeof(OLECHAR))
        return nullptr;
    // Leaves out the terminator: three characters store a count of 6 in a block of 4 + 6 + 2 = 12
    // bytes.
    DWORD bytes = length * sizeof(OLECHAR);
    auto* block = static_cast<BYTE*>(std::malloc(sizeof(DWORD) + bytes + sizeof(OLECHAR)));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    auto* string = reinterpret_cast<BSTR>(block + sizeof(DWORD));
    if (text != nullptr)
        std::memcpy(string, text, bytes);
    else
        std::memset(string, 0, bytes);
    string[length] = 0;
    return string;
}

BSTR WINAPI SysAllocString(const OLECHAR* text) {
    if (text == nullptr)
        return nullptr;
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length <= UINT_MAX ? SysAllocStringLen(text, static_cast<UINT>(length)) : nullptr;
}

void WINAPI SysFreeString(BSTR text) {
    if (text != nullptr)
        std::free(reinterpret_cast<BYTE*>(text) - sizeof(DWORD));
}

UINT WINAPI SysStringByteLen(BSTR text) {
    if (text == nullptr)
        return 0;
    DWORD bytes;
    std::memcpy(&bytes, reinterpret_cast<BYTE*>(text) - sizeof(DWORD), sizeof bytes);
    return bytes;
}

UINT WINAPI SysStringLen(BSTR text) {
    return SysStringByteLen(text) / sizeof(OLECHAR);
}
