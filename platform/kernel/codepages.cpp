// Code-page conversions with Win32's conventions, on iconv. Single-byte code pages become a
// pair of tables built once; double-byte ones go through iconv on every call.
#include <cerrno>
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

class CodePage {
public:
    virtual ~CodePage() = default;
    // False when `strict` and the bytes are not valid in this code page.
    virtual bool Decode(std::string_view bytes, bool strict, std::u16string& out) const = 0;
    // Characters without a mapping become `fallback` and set `usedDefault`; false when strict.
    virtual bool Encode(std::u16string_view text, std::string_view fallback, bool strict,
                        std::string& out, bool& usedDefault) const = 0;
    virtual bool IsUtf8() const { return false; }
};

class Utf8Page : public CodePage {
public:
    bool Decode(std::string_view bytes, bool strict, std::u16string& out) const override {
        out = FromUtf8(bytes);
        return !strict || ToUtf8(out) == bytes;
    }
    bool Encode(std::u16string_view text, std::string_view, bool strict, std::string& out,
                bool&) const override {
        out = ToUtf8(text);
        return !strict || FromUtf8(out) == text;
    }
    bool IsUtf8() const override { return true; }
};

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
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input);
        size_t left = inputBytes;
        char buffer[256];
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
        return true;
    }

private:
    iconv_t m_handle;
};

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

class SingleBytePage : public CodePage {
public:
    static std::unique_ptr<CodePage> Build(const std::string& name) {
        Iconv decoder("UTF-16LE", name.c_str());
        if (!decoder.Valid())
            return nullptr;
        auto page = std::make_unique<SingleBytePage>();
        page->m_fromUnicode.assign(0x10000, -1);
        for (int b = 255; b >= 0; --b) {
            char byte = static_cast<char>(b);
            std::string unit;
            size_t consumed;
            // Bytes the code page leaves undefined map to the same code point, as 1252's do.
            char16_t c = decoder.Convert(&byte, 1, unit, &consumed) && unit.size() == 2
                             ? FromUtf16le(unit)[0]
                             : static_cast<char16_t>(b);
            page->m_toUnicode[b] = c;
            page->m_fromUnicode[c] = static_cast<int16_t>(b);
        }
        return page;
    }

    bool Decode(std::string_view bytes, bool, std::u16string& out) const override {
        out.resize(bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i)
            out[i] = m_toUnicode[static_cast<unsigned char>(bytes[i])];
        return true;
    }

    bool Encode(std::u16string_view text, std::string_view fallback, bool strict, std::string& out,
                bool& usedDefault) const override {
        out.clear();
        for (char16_t c : text) {
            int16_t b = m_fromUnicode[c];
            if (b >= 0) {
                out += static_cast<char>(b);
            } else {
                if (strict)
                    return false;
                out += fallback;
                usedDefault = true;
            }
        }
        return true;
    }

private:
    char16_t m_toUnicode[256];
    std::vector<int16_t> m_fromUnicode;
};

class MultiBytePage : public CodePage {
public:
    explicit MultiBytePage(std::string name) : m_name(std::move(name)) {}

    bool Decode(std::string_view bytes, bool strict, std::u16string& out) const override {
        Iconv decoder("UTF-16LE", m_name.c_str());
        out.clear();
        size_t at = 0;
        while (at < bytes.size()) {
            std::string units;
            size_t consumed;
            bool ok = decoder.Convert(bytes.data() + at, bytes.size() - at, units, &consumed);
            out += FromUtf16le(units);
            at += consumed;
            if (!ok) {
                if (strict)
                    return false;
                out += u'?';
                ++at;
            }
        }
        return true;
    }

    bool Encode(std::u16string_view text, std::string_view fallback, bool strict, std::string& out,
                bool& usedDefault) const override {
        Iconv encoder(m_name.c_str(), "UTF-16LE");
        out.clear();
        for (size_t i = 0; i < text.size(); ++i) {
            size_t units = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) ? 2 : 1;
            std::string input = ToUtf16le(text.substr(i, units));
            std::string bytes;
            size_t consumed;
            if (encoder.Convert(input.data(), input.size(), bytes, &consumed)) {
                out += bytes;
            } else {
                if (strict)
                    return false;
                out += fallback;
                usedDefault = true;
            }
            i += units - 1;
        }
        return true;
    }

private:
    std::string m_name;
};

bool IsDoubleByte(UINT codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
           codePage == 1361 || codePage == 20932 || codePage == 54936;
}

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

const CodePage* Lookup(UINT codePage) {
    static std::mutex mutex;
    static std::map<UINT, std::unique_ptr<CodePage>> pages;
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
            page = std::make_unique<MultiBytePage>(IconvName(codePage));
    } else if (codePage != CP_UTF7) {
        page = SingleBytePage::Build(IconvName(codePage));
    }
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
    bool number = !text.empty() && *end == 0;
    // The pseudo pages (CP_ACP and the like) and pages without a converter do not qualify.
    if (!number || page <= CP_THREAD_ACP || page > 0xFFFF || Lookup(page) == nullptr)
        return kDefault;
    return page;
}

} // namespace

UINT WINAPI GetACP(void) {
    static const UINT page = ReadAnsiCodePage();
    return page;
}

UINT WINAPI GetOEMCP(void) {
    return 437;
}

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes,
                               LPWSTR target, int targetChars) {
    const CodePage* page = Lookup(codePage);
    if (page == nullptr || source == nullptr || sourceBytes == 0 || targetChars < 0 ||
        (target == nullptr && targetChars != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD allowed = page->IsUtf8()
                        ? MB_ERR_INVALID_CHARS
                        : MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    if ((flags & ~allowed) != 0 || ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE)))
        return Fail(ERROR_INVALID_FLAGS);
    size_t length = sourceBytes < 0 ? std::strlen(source) + 1 : static_cast<size_t>(sourceBytes);
    std::u16string text;
    if (!page->Decode(std::string_view(source, length), (flags & MB_ERR_INVALID_CHARS) != 0, text))
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    if (targetChars == 0)
        return static_cast<int>(text.size());
    if (text.size() > static_cast<size_t>(targetChars)) {
        text.copy(target, static_cast<size_t>(targetChars));
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    text.copy(target, text.size());
    return static_cast<int>(text.size());
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceChars,
                               LPSTR target, int targetBytes, LPCSTR defaultChar,
                               LPBOOL usedDefaultChar) {
    const CodePage* page = Lookup(codePage);
    if (page == nullptr || source == nullptr || sourceChars == 0 || targetBytes < 0 ||
        (target == nullptr && targetBytes != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    if (page->IsUtf8() && (defaultChar != nullptr || usedDefaultChar != nullptr))
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD allowed = page->IsUtf8() ? WC_ERR_INVALID_CHARS
                                   : WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS |
                                         WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
    if ((flags & ~allowed) != 0)
        return Fail(ERROR_INVALID_FLAGS);
    size_t length = 0;
    if (sourceChars < 0)
        while (source[length++] != 0) {
        }
    else
        length = static_cast<size_t>(sourceChars);
    std::string fallback = "?";
    if (defaultChar != nullptr && *defaultChar != 0)
        fallback.assign(defaultChar,
                        IsDoubleByte(Resolve(codePage)) && defaultChar[1] != 0 ? 2 : 1);
    std::string bytes;
    bool usedDefault = false;
    if (!page->Encode(std::u16string_view(source, length), fallback,
                      (flags & WC_ERR_INVALID_CHARS) != 0, bytes, usedDefault))
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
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
