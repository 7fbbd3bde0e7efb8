// The printf formatter behind CString::Format. It is our own so that both targets write the
// same text: the C runtimes differ (widths of l, %c above 255, exponent digits, rounding).
#include <afxstr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// One parsed conversion, reset for each '%'. A precision of -1 means none was given, which differs
// from 0: the number formatters then use their defaults, and text is not cut.
struct Conversion {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    enum Size { kDefault, kChar, kShort, kLong, kLongLong, kPointer, kLongDouble } size = kDefault;
    bool narrow = false; // h on %s/%c, or %S/%C
    bool wide = false;   // l or w on %s/%c
};

// A count of zero or less writes nothing, so callers need not test it.
void Pad(CString& out, int count, WCHAR c) {
    for (int i = 0; i < count; ++i)
        out.AppendChar(c);
}

// Writes prefix + zeros + body into the field, honouring width, '-' and zero padding.
void Emit(CString& out, const Conversion& conversion, const std::string& prefix, int zeros,
          const WCHAR* body, int bodyLength, bool zeroPadAllowed) {
    // The field is built in the order spaces, prefix, fill zeros, precision zeros, body, trailing
    // spaces. For "%06d" and -42 the length is 3 and the fill 3, giving "-00042".
    int length = static_cast<int>(prefix.size()) + zeros + bodyLength;
    int fill = conversion.width > length ? conversion.width - length : 0;
    // '-' overrides '0', because zeros added on the right would change the number.
    bool zeroFill = conversion.zero && !conversion.left && zeroPadAllowed;
    if (!conversion.left && !zeroFill)
        Pad(out, fill, TEXT(' '));
    for (char c : prefix)
        out.AppendChar(static_cast<WCHAR>(c));
    if (zeroFill)
        Pad(out, fill, TEXT('0'));
    Pad(out, zeros, TEXT('0'));
    out.Append(body, bodyLength);
    if (conversion.left)
        Pad(out, fill, TEXT(' '));
}

// Widens each char by itself, which is correct only for ASCII; the number formatters produce
// nothing else.
void EmitAscii(CString& out, const Conversion& conversion, const std::string& prefix,
               const std::string& body, bool zeroPadAllowed) {
    std::basic_string<WCHAR> wide(body.begin(), body.end());
    Emit(out, conversion, prefix, 0, wide.data(), static_cast<int>(wide.size()), zeroPadAllowed);
}

// Takes the sign apart from the magnitude, so the most negative 64-bit value needs no special
// case. "%+.5d" with 42 has body "42", prefix "+" and 3 zeros, giving "+00042".
void FormatInteger(CString& out, const Conversion& conversion, WCHAR type, uint64_t magnitude,
                   bool negative) {
    int base = type == TEXT('o')                                               ? 8
               : (type == TEXT('x') || type == TEXT('X') || type == TEXT('p')) ? 16
                                                                               : 10;
    // Large enough for the longest case, a 64-bit value in octal, which has 22 digits.
    char digits[32];
    auto result = std::to_chars(digits, digits + sizeof digits, magnitude, base);
    std::string body(digits, result.ptr);
    // to_chars writes lower-case hex digits; X and p need upper case.
    if (type == TEXT('X') || type == TEXT('p'))
        for (char& c : body)
            c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    // As in C, a zero printed with precision 0 has no digits at all, though the field width still
    // applies.
    if (conversion.precision == 0 && magnitude == 0)
        body.clear();
    std::string prefix;
    if (negative)
        prefix = "-";
    else if ((type == TEXT('d') || type == TEXT('i')) && conversion.plus)
        prefix = "+";
    else if ((type == TEXT('d') || type == TEXT('i')) && conversion.space)
        prefix = " ";
    // Zero gets no 0x prefix, as C requires.
    if (conversion.alternate && magnitude != 0 && (type == TEXT('x') || type == TEXT('X')))
        prefix += type == TEXT('x') ? "0x" : "0X";
    int zeros = conversion.precision > static_cast<int>(body.size())
                    ? conversion.precision - static_cast<int>(body.size())
                    : 0;
    // '#' makes octal output start with 0: 8 becomes "010". With "%#.0o" and zero the body is
    // empty, so this supplies the single "0". Nothing is added when the precision already put
    // zeros in front.
    if (conversion.alternate && type == TEXT('o') && zeros == 0 && (body.empty() || body[0] != '0'))
        zeros = 1;
    std::basic_string<WCHAR> wide(body.begin(), body.end());
    // An explicit precision switches off the '0' flag: "%08.3d" with 5 gives five spaces and then
    // "005".
    Emit(out, conversion, prefix, zeros, wide.data(), static_cast<int>(wide.size()),
         conversion.precision < 0);
}

// A negative precision asks for the shortest text that reads back exactly.
// Precision is capped at kMaxPrecision digits, far beyond what a double carries.
constexpr int kMaxPrecision = 4096;
std::string Chars(double value, std::chars_format format, int precision) {
    precision = std::min(precision, kMaxPrecision);
    // The largest double has 309 digits before the point in fixed form; the 400 covers those, and
    // the requested decimals are added on top.
    std::string buffer(400 + std::max(precision, 0), '\0');
    char* first = buffer.data();
    char* last = first + buffer.size();
    auto result = precision < 0 ? std::to_chars(first, last, value, format)
                                : std::to_chars(first, last, value, format, precision);
    // to_chars writes no terminator, so the end pointer it returns sets the length.
    buffer.resize(result.ptr - first);
    return buffer;
}

// Rebuilt rather than std::string::insert, which trips a false -Wrestrict in GCC 12 at -O3.
std::string WithDot(const std::string& text, size_t at) {
    return text.substr(0, at) + "." + text.substr(at);
}

// C's %g: the shorter of %e and %f by the exponent rule, trailing zeros dropped unless '#'.
std::string General(double value, int precision, bool alternate) {
    // Here the precision counts significant digits: 6 by default, and 0 is treated as 1.
    int p = precision < 0 ? 6 : (precision == 0 ? 1 : precision);
    // One digit stands before the point, so p - 1 decimals give p significant digits. The exponent
    // is read after rounding: 999999.9 becomes 1.00000e+06, so its exponent is 6 and the
    // scientific form is chosen.
    std::string scientific = Chars(value, std::chars_format::scientific, p - 1);
    int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
    std::string text = (exponent < p && exponent >= -4)
                           ? Chars(value, std::chars_format::fixed, p - 1 - exponent)
                           : scientific;
    if (!alternate) {
        size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        std::string tail = e == std::string::npos ? "" : text.substr(e);
        // Zeros are dropped only after a decimal point, so "100000" keeps its digits. The exponent
        // was split off first, so "1.00000e+10" becomes "1e+10" with its own zero intact.
        if (mantissa.find('.') != std::string::npos) {
            while (!mantissa.empty() && mantissa.back() == '0')
                mantissa.pop_back();
            if (!mantissa.empty() && mantissa.back() == '.')
                mantissa.pop_back();
        }
        text = mantissa + tail;
    } else if (text.find('.') == std::string::npos) {
        // '#' guarantees a point, placed before the exponent if there is one: "1e+10" becomes
        // "1.e+10".
        size_t e = text.find('e');
        text = WithDot(text, e == std::string::npos ? text.size() : e);
    }
    return text;
}

// C writes at least two exponent digits; to_chars writes the same.
void FormatFloat(CString& out, const Conversion& conversion, WCHAR type, double value) {
    bool upper = type == TEXT('F') || type == TEXT('E') || type == TEXT('G') || type == TEXT('A');
    // signbit also sees the sign of negative zero, which a comparison with 0 would miss, so -0.0
    // prints as "-0.000000" with %f.
    bool negative = std::signbit(value);
    double magnitude = negative ? -value : value;
    std::string body;
    bool finite = std::isfinite(value);
    if (!finite) {
        body = std::isnan(value) ? "nan" : "inf";
    } else {
        int precision = conversion.precision < 0 ? 6 : conversion.precision;
        switch (type) {
        case TEXT('f'):
        case TEXT('F'):
            body = Chars(magnitude, std::chars_format::fixed, precision);
            // With precision 0, to_chars leaves out the point that '#' asks for.
            if (conversion.alternate && precision == 0)
                body += ".";
            break;
        case TEXT('e'):
        case TEXT('E'):
            body = Chars(magnitude, std::chars_format::scientific, precision);
            if (conversion.alternate && precision == 0)
                body = WithDot(body, body.find('e'));
            break;
        case TEXT('a'):
        case TEXT('A'):
            // The raw precision is passed on here, so leaving it out gives the shortest exact hex
            // digits instead of 6. to_chars omits the "0x", which is added by hand.
            body = "0x" + Chars(magnitude, std::chars_format::hex, conversion.precision);
            break;
        default:
            body = General(magnitude, conversion.precision, conversion.alternate);
            break;
        }
    }
    // Covers the whole body, so the exponent letter, "0x", "inf" and "nan" change case as well.
    if (upper)
        for (char& c : body)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // '+' wins over the space flag when both are given.
    std::string prefix = negative ? "-" : conversion.plus ? "+" : conversion.space ? " " : "";
    // The hexadecimal prefix belongs before zero padding.
    if ((type == TEXT('a') || type == TEXT('A')) && finite) {
        // For "%010a" and 1.0 the prefix is "0x" and the body "1p+0", so four fill zeros go
        // between them: "0x00001p+0".
        prefix += body.substr(0, 2);
        body = body.substr(2);
    }
    // Infinity and NaN are padded with spaces even under the '0' flag.
    EmitAscii(out, conversion, prefix, body, finite);
}

// Precision is an upper limit on the characters taken. The length is passed in, so text needs no
// terminator, and the '0' flag has no effect.
void FormatText(CString& out, const Conversion& conversion, const WCHAR* text, int length) {
    if (conversion.precision >= 0 && conversion.precision < length)
        length = conversion.precision;
    Emit(out, conversion, "", 0, text, length, false);
}

// Converts from the ANSI code page before padding, so width and precision count the resulting
// UTF-16 units, not bytes. If the conversion fails the text is empty, but the field is still
// padded.
void FormatNarrowText(CString& out, const Conversion& conversion, const char* text, int bytes) {
    CString wide;
    if (bytes > 0) {
        // The first call only measures; the second fills a buffer of that size.
        int units = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
        if (units > 0) {
            MultiByteToWideChar(CP_ACP, 0, text, bytes, wide.GetBufferSetLength(units), units);
            wide.ReleaseBuffer(units);
        }
    }
    FormatText(out, conversion, wide.GetString(), wide.GetLength());
}

// Takes the list by reference so that each read advances the caller's copy. Types smaller than int
// arrive promoted, so they are read as int-sized and then cut down: "%hhu" with 300 gives 44.
uint64_t UnsignedArgument(const Conversion& conversion, va_list& args) {
    switch (conversion.size) {
    case Conversion::kChar:
        return static_cast<unsigned char>(va_arg(args, unsigned int));
    case Conversion::kShort:
        return static_cast<unsigned short>(va_arg(args, unsigned int));
    case Conversion::kLongLong:
        return va_arg(args, unsigned long long);
    case Conversion::kPointer:
        return va_arg(args, size_t);
    // The l size lands here too and reads 32 bits, the width of long on Windows. A 64-bit argument
    // needs ll, I64, q or j, or the arguments after it are misread.
    default:
        return va_arg(args, unsigned int);
    }
}

// The narrowing casts keep the sign of the small type: "%hd" with 40000 gives -25536.
int64_t SignedArgument(const Conversion& conversion, va_list& args) {
    switch (conversion.size) {
    case Conversion::kChar:
        return static_cast<signed char>(va_arg(args, int));
    case Conversion::kShort:
        return static_cast<short>(va_arg(args, int));
    case Conversion::kLongLong:
        return va_arg(args, long long);
    case Conversion::kPointer:
        return va_arg(args, ptrdiff_t);
    default:
        return va_arg(args, int);
    }
}

// Reads flags, width, precision and size after a '%'; returns the conversion character.
WCHAR ParseConversion(const WCHAR*& p, Conversion& conversion, va_list& args) {
    // Flags may come in any order and repeat. A leading 0 is consumed here as a flag, so it is not
    // taken as part of the width.
    for (;; ++p) {
        if (*p == TEXT('-'))
            conversion.left = true;
        else if (*p == TEXT('+'))
            conversion.plus = true;
        else if (*p == TEXT(' '))
            conversion.space = true;
        else if (*p == TEXT('#'))
            conversion.alternate = true;
        else if (*p == TEXT('0'))
            conversion.zero = true;
        else
            break;
    }
    if (*p == TEXT('*')) {
        conversion.width = va_arg(args, int);
        // A negative '*' width means left alignment with the absolute value. INT32_MIN has no
        // positive counterpart, so it becomes INT32_MAX.
        if (conversion.width < 0) {
            conversion.left = true;
            conversion.width = conversion.width == INT32_MIN ? INT32_MAX : -conversion.width;
        }
        ++p;
    } else {
        // Digits past the limit are read but ignored, which keeps the width at 999999999 or less
        // and clear of int overflow. The precision below is bounded in the same way.
        for (; *p >= TEXT('0') && *p <= TEXT('9'); ++p)
            conversion.width = conversion.width < 100000000
                                   ? conversion.width * 10 + (*p - TEXT('0'))
                                   : conversion.width;
    }
    if (*p == TEXT('.')) {
        ++p;
        // A '.' with no digits after it means precision 0, not a missing one.
        conversion.precision = 0;
        if (*p == TEXT('*')) {
            conversion.precision = va_arg(args, int);
            // A negative '*' precision counts as if none had been given.
            if (conversion.precision < 0)
                conversion.precision = -1;
            ++p;
        } else {
            for (; *p >= TEXT('0') && *p <= TEXT('9'); ++p)
                conversion.precision = conversion.precision < 100000000
                                           ? conversion.precision * 10 + (*p - TEXT('0'))
                                           : conversion.precision;
        }
    }
    // Longer size marks are tested before their own first letters: I64 before I, hh before h and
    // ll before l. In another order the rest of the mark would be taken for the conversion
    // character.
    if (p[0] == TEXT('I') && p[1] == TEXT('6') && p[2] == TEXT('4')) {
        conversion.size = Conversion::kLongLong;
        p += 3;
    } else if (p[0] == TEXT('I') && p[1] == TEXT('3') && p[2] == TEXT('2')) {
        conversion.size = Conversion::kDefault;
        p += 3;
    } else if (p[0] == TEXT('h') && p[1] == TEXT('h')) {
        conversion.size = Conversion::kChar;
        p += 2;
    } else if (p[0] == TEXT('l') && p[1] == TEXT('l')) {
        conversion.size = Conversion::kLongLong;
        p += 2;
    } else if (*p == TEXT('h')) {
        conversion.size = Conversion::kShort;
        conversion.narrow = true;
        ++p;
    } else if (*p == TEXT('l') || *p == TEXT('w')) {
        conversion.size = Conversion::kLong;
        conversion.wide = true;
        ++p;
    } else if (*p == TEXT('L')) {
        conversion.size = Conversion::kLongDouble;
        ++p;
    } else if (*p == TEXT('q')) {
        conversion.size = Conversion::kLongLong;
        ++p;
    } else if (*p == TEXT('I') || *p == TEXT('z') || *p == TEXT('t')) {
        conversion.size = Conversion::kPointer;
        ++p;
    } else if (*p == TEXT('j')) {
        conversion.size = Conversion::kLongLong;
        ++p;
    }
    // Leaves p on the conversion character, not past it. At the end of the format this is the
    // terminating NUL, which the caller checks for.
    return *p;
}

} // namespace

void CString::AppendFormatV(const WCHAR* format, va_list source) {
    if (format == nullptr)
        return;
    va_list args;
    // The helpers advance this copy, so the caller's list is left where it was.
    va_copy(args, source);
    // Text is gathered in a separate string and moved in at the end, so the format or a %s
    // argument may point into this string's own buffer.
    CString out(*this);
    for (const WCHAR* p = format; *p != 0;) {
        if (*p != TEXT('%')) {
            // Plain text up to the next '%' is appended as one run.
            const WCHAR* run = p;
            while (*p != 0 && *p != TEXT('%'))
                ++p;
            out.Append(run, static_cast<int>(p - run));
            continue;
        }
        // Remembers the '%' so that an unknown conversion can be copied back as written.
        const WCHAR* start = p++;
        Conversion conversion;
        WCHAR type = ParseConversion(p, conversion, args);
        switch (type) {
        case TEXT('%'):
            out.AppendChar(TEXT('%'));
            break;
        case TEXT('d'):
        case TEXT('i'): {
            int64_t value = SignedArgument(conversion, args);
            // Negating in unsigned arithmetic avoids overflow for the most negative value; -5
            // gives magnitude 5.
            uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : value;
            FormatInteger(out, conversion, type, magnitude, value < 0);
            break;
        }
        case TEXT('u'):
        case TEXT('o'):
        case TEXT('x'):
        case TEXT('X'):
            FormatInteger(out, conversion, type, UnsignedArgument(conversion, args), false);
            break;
        case TEXT('p'): {
            Conversion pointer = conversion;
            // Two hex digits for each byte, so pointers have 16 digits in a 64-bit build and 8 in
            // a 32-bit one, whatever precision was written.
            pointer.precision = static_cast<int>(2 * sizeof(void*));
            FormatInteger(out, pointer, TEXT('p'), reinterpret_cast<uintptr_t>(va_arg(args, void*)),
                          false);
            break;
        }
        case TEXT('c'):
        case TEXT('C'): {
            int value = va_arg(args, int);
            // Plain %c takes a wide character and %C a narrow one; h forces narrow, and l or w
            // forces wide. The strings below follow the same rule.
            if (conversion.narrow || (type == TEXT('C') && !conversion.wide)) {
                char c = static_cast<char>(value);
                // The length is passed as 1, so a zero character is still output instead of ending
                // the text.
                FormatNarrowText(out, conversion, &c, 1);
            } else {
                WCHAR c = static_cast<WCHAR>(value);
                FormatText(out, conversion, &c, 1);
            }
            break;
        }
        case TEXT('s'):
        case TEXT('S'): {
            if (conversion.narrow || (type == TEXT('S') && !conversion.wide)) {
                const char* text = va_arg(args, const char*);
                if (text == nullptr)
                    text = "(null)";
                int bytes =
                    static_cast<int>(conversion.precision >= 0 ? strnlen(text, conversion.precision)
                                                               : std::strlen(text));
                FormatNarrowText(out, conversion, text, bytes);
            } else {
                const WCHAR* text = va_arg(args, const WCHAR*);
                if (text == nullptr)
                    text = TEXT("(null)");
                int length = 0;
                while (text[length] != 0 &&
                       (conversion.precision < 0 || length < conversion.precision))
                    ++length;
                FormatText(out, conversion, text, length);
            }
            break;
        }
        case TEXT('f'):
        case TEXT('F'):
        case TEXT('e'):
        case TEXT('E'):
        case TEXT('g'):
        case TEXT('G'):
        case TEXT('a'):
        case TEXT('A'): {
            // A long double must be fetched as its own type to keep the list in step; its value is
            // then reduced to double.
            double value = conversion.size == Conversion::kLongDouble
                               ? static_cast<double>(va_arg(args, long double))
                               : va_arg(args, double);
            FormatFloat(out, conversion, type, value);
            break;
        }
        case TEXT('n'):
            // Writing through an argument pointer is a classic format-string hole: ignored.
            (void)va_arg(args, void*);
            break;
        default:
            // Unknown conversion: keep the text as written.
            if (type == 0) {
                // The format ended inside a conversion, so the fragment is copied and p stays on
                // the NUL. Falling through to the increment below would step past the end.
                out.Append(start, static_cast<int>(p - start));
                continue;
            }
            // The extra one takes in the conversion character itself, so "%5y" comes out
            // unchanged.
            out.Append(start, static_cast<int>(p - start) + 1);
            break;
        }
        // Steps over the conversion character that ParseConversion left p on.
        ++p;
    }
    va_end(args);
    *this = std::move(out);
}
