// Version resources of PE files. Every offset read from the file or from a version block is
// checked against what is really there before it is used: a truncated or hostile file gives
// an error, never a read outside the file or the block.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <windows.h>
#include "errors.h"
#include "files.h"
#include "hostpath.h"

using namespace platform;

namespace {

// Numeric id that the first level of the resource tree is searched for; entries named by a string
// never match it.
constexpr WORD kResourceVersion = 16;
// A version block measures itself in a WORD, so nothing beyond this belongs to it.
constexpr DWORD kLargestBlock = 0xFFFF;

// Copies rather than casts, because the fields read here can lie at any byte offset and a cast
// pointer might be misaligned. Nothing is bounds-checked: the caller must already know that
// sizeof(T) bytes are there.
template <typename T> T Get(const BYTE* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Owns one descriptor and remembers the file's size, against which reads are checked. Copying is
// disabled because two owners would close the same descriptor.
class HostFile {
public:
    explicit HostFile(const std::string& path) : m_fd(OpenHostFile(path, O_RDONLY)) {
        struct stat info;
        // When the open failed, fstat is not reached, so errno still describes the open for
        // ReadVersionBlock. Anything but a regular file keeps size 0, so reading even one byte
        // from it fails.
        if (m_fd >= 0 && fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode))
            m_size = static_cast<ULONGLONG>(info.st_size);
    }
    ~HostFile() {
        if (m_fd >= 0)
            close(m_fd);
    }
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    bool Opened() const { return m_fd >= 0; }

    // Reads exactly `size` bytes at `offset`, or nothing.
    bool Read(ULONGLONG offset, DWORD size, BYTE* out) const {
        // The offset is compared first so that the subtraction cannot wrap below zero, and the sum
        // offset + size, which could overflow, is never formed.
        if (offset > m_size || size > m_size - offset)
            return false;
        DWORD done = 0;
        // pread may return fewer bytes than asked, so the loop goes on from where it stopped. A
        // return of 0 means the file ended early, for instance because it shrank after its size
        // was taken, and counts as failure.
        while (done < size) {
            ssize_t got = pread(m_fd, out + done, size - done, static_cast<off_t>(offset + done));
            if (got <= 0)
                return false;
            done += static_cast<DWORD>(got);
        }
        return true;
    }
    template <typename T> std::optional<T> Read(ULONGLONG offset) const {
        BYTE bytes[sizeof(T)];
        if (!Read(offset, sizeof bytes, bytes))
            return std::nullopt;
        return Get<T>(bytes);
    }

private:
    int m_fd;
    ULONGLONG m_size = 0;
};

struct Section {
    DWORD virtualAddress;
    DWORD virtualSize;
    DWORD rawSize;
    DWORD rawOffset;
};

// Translates addresses of the loaded image into file offsets through the section table. It keeps
// only a reference to the file, which must outlive it, and finds no address until Load has filled
// the table.
class PeImage {
public:
    explicit PeImage(const HostFile& file) : m_file(file) {}

    // The resource directory's address, or nothing when the file is no PE image with one.
    std::optional<DWORD> Load() {
        // Call it once per object, since it appends to the section table. The old header starts
        // with "MZ" and holds at 0x3C the offset of the "PE" signature; the section count,
        // optional header size and optional header follow at 6, 20 and 24 bytes from there.
        auto magic = m_file.Read<WORD>(0);
        auto header = m_file.Read<DWORD>(0x3C);
        if (!magic || *magic != 0x5A4D || !header)
            return std::nullopt;
        auto signature = m_file.Read<DWORD>(*header);
        auto sections = m_file.Read<WORD>(ULONGLONG{*header} + 6);
        auto optionalSize = m_file.Read<WORD>(ULONGLONG{*header} + 20);
        ULONGLONG optional = ULONGLONG{*header} + 24;
        auto kind = m_file.Read<WORD>(optional);
        if (!signature || *signature != 0x00004550 || !sections || !optionalSize || !kind)
            return std::nullopt;
        // PE32 and PE32+ differ in where the directory count and the directories are.
        ULONGLONG countAt = *kind == 0x20B ? 108 : *kind == 0x10B ? 92 : 0;
        if (countAt == 0)
            return std::nullopt;
        constexpr DWORD kResourceEntry = 2;
        // The directories start 4 bytes after their count, 8 bytes each, and resources are the
        // third: 108 + 4 + 16 = 128 for PE32+, 92 + 4 + 16 = 112 for PE32. The entry must be both
        // counted and inside the optional header's stated size, or the bytes there would belong to
        // the section table.
        ULONGLONG entryAt = countAt + 4 + kResourceEntry * 8;
        auto count = m_file.Read<DWORD>(optional + countAt);
        if (!count || *count <= kResourceEntry || entryAt + 8 > *optionalSize)
            return std::nullopt;
        auto resources = m_file.Read<DWORD>(optional + entryAt);
        // The section table follows the optional header, so its place depends on the stated size
        // and not on the PE kind.
        ULONGLONG table = optional + *optionalSize;
        for (WORD i = 0; i < *sections; ++i) {
            BYTE row[40];
            if (!m_file.Read(table + i * 40ULL, sizeof row, row))
                return std::nullopt;
            m_sections.push_back({Get<DWORD>(row + 12), Get<DWORD>(row + 8), Get<DWORD>(row + 16),
                                  Get<DWORD>(row + 20)});
        }
        if (!resources || *resources == 0)
            return std::nullopt;
        return *resources;
    }

    // The file offset of `size` bytes at an address, when a section's file data holds them.
    std::optional<ULONGLONG> Offset(DWORD address, DWORD size) const {
        for (const Section& section : m_sections) {
            if (address < section.virtualAddress)
                continue;
            ULONGLONG within = address - section.virtualAddress;
            // The range must lie within one section's file data. With a section at 0x4000, raw
            // size 0x600 and raw offset 0x1200, 4 bytes at 0x4010 give 0x1210, while 4 bytes at
            // 0x45FE end at 0x602 and are refused. The sum is 64-bit and cannot wrap.
            if (within + size <= section.rawSize)
                return ULONGLONG{section.rawOffset} + within;
        }
        return std::nullopt;
    }

    template <typename T> std::optional<T> ReadAt(DWORD address) const {
        auto offset = Offset(address, sizeof(T));
        return offset ? m_file.Read<T>(*offset) : std::nullopt;
    }
    bool ReadAt(DWORD address, DWORD size, BYTE* out) const {
        auto offset = Offset(address, size);
        return offset && m_file.Read(*offset, size, out);
    }

private:
    const HostFile& m_file;
    std::vector<Section> m_sections;
};

// One step down the resource tree: the entry with `id`, or with no id the first entry. Entry
// offsets count from the start of the resource directory.
std::optional<DWORD> Descend(const PeImage& image, DWORD root, DWORD directory,
                             std::optional<WORD> id, bool wantDirectory) {
    // A directory is a 16-byte header, with its counts of named and numbered entries at 12 and 14,
    // followed by 8-byte entries, the named ones first.
    auto named = image.ReadAt<WORD>(root + directory + 12);
    auto numbered = image.ReadAt<WORD>(root + directory + 14);
    if (!named || !numbered)
        return std::nullopt;
    DWORD entries = DWORD{*named} + *numbered;
    for (DWORD i = 0; i < entries; ++i) {
        DWORD at = root + directory + 16 + i * 8;
        auto name = image.ReadAt<DWORD>(at);
        auto target = image.ReadAt<DWORD>(at + 4);
        if (!name || !target)
            return std::nullopt;
        // The top bit of the name marks a string name, so such an entry cannot equal an id.
        if (id && ((*name & 0x80000000) != 0 || *name != *id))
            continue;
        // The top bit of the target tells a subdirectory from a data entry. The first matching
        // entry decides: if it is of the wrong kind the search fails without trying later ones.
        bool isDirectory = (*target & 0x80000000) != 0;
        if (isDirectory != wantDirectory)
            return std::nullopt;
        return *target & 0x7FFFFFFF;
    }
    return std::nullopt;
}

// The file's version block, or the error that says why there is none.
std::optional<std::vector<BYTE>> ReadVersionBlock(LPCWSTR path) {
    std::optional<HostPath> host = path != nullptr ? ToHostPath(path) : std::nullopt;
    if (!host) {
        Fail(path != nullptr ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    HostFile file(host->host);
    if (!file.Opened()) {
        if (errno == ENOENT)
            Fail(MissingPathError(host->host));
        else
            FailWithErrno();
        return std::nullopt;
    }
    PeImage image(file);
    std::optional<DWORD> root = image.Load();
    if (!root) {
        Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
        return std::nullopt;
    }
    std::optional<DWORD> names = Descend(image, *root, 0, kResourceVersion, true);
    if (!names) {
        Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return std::nullopt;
    }
    // Below the type come names and then languages; the first of each is taken, whatever its id.
    std::optional<DWORD> languages = Descend(image, *root, *names, std::nullopt, true);
    std::optional<DWORD> entry =
        languages ? Descend(image, *root, *languages, std::nullopt, false) : std::nullopt;
    // The data entry holds an image address, not an offset from the resource directory, so it goes
    // to ReadAt below without the root added.
    auto address = entry ? image.ReadAt<DWORD>(*root + *entry) : std::nullopt;
    auto size = entry ? image.ReadAt<DWORD>(*root + *entry + 4) : std::nullopt;
    std::vector<BYTE> block;
    // Six bytes are the three WORDs that open a block. The resource may be larger than the block,
    // which is cut to its own length: a resource of 0x400 bytes whose block says 0x3A4 yields
    // 0x3A4. A length under 6 or beyond the bytes read rejects the block.
    if (address && size && *size >= 6) {
        block.resize(std::min(*size, kLargestBlock));
        WORD length = 0;
        if (!image.ReadAt(*address, static_cast<DWORD>(block.size()), block.data()) ||
            (length = Get<WORD>(block.data())) < 6 || length > block.size())
            block.clear();
        else
            block.resize(length);
    }
    if (block.empty()) {
        Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
        return std::nullopt;
    }
    return block;
}

// Rounds up to a multiple of 4: 38 gives 40, and 40 stays 40. Offsets count from the start of the
// block, so the result does not depend on where the block lies in memory.
constexpr size_t Align4(size_t offset) {
    return (offset + 3) & ~size_t{3};
}

// A node of a version block: length, value length, type, key, value, then its children.
struct Node {
    size_t start;
    size_t end;
    std::u16string key;
    size_t value;
    size_t valueBytes;
    UINT valueLength; // as VerQueryValueW reports it: bytes, or characters for text
    size_t children;
};

// Parses the node at `start`, which must fit below `limit`. For a root with the key
// VS_VERSION_INFO, 15 characters from offset 6 put the terminator at 36, so the value starts at
// Align4(38) = 40; with 52 value bytes the children start at 92.
std::optional<Node> ReadNode(const BYTE* block, size_t start, size_t limit) {
    if (start + 6 > limit)
        return std::nullopt;
    WORD length = Get<WORD>(block + start);
    WORD valueLength = Get<WORD>(block + start + 2);
    WORD type = Get<WORD>(block + start + 4);
    if (length < 6 || start + length > limit)
        return std::nullopt;
    Node node{start, start + length, {}, 0, 0, 0, 0};
    size_t at = start + 6;
    for (;; at += 2) {
        if (at + 2 > node.end)
            return std::nullopt;
        char16_t c = Get<char16_t>(block + at);
        if (c == 0)
            break;
        node.key += c;
    }
    // Padding may run past a node that ends right after its key or value; clamping to the end
    // keeps the subtraction below from wrapping and leaves an empty value or no children.
    node.value = std::min(Align4(at + 2), node.end);
    // Type 1 is text, whose length counts characters. A stated 10 asks for 20 bytes; if only 12
    // remain, the value is cut to 12 and reported as 6 characters.
    node.valueBytes =
        std::min<size_t>(type == 1 ? valueLength * 2u : valueLength, node.end - node.value);
    node.valueLength =
        type == 1 ? static_cast<UINT>(node.valueBytes / 2) : static_cast<UINT>(node.valueBytes);
    node.children = std::min(Align4(node.value + node.valueBytes), node.end);
    return node;
}

// Looks only at direct children and ignores case. A child that cannot be parsed ends the search,
// since the place of the next one depends on its length.
std::optional<Node> FindChild(const BYTE* block, const Node& parent, std::u16string_view key) {
    for (size_t at = parent.children; at + 6 <= parent.end;) {
        std::optional<Node> child = ReadNode(block, at, parent.end);
        if (!child)
            return std::nullopt;
        // Both names are copied because the upper-casing works in place, and `key` is a slice of
        // the caller's path with no terminator of its own.
        std::u16string a = child->key, b(key);
        CharUpperBuffW(a.data(), static_cast<DWORD>(a.size()));
        CharUpperBuffW(b.data(), static_cast<DWORD>(b.size()));
        if (a == b)
            return child;
        // ReadNode accepts no length under 6, so each step moves forward and the loop ends.
        at = Align4(child->end);
    }
    return std::nullopt;
}

} // namespace

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR path, LPDWORD handle) {
    if (handle != nullptr)
        *handle = 0;
    std::optional<std::vector<BYTE>> block = ReadVersionBlock(path);
    if (!block)
        return 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(block->size());
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR path, DWORD, DWORD size, LPVOID data) {
    if (data == nullptr || size == 0)
        return Fail(ERROR_INVALID_PARAMETER);
    std::optional<std::vector<BYTE>> block = ReadVersionBlock(path);
    if (!block)
        return FALSE;
    // A larger buffer keeps its remaining bytes as they were; a smaller one gets the beginning of
    // the block and the call still succeeds.
    DWORD copied = std::min(size, static_cast<DWORD>(block->size()));
    std::memcpy(data, block->data(), copied);
    if (copied < block->size() && copied >= sizeof(WORD)) {
        // VerQueryValueW is given no size and takes the block's extent from this first WORD. A
        // 900-byte block copied into 400 bytes must therefore say 400, or later queries would read
        // past the caller's buffer.
        WORD length = static_cast<WORD>(copied);
        std::memcpy(data, &length, sizeof length);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* value, PUINT length) {
    if (block == nullptr || subBlock == nullptr || value == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const BYTE* bytes = static_cast<const BYTE*>(block);
    std::optional<Node> node = ReadNode(bytes, 0, Get<WORD>(bytes));
    // Walks one node down per path part and stops as soon as one is missing. Empty parts are
    // skipped, so "\" yields the root's value, and "\StringFileInfo\040904B0\CompanyName" takes
    // three steps after its leading backslash.
    for (std::u16string_view rest(subBlock); node && !rest.empty();) {
        size_t slash = rest.find(u'\\');
        std::u16string_view part = rest.substr(0, slash);
        rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
        if (!part.empty())
            node = FindChild(bytes, *node, part);
    }
    // On failure neither output is written. On success the pointer leads into the caller's block,
    // so it lasts only as long as that buffer.
    if (!node)
        return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
    *value = const_cast<BYTE*>(bytes + node->value);
    if (length != nullptr)
        *length = node->valueLength;
    return TRUE;
}
