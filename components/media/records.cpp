/*
 * Converts between the engine's UTF-8 values and the public records with their UTF-16 texts, and
 * turns engine statuses into HRESULTs. On reading, the COM classes map the path, call the engine
 * and pass its findings to a Fill function; on writing, ChangesOf or IdentifierOf first checks the
 * record and produces the engine's values. Texts in filled tag and comment records are allocated
 * with CoTaskMemAlloc and belong to the caller. Those records are built in a local copy and
 * assigned at the end, so a failure leaves the caller's record as it was.
 */
#include "records.h"
#include <algorithm>
#include <cstring>
#include <vfwmsgs.h>
#include "hostpath.h"

namespace media {
namespace {

std::u16string Wide(const std::string& text) {
    // The first call only measures, the second converts. The size is passed explicitly, so no
    // terminator is counted: "é" is 2 bytes in and 1 character out. An empty text measures 0 and
    // stays empty.
    int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string wide(static_cast<size_t>(length), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

// The reverse of Wide, with the same two passes. The length is a parameter because IdentifierOf
// reads from an array of fixed size.
std::string Utf8(const WCHAR* text, size_t length) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr,
                                   nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), narrow.data(), size, nullptr,
                        nullptr);
    return narrow;
}

size_t Length(const WCHAR* text) {
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

// A copy the caller frees with CoTaskMemFree; null when out of memory.
LPWSTR Allocated(const std::u16string& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return copy;
}

template <size_t N> void CopyName(char (&target)[N], const std::string& name) {
    std::memset(target, 0, N);
    // Names longer than N - 1 bytes are cut so that the last byte stays zero: with N = 4, "opus"
    // is stored as "opu".
    std::memcpy(target, name.data(), std::min(name.size(), N - 1));
}

// Large values stop at the LONG maximum instead of wrapping to negative: 3000000000 becomes
// 2147483647.
LONG Clamped(long long value) {
    return static_cast<LONG>(std::min<long long>(value, 0x7FFFFFFF));
}

} // namespace

HRESULT ToHResult(Status status) {
    switch (status) {
    case Status::Ok:
        return S_OK;
    case Status::NotFound:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case Status::PathNotFound:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case Status::AccessDenied:
    case Status::NotAFile: // Windows refuses to open a folder as a file the same way
        return E_ACCESSDENIED;
    case Status::UnknownFormat:
        return VFW_E_UNKNOWN_FILE_TYPE;
    case Status::NotSupported:
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    case Status::IoError:
        return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    }
    // Reached only by a value outside the enumeration, as each status has its case above.
    return E_FAIL;
}

bool HostPathOf(LPCWSTR path, std::string& host, HRESULT& failure) {
    std::optional<platform::HostPath> mapped = platform::ToHostPath(path);
    if (!mapped) {
        // Read at once, before another call can overwrite the thread's last error.
        failure = HRESULT_FROM_WIN32(GetLastError());
        return false;
    }
    host = mapped->host;
    return true;
}

void FillStreams(const StreamFacts& facts, QelMovieInfo& record) {
    // Clears what the assignments below do not set, including padding and whatever the caller's
    // record held before.
    std::memset(&record, 0, sizeof record);
    record.bDescribed = 1;
    record.nAudioFormat = facts.audioFormat;
    record.nBitRate = Clamped(facts.bitRate);
    record.bHasVideo = facts.hasVideo;
    record.nWidth = facts.width;
    record.nHeight = facts.height;
    record.nVideoBitRate = Clamped(facts.videoBitRate);
    record.dFrameRate = facts.frameRate;
    CopyName(record.szVideoCodec, facts.videoCodec);
    record.dVideoLength = facts.videoLengthMs;
    record.bHasAudio = facts.hasAudio;
    record.nSampleRate = facts.sampleRate;
    record.nChannels = facts.channels;
    record.nAudioBitRate = Clamped(facts.audioBitRate);
    CopyName(record.szAudioCodec, facts.audioCodec);
    record.dAudioLength = facts.audioLengthMs;
}

HRESULT FillTags(const Tags& tags, QelMetaInfo& record) {
    QelMetaInfo filled = {};
    // Ties each tag to its text field and its bit in dwFields, so one loop treats the five alike.
    // The members are references, so writing `field` writes into `filled`.
    struct {
        const std::optional<std::string>& value;
        LPWSTR& field;
        DWORD bit;
    } texts[] = {
        {tags.title, filled.pszTitle, QEL_META_TITLE},
        {tags.artist, filled.pszArtist, QEL_META_ARTIST},
        {tags.album, filled.pszAlbum, QEL_META_ALBUM},
        {tags.genre, filled.pszGenre, QEL_META_GENRE},
        {tags.comment, filled.pszComment, QEL_META_COMMENT},
    };
    for (auto& text : texts) {
        // An unset tag leaves a null pointer and a clear bit. A tag that is set but empty still
        // gets its bit and an allocated empty string.
        if (!text.value)
            continue;
        text.field = Allocated(Wide(*text.value));
        if (text.field == nullptr) {
            // The caller never sees this record, so the texts already allocated must be freed
            // here; the fields not yet reached are still null.
            QelFreeMetaInfo(&filled);
            return E_OUTOFMEMORY;
        }
        filled.dwFields |= text.bit;
    }
    if (tags.year) {
        filled.nYear = Clamped(*tags.year);
        filled.dwFields |= QEL_META_YEAR;
    }
    if (tags.track) {
        filled.nTrack = Clamped(*tags.track);
        filled.dwFields |= QEL_META_TRACK;
    }
    record = filled;
    return S_OK;
}

HRESULT FillComments(const OggComments& comments, QelOggInfo& record) {
    QelOggInfo filled = {};
    filled.pszVendor = Allocated(Wide(comments.vendor));
    // The vendor is the first allocation, so there is nothing to free yet.
    if (filled.pszVendor == nullptr)
        return E_OUTOFMEMORY;
    // Without comments the array pointer stays null and the count 0.
    if (!comments.fields.empty()) {
        size_t bytes = comments.fields.size() * sizeof(LPWSTR);
        filled.ppszComments = static_cast<LPWSTR*>(CoTaskMemAlloc(bytes));
        if (filled.ppszComments == nullptr) {
            QelFreeOggInfo(&filled);
            return E_OUTOFMEMORY;
        }
        for (const auto& [name, value] : comments.fields) {
            LPWSTR text = Allocated(Wide(name + "=" + value));
            if (text == nullptr) {
                QelFreeOggInfo(&filled);
                return E_OUTOFMEMORY;
            }
            // The count rises only once a text is in its slot, as the rest of the array is
            // uninitialised. If the third of three texts fails, nComments is 2 and the cleanup is
            // told of just the two valid pointers.
            filled.ppszComments[filled.nComments++] = text;
        }
    }
    record = filled;
    return S_OK;
}

HRESULT FillIdentifier(const std::string& identifier, QelGraceTagID& record) {
    std::u16string wide = Wide(identifier);
    constexpr size_t kCapacity = sizeof record.szID / sizeof record.szID[0];
    // Equal is already too long, since the terminator needs a place: a capacity of 4 would take 3
    // characters. The check precedes any write, so the record is untouched on failure.
    if (wide.size() >= kCapacity)
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    std::memset(record.szID, 0, sizeof record.szID);
    std::memcpy(record.szID, wide.data(), wide.size() * sizeof(WCHAR));
    return identifier.empty() ? S_FALSE : S_OK;
}

HRESULT ChangesOf(const QelMetaInfo& record, Tags& changes) {
    // Refusing negative numbers here is what makes the casts to unsigned below keep their value;
    // -1 would otherwise become 4294967295.
    if ((record.dwFields & ~DWORD(QEL_META_ALL)) != 0 || record.nYear < 0 || record.nTrack < 0)
        return E_INVALIDARG;
    changes = Tags();
    struct {
        LPCWSTR value;
        std::optional<std::string>& change;
        DWORD bit;
    } texts[] = {
        {record.pszTitle, changes.title, QEL_META_TITLE},
        {record.pszArtist, changes.artist, QEL_META_ARTIST},
        {record.pszAlbum, changes.album, QEL_META_ALBUM},
        {record.pszGenre, changes.genre, QEL_META_GENRE},
        {record.pszComment, changes.comment, QEL_META_COMMENT},
    };
    for (auto& text : texts)
        if (record.dwFields & text.bit)
            text.change = text.value != nullptr ? Utf8(text.value, Length(text.value)) : "";
    if (record.dwFields & QEL_META_YEAR)
        changes.year = static_cast<unsigned>(record.nYear);
    if (record.dwFields & QEL_META_TRACK)
        changes.track = static_cast<unsigned>(record.nTrack);
    return S_OK;
}

HRESULT IdentifierOf(const QelGraceTagID& record, std::string& identifier) {
    constexpr size_t kCapacity = sizeof record.szID / sizeof record.szID[0];
    size_t length = 0;
    // The bound is tested before the character, so an array without a terminator is not read past
    // its end. Such an array stops at kCapacity and is refused below.
    while (length < kCapacity && record.szID[length] != 0)
        ++length;
    if (length == kCapacity)
        return E_INVALIDARG;
    identifier = Utf8(record.szID, length);
    return S_OK;
}

} // namespace media
