/*
 * Pins the behaviour of the UTF-16 string class: clamped ranges, shared buffers, searching, case
 * mapping, comparison, trimming and printf formatting. Many cases sit in tables of input and
 * expected text, walked by one loop that names the failing case. Other tests edit one string step
 * by step, so each expectation depends on the edits before it. Case mapping and comparison are
 * expected to be independent of the locale.
 */
#include <gtest/gtest.h>
#include "test_support.h"

namespace {

TEST(CString, SubstringsClampImpossibleRanges) {
    const CString text = TEXT("abcdef");
    // A negative start moves to 0 without shortening the count, so -5, 2 gives ab. A negative
    // count gives nothing. For 1, 0x7FFFFFFF the sum of start and count would overflow an int, yet
    // the five characters left after index 1 must come back.
    struct {
        int first;
        int count;
        const WCHAR* expected;
    } mids[] = {
        {0, 3, TEXT("abc")},
        {2, 10, TEXT("cdef")},
        {-5, 2, TEXT("ab")},
        {4, -1, TEXT("")},
        {6, 1, TEXT("")},
        {99, 1, TEXT("")},
        {1, 0x7FFFFFFF, TEXT("bcdef")},
    };
    for (const auto& c : mids) {
        SCOPED_TRACE(testing::Message() << c.first << "," << c.count);
        EXPECT_EQ(text.Mid(c.first, c.count), c.expected);
    }
    EXPECT_EQ(text.Mid(-1), TEXT("abcdef"));
    EXPECT_EQ(text.Mid(3), TEXT("def"));
    EXPECT_EQ(text.Left(-1), TEXT(""));
    EXPECT_EQ(text.Left(99), TEXT("abcdef"));
    EXPECT_EQ(text.Right(2), TEXT("ef"));
    EXPECT_EQ(text.Right(-2), TEXT(""));
    EXPECT_EQ(text.Right(99), TEXT("abcdef"));
}

TEST(CString, CopiesAreIndependent) {
    CString a = TEXT("shared");
    CString b = a;
    // This compares addresses, not text.
    EXPECT_EQ(a.GetString(), b.GetString()); // one buffer until written
    b.SetAt(0, TEXT('S'));
    EXPECT_EQ(a, TEXT("shared"));
    EXPECT_EQ(b, TEXT("Shared"));
    CString c = a;
    c += TEXT("!");
    // GetBuffer must give a buffer that is not shared and has room for 20 characters.
    // ReleaseBuffer without a length finds the end by the terminator, so the text keeps its six
    // characters.
    WCHAR* buffer = a.GetBuffer(20);
    buffer[0] = TEXT('X');
    a.ReleaseBuffer();
    EXPECT_EQ(a, TEXT("Xhared"));
    EXPECT_EQ(c, TEXT("shared!"));
    // d shares the text of b, and emptying d must not touch b.
    CString d = b;
    d.Empty();
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_EQ(b, TEXT("Shared"));
}

TEST(CString, FindsAndReplaces) {
    CString text = TEXT("!1?!12?!1?");
    EXPECT_EQ(text.Find(TEXT("!1?")), 0);
    // From index 1 the next candidate is at 3, but !12 differs in its third character, so the
    // match is at 7.
    EXPECT_EQ(text.Find(TEXT("!1?"), 1), 7);
    EXPECT_EQ(text.Find(TEXT("zz")), -1);
    // An empty search text matches at once, at the index where the search starts.
    EXPECT_EQ(text.Find(TEXT(""), 3), 3);
    EXPECT_EQ(text.Find(TEXT('?'), 3), 6);
    EXPECT_EQ(text.Find(TEXT('?'), 99), -1);
    EXPECT_EQ(text.ReverseFind(TEXT('!')), 7);
    EXPECT_EQ(text.Replace(TEXT("!1?"), TEXT("")), 2);
    EXPECT_EQ(text, TEXT("!12?"));
    // Here an empty search text matches nothing; otherwise it would fit between any two
    // characters.
    EXPECT_EQ(text.Replace(TEXT(""), TEXT("x")), 0);
    CString aa = TEXT("aaa");
    EXPECT_EQ(aa.Replace(TEXT("aa"), TEXT("b")), 1); // left to right, no overlap
    EXPECT_EQ(aa, TEXT("ba"));
    CString quotes = TEXT("It's");
    // The replacement contains the search text. The scan goes on behind what it inserted, so it
    // ends after one replacement.
    EXPECT_EQ(quotes.Replace(TEXT("'"), TEXT("''")), 1);
    EXPECT_EQ(quotes, TEXT("It''s"));
    CString chars = TEXT("a-b-c");
    EXPECT_EQ(chars.Replace(TEXT('-'), TEXT('+')), 2);
    EXPECT_EQ(chars.Remove(TEXT('+')), 2);
    EXPECT_EQ(chars, TEXT("abc"));
}

TEST(CString, InsertsAndDeletesWithinBounds) {
    CString text = TEXT("ace");
    // Insert returns the new length. Index 99 is clamped to the end and -3 to the start.
    EXPECT_EQ(text.Insert(1, TEXT('b')), 4);
    EXPECT_EQ(text.Insert(99, TEXT("!")), 5);
    EXPECT_EQ(text.Insert(-3, TEXT(">")), 6);
    EXPECT_EQ(text, TEXT(">abce!"));
    // Without a count one character goes, leaving abce!. From index 3 the count is cut to the two
    // characters left. A start past the end removes nothing and returns the unchanged length.
    EXPECT_EQ(text.Delete(0), 5);
    EXPECT_EQ(text.Delete(3, 99), 3);
    EXPECT_EQ(text.Delete(99, 1), 3);
    EXPECT_EQ(text, TEXT("abc"));
}

TEST(CString, CaseMappingIgnoresTheLocale) {
    CString text = TEXT("Mp3 \u00c4\u00e9 JPG");
    // Each mapping works on a copy, because it changes the string it is called on.
    EXPECT_EQ(CString(text).MakeLower(), TEXT("mp3 \u00e4\u00e9 jpg"));
    EXPECT_EQ(CString(text).MakeUpper(), TEXT("MP3 \u00c4\u00c9 JPG"));
    EXPECT_EQ(CString(TEXT("abc")).CompareNoCase(TEXT("ABC")), 0);
    EXPECT_LT(CString(TEXT("abc")).CompareNoCase(TEXT("ABD")), 0);
}

TEST(CString, CaseMappingLeavesWhatDoesNotComeBack) {
    // A letter is mapped when the mapping can be undone. The micro sign goes up to Greek capital
    // mu, which comes down as Greek small mu, so it stays, while the s beside it changes. The long
    // s, the Kelvin sign and the dotless i fail likewise. Sigma passes. The sharp s would need two
    // letters.
    struct {
        const WCHAR* text;
        const WCHAR* upper;
        const WCHAR* lower;
        const WCHAR* other;
        bool sameIgnoringCase;
    } cases[] = {
        {TEXT("\u00b5s"), TEXT("\u00b5S"), TEXT("\u00b5s"), TEXT("\u039cS"), false},
        {TEXT("\u017f"), TEXT("\u017f"), TEXT("\u017f"), TEXT("s"), false},
        {TEXT("\u212a"), TEXT("\u212a"), TEXT("\u212a"), TEXT("k"), false},
        {TEXT("I\u0131"), TEXT("I\u0131"), TEXT("i\u0131"), TEXT("II"), false},
        {TEXT("\u03a3\u03c3"), TEXT("\u03a3\u03a3"), TEXT("\u03c3\u03c3"), TEXT("\u03c3\u03a3"),
         true},
        {TEXT("Stra\u00dfe"), TEXT("STRA\u00dfE"), TEXT("stra\u00dfe"), TEXT("STRASSE"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        EXPECT_EQ(CString(c.text).MakeUpper(), c.upper);
        EXPECT_EQ(CString(c.text).MakeLower(), c.lower);
        // The comparison has to follow the same rule as the mappings, so a letter they leave alone
        // equals just itself.
        EXPECT_EQ(CString(c.text).CompareNoCase(c.other) == 0, c.sameIgnoringCase);
    }
}

TEST(CString, ComparesByUnsignedCodeUnits) {
    // Order follows the code unit values, not a dictionary: B is 0x42 and a is 0x61.
    EXPECT_LT(CString(TEXT("B")), CString(TEXT("a")));
    EXPECT_LT(CString(TEXT("a")), CString(TEXT("ab")));
    EXPECT_LT(CString(TEXT("z")), CString(TEXT("\u00e9")));
    // Read as a signed 16-bit value, U+FFFF would be -1 and sort first.
    EXPECT_LT(CString(TEXT("\u00e9")), CString(TEXT("\uffff")));
    EXPECT_EQ(CString(TEXT("x")).Compare(TEXT("x")), 0);
    EXPECT_TRUE(CString(TEXT("x")) != TEXT("y"));
}

TEST(CString, Trims) {
    EXPECT_EQ(CString(TEXT(" \t a b \r\n")).Trim(), TEXT("a b"));
    EXPECT_EQ(CString(TEXT("  a  ")).TrimLeft(), TEXT("a  "));
    EXPECT_EQ(CString(TEXT("  a  ")).TrimRight(), TEXT("  a"));
    // With a character given, nothing else is trimmed. The tabs at both ends stop it at once, so
    // the inner space stays too.
    EXPECT_EQ(CString(TEXT("\ta \t")).Trim(TEXT(' ')), TEXT("\ta \t"));
    EXPECT_EQ(CString(TEXT("x\\\\")).TrimRight(TEXT('\\')), TEXT("x"));
    EXPECT_EQ(CString(TEXT("xyhixy")).Trim(TEXT("xy")), TEXT("hi"));
}

TEST(CStringFormat, WritesPrintfConversionsOnUtf16) {
    // Format fills an existing object, so each case builds its string in a lambda that is called
    // on the spot. The strings are thus ready before the loop compares them.
    struct {
        CString actual;
        const WCHAR* expected;
    } cases[] = {
        {[] {
             CString s;
             s.Format(TEXT("!%d?"), -1);
             return s;
         }(),
         TEXT("!-1?")},
        {[] {
             CString s;
             s.Format(TEXT("%s_%03d.%s"), TEXT("IMG"), 7, TEXT("jpg"));
             return s;
         }(),
         TEXT("IMG_007.jpg")},
        {[] {
             CString s;
             // The width is a minimum; longer numbers are not cut.
             s.Format(TEXT("%03d"), 1234);
             return s;
         }(),
         TEXT("1234")},
        {[] {
             CString s;
             s.Format(TEXT("%.02fK"), 0.48828125);
             return s;
         }(),
         TEXT("0.49K")},
        {[] {
             CString s;
             // Rounding to no decimals carries into a fourth digit change: 1023.999 becomes 1024,
             // not 1023.
             s.Format(TEXT("%.0f KB"), 1023.9990234375);
             return s;
         }(),
         TEXT("1024 KB")},
        {[] {
             CString s;
             s.Format(TEXT("%c%c%X"), 64 + 1, 64 + 23, 3);
             return s;
         }(),
         TEXT("AW3")},
        {[] {
             CString s;
             // The character is a whole UTF-16 unit, so it must not be cut to a byte.
             s.Format(TEXT("[%c]"), 0xAC00);
             return s;
         }(),
         TEXT("[\uac00]")},
        {[] {
             CString s;
             // The argument for %08lX is a plain unsigned int, so l has to mean 32 bits, as on
             // Windows, whatever the size of long elsewhere.
             s.Format(TEXT("{%08lX-%04X-%04x}"), 0x1a2bU, 0xABCD, 0xABCD);
             return s;
         }(),
         TEXT("{00001A2B-ABCD-abcd}")},
        {[] {
             CString s;
             // A width pads on the left, or on the right with a minus sign, while a precision cuts
             // the text: efg becomes ef.
             s.Format(TEXT("%5s|%-5s|%.2s"), TEXT("ab"), TEXT("cd"), TEXT("efg"));
             return s;
         }(),
         TEXT("   ab|cd   |ef")},
        {[] {
             CString s;
             // In a wide format both spellings take narrow text, whereas %s takes wide text.
             s.Format(TEXT("%hs|%S"), "narrow", "also");
             return s;
         }(),
         TEXT("narrow|also")},
        {[] {
             CString s;
             s.Format(TEXT("%lld %llu %I64d"), -5LL, 18446744073709551615ULL, 1LL << 40);
             return s;
         }(),
         TEXT("-5 18446744073709551615 1099511627776")},
        {[] {
             CString s;
             // The sign counts towards the width, so -42 in five places is -0042.
             s.Format(TEXT("%+d % d %05d %-4d| %x %#x %o"), 3, 3, -42, 7, 255, 255, 8);
             return s;
         }(),
         TEXT("+3  3 -0042 7   | ff 0xff 10")},
        {[] {
             CString s;
             // %g turns to the exponent form below 10^-4 or from 10^6 on. 0.0001 is just inside,
             // and 123456789 is outside.
             s.Format(TEXT("%g %g %g %e"), 0.0001, 123456789.0, 100.0, 1.5);
             return s;
         }(),
         TEXT("0.0001 1.23457e+08 100 1.500000e+00")},
        {[] {
             CString s;
             // Each star takes an int ahead of its value: width 4 for 1, then precision 1 for
             // 2.25. That value lies exactly halfway and rounds to the even digit, 2.2.
             s.Format(TEXT("%*d|%.*f|%%"), 4, 1, 1, 2.25);
             return s;
         }(),
         TEXT("   1|2.2|%")},
        {[] {
             CString s;
             s.Format(TEXT("%s"), static_cast<const WCHAR*>(nullptr));
             return s;
         }(),
         TEXT("(null)")},
        {[] {
             CString s = TEXT("a");
             s.AppendFormat(TEXT("%d"), 5);
             return s;
         }(),
         TEXT("a5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.expected));
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(CStringFormat, CanUseItsOwnTextAsAnArgument) {
    CString text = TEXT("abc");
    // The argument points into the buffer that Format is about to replace, so the result must be
    // complete before the old text is given up.
    text.Format(TEXT("<%s>"), text.GetString());
    EXPECT_EQ(text, TEXT("<abc>"));
}

TEST(CString, NarrowTextIsReadInTheAnsiCodePage) {
    // The single byte 0xE9 must become U+00E9 by way of the code page, and a null pointer gives an
    // empty string.
    EXPECT_EQ(CString("caf\xe9"), TEXT("caf\u00e9"));
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)), TEXT(""));
}

} // namespace
