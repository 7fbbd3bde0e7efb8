// Reading files whole or in blocks, and their content hashes (xxHash's 128-bit XXH3), for
// telling a copy from another file of the same size.
#pragma once

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>
#include <GlobalFunc.h>

using Digest = std::pair<unsigned long long, unsigned long long>;

HANDLE OpenForReading(const CString& path);

// A file handle closed with its owner.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle() {
        if (Valid())
            CloseHandle(m_handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// A block of a file in memory.
using Block = std::vector<char>;
constexpr size_t kBlock = 1 << 18;

// Reads exactly `size` bytes of an open file, block by block, giving each to `use` (which
// returns an error code). A file shorter than that has changed since it was listed:
// ERROR_HANDLE_EOF.
template <class Use> DWORD ReadBlocks(HANDLE file, ULONGLONG size, Block& block, Use use) {
    block.resize(kBlock);
    for (ULONGLONG left = size; left > 0;) {
        DWORD wanted = static_cast<DWORD>(std::min<ULONGLONG>(left, kBlock)), read = 0;
        if (!ReadFile(file, block.data(), wanted, &read, nullptr))
            return GetLastError();
        if (read != wanted)
            return ERROR_HANDLE_EOF;
        if (DWORD error = use(block.data(), read); error != ERROR_SUCCESS)
            return error;
        left -= read;
    }
    return ERROR_SUCCESS;
}

class Hasher {
public:
    Hasher();
    ~Hasher();
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;
    void Add(const char* bytes, size_t count);
    Digest Result() const;

private:
    void* m_state;
};

// The digest of the next `size` bytes of an open file; none, with the last error set, when
// they cannot be read.
std::optional<Digest> Hash(HANDLE file, ULONGLONG size, Block& block);
std::optional<Digest> HashFile(const CString& path, ULONGLONG size);
