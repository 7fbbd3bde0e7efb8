// The runtime's number parsing keeps Windows' 32-bit long, and its local time refuses times
// before 1970.
#include <cerrno>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <wchar.h>
#include "test_support.h"

namespace {

TEST(WideNumbers, ParseWithWindowsWidths) {
    struct {
        const WCHAR* text;
        int base;
        LONG value;
        int consumed;
    } cases[] = {
        {TEXT("  -12abc"), 10, -12, 5},
        {TEXT("+7"), 10, 7, 2},
        {TEXT("0409"), 16, 0x409, 4},
        {TEXT("0x0809"), 16, 0x809, 6},
        {TEXT("0c0a"), 16, 0xC0A, 4},
        {TEXT("0xg"), 16, 0, 0}, // a prefix without digits is no number at all
        {TEXT(" 0x"), 0, 0, 0},
        {TEXT("017"), 0, 15, 3},
        {TEXT("0x1A"), 0, 26, 4},
        {TEXT("zz"), 36, 1295, 2},
        {TEXT("abc"), 10, 0, 0},
        {TEXT(""), 10, 0, 0},
        {TEXT("2147483647"), 10, 2147483647, 10},
        {TEXT("99999999999"), 10, 2147483647, 11},
        {TEXT("-99999999999"), 10, LONG(INT32_MIN), 12},
        {TEXT("FFFFFFFF"), 16, 2147483647, 8},
        // The decimal digits of other scripts count as digits, in any base.
        {TEXT("\uff14\uff12?"), 10, 42, 2},
        {TEXT("-\u0661\u0660"), 10, -10, 3},
        {TEXT("\u06f7\u0969\u09ef"), 10, 739, 3},
        {TEXT("\u0e55\u1049\uff10"), 10, 590, 3},
        {TEXT("1\uff11"), 2, 3, 2},
        {TEXT("\uff21"), 16, 0, 0}, // a full-width letter is no digit
        {TEXT("\u00b2"), 10, 0, 0}, // nor a superscript
        {TEXT("\u2460"), 10, 0, 0}, // nor a circled one
        {TEXT("\uff1a"), 10, 0, 0}, // the unit after the full-width nine
        {TEXT("\u065f"), 10, 0, 0}, // the unit before the Arabic-Indic zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        WCHAR* end = nullptr;
        EXPECT_EQ(wcstol(c.text, &end, c.base), c.value);
        EXPECT_EQ(end - c.text, c.consumed);
    }
    EXPECT_EQ(sizeof(wcstol(TEXT("1"), nullptr, 10)), 4u);
    errno = 0;
    wcstol(TEXT("99999999999"), nullptr, 10);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(wcstoul(TEXT("-1"), nullptr, 10), 4294967295u);
    EXPECT_EQ(wcstoul(TEXT("4294967296"), nullptr, 10), 4294967295u);
    EXPECT_EQ(_wtol(TEXT(" 42x")), 42);
    EXPECT_EQ(_wtol(TEXT("99999999999")), 2147483647);
    EXPECT_EQ(_wtoi(TEXT("-8")), -8);
    EXPECT_EQ(_wtoi64(TEXT("99999999999")), 99999999999LL);
    EXPECT_EQ(_wtoi(TEXT("\uff14\uff12")), 42);
    EXPECT_EQ(_wtol(TEXT(" \u0967\u0966")), 10);
}

TEST(NarrowNumbers, WrapLikeTheRuntimes) {
    EXPECT_EQ(atoi("  12?"), 12);
    EXPECT_EQ(atoi("-1"), -1);
    EXPECT_EQ(atoi("x"), 0);
}

TEST(LocalTime, RefusesTimesBefore1970) {
    __time64_t before = -1;
    EXPECT_EQ(_localtime64(&before), nullptr);
    __time64_t march = 1174132800; // 2007-03-17 12:00 UTC
    const struct tm* local = _localtime64(&march);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->tm_year, 107);
    EXPECT_EQ(local->tm_mon, 2);
    EXPECT_EQ(local->tm_mday, 17);
}

} // namespace
