/*
 * Checks the text helpers of CGlobalFunc: conversions between UTF-16 and the ANSI code page or
 * UTF-8, the count of double-byte pairs, and the exchange of four digits between a string and an
 * int array. The converters are given only a pointer to the output and no size, so the caller must
 * provide enough room. The tests therefore fill each buffer with a marker first and compare one
 * unit past the terminator. Cases that depend on the code page are skipped unless it is 1252.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "test_support.h"

namespace {

// Output buffers are prefilled so that the bytes written, and those left alone, show.
constexpr char kFill = '#';
constexpr WCHAR kWideFill = TEXT('#');

using WideText = std::basic_string<WCHAR>;

// Takes the count explicitly, so that the terminator and the marker behind it are part of the
// comparison.
std::string Bytes(const char* buffer, size_t count) {
    return std::string(buffer, count);
}

TEST(WCtoMB, WritesTheAnsiFormWithItsTerminator) {
    char out[8];
    memset(out, kFill, sizeof out);
    CGlobalFunc::WCtoMB(TEXT("abc"), out);
    // The length 5 is needed because the literal contains a null, at which the plain constructor
    // would stop. The final # shows that nothing was written after the terminator.
    EXPECT_EQ(Bytes(out, 5), std::string("abc\0#", 5));

    memset(out, kFill, sizeof out);
    CGlobalFunc::WCtoMB(TEXT(""), out);
    EXPECT_EQ(Bytes(out, 2), std::string("\0#", 2));
}

TEST(WCtoMB, ReplacesWhatTheCodePageLacks) {
    if (GetACP() != 1252)
        GTEST_SKIP() << "the expected bytes are those of code page 1252";
    char out[8];
    memset(out, kFill, sizeof out);
    CGlobalFunc::WCtoMB(TEXT("\u00e9\ud55c"), out); // é, and a Hangul syllable
    // é is the byte E9 in this code page; the Hangul syllable has no byte there and becomes a
    // single question mark.
    EXPECT_EQ(Bytes(out, 4), std::string("\xe9?\0#", 4));
    memset(out, kFill, sizeof out);
    // The barred L becomes L, the full-width 1 becomes 1 and the ideographic space a plain space,
    // instead of question marks.
    CGlobalFunc::WCtoMB(TEXT("\u0141\uff11\u3000"), out); // with look-alikes, as on Windows
    EXPECT_EQ(Bytes(out, 5), std::string("L1 \0#", 5));
}

TEST(MBtoWC, WritesUtf16AndAnEmptyStringForNothing) {
    WCHAR out[8];
    std::fill(std::begin(out), std::end(out), kWideFill);
    CGlobalFunc::MBtoWC("ab", out);
    EXPECT_EQ(WideText(out, 4), WideText(TEXT("ab\0#"), 4));

    // The cast gives both items the type const char*, without which the list would have no common
    // type.
    for (const char* input : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(input == nullptr ? "null" : "empty");
        std::fill(std::begin(out), std::end(out), kWideFill);
        CGlobalFunc::MBtoWC(input, out);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], kWideFill);
    }
}

// The conversion is told of more room than the output needs; it must still write no more.
TEST(MBtoWC, WritesNoMoreThanTheConvertedText) {
    WCHAR out[16];
    std::fill(std::begin(out), std::end(out), kWideFill);
    CGlobalFunc::MBtoWC("abcdef", out);
    EXPECT_EQ(WideText(out, 8), WideText(TEXT("abcdef\0#"), 8));
    // Seven units are needed, six letters and the terminator. The last of the 16 shows whether the
    // spare room was cleared or padded.
    EXPECT_EQ(out[15], kWideFill);
}

TEST(MBtoWC, ReadsTheAnsiCodePage) {
    if (GetACP() != 1252)
        GTEST_SKIP() << "the input bytes are those of code page 1252";
    WCHAR out[4];
    CGlobalFunc::MBtoWC("\xe9\x80", out);
    EXPECT_EQ(WideText(out), TEXT("\u00e9\u20ac"));
}

TEST(Utf8, ConvertsBothWays) {
    // The sequences take 2, 3 and 4 bytes. The last character lies outside the basic plane, so its
    // 4 bytes correspond to two UTF-16 units, a surrogate pair.
    struct {
        const WCHAR* wide;
        const char* utf8;
    } cases[] = {
        {TEXT("\u00e9"), "\xc3\xa9"},
        {TEXT("a\u20ac\ud55c"), "a\xe2\x82\xac\xed\x95\x9c"},
        {TEXT("\U0001F600"), "\xf0\x9f\x98\x80"},
        {TEXT(""), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        char narrow[16];
        memset(narrow, kFill, sizeof narrow);
        CGlobalFunc::UnicodeToUtf8(c.wide, narrow);
        size_t length = strlen(c.utf8);
        EXPECT_EQ(Bytes(narrow, length + 2), std::string(c.utf8) + std::string("\0#", 2));

        WCHAR wide[8];
        std::fill(std::begin(wide), std::end(wide), kWideFill);
        CGlobalFunc::Utf8ToUnicode(c.utf8, wide);
        // Counts UTF-16 units and not characters: the emoji gives 2, so 4 units are compared with
        // its terminator and marker.
        size_t units = std::char_traits<WCHAR>::length(c.wide);
        EXPECT_EQ(WideText(wide, units + 2), WideText(c.wide) + WideText(TEXT("\0#"), 2));
    }
}

// However the system treats a lead byte just before the end, the result is terminated within
// the room a complete result takes.
TEST(Utf8, TheResultIsTerminatedAfterATruncatedSequence) {
    struct {
        const char* utf8;
        const WCHAR* prefix;
    } cases[] = {
        {"\xe0", TEXT("")},         {"a\xe0", TEXT("a")},   {"\xf0\x9f", TEXT("")},
        {"ab\xf0\x9f", TEXT("ab")}, {"\xe2\x82", TEXT("")}, {"\xc3", TEXT("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        WCHAR wide[8];
        std::fill(std::begin(wide), std::end(wide), kWideFill);
        CGlobalFunc::Utf8ToUnicode(c.utf8, wide);
        // UTF-8 never needs more UTF-16 units than it has bytes, so one unit per byte and a
        // terminator is enough: 3 for "a\xe0".
        size_t room = strlen(c.utf8) + 1;
        const WCHAR* end = std::find(wide, wide + room, WCHAR(0));
        // find returns the end of the range when there is no null within it, so this fails on a
        // missing terminator.
        ASSERT_NE(end, wide + room);
        size_t prefix = std::char_traits<WCHAR>::length(c.prefix);
        EXPECT_EQ(WideText(wide, prefix), WideText(c.prefix));
        EXPECT_GT(end - wide, static_cast<ptrdiff_t>(prefix)); // the broken bytes are marked
        // U+FFFD, the replacement character, must follow directly after the intact text.
        EXPECT_EQ(wide[prefix], WCHAR(0xFFFD));
    }
}

// A byte above 128 is taken together with the next one, and the pair counts only if both are above
// 128; other bytes are passed singly. For 80 81 81 81 the first byte stands alone, the next two
// make a pair and the last has no partner, which gives 1.
TEST(GetHanguleCount, CountsPairsOfHighBytes) {
    struct {
        std::string bytes;
        int length;
        int expected;
    } cases[] = {
        {"\xb0\xa1\x41\xb0\xa1", 5, 2},
        {"\xb0\x41", 2, 0}, // the pair is skipped
        {"\x41\xb0", 2, 0}, // a lead byte at the end
        {"\x80\x80", 2, 0}, // 128 is not above 128
        {"\x81\x81", 2, 1},
        {"\x80\x81\x81\x81", 4, 1}, // a lone 128 is a byte of its own
        {"\x81\x80\x81\x81", 4, 1}, // and no partner
        {"\xb0\xa1\xb0\xa1", 3, 1}, // the length, not the bytes, ends the walk
        {"\xb0\xa1", 0, 0},
        {"\xb0\xa1", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // No count can be negative, so this shows that the result is set even for a length of 0 or
        // -1.
        int count = -7;
        CGlobalFunc::GetHanguleCount(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                     c.length, count);
        EXPECT_EQ(count, c.expected);
    }
}

// A text of exactly four characters gives one number per character, and a character that is no
// digit gives 0. Digits of other scripts count by their value: the seventh case mixes Arabic-Indic
// 4, Persian 3 and Thai 2 with a full-width letter A.
TEST(AssignStringToInt, ReadsFourDigits) {
    struct {
        const WCHAR* text;
        int expected[4];
    } cases[] = {
        {TEXT("1011"), {1, 0, 1, 1}},
        {TEXT("10a1"), {1, 0, 0, 1}},
        {TEXT("4321"), {4, 3, 2, 1}},
        {TEXT("101"), {7, 7, 7, 7}}, // not four characters: untouched
        {TEXT("10111"), {7, 7, 7, 7}},
        {TEXT("\uff11\uff10\uff11\uff11"), {1, 0, 1, 1}}, // full-width digits
        {TEXT("\u0664\u06f3\u0e52\uff21"), {4, 3, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        // 7 occurs in none of the texts, so a 7 left in the array means that it was not written.
        int values[4] = {7, 7, 7, 7};
        CString text = c.text;
        CGlobalFunc::AssignStringToInt(text, values);
        EXPECT_EQ(std::vector<int>(values, values + 4),
                  std::vector<int>(c.expected, c.expected + 4));
    }
    CString text = TEXT("1234");
    // Nothing to compare here: the call only has to return without writing through the null
    // pointer.
    CGlobalFunc::AssignStringToInt(text, nullptr);
}

TEST(AssignIntToString, WritesTheFourNumbersWithoutSeparator) {
    int values[4] = {1, 0, 1, 1};
    CString text = TEXT("old");
    CGlobalFunc::AssignIntToString(text, values);
    EXPECT_EQ(text, TEXT("1011"));
    // Numbers of more than one digit are written whole, so the text can grow past four characters.
    // AssignStringToInt would not take "12034" back.
    int wide[4] = {12, 0, 3, 4};
    CGlobalFunc::AssignIntToString(text, wide);
    EXPECT_EQ(text, TEXT("12034"));
    // A null array leaves the text as it was and does not empty it.
    CGlobalFunc::AssignIntToString(text, nullptr);
    EXPECT_EQ(text, TEXT("12034"));
}

} // namespace
