/*
 * Wide-string routines of the Windows C runtime, working on null-terminated text one 16-bit unit
 * at a time. Comparison is by unit value, with no locale. The number functions share ParseInteger,
 * which scans spaces, sign, prefix and digits in one pass; each passes the largest magnitude its
 * result type can need, then applies the sign and clamps out-of-range values itself, setting errno
 * to ERANGE.
 */
#include <algorithm>
#include <cerrno>
#include <climits>
#include <iterator>
#include <windows.h>

namespace {

// Windows' runtime reads the decimal digits of other scripts too (Arabic-Indic, Devanagari,
// full-width, ...): the first unit of each run of ten, from platform/nls/digits.inc.
constexpr char16_t kDigitZeros[] = {
#include "../nls/digits.inc"
};

bool IsWideSpace(WCHAR c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

int DigitValue(WCHAR c) {
    // The table must be in ascending order: the search lands on the first zero above `c`, so the
    // entry before it is the only run that can hold `c`. A unit 7 past that entry yields 7; one 10
    // or more past it is no digit of that run.
    const char16_t* next = std::upper_bound(std::begin(kDigitZeros), std::end(kDigitZeros), c);
    if (next != std::begin(kDigitZeros) && c - next[-1] < 10)
        return c - next[-1];
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    // Above the largest base, 36, so the digit loop in ParseInteger stops here whatever the base.
    return 99;
}

// strtol's grammar over UTF-16; the magnitude saturates at `limit` + 1 and `overflow` is set.
struct Parsed {
    bool negative = false;
    bool overflow = false;
    unsigned long long magnitude = 0;
    const WCHAR* end = nullptr;
};

Parsed ParseInteger(const WCHAR* text, int base, unsigned long long limit) {
    Parsed parsed;
    // Until a digit is read, `end` stays at the start, even when spaces or a sign were skipped, so
    // callers can tell that nothing was converted.
    parsed.end = text;
    if (text == nullptr || base < 0 || base == 1 || base > 36)
        return parsed;
    const WCHAR* p = text;
    while (IsWideSpace(*p))
        ++p;
    if (*p == u'+' || *p == u'-')
        parsed.negative = *p++ == u'-';
    // As in the Windows runtime, a 0x prefix without hexadecimal digits is no number at all.
    if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        // The leading 0 is not skipped, so "0" alone still counts as a digit: "010" gives 8, "10"
        // gives 10.
        base = p[0] == u'0' ? 8 : 10;
    }
    const WCHAR* digits = p;
    for (; DigitValue(*p) < base; ++p) {
        // Tested before multiplying, so the product cannot wrap. With limit 2147483648 and base
        // 10, at 214748364 a further 8 passes (2147483640 / 10 = 214748364) while a 9 overflows
        // (2147483639 / 10 = 214748363). The loop runs on after an overflow so that `end` lands
        // behind the last digit.
        if (parsed.magnitude > (limit - DigitValue(*p)) / base)
            parsed.overflow = true;
        else
            parsed.magnitude = parsed.magnitude * base + DigitValue(*p);
    }
    if (p != digits)
        parsed.end = p;
    return parsed;
}

} // namespace

size_t wcslen(const WCHAR* text) {
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

size_t wcsnlen(const WCHAR* text, size_t limit) {
    size_t length = 0;
    while (length < limit && text[length] != 0)
        ++length;
    return length;
}

WCHAR* wcscpy(WCHAR* target, const WCHAR* source) {
    WCHAR* out = target;
    while ((*out++ = *source++) != 0) {
    }
    return target;
}

WCHAR* wcsncpy(WCHAR* target, const WCHAR* source, size_t count) {
    size_t i = 0;
    for (; i < count && source[i] != 0; ++i)
        target[i] = source[i];
    // Fills the rest with zeros, so exactly `count` units are written; a source of `count` units
    // or more leaves the target without a terminator.
    for (; i < count; ++i)
        target[i] = 0;
    return target;
}

WCHAR* wcscat(WCHAR* target, const WCHAR* source) {
    wcscpy(target + wcslen(target), source);
    return target;
}

int wcscmp(const WCHAR* a, const WCHAR* b) {
    for (; *a == *b; ++a, ++b)
        if (*a == 0)
            return 0;
    return *a < *b ? -1 : 1;
}

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0)
            return 0;
    }
    return 0;
}

const WCHAR* wcschr(const WCHAR* text, WCHAR c) {
    for (;; ++text) {
        // Compared before the end test, so a search for 0 finds the terminator itself.
        if (*text == c)
            return text;
        if (*text == 0)
            return nullptr;
    }
}

const WCHAR* wcsrchr(const WCHAR* text, WCHAR c) {
    const WCHAR* found = nullptr;
    for (;; ++text) {
        if (*text == c)
            found = text;
        if (*text == 0)
            return found;
    }
}

const WCHAR* wcsstr(const WCHAR* text, const WCHAR* part) {
    size_t length = wcslen(part);
    // wcsncmp stops at the first difference, the terminator included, so a `part` longer than the
    // remaining text is not read past its end. An empty `part` matches at once, or at the final
    // return if the text is empty too.
    for (; *text != 0; ++text)
        if (wcsncmp(text, part, length) == 0)
            return text;
    return length == 0 ? text : nullptr;
}

LONG wcstol(const WCHAR* text, WCHAR** end, int base) {
    Parsed parsed = ParseInteger(text, base, 0x80000000ULL);
    if (end != nullptr)
        *end = const_cast<WCHAR*>(parsed.end);
    // The parse admits 2147483648 because that magnitude is valid with a minus sign; without one
    // it is clamped here to 2147483647.
    unsigned long long limit = parsed.negative ? 0x80000000ULL : 0x7FFFFFFFULL;
    if (parsed.overflow || parsed.magnitude > limit) {
        errno = ERANGE;
        return parsed.negative ? LONG(INT32_MIN) : LONG(INT32_MAX);
    }
    return parsed.negative ? LONG(0 - parsed.magnitude) : LONG(parsed.magnitude);
}

ULONG wcstoul(const WCHAR* text, WCHAR** end, int base) {
    Parsed parsed = ParseInteger(text, base, 0xFFFFFFFFULL);
    if (end != nullptr)
        *end = const_cast<WCHAR*>(parsed.end);
    if (parsed.overflow) {
        errno = ERANGE;
        return ULONG(UINT32_MAX);
    }
    ULONG value = static_cast<ULONG>(parsed.magnitude);
    // A minus sign wraps modulo 2^32 and is no error: "-1" gives 0xFFFFFFFF.
    return parsed.negative ? 0u - value : value;
}

LONG _wtol(const WCHAR* text) {
    return wcstol(text, nullptr, 10);
}

int _wtoi(const WCHAR* text) {
    return _wtol(text);
}

LONGLONG _wtoi64(const WCHAR* text) {
    Parsed parsed = ParseInteger(text, 10, 0x8000000000000000ULL);
    unsigned long long limit = parsed.negative ? 0x8000000000000000ULL : 0x7FFFFFFFFFFFFFFFULL;
    if (parsed.overflow || parsed.magnitude > limit) {
        errno = ERANGE;
        return parsed.negative ? INT64_MIN : INT64_MAX;
    }
    return parsed.negative ? LONGLONG(0 - parsed.magnitude) : LONGLONG(parsed.magnitude);
}
