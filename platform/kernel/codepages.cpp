// Code-page conversions with Win32's conventions. Single-byte code pages become a pair of tables
// built once, from Windows' own answers (platform/nls, written by tools/nlsdump) where we have
// them and from iconv otherwise; double-byte ones go through iconv on every call, with Windows'
// look-alikes for what they lack.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <windows.h>
#include "errors.h"
#include "registry.h"
#include "text.h"

using namespace platform;

namespace {

// The binary searches in RowsOf and FindRow need every row table sorted by page and then by
// `from`, as operator< orders them. `to` takes no part in the order, so of two rows with the same
// page and `from`, FindRow would return the first.
struct PageRow {
    uint16_t page;
    uint16_t from;
    uint16_t to;
    bool operator<(const PageRow& other) const {
        return page != other.page ? page < other.page : from < other.from;
    }
};

constexpr uint16_t kTabledPages[] = {
#include "../nls/pages.inc"
};
// `from` is a byte and `to` the UTF-16 unit it reads as. FromTables starts from the identity
// mapping, so only bytes that differ from it need a row. `from` indexes a 256-entry array
// unchecked and must stay below 256.
constexpr PageRow kDecodeRows[] = {
#include "../nls/decode.inc"
};
constexpr PageRow kGlyphRows[] = {
#include "../nls/glyphs.inc"
};
// Windows' look-alikes; the bytes of a double-byte character have the lead byte high.
constexpr PageRow kBestFitRows[] = {
#include "../nls/bestfit.inc"
};

// The comparator looks at the page alone, so the range spans all rows of that page, and it is
// empty (both pointers equal) for a page without rows.
template <size_t N>
std::pair<const PageRow*, const PageRow*> RowsOf(const PageRow (&rows)[N], UINT page) {
    return std::equal_range(std::begin(rows), std::end(rows), PageRow{uint16_t(page), 0, 0},
                            [](const PageRow& a, const PageRow& b) { return a.page < b.page; });
}

// lower_bound yields the first row not below the key, which may belong to another character or
// page. That is why both fields are compared before the row counts as found.
template <size_t N> const PageRow* FindRow(const PageRow (&rows)[N], UINT page, char16_t from) {
    const PageRow key{uint16_t(page), from, 0};
    const PageRow* found = std::lower_bound(std::begin(rows), std::end(rows), key);
    return found != std::end(rows) && found->page == key.page && found->from == from ? found
                                                                                     : nullptr;
}

bool IsTabled(UINT page) {
    return std::find(std::begin(kTabledPages), std::end(kTabledPages), page) !=
           std::end(kTabledPages);
}

// One object per code page is shared by all callers of Lookup for the life of the process, on
// whatever thread they run. The conversions are therefore const, and an implementation must keep
// per-call state, such as an iconv descriptor, in local variables.
class CodePage {
public:
    virtual ~CodePage() = default;
    // False under MB_ERR_INVALID_CHARS when the bytes are not valid in this code page.
    virtual bool Decode(std::string_view bytes, DWORD flags, std::u16string& out) const = 0;
    // Characters without a mapping (without a look-alike, or any under WC_NO_BEST_FIT_CHARS)
    // become `fallback` and set `usedDefault`; false under WC_ERR_INVALID_CHARS.
    virtual bool Encode(std::u16string_view text, std::string_view fallback, DWORD flags,
                        std::string& out, bool& usedDefault) const = 0;
    // What stands for a character the page lacks: its own question mark.
    virtual std::string DefaultChar() const { return "?"; }
    // The flags each direction accepts, and whether a default character may be asked for.
    virtual DWORD DecodeFlags() const {
        return MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    }
    // WC_ERR_INVALID_CHARS is absent, so WideCharToMultiByte refuses it with ERROR_INVALID_FLAGS
    // for pages that keep this set; Utf8Page accepts that flag and no other.
    virtual DWORD EncodeFlags() const {
        return WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
               WC_NO_BEST_FIT_CHARS;
    }
    virtual bool TakesDefaultChar() const { return true; }
};

// Validity is judged by a round trip: the result is converted back and compared with the input, so
// anything the conversion had to replace or drop shows up as a difference. `out` is filled even
// when the answer is false.
class Utf8Page : public CodePage {
public:
    bool Decode(std::string_view bytes, DWORD flags, std::u16string& out) const override {
        out = FromUtf8(bytes);
        return !(flags & MB_ERR_INVALID_CHARS) || ToUtf8(out) == bytes;
    }
    // The fallback and `usedDefault` can be ignored here, because TakesDefaultChar makes
    // WideCharToMultiByte turn away callers that ask for either.
    bool Encode(std::u16string_view text, std::string_view, DWORD flags, std::string& out,
                bool&) const override {
        out = ToUtf8(text);
        return !(flags & WC_ERR_INVALID_CHARS) || FromUtf8(out) == text;
    }
    DWORD DecodeFlags() const override { return MB_ERR_INVALID_CHARS; }
    DWORD EncodeFlags() const override { return WC_ERR_INVALID_CHARS; }
    bool TakesDefaultChar() const override { return false; }
};

// Owns one iconv descriptor; copying is deleted because two owners would close it twice. The
// descriptor carries shift state, so an object must not be used by two threads at once. Convert
// does not check the handle, so Valid has to be settled before it is called.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_handle(iconv_open(to, from)) {}
    ~Iconv() {
        if (Valid())
            iconv_close(m_handle);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool Valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    // Converts the whole input; false at the first byte sequence it cannot convert.
    bool Convert(const char* input, size_t inputBytes, std::string& out, size_t* consumed) {
        // Puts the descriptor back into its initial state, so that a conversion that stopped
        // halfway does not influence this one.
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input);
        size_t left = inputBytes;
        char buffer[256];
        // E2BIG only means the 256-byte buffer is full, so the loop empties it into `out` and goes
        // on. Any other error ends the conversion, including a sequence cut off by the end of the
        // input. What was converted before it stays in `out`, and `consumed` points at the
        // offending byte: with 5 bytes given and 2 left, it is 3.
        while (left > 0) {
            char* outPtr = buffer;
            size_t room = sizeof buffer;
            size_t result = iconv(m_handle, &in, &left, &outPtr, &room);
            out.append(buffer, static_cast<size_t>(outPtr - buffer));
            if (result == static_cast<size_t>(-1) && errno != E2BIG) {
                *consumed = inputBytes - left;
                return false;
            }
        }
        *consumed = inputBytes;
        // A stateful encoding (UTF-7) writes what it still holds when told the input ended.
        char* outPtr = buffer;
        size_t room = sizeof buffer;
        iconv(m_handle, nullptr, nullptr, &outPtr, &room);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        return true;
    }

private:
    iconv_t m_handle;
};

// Assembles units byte by byte, so the result does not depend on the host's byte order. The casts
// to unsigned char prevent sign extension, which would turn a low byte 0xE9 into 0xFFE9. An odd
// byte at the end is dropped.
std::u16string FromUtf16le(const std::string& bytes) {
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return out;
}

std::string ToUtf16le(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Converts by table lookup alone once built. Both factories fill m_toUnicode first, because Invert
// derives the encoding table from it and m_glyphs starts as a copy of it.
class SingleBytePage : public CodePage {
public:
    static std::unique_ptr<CodePage> FromTables(UINT codePage) {
        auto page = std::make_unique<SingleBytePage>();
        for (int b = 0; b < 256; ++b)
            page->m_toUnicode[b] = static_cast<char16_t>(b);
        // The decode rows must be applied before Invert runs, or the encoding table would reflect
        // the identity mapping instead of the page.
        auto [first, last] = RowsOf(kDecodeRows, codePage);
        for (const PageRow* row = first; row != last; ++row)
            page->m_toUnicode[row->from] = row->to;
        page->Invert(codePage);
        std::copy(std::begin(page->m_toUnicode), std::end(page->m_toUnicode), page->m_glyphs);
        // Glyph rows touch only m_glyphs, so the pictures affect decoding under MB_USEGLYPHCHARS
        // and do not become encodable through these rows.
        auto [glyph, glyphsEnd] = RowsOf(kGlyphRows, codePage);
        for (; glyph != glyphsEnd; ++glyph)
            page->m_glyphs[glyph->from] = glyph->to;
        return page;
    }

    // Returns null when iconv does not know the name, which Lookup passes on as an unsupported
    // page. No glyph rows are applied here, so MB_USEGLYPHCHARS changes nothing for these pages.
    static std::unique_ptr<CodePage> FromIconv(UINT codePage, const std::string& name) {
        Iconv decoder("UTF-16LE", name.c_str());
        if (!decoder.Valid())
            return nullptr;
        auto page = std::make_unique<SingleBytePage>();
        // Each byte is converted on its own. Only a result of exactly one UTF-16 unit (2 bytes) is
        // taken, since a table entry cannot hold a surrogate pair or a sequence.
        for (int b = 0; b < 256; ++b) {
            char byte = static_cast<char>(b);
            std::string unit;
            size_t consumed;
            // Bytes the code page leaves undefined map to the same code point, as 1252's do.
            page->m_toUnicode[b] = decoder.Convert(&byte, 1, unit, &consumed) && unit.size() == 2
                                       ? FromUtf16le(unit)[0]
                                       : static_cast<char16_t>(b);
        }
        page->Invert(codePage);
        std::copy(std::begin(page->m_toUnicode), std::end(page->m_toUnicode), page->m_glyphs);
        return page;
    }

    // Every byte has a table entry, so decoding cannot fail and MB_ERR_INVALID_CHARS has no
    // effect. The output has exactly one unit per input byte.
    bool Decode(std::string_view bytes, DWORD flags, std::u16string& out) const override {
        const char16_t* table = (flags & MB_USEGLYPHCHARS) ? m_glyphs : m_toUnicode;
        out.resize(bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i)
            out[i] = table[static_cast<unsigned char>(bytes[i])];
        return true;
    }

    bool Encode(std::u16string_view text, std::string_view fallback, DWORD flags, std::string& out,
                bool& usedDefault) const override {
        out.clear();
        for (char16_t c : text) {
            // -1 means no mapping, 0 to 255 an exact byte, and 0x100 and above a look-alike with
            // its byte in the low 8 bits: 0x161 writes 0x61 unless WC_NO_BEST_FIT_CHARS is set. A
            // look-alike does not set `usedDefault`. Units are looked up singly, so a surrogate
            // pair without mappings yields the fallback twice.
            int16_t b = m_fromUnicode[c];
            if (b >= 0 && (b < kLookAlike || !(flags & WC_NO_BEST_FIT_CHARS))) {
                out += static_cast<char>(b & 0xFF);
            } else {
                out += fallback;
                usedDefault = true;
            }
        }
        return true;
    }

    // Looked up rather than assumed to be 0x3F, because EBCDIC pages keep the question mark
    // elsewhere, at 0x6F.
    std::string DefaultChar() const override {
        return std::string(1, static_cast<char>(m_fromUnicode[u'?'] & 0xFF));
    }

private:
    // Marks an entry of m_fromUnicode as a look-alike, which does not come back as itself.
    static constexpr int16_t kLookAlike = 0x100;

    // Where two bytes read as one unit, the unit is written as the lower byte.
    void Invert(UINT codePage) {
        m_fromUnicode.assign(0x10000, -1);
        // Counting down lets the lower byte overwrite the higher one: if 0x41 and 0xC1 both read
        // as "A", 0xC1 is stored first and 0x41 replaces it.
        for (int b = 255; b >= 0; --b)
            m_fromUnicode[m_toUnicode[b]] = static_cast<int16_t>(b);
        // Look-alikes fill only the gaps, so an exact mapping wins over them. `to` must be a
        // single byte here, as 0x100 is used as the mark.
        auto [first, last] = RowsOf(kBestFitRows, codePage);
        for (const PageRow* row = first; row != last; ++row)
            if (m_fromUnicode[row->from] < 0)
                m_fromUnicode[row->from] = static_cast<int16_t>(kLookAlike | row->to);
    }

    char16_t m_toUnicode[256];
    // What MB_USEGLYPHCHARS reads: pictures in place of the control characters.
    char16_t m_glyphs[256];
    // Holds 0x10000 entries, one for each possible UTF-16 unit, so indexing with a char16_t needs
    // no range check.
    std::vector<int16_t> m_fromUnicode;
};
// Opens its iconv descriptors inside each call, so the shared object holds nothing but the page
// number and name. It does not test whether they opened; Lookup tries the name before creating
// one.
class MultiBytePage : public CodePage {
public:
    MultiBytePage(UINT codePage, std::string name)
        : m_codePage(codePage), m_name(std::move(name)) {}

    bool Decode(std::string_view bytes, DWORD flags, std::u16string& out) const override {
        Iconv decoder("UTF-16LE", m_name.c_str());
        out.clear();
        size_t at = 0;
        // Converts as far as iconv gets, then replaces one byte with "?" and resumes at the next.
        // Stepping past that byte guarantees progress: three bytes with an invalid middle one give
        // the first character, "?", and the third. A lead byte cut off at the end becomes "?" as
        // well.
        while (at < bytes.size()) {
            std::string units;
            size_t consumed;
            bool ok = decoder.Convert(bytes.data() + at, bytes.size() - at, units, &consumed);
            out += FromUtf16le(units);
            at += consumed;
            if (!ok) {
                if (flags & MB_ERR_INVALID_CHARS)
                    return false;
                out += u'?';
                ++at;
            }
        }
        return true;
    }

    bool Encode(std::u16string_view text, std::string_view fallback, DWORD flags, std::string& out,
                bool& usedDefault) const override {
        Iconv encoder(m_name.c_str(), "UTF-16LE");
        Iconv decoder("UTF-16LE", m_name.c_str());
        out.clear();
        for (size_t i = 0; i < text.size(); ++i) {
            // A high surrogate is taken together with the unit after it, so a pair that cannot be
            // encoded gives one fallback instead of two. At the very end of the text it stands
            // alone.
            size_t units = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) ? 2 : 1;
            std::string input = ToUtf16le(text.substr(i, units));
            std::string bytes;
            size_t consumed;
            // Windows' look-alike holds even where iconv knows a character of its own.
            const PageRow* lookAlike =
                units == 1 ? FindRow(kBestFitRows, m_codePage, text[i]) : nullptr;
            // A row's value above 0xFF is written as two bytes, lead byte first: 0x815C becomes 81
            // 5C. Under WC_NO_BEST_FIT_CHARS a character with a look-alike goes straight to the
            // fallback, without asking iconv.
            if (lookAlike != nullptr && !(flags & WC_NO_BEST_FIT_CHARS)) {
                if (lookAlike->to > 0xFF)
                    out += static_cast<char>(lookAlike->to >> 8);
                out += static_cast<char>(lookAlike->to & 0xFF);
            } else if (lookAlike == nullptr &&
                       encoder.Convert(input.data(), input.size(), bytes, &consumed) &&
                       ComesBack(decoder, bytes, input)) {
                out += bytes;
            } else {
                out += fallback;
                usedDefault = true;
            }
            i += units - 1;
        }
        return true;
    }

private:
    // iconv writes some characters as bytes that read as another (U+2014 in 932 as the bytes
    // of U+2015); Windows' only such mappings are its look-alikes.
    static bool ComesBack(Iconv& decoder, const std::string& bytes, const std::string& utf16) {
        // A failed decode counts as not coming back, so the caller writes the fallback for it too.
        std::string back;
        size_t consumed;
        return decoder.Convert(bytes.data(), bytes.size(), back, &consumed) && back == utf16;
    }

    UINT m_codePage;
    std::string m_name;
};

// iconv's encoder leaves a base64 run open before a character that cannot continue it
// ("A+ImIDkQ."); Windows closes every run with "-", as the decoder of either accepts.
class Utf7Page : public MultiBytePage {
public:
    // Decoding is inherited. As DecodeFlags is 0, MB_ERR_INVALID_CHARS is refused before Decode is
    // reached, and bytes iconv rejects become "?".
    Utf7Page() : MultiBytePage(CP_UTF7, "UTF-7") {}

    bool Encode(std::u16string_view text, std::string_view, DWORD, std::string& out,
                bool&) const override {
        // iconv writes U+0000 inside a run, Windows as the byte 0.
        out.clear();
        // Splits the text at its zeros, encodes each piece on its own and puts a plain 0 byte
        // between them. For "A" and a terminator, the first pass writes "A" and 0, and the second
        // encodes an empty piece.
        for (size_t start = 0; start <= text.size();) {
            size_t end = std::min(text.find(u'\0', start), text.size());
            out += EncodeRun(text.substr(start, end - start));
            if (end < text.size())
                out += '\0';
            start = end + 1;
        }
        return true;
    }
    DWORD DecodeFlags() const override { return 0; }
    DWORD EncodeFlags() const override { return 0; }
    bool TakesDefaultChar() const override { return false; }

private:
    static std::string EncodeRun(std::u16string_view text) {
        Iconv encoder("UTF-7", "UTF-16LE");
        std::string input = ToUtf16le(text);
        std::string encoded;
        size_t consumed;
        encoder.Convert(input.data(), input.size(), encoded, &consumed);
        std::string out;
        bool inRun = false;
        for (size_t i = 0; i < encoded.size(); ++i) {
            char c = encoded[i];
            // The first character outside the base64 alphabet ends a run. A "-" is inserted unless
            // it is one already, so "A+ImIDkQ." becomes "A+ImIDkQ-.".
            if (inRun && !IsBase64(c)) {
                if (c != '-')
                    out += '-';
                inRun = false;
            } else if (!inRun && c == '+') {
                // "+-" is UTF-7's spelling of a literal plus sign and opens no run. Inside a run
                // "+" is a base64 digit, so it does not reach this branch.
                inRun = i + 1 == encoded.size() || encoded[i + 1] != '-';
            }
            out += c;
        }
        // Closes a run that lasts to the end of the output; if the encoder already ended it with
        // "-", inRun is false by now and nothing is doubled.
        if (inRun)
            out += '-';
        return out;
    }

    static bool IsBase64(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '+' || c == '/';
    }
};

// Decides both that a page is converted by MultiBytePage and that its default character may be two
// bytes long. 54936 (GB18030) also has four-byte characters, which take the same path.
bool IsDoubleByte(UINT codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
           codePage == 1361 || codePage == 20932 || codePage == 54936;
}

// The ISO pages are numbered in sequence, so 28591 gives "ISO-8859-1" and 28605 "ISO-8859-15". A
// name built here may be unknown to iconv; the callers find that out by opening it.
std::string IconvName(UINT codePage) {
    if (codePage >= 28591 && codePage <= 28605)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    switch (codePage) {
    case 20127:
        return "ASCII";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 10000:
        return "MACINTOSH";
    case 54936:
        return "GB18030";
    case 1361:
        return "JOHAB";
    case 20932:
        return "EUC-JP";
    default:
        return "CP" + std::to_string(codePage);
    }
}

// Turns the pseudo pages into real numbers, so that CP_ACP and the page it stands for share one
// cached object. The thread's page is treated as the process's.
UINT Resolve(UINT codePage) {
    switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
        return GetACP();
    case CP_OEMCP:
        return GetOEMCP();
    case CP_MACCP:
        return 10000;
    default:
        return codePage;
    }
}

// Returns null for a page without a converter. Entries are not removed from the map and each
// object is held by pointer, so a result stays valid after the lock is released and while other
// pages are added.
const CodePage* Lookup(UINT codePage) {
    static std::mutex mutex;
    static std::map<UINT, std::unique_ptr<CodePage>> pages;
    // Must happen before the lock is taken: the first GetACP call reads the setting and enters
    // Lookup itself, and locking this non-recursive mutex twice on one thread would deadlock.
    codePage = Resolve(codePage);
    std::lock_guard<std::mutex> lock(mutex);
    auto found = pages.find(codePage);
    if (found != pages.end())
        return found->second.get();
    std::unique_ptr<CodePage> page;
    if (codePage == CP_UTF8) {
        page = std::make_unique<Utf8Page>();
    } else if (IsDoubleByte(codePage)) {
        if (Iconv(IconvName(codePage).c_str(), "UTF-16LE").Valid())
            page = std::make_unique<MultiBytePage>(codePage, IconvName(codePage));
    } else if (codePage == CP_UTF7) {
        page = std::make_unique<Utf7Page>();
    } else if (IsTabled(codePage)) {
        page = SingleBytePage::FromTables(codePage);
    } else {
        page = SingleBytePage::FromIconv(codePage, IconvName(codePage));
    }
    // The raw pointer is taken before the move, which leaves `page` empty. Failures are not
    // stored, so an unsupported page is tried anew on each call.
    const CodePage* result = page.get();
    if (page)
        pages.emplace(codePage, std::move(page));
    return result;
}

} // namespace

namespace {

// Read once, as Windows reads it once at start: a change takes effect in new processes.
UINT ReadAnsiCodePage() {
    constexpr UINT kDefault = 1252;
    std::u16string text = ReadSetting(
        HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", u"ACP", 15);
    WCHAR* end = nullptr;
    ULONG page = wcstoul(text.c_str(), &end, 10);
    // The whole text must be a number, so "1252x" falls back to the default. The pseudo pages have
    // to be ruled out before Lookup below: Lookup(CP_ACP) would call GetACP while its static is
    // still being initialised by this very function.
    bool number = !text.empty() && *end == 0;
    // The pseudo pages (CP_ACP and the like) and pages without a converter do not qualify.
    if (!number || page <= CP_THREAD_ACP || page > 0xFFFF || Lookup(page) == nullptr)
        return kDefault;
    return page;
}

} // namespace

UINT WINAPI GetACP(void) {
    // Initialisation of a local static runs once, and other threads arriving meanwhile wait for
    // it.
    static const UINT page = ReadAnsiCodePage();
    return page;
}

UINT WINAPI GetOEMCP(void) {
    return 437;
}

// Converts the whole input into a string first, so the needed size is known before `target` is
// touched. With `targetChars` 0 it returns that size and writes nothing. A page without a
// converter is reported as ERROR_INVALID_PARAMETER.
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes,
                               LPWSTR target, int targetChars) {
    const CodePage* page = Lookup(codePage);
    if (page == nullptr || source == nullptr || sourceBytes == 0 || targetChars < 0 ||
        (target == nullptr && targetChars != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~page->DecodeFlags()) != 0 || ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE)))
        return Fail(ERROR_INVALID_FLAGS);
    // A negative length includes the terminating zero, so "abc" with -1 gives 4 units in page 1252
    // and with 3 gives 3. With an explicit length no terminator is added.
    size_t length = sourceBytes < 0 ? std::strlen(source) + 1 : static_cast<size_t>(sourceBytes);
    std::u16string text;
    if (!page->Decode(std::string_view(source, length), flags, text))
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    if (targetChars == 0)
        return static_cast<int>(text.size());
    // The part that fits is still written before the call fails.
    if (text.size() > static_cast<size_t>(targetChars)) {
        text.copy(target, static_cast<size_t>(targetChars));
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    text.copy(target, text.size());
    return static_cast<int>(text.size());
}

// Mirrors MultiByteToWideChar: validate, encode everything into a string, then report the size or
// copy.
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceChars,
                               LPSTR target, int targetBytes, LPCSTR defaultChar,
                               LPBOOL usedDefaultChar) {
    const CodePage* page = Lookup(codePage);
    if (page == nullptr || source == nullptr || sourceChars == 0 || targetBytes < 0 ||
        (target == nullptr && targetBytes != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    if (!page->TakesDefaultChar() && (defaultChar != nullptr || usedDefaultChar != nullptr))
        return Fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~page->EncodeFlags()) != 0)
        return Fail(ERROR_INVALID_FLAGS);
    // The post-increment counts the terminator too: "ab" with a negative length gives 3.
    size_t length = 0;
    if (sourceChars < 0)
        while (source[length++] != 0) {
        }
    else
        length = static_cast<size_t>(sourceChars);
    // The caller's default character replaces the page's question mark unless it is empty. Its
    // second byte is used only on a double-byte page and only when it is not zero; elsewhere just
    // the first byte counts.
    std::string fallback = page->DefaultChar();
    if (defaultChar != nullptr && *defaultChar != 0)
        fallback.assign(defaultChar,
                        IsDoubleByte(Resolve(codePage)) && defaultChar[1] != 0 ? 2 : 1);
    std::string bytes;
    bool usedDefault = false;
    if (!page->Encode(std::u16string_view(source, length), fallback, flags, bytes, usedDefault))
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    // Set before the size checks, so a caller that only asks for the size, or whose buffer is too
    // small, learns it as well.
    if (usedDefaultChar != nullptr)
        *usedDefaultChar = usedDefault ? TRUE : FALSE;
    if (targetBytes == 0)
        return static_cast<int>(bytes.size());
    if (bytes.size() > static_cast<size_t>(targetBytes)) {
        bytes.copy(target, static_cast<size_t>(targetBytes));
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    bytes.copy(target, bytes.size());
    return static_cast<int>(bytes.size());
}
