/*
 * Converts registry files into lists of operations and registry contents into file text. For
 * reading, Parse has Decode turn the bytes into UTF-16 and Lines join wrapped lines; each line
 * then becomes a key operation or, through Quoted and ParseData, a value operation under the last
 * key seen. Parsing does not change the registry: the caller applies the operations, in the order
 * they were added. For writing, the caller strings together the results of FormatKey and
 * FormatValue, and ToFileBytes turns the finished text into bytes that Decode can read. Value data
 * is kept as raw bytes, with text in little-endian UTF-16.
 */
#include "regfile.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include "text.h"

namespace reg {

const char16_t kHeader[] = u"Windows Registry Editor Version 5.00";
// The older format that installers still write: text in the ANSI code page, and the string
// types' hexadecimal data in single bytes of it.
const char16_t kAnsiHeader[] = u"REGEDIT4";

namespace {

// Hexadecimal data lines are wrapped before this column, as the editor writes them.
constexpr size_t kLineWidth = 80;

// Converts in two calls, the first only to count the units. The length is passed explicitly, so
// nulls inside the data are converted like other characters. Empty input returns early because
// MultiByteToWideChar treats a length of zero as an error.
std::u16string FromAnsi(std::string_view bytes) {
    if (bytes.empty())
        return std::u16string();
    int units =
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string text(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                        units);
    return text;
}

// Picks the encoding from the first bytes: a UTF-16 mark in either order, a UTF-8 mark, or the
// older header without a mark, which means ANSI; the rest is read as UTF-8. The mark is left out
// of the result, because Parse compares the header line exactly.
std::u16string Decode(const std::string& bytes) {
    auto unit = [&](size_t i, bool little) {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(little ? a | b << 8 : b | a << 8);
    };
    if (bytes.size() >= 2 &&
        (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
        bool little = bytes[0] == '\xFF';
        std::u16string text;
        // Needs both bytes of a unit, so an odd byte at the end of the file is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += unit(i, little);
        return text;
    }
    bool mark = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    if (!mark && bytes.compare(0, 8, "REGEDIT4") == 0)
        return FromAnsi(bytes);
    return platform::FromUtf8(std::string_view(bytes).substr(mark ? 3 : 0));
}

std::u16string Trim(std::u16string_view text) {
    size_t first = text.find_first_not_of(u" \t");
    if (first == std::u16string_view::npos)
        return std::u16string();
    size_t last = text.find_last_not_of(u" \t");
    return std::u16string(text.substr(first, last - first + 1));
}

// Logical lines: a trailing backslash continues hexadecimal data on the next line.
std::vector<std::pair<size_t, std::u16string>> Lines(const std::u16string& text) {
    // Each entry holds the joined text and the number of its first physical line, so an error in
    // wrapped data is reported at the line where the value begins.
    std::vector<std::pair<size_t, std::u16string>> lines;
    std::u16string pending;
    size_t number = 0, start = 0;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(u'\n', at);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        ++number;
        if (pending.empty())
            start = number;
        // Continuation lines lose their indentation before they are joined: "hex:01,\" followed by
        // "  02" gives "hex:01,02".
        std::u16string part = pending.empty() ? line : Trim(line);
        std::u16string trimmed = Trim(part);
        if (!trimmed.empty() && trimmed.back() == u'\\') {
            part = trimmed;
            part.pop_back();
            pending += part;
        } else {
            lines.emplace_back(start, pending + part);
            pending.clear();
        }
        at = end + 1;
    }
    // A file that ends in a backslash still yields the line collected so far.
    if (!pending.empty())
        lines.emplace_back(start, pending);
    return lines;
}

// A quoted text from `at` (just past the opening quote) with \\ and \" escapes; `at` ends past
// the closing quote.
std::optional<std::u16string> Quoted(const std::u16string& line, size_t& at) {
    std::u16string text;
    for (; at < line.size(); ++at) {
        char16_t c = line[at];
        if (c == u'"') {
            ++at;
            return text;
        }
        // Besides the two escapes that Escape writes, \n is read as a line feed and \0 as a null;
        // another character after a backslash stands for itself.
        if (c == u'\\' && at + 1 < line.size()) {
            c = line[++at];
            if (c == u'n')
                c = u'\n';
            else if (c == u'0')
                c = 0;
        }
        text += c;
    }
    // The line ended before a closing quote.
    return std::nullopt;
}

// Reads items of one or two digits separated by commas, ignoring spaces and tabs: "1, 0a" gives 01
// 0A. A comma at the end is allowed, but an empty item between two commas is not. Empty text is
// valid and gives empty data.
std::optional<std::string> HexBytes(std::u16string_view text) {
    std::string bytes;
    std::u16string digits;
    for (char16_t c : text)
        if (c != u' ' && c != u'\t')
            digits += c;
    for (size_t at = 0; at < digits.size();) {
        size_t comma = digits.find(u',', at);
        std::u16string_view item(digits.data() + at,
                                 (comma == std::u16string::npos ? digits.size() : comma) - at);
        if (item.empty() && comma == std::u16string::npos)
            break;
        if (item.empty() || item.size() > 2)
            return std::nullopt;
        int value = 0;
        for (char16_t c : item) {
            if (platform::HexDigitValue(c) < 0)
                return std::nullopt;
            value = value * 16 + platform::HexDigitValue(c);
        }
        bytes += static_cast<char>(value);
        if (comma == std::u16string::npos)
            break;
        at = comma + 1;
    }
    return bytes;
}

// Low byte first. No terminator is added, so callers that need one append it to the text.
std::string Bytes(std::u16string_view text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

bool IsText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Reads what follows the equals sign and fills in kind, type and data; key and name stay as the
// caller set them. After a false return `value` may be partly filled and must not be used.
bool ParseData(std::u16string_view data, bool ansi, Operation& value) {
    if (data == u"-") {
        value.kind = Operation::DeleteValue;
        return true;
    }
    value.kind = Operation::SetValue;
    if (!data.empty() && data[0] == u'"') {
        std::u16string line(data);
        size_t at = 1;
        std::optional<std::u16string> text = Quoted(line, at);
        // Quoted leaves `at` just past the closing quote, so anything after it, as in "a" b, is an
        // error.
        if (!text || at != line.size())
            return false;
        value.type = REG_SZ;
        value.data = Bytes(*text + u'\0');
        return true;
    }
    if (data.substr(0, 6) == u"dword:") {
        std::u16string_view digits = data.substr(6);
        // Eight hexadecimal digits are the most a DWORD holds, so the loop cannot overflow. The
        // digits have no prefix: "dword:10" is sixteen.
        if (digits.empty() || digits.size() > 8)
            return false;
        DWORD number = 0;
        for (char16_t c : digits) {
            if (platform::HexDigitValue(c) < 0)
                return false;
            number = number * 16 + static_cast<DWORD>(platform::HexDigitValue(c));
        }
        value.type = REG_DWORD;
        // Stored in the machine's own byte order, which FormatValue relies on when it copies the
        // number back.
        value.data.assign(reinterpret_cast<const char*>(&number), sizeof number);
        return true;
    }
    size_t colon = data.find(u':');
    if (colon == std::u16string_view::npos)
        return false;
    std::u16string_view kind = data.substr(0, colon);
    if (kind == u"hex") {
        value.type = REG_BINARY;
    } else if (kind.size() > 5 && kind.substr(0, 4) == u"hex(" && kind.back() == u')') {
        // The type between the parentheses is hexadecimal as well: hex(7) is REG_MULTI_SZ and
        // hex(b) is 11, REG_QWORD. For "hex(7)", of six characters, substr(4, 1) leaves just the
        // 7.
        DWORD type = 0;
        for (char16_t c : kind.substr(4, kind.size() - 5)) {
            if (platform::HexDigitValue(c) < 0)
                return false;
            type = type * 16 + static_cast<DWORD>(platform::HexDigitValue(c));
        }
        value.type = type;
    } else {
        return false;
    }
    std::optional<std::string> bytes = HexBytes(data.substr(colon + 1));
    if (!bytes)
        return false;
    // In the older format text types hold one ANSI byte per character and must be widened: 41,00
    // is stored as 41 00 00 00. Other types keep their bytes.
    value.data = ansi && IsText(value.type) ? Bytes(FromAnsi(*bytes)) : *bytes;
    return true;
}

std::u16string Escape(const std::u16string& text) {
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    return out;
}

// Widens char by char, which is right only for ASCII, such as the digits and prefixes formatted
// below.
std::u16string Ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

} // namespace

// Fills `operations` in file order. On failure it returns false with the place in `error`, and the
// operations read up to then remain in the vector, so callers must not apply them.
bool Parse(const std::string& bytes, std::vector<Operation>& operations, std::string& error) {
    std::u16string text = Decode(bytes);
    bool header = false, ansi = false;
    std::u16string key;
    for (const auto& [number, raw] : Lines(text)) {
        std::u16string line = Trim(raw);
        if (line.empty() || line[0] == u';')
            continue;
        // Set before the checks, so that each false return below already names the right line; a
        // successful parse clears it at the end.
        error = "line " + std::to_string(number);
        if (!header) {
            ansi = line == kAnsiHeader;
            if (line != kHeader && !ansi)
                return false;
            header = true;
            continue;
        }
        if (line[0] == u'[') {
            if (line.back() != u']' || line.size() < 3)
                return false;
            bool remove = line[1] == u'-';
            // Cuts off the brackets and, for a deletion, the minus: "[-HKCU\A]" has 9 characters,
            // and substr(2, 6) leaves HKCU\A.
            key = line.substr(remove ? 2 : 1, line.size() - (remove ? 3 : 2));
            operations.push_back(
                {remove ? Operation::DeleteKey : Operation::CreateKey, key, {}, 0, {}});
            // With no current key, values listed under a deleted key are refused below.
            if (remove)
                key.clear();
            continue;
        }
        if (key.empty())
            return false;
        Operation value{Operation::SetValue, key, {}, REG_NONE, {}};
        size_t at = 0;
        if (line[0] == u'@') {
            at = 1;
        } else if (line[0] == u'"') {
            at = 1;
            std::optional<std::u16string> name = Quoted(line, at);
            if (!name)
                return false;
            value.name = *name;
        } else {
            return false;
        }
        // Spaces and tabs are allowed on both sides of the equals sign.
        size_t equals = line.find_first_not_of(u" \t", at);
        if (equals == std::u16string::npos || line[equals] != u'=' ||
            !ParseData(Trim(std::u16string_view(line).substr(equals + 1)), ansi, value))
            return false;
        operations.push_back(std::move(value));
    }
    // Reached without a header only if the file holds nothing but blank lines and comments.
    error = header ? "" : "no header";
    return header;
}

std::u16string FormatKey(const std::u16string& key) {
    return u"[" + key + u"]\r\n";
}

// Chooses the most readable form that reads back to the same bytes: quoted text, then dword, then
// hexadecimal with the type in parentheses.
std::u16string FormatValue(const std::u16string& name, DWORD type, const std::string& data) {
    std::u16string line = name.empty() ? u"@=" : u"\"" + Escape(name) + u"\"=";
    // The quoted form needs an even number of bytes and exactly one null, at the end, since
    // ParseData adds exactly one when reading. Text with no terminator or with a null inside would
    // come back changed, so it goes as hexadecimal.
    std::u16string text;
    for (size_t i = 0; i + 1 < data.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                      static_cast<unsigned char>(data[i + 1]) << 8);
    // A line break inside the quotes would end the line, so such text goes as hex(1).
    bool plainText = type == REG_SZ && data.size() % 2 == 0 && !text.empty() && text.back() == 0 &&
                     text.find(u'\0') == text.size() - 1 &&
                     text.find_first_of(u"\r\n") == std::u16string::npos;
    if (plainText)
        return line + u"\"" + Escape(text.substr(0, text.size() - 1)) + u"\"\r\n";
    // A REG_DWORD of another size cannot be written as a number and goes as hex(4) below.
    if (type == REG_DWORD && data.size() == 4) {
        DWORD number = 0;
        std::memcpy(&number, data.data(), 4);
        char digits[16];
        std::snprintf(digits, sizeof digits, "dword:%08x", number);
        return line + Ascii(digits) + u"\r\n";
    }
    char kind[16];
    if (type == REG_BINARY)
        std::snprintf(kind, sizeof kind, "hex:");
    else
        std::snprintf(kind, sizeof kind, "hex(%x):", type);
    line += Ascii(kind);
    std::u16string out;
    for (size_t i = 0; i < data.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(data[i]));
        line += Ascii(byte);
        if (i + 1 < data.size()) {
            line += u',';
            // Breaks once the line has 76 characters, since the next byte and its comma would
            // leave no room for the backslash. A continuation line starts with 2 and grows by 3
            // per byte, so it breaks after 25 bytes at 77 characters, 78 with the backslash.
            // Breaking only after a comma keeps the bytes whole.
            if (line.size() + 3 >= kLineWidth - 1) {
                out += line + u"\\\r\n";
                line = u"  ";
            }
        }
    }
    return out + line + u"\r\n";
}

// The mark FF FE tells Decode that little-endian UTF-16 follows.
std::string ToFileBytes(const std::u16string& text) {
    return "\xFF\xFE" + Bytes(text);
}

} // namespace reg
