/*
 * Converts between UTF-8 and UTF-16 one code point at a time, and holds small helpers for hex
 * digits and caller buffers. Malformed text does not stop a conversion: U+FFFD takes its place and
 * decoding goes on behind it. The decoders report how far they read, and the loops advance by
 * that.
 */
#include "text.h"

namespace platform {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

// Needs i < text.size(). D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600 and moves i by
// two. A lone surrogate comes back unchanged, so the caller has to check for it.
char32_t DecodeUtf16(std::u16string_view text, size_t& i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
    }
    ++i;
    return c;
}

// Needs a non-empty text. On failure `value` is left alone, but `length` is still set and at least
// 1, so a caller's loop cannot stall.
bool DecodeUtf8(std::string_view text, char32_t& value, size_t& length) {
    // The smallest value that needs each number of extra bytes. It rejects overlong forms: C0 80
    // decodes to 0, which is below 0x80.
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    unsigned char lead = static_cast<unsigned char>(text[0]);
    size_t extra;
    char32_t c;
    if (lead < 0x80) {
        extra = 0, c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07;
    } else {
        length = 1;
        return false;
    }
    size_t k = 1;
    // Stops before the first byte that is no continuation, so that it is decoded on its own: E2 82
    // 41 fails with length 2, and 41 is read next as "A".
    for (; k <= extra && k < text.size() && (text[k] & 0xC0) == 0x80; ++k)
        c = (c << 6) | (text[k] & 0x3F);
    length = k;
    if (k <= extra || c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    value = c;
    return true;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = DecodeUtf16(text, i);
        AppendUtf8(out, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
    }
    return out;
}

std::string ToUtf8(const WCHAR* text) {
    return text == nullptr ? std::string() : ToUtf8(std::u16string_view(text));
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // Preset because a failed decode does not write it.
        char32_t c = 0xFFFD;
        size_t length;
        DecodeUtf8(text.substr(i), c, length);
        AppendUtf16(out, c);
        i += length;
    }
    return out;
}

int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// `size` counts the terminator. "abc" with size 4 is copied and returns 3; with size 3 the buffer
// stays untouched and the result is 4, the size needed.
DWORD CopyToBuffer(std::u16string_view text, LPWSTR buffer, DWORD size) {
    if (buffer == nullptr || size <= text.size())
        return static_cast<DWORD>(text.size() + 1);
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
}

} // namespace platform
