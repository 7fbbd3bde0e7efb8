// UTF-16 and UTF-8, as the platform talks to Linux (Linux only).
#include <gtest/gtest.h>
#include <string>
#include <windows.h>
#include "text.h"

namespace {

// Checks the conversions between UTF-16 and UTF-8 and the copying of text into caller-supplied
// buffers, each from a table of inputs and exact results. Well-formed text must survive both
// directions, while malformed input turns into U+FFFD. The single-step decoders are tested
// separately, because they also report how far the caller has to advance.
TEST(Utf, ConvertsEveryScalarValueBothWays) {
    // The values sit on both sides of each change in encoded length (7F/80, 7FF/800, FFFF/10000)
    // and at the edges of the surrogate range. The NUL row gives an explicit count, since a plain
    // literal would end at it.
    struct {
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {u"", ""},
        {u"a", "a"},
        {std::u16string(1, u'\0'), std::string(1, '\0')},
        {u"\u007f", "\x7f"},
        {u"\u0080", "\xc2\x80"},
        {u"\u07ff", "\xdf\xbf"},
        {u"\u0800", "\xe0\xa0\x80"},
        {u"\ud7ff", "\xed\x9f\xbf"},
        {u"\ue000", "\xee\x80\x80"},
        {u"\ufeff", "\xef\xbb\xbf"},
        {u"\uffff", "\xef\xbf\xbf"},
        {u"\U00010000", "\xf0\x90\x80\x80"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
        {u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
        {u"a\u00e9\u20ac\U0001F600z", "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(platform::ToUtf8(c.utf16), c.utf8);
        EXPECT_EQ(platform::FromUtf8(c.utf8), c.utf16);
    }
}

TEST(Utf, ReplacesUnpairedSurrogatesOnTheWayToUtf8) {
    // A half is judged by what follows it. In D800 D800 DC00 the first half stands alone and is
    // replaced, and the other two still pair up as U+10000.
    struct {
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {std::u16string(1, char16_t(0xD800)), "\xef\xbf\xbd"},
        {std::u16string(1, char16_t(0xDFFF)), "\xef\xbf\xbd"},
        {std::u16string{char16_t(0xD800), u'x'}, "\xef\xbf\xbdx"},
        // a low half before a high one is two unpaired halves
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xef\xbf\xbd\xef\xbf\xbd"},
        {std::u16string{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)},
         "\xef\xbf\xbd\xf0\x90\x80\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(platform::ToUtf8(c.utf16), c.utf8);
    }
}

TEST(Utf, ReplacesEachMalformedSequenceOfUtf8ByOneReplacement) {
    // A lead byte takes along the continuation bytes it announces, as far as they are present, and
    // the whole run gives one replacement: F0 80 80 AF gives one. F8 announces nothing, so it and
    // its four followers give five. The literal with FF is split because the "a" would otherwise
    // be read as a further hexadecimal digit.
    struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"\xc3", u"\ufffd"},                                         // cut short at the end
        {"\xe2\x82", u"\ufffd"},                                     //
        {"\xf0\x9f\x98", u"\ufffd"},                                 //
        {"\xe2\x82z", u"\ufffdz"},                                   // cut short by an ASCII byte
        {"\x80", u"\ufffd"},                                         // a lone continuation byte
        {"\xbf\xbf", u"\ufffd\ufffd"},                               //
        {"\xc0\xaf", u"\ufffd"},                                     // overlong forms
        {"\xe0\x80\xaf", u"\ufffd"},                                 //
        {"\xf0\x80\x80\xaf", u"\ufffd"},                             //
        {"\xed\xa0\x80", u"\ufffd"},                                 // an encoded surrogate
        {"\xed\xbf\xbf", u"\ufffd"},                                 //
        {"\xf4\x90\x80\x80", u"\ufffd"},                             // above U+10FFFF
        {"\xf8\x88\x80\x80\x80", u"\ufffd\ufffd\ufffd\ufffd\ufffd"}, // no lead byte of UTF-8
        {"\xff"
         "a",
         u"\ufffd"
         "a"},
    };
    for (const auto& c : cases) {
        // Printed with escapes, because these bytes are not valid UTF-8 for a message.
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(platform::FromUtf8(c.utf8), c.utf16);
    }
}

TEST(Utf, DecodesOneScalarValueAndSaysHowMuchItTook) {
    // The length counts on failure as well, so that a caller can step past the bad bytes. F0 9F 98
    // before "z" takes 3 and leaves the "z" to be decoded next.
    struct {
        std::string utf8;
        bool valid;
        char32_t value;
        size_t length;
    } cases[] = {
        {"az", true, U'a', 1},
        {"\xc3\xa9z", true, 0xE9, 2},
        {"\xf0\x9f\x98\x80z", true, 0x1F600, 4},
        {"\xf0\x9f\x98z", false, 0, 3},
        {"\xed\xa0\x80", false, 0, 3},
        {"\x80z", false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        char32_t value = 0;
        size_t length = 0;
        EXPECT_EQ(platform::DecodeUtf8(c.utf8, value, length), c.valid);
        EXPECT_EQ(length, c.length);
        if (c.valid) {
            EXPECT_EQ(value, c.value);
        }
    }
    // Unlike ToUtf8, this step returns an unpaired half unchanged. D83D before "a" moves on by one
    // unit only, so the "a" is not swallowed.
    struct {
        std::u16string utf16;
        char32_t value;
        size_t next;
    } units[] = {
        {u"a", U'a', 1},
        {u"\U0001F600", 0x1F600, 2},
        {std::u16string{char16_t(0xD83D), u'a'}, 0xD83D, 1}, // an unpaired half is itself
        {std::u16string(1, char16_t(0xDE00)), 0xDE00, 1},
    };
    for (const auto& c : units) {
        // The index goes in as the start and comes out just past the units taken.
        size_t i = 0;
        EXPECT_EQ(platform::DecodeUtf16(c.utf16, i), c.value);
        EXPECT_EQ(i, c.next);
    }
}

TEST(CopyToBuffer, WritesTheTextOrSaysWhatSizeItNeeds) {
    // The result has two meanings: the characters copied without the terminator (3) when the text
    // fits, or the size needed with it (4) when it does not.
    struct {
        DWORD size;
        DWORD result;
        std::u16string written;
    } cases[] = {
        {0, 4, u"??????"},
        {3, 4, u"??????"}, // the terminator does not fit
        {4, 3, u"abc"},
        {6, 3, u"abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The '?' filling reveals any write into a buffer that was too small; a failed copy must
        // leave all six in place.
        WCHAR buffer[6] = {u'?', u'?', u'?', u'?', u'?', u'?'};
        EXPECT_EQ(platform::CopyToBuffer(u"abc", buffer, c.size), c.result);
        std::u16string text(buffer, 6);
        EXPECT_EQ(text.substr(0, c.written.size()), c.written);
        // The comparison above covers only the three letters, so the terminator is checked by
        // itself.
        if (c.result == 3) {
            EXPECT_EQ(buffer[3], u'\0');
        }
    }
    // A null buffer asks for the needed size, even when the given size claims room.
    EXPECT_EQ(platform::CopyToBuffer(u"abc", nullptr, 10), 4u);
}

} // namespace
