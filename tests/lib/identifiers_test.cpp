/*
 * Pins down the text format in which identifiers are kept, a run of items such as "!5?!9?", and
 * the CGlobalFunc helpers that add to, remove from, count and rebuild such a list. The tests are
 * tables of a list, an operation and the text expected afterwards, so they fix the exact spelling
 * as well as the return value. Identifiers go in as unsigned numbers but are written as signed
 * 32-bit decimals. The last test covers a separate lookup of album strings.
 */
#include <gtest/gtest.h>
#include "test_support.h"

namespace {

CUIntArray Identifiers(std::initializer_list<UINT> values) {
    CUIntArray array;
    for (UINT value : values)
        array.Add(value);
    return array;
}

// The result is 1 when the list grew and 0 when it was left as it was. A value given twice is
// added once, because the second is found in the list already extended: {1, 2, 2} on "!1?" gives
// "!1?!2?".
TEST(MakeKeywordIDAdd, AppendsTheItemsThatAreMissing) {
    struct {
        const WCHAR* list;
        std::initializer_list<UINT> identifiers;
        const WCHAR* after;
        int result;
    } cases[] = {
        {TEXT(""), {5, 9}, TEXT("!5?!9?"), 1},
        {TEXT("!5?!9?"), {5, 9}, TEXT("!5?!9?"), 0},
        {TEXT("!1?"), {1, 2, 2}, TEXT("!1?!2?"), 1},
        {TEXT("!112?"), {12}, TEXT("!112?!12?"), 1}, // items do not match inside others
        {TEXT(""), {4294967295u}, TEXT("!-1?"), 1},
        {TEXT("!-1?"), {4294967295u}, TEXT("!-1?"), 0},
        {TEXT("!3?"), {}, TEXT("!3?"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.list));
        CUIntArray identifiers = Identifiers(c.identifiers);
        CString list = c.list;
        // The list is changed in place, so each row works on its own CString and compares it after
        // the call.
        EXPECT_EQ(CGlobalFunc::MakeKeywordIDAdd(identifiers, list), c.result);
        EXPECT_EQ(list, c.after);
    }
}

// Matching takes the marks into account: removing 1 from "!1?!12?!1?" drops both ends and keeps
// "!12?". The result is 1 as soon as one of the given identifiers was found, even if others were
// not.
TEST(CheckKeywordID, RemovesEveryOccurrence) {
    struct {
        const WCHAR* list;
        std::initializer_list<UINT> identifiers;
        const WCHAR* after;
        int result;
    } cases[] = {
        {TEXT("!1?!12?!1?"), {1}, TEXT("!12?"), 1},
        {TEXT("!1?!12?!1?"), {4}, TEXT("!1?!12?!1?"), 0},
        {TEXT("!7?!-1?!8?"), {4294967295u, 8}, TEXT("!7?"), 1},
        {TEXT("!2?!3?"), {2, 3}, TEXT(""), 1},
        {TEXT(""), {1}, TEXT(""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.list));
        CUIntArray identifiers = Identifiers(c.identifiers);
        CString list = c.list;
        EXPECT_EQ(CGlobalFunc::CheckKeywordID(identifiers, list), c.result);
        EXPECT_EQ(list, c.after);
    }
}

// Items are counted by their form and not by their content, so "!x?" counts although it holds no
// number.
TEST(IdentifierCount, CountsItemsWithTheirDuplicates) {
    struct {
        const WCHAR* list;
        int count;
    } cases[] = {
        {TEXT("!3?!3?"), 2},  {TEXT(""), 0},     {TEXT("!1?!12?!-5?"), 3},
        {TEXT("!x?"), 1},     {TEXT("junk"), 0}, // text before the first "!" is no item
        {TEXT("junk!4?"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.list));
        EXPECT_EQ(CGlobalFunc::get_id_count_fromstr(c.list), c.count);
    }
}

// Each item is put in front of those before it, which reverses the order. For 2 and "!1?!2?!3?!2?"
// the last 2 is dropped and the earlier one stays, giving "!3?!2?!1?". Items are compared and
// written back as numbers, so 4294967338 wraps to 4294967338 - 4294967296 = 42.
TEST(NewStringIdExcept, RebuildsTheListReversedWithoutTheLastOccurrence) {
    struct {
        int identifier;
        const WCHAR* list;
        const WCHAR* result;
    } cases[] = {
        {2, TEXT("!1?!2?!3?!2?"), TEXT("!3?!2?!1?")},
        {4, TEXT("!5?!9?"), TEXT("!9?!5?")},
        {1, TEXT(""), TEXT("")},
        {7, TEXT("!007?!8?"), TEXT("!8?")},           // read as numbers: 007 is 7
        {0, TEXT("!abc?!5?"), TEXT("!5?")},           // no leading digits reads as 0
        {9, TEXT("!abc?!5?"), TEXT("!5?!0?")},        // and comes back canonical
        {-1, TEXT("!-1?!4294967295?"), TEXT("!-1?")}, // 32-bit patterns: both are -1
        {9, TEXT("!?5?"), TEXT("!0?")},               // the number ends at the first mark
        {9, TEXT("!1?2?"), TEXT("!1?")},
        // Longer numbers wrap around 32 bits, as Windows' runtime reads them.
        {0, TEXT("!4294967338?"), TEXT("!42?")},
        {0, TEXT("!-4294967297?"), TEXT("!-1?")},
        {0, TEXT("!99999999999999999999?"), TEXT("!1661992959?")},
        {0, TEXT("!12345678901234567890123?!1?"), TEXT("!1?!1900168395?")},
        {0, TEXT("! \t+8?"), TEXT("!8?")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.list));
        EXPECT_EQ(CGlobalFunc::get_new_stringid_except(c.identifier, c.list), c.result);
    }
}

// Items are read through the ANSI code page with its look-alikes, as on Windows.
TEST(NewStringIdExcept, ReadsFullWidthDigitsThroughTheCodePage) {
    if (GetACP() != 1252)
        GTEST_SKIP() << "the look-alikes are those of code page 1252";
    EXPECT_EQ(CGlobalFunc::get_new_stringid_except(0, TEXT("!\uff11\uff12?")), TEXT("!12?"));
    EXPECT_EQ(CGlobalFunc::get_new_stringid_except(12, TEXT("!\uff11\uff12?!3?")), TEXT("!3?"));
}

TEST(NewStringIdExcept, ReadsAtMost255CharactersOfAnItem) {
    // The item is 300 zeros followed by 12. Reading stops within the zeros and yields 0; a reader
    // that went on to the end would give "!12?". 99 matches nothing, so the item stays in the
    // result.
    CString list = TEXT("!") + CString(TEXT('0'), 300) + TEXT("12?");
    EXPECT_EQ(CGlobalFunc::get_new_stringid_except(99, list), TEXT("!0?"));
    EXPECT_EQ(CGlobalFunc::get_id_count_fromstr(list), 1);
}

TEST(MusicAlbumClsid, MatchesWholeStringsExactly) {
    CStringArray albums;
    EXPECT_EQ(CGlobalFunc::is_exist_music_album_clsid(albums, TEXT("Abc")), 0);
    albums.Add(TEXT("Abc"));
    albums.Add(TEXT("Abcd"));
    EXPECT_EQ(CGlobalFunc::is_exist_music_album_clsid(albums, TEXT("abc")), 0);
    EXPECT_EQ(CGlobalFunc::is_exist_music_album_clsid(albums, TEXT("Abc")), 1);
    EXPECT_EQ(CGlobalFunc::is_exist_music_album_clsid(albums, TEXT("Ab")), 0);
    EXPECT_EQ(CGlobalFunc::is_exist_music_album_clsid(albums, TEXT("Abcd")), 1);
}

} // namespace
