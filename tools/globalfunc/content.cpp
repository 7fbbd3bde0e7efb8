/*
 * Opens files for sequential reading and computes their 128-bit digests, feeding each block from
 * ReadBlocks to a Hasher, which owns its hash state until destroyed.
 */
#include "content.h"
#include <xxhash.h>

HANDLE OpenForReading(const CString& path) {
    // Sharing only reads keeps others from opening the file for writing while the handle is open.
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

Hasher::Hasher() : m_state(XXH3_createState()) {
    XXH3_128bits_reset(static_cast<XXH3_state_t*>(m_state));
}

Hasher::~Hasher() {
    XXH3_freeState(static_cast<XXH3_state_t*>(m_state));
}

void Hasher::Add(const char* bytes, size_t count) {
    XXH3_128bits_update(static_cast<XXH3_state_t*>(m_state), bytes, count);
}

Digest Hasher::Result() const {
    XXH128_hash_t hash = XXH3_128bits_digest(static_cast<const XXH3_state_t*>(m_state));
    return Digest{hash.high64, hash.low64};
}

std::optional<Digest> Hash(HANDLE file, ULONGLONG size, Block& block) {
    Hasher hasher;
    DWORD error = ReadBlocks(file, size, block, [&](const char* bytes, DWORD count) {
        hasher.Add(bytes, count);
        return static_cast<DWORD>(ERROR_SUCCESS);
    });
    if (error != ERROR_SUCCESS) {
        // A short read is reported only as a return value, so it must be stored for the caller
        // here.
        SetLastError(error);
        return std::nullopt;
    }
    return hasher.Result();
}

std::optional<Digest> HashFile(const CString& path, ULONGLONG size) {
    // Reused to spare an allocation per file, so calls must not overlap on different threads.
    static Block block;
    FileHandle file(OpenForReading(path));
    return file.Valid() ? Hash(file.Get(), size, block) : std::nullopt;
}
