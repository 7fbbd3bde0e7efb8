/*
 * Runs CGlobalFunc's time and orientation conversions over tables of inputs and compares the
 * results with literal expectations. One form of SetLongTimeToString turns a count of seconds
 * since 1970 into a date, and another writes a duration into a CString. SetStringToLongTime reads
 * such durations back, so one test feeds the writer's output to the reader. The table loops trace
 * the current row, which names the failing case. The orientation test applies operations to a
 * four-cell record and then asks GetReflectStatus for its code.
 */
#include <gtest/gtest.h>
#include <time.h>
#include "test_support.h"

namespace {

TEST(CalendarText, WritesTheThreeStyles) {
    // Noon UTC keeps the date the same in every time zone the tests may run in.
    const LONG march17 = 1174132800; // 2007-03-17 12:00:00 UTC
    EXPECT_EQ(CGlobalFunc::SetLongTimeToString(march17, 0), TEXT("17. Mar. 2007"));
    EXPECT_EQ(CGlobalFunc::SetLongTimeToString(march17, 1), TEXT("3/17/2007"));
    EXPECT_EQ(CGlobalFunc::SetLongTimeToString(march17, 2), TEXT("3-2007-17"));
    // A style outside 0 to 2 yields an empty text, not a default style.
    EXPECT_EQ(CGlobalFunc::SetLongTimeToString(march17, 3), TEXT(""));
    EXPECT_EQ(CGlobalFunc::SetLongTimeToString(march17, -1), TEXT(""));
    // Noon on 1 January 2008: the day is written without a leading zero.
    EXPECT_EQ(CGlobalFunc::SetLongTimeToString(1199188800, 0), TEXT("1. Jan. 2008"));
    EXPECT_EQ(CGlobalFunc::SetLongTimeToString(1229774400, 0), TEXT("20. Dec. 2008"));
}

TEST(CalendarText, GivesZerosForTimesBefore1970) {
    for (LONG time : {LONG(-1), LONG(-86400 * 365), LONG(INT32_MIN)}) {
        SCOPED_TRACE(time);
        // The month name comes out empty here, which leaves just the punctuation of style 0 around
        // the zeros.
        EXPECT_EQ(CGlobalFunc::SetLongTimeToString(time, 0), TEXT("0. . 0"));
        EXPECT_EQ(CGlobalFunc::SetLongTimeToString(time, 1), TEXT("0/0/0"));
        EXPECT_EQ(CGlobalFunc::SetLongTimeToString(time, 2), TEXT("0-0-0"));
    }
    // The largest time of the signed 32-bit range still converts (January 2038).
    EXPECT_EQ(CGlobalFunc::SetLongTimeToString(INT32_MAX, 1).Right(5), TEXT("/2038"));
}

TEST(DurationText, WritesHoursMinutesAndSeconds) {
    // Durations count units of 100 nanoseconds, so 3909 * second is 1 hour, 5 minutes and 9
    // seconds. Hours are left out when zero and are not padded, while minutes and seconds keep two
    // digits.
    const ULONGLONG second = 10000000;
    struct {
        ULONGLONG duration;
        const WCHAR* separator;
        const WCHAR* text;
    } cases[] = {
        {0, TEXT(":"), TEXT("00:00")},
        {9999999, TEXT(":"), TEXT("00:00")}, // just under a second
        {9 * second, TEXT(":"), TEXT("00:09")},
        {90 * second, TEXT(":"), TEXT("01:30")},
        {3600 * second, TEXT(":"), TEXT("1:00:00")},
        {3909 * second, TEXT(":"), TEXT("1:05:09")},
        {27 * 3600 * second, TEXT(":"), TEXT("27:00:00")},
        {100 * 3600 * second, TEXT(":"), TEXT("100:00:00")},
        {3909 * second, TEXT(" - "), TEXT("1 - 05 - 09")},
        {61 * second, TEXT(""), TEXT("0101")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        // The old content must be replaced; a writer that appended would fail in every row.
        CString text = TEXT("old");
        CGlobalFunc::SetLongTimeToString(text, c.separator, c.duration);
        EXPECT_EQ(text, c.text);
    }
}

TEST(DurationText, IsReadBackByLength) {
    // The number of characters left without separators and outer blanks decides the reading: 2, 4,
    // 5 or 6 give seconds, minutes and hours, while 3 or 7 give 0. The row with eight yields its
    // last pair, 78 seconds.
    struct {
        const WCHAR* text;
        const WCHAR* separator;
        ULONGLONG duration;
    } cases[] = {
        {TEXT("1:05:09"), TEXT(":"), 39090000000ULL},
        {TEXT(" 05:09 "), TEXT(":"), 3090000000ULL},
        {TEXT("5:09"), TEXT(":"), 0}, // three digits
        {TEXT("12:34:56:78"), TEXT(":"), 780000000ULL},
        {TEXT(""), TEXT(":"), 0},
        {TEXT("09"), TEXT(":"), 90000000ULL},
        {TEXT("01:99"), TEXT(":"), 1590000000ULL}, // minutes and seconds may exceed 59
        {TEXT("12:00:01"), TEXT(":"), 432010000000ULL},
        {TEXT("1 - 05 - 09"), TEXT(" - "), 39090000000ULL},
        {TEXT("0a:1b"), TEXT(":"), 10000000ULL}, // each piece stops at its first non-digit
        {TEXT("1234567"), TEXT(":"), 0},
        {TEXT("0\uff11:00"), TEXT(":"), 600000000ULL}, // full-width digits read as digits
        {TEXT("\u0660\u0661:\u0660\u0665"), TEXT(":"), 650000000ULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        EXPECT_EQ(CGlobalFunc::SetStringToLongTime(c.text, c.separator), c.duration);
    }
    // A negative piece makes the total negative, and the product wraps as an unsigned count.
    EXPECT_EQ(CGlobalFunc::SetStringToLongTime(TEXT("-1"), TEXT(":")),
              static_cast<ULONGLONG>(-10000000LL));
}

TEST(DurationText, RoundTripsBelowOneHundredHours) {
    // The values sit on both sides of the minute and hour steps. The last one is 99:59:59; one
    // second more needs seven digits, a length that reads back as 0.
    for (ULONGLONG seconds : {0ULL, 1ULL, 59ULL, 60ULL, 3599ULL, 3600ULL, 86399ULL, 359999ULL}) {
        SCOPED_TRACE(seconds);
        CString text;
        // The extra 1234 units are a fraction of a second, which the text drops, so whole seconds
        // come back.
        CGlobalFunc::SetLongTimeToString(text, TEXT(":"), seconds * 10000000ULL + 1234);
        EXPECT_EQ(CGlobalFunc::SetStringToLongTime(text, TEXT(":")), seconds * 10000000ULL);
    }
}

TEST(TimeValueInClsid, ReadsTheNumberOfTheFirstItem) {
    // The closing question mark is required, the leading exclamation mark is not: "42" gives 0 but
    // "7?" gives 7.
    struct {
        const WCHAR* text;
        LONG value;
    } cases[] = {
        {TEXT("!42?"), 42},
        {TEXT("!42?!7?"), 42},
        {TEXT("42"), 0},
        {TEXT(""), 0},
        {TEXT("!-3?"), -3},
        {TEXT("! 8?"), 8},
        {TEXT("!x?"), 0},
        {TEXT("!!9?"), 9},
        {TEXT("7?"), 7},
        {TEXT("!99999999999?"), 2147483647}, // 32 bits, saturated as the runtime reads it
        {TEXT("!\uff14\uff12?"), 42},
        {TEXT("!\u0966\u0969?"), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        EXPECT_EQ(CGlobalFunc::get_time_value_in_clsid(c.text), c.value);
    }
}

TEST(Orientation, TurnsAndMirrorsTheRecord) {
    struct {
        std::vector<int> operations;
        // Read the cells as two rows of two. From 1 2 / 4 3, operation 1 gives 2 3 / 1 4, a
        // quarter turn to the left; 2 turns right, 3 swaps left and right, 4 swaps top and bottom.
        int cells[4];
        int code;
    } cases[] = {
        {{}, {1, 2, 4, 3}, 0},         {{1}, {2, 3, 1, 4}, 1},     {{2}, {4, 1, 3, 2}, 2},
        {{3}, {2, 1, 3, 4}, 3},        {{4}, {4, 3, 1, 2}, 4},     {{1, 4}, {1, 4, 2, 3}, 5},
        {{1, 3}, {3, 2, 4, 1}, 9},     {{1, 1}, {3, 4, 2, 1}, 10}, {{1, 1, 1, 1}, {1, 2, 4, 3}, 0},
        {{1, 2}, {1, 2, 4, 3}, 0},     {{3, 3}, {1, 2, 4, 3}, 0},  {{4, 4}, {1, 2, 4, 3}, 0},
        {{0, 5, -1}, {1, 2, 4, 3}, 0}, // other operations change nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.operations));
        int record[4] = {1, 2, 4, 3};
        // Order matters: 1 then 4 ends at code 5, whereas 4 then 1 would give 3 2 / 4 1, which is
        // code 9.
        for (int operation : c.operations)
            CGlobalFunc::ReflectRotateDate(record, operation);
        // Copied into vectors because plain arrays would compare as addresses.
        EXPECT_EQ(std::vector<int>(record, record + 4), std::vector<int>(c.cells, c.cells + 4));
        EXPECT_EQ(CGlobalFunc::GetReflectStatus(record), c.code);
    }
    // A record that matches no orientation reports 0, the same code as an unturned one.
    int unknown[4] = {1, 1, 1, 1};
    EXPECT_EQ(CGlobalFunc::GetReflectStatus(unknown), 0);
    EXPECT_EQ(CGlobalFunc::GetReflectStatus(nullptr), 0);
    CGlobalFunc::ReflectRotateDate(nullptr, 1); // nothing to do, and no crash
}

} // namespace
