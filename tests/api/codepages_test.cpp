// The code-page conversions with Win32's conventions: size queries, default characters,
// invalid input and short buffers.
#include <gtest/gtest.h>
#include <string>
#include "test_support.h"

namespace {

// Asks for the size first, then converts into a string of exactly that size. The length is passed
// explicitly, so no terminator is counted and zeros inside the bytes survive. A refused conversion
// gives 0 units and thus an empty string, which a caller cannot tell from empty input.
std::basic_string<WCHAR> Wide(UINT codePage, const std::string& bytes, DWORD flags = 0) {
    int units = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                                    nullptr, 0);
    std::basic_string<WCHAR> out(static_cast<size_t>(units), 0);
    if (units > 0)
        MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                            out.data(), units);
    return out;
}

// Both calls must get the same flags and default character, or the size of the first would not fit
// the output of the second. Callers pass a null `usedDefault` for UTF-8 and UTF-7, since Windows
// refuses the pointer for those pages and the result would be an empty string.
std::string Narrow(UINT codePage, const std::basic_string<WCHAR>& text, BOOL* usedDefault,
                   const char* defaultChar = nullptr, DWORD flags = 0) {
    int bytes = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, defaultChar, usedDefault);
    std::string out(static_cast<size_t>(bytes), '\0');
    if (bytes > 0)
        WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(),
                            bytes, defaultChar, usedDefault);
    return out;
}

// Each row is checked in both directions: the bytes must read as the text, and the text must be
// written back as the same bytes. The undefined bytes of page 1252 take part too, so 0x81 becomes
// U+0081 and returns as 0x81.
TEST(CodePages, AnsiIsWesternEuropeanAndOemIsTheDosPage) {
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    struct {
        UINT codePage;
        std::string bytes;
        std::basic_string<WCHAR> text;
    } cases[] = {
        {CP_ACP, "abc", TEXT("abc")},
        {CP_ACP, "\x80\xe9\x9f", TEXT("\u20ac\u00e9\u0178")},
        {CP_ACP, "\x81\x8d\x8f\x90\x9d", TEXT("\u0081\u008d\u008f\u0090\u009d")}, // undefined
        {1252, "\xfc", TEXT("\u00fc")},
        {CP_OEMCP, "\x82\xb0\xe1", TEXT("\u00e9\u2591\u00df")},
        {437, "\x9b", TEXT("\u00a2")},
        {28605, "\xa4", TEXT("\u20ac")}, // the last of the ISO 8859 pages
        {949, "\xb0\xa1", TEXT("\uac00")},
        {CP_UTF8, "\xc3\xa9\xe2\x82\xac", TEXT("\u00e9\u20ac")},
        {CP_UTF8, "\xf0\x9f\x98\x80", TEXT("\U0001F600")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(Wide(c.codePage, c.bytes), c.text);
        // Starts as TRUE so that the later check for FALSE proves the conversion wrote it.
        BOOL usedDefault = TRUE;
        EXPECT_EQ(Narrow(c.codePage, c.text, c.codePage == CP_UTF8 ? nullptr : &usedDefault),
                  c.bytes);
        if (c.codePage != CP_UTF8) {
            EXPECT_FALSE(usedDefault);
        }
    }
}

TEST(CodePages, UnmappableCharactersBecomeTheDefaultCharacter) {
    struct {
        UINT codePage;
        const WCHAR* text;
        const char* defaultChar;
        std::string bytes;
    } cases[] = {
        {CP_ACP, TEXT("a\uac00b"), nullptr, "a?b"}, // a Hangul syllable
        {CP_ACP, TEXT("\u4e2d"), "*", "*"},
        {CP_ACP, TEXT("\u4e2d"), "*#", "*"}, // a single-byte page takes one byte of it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << ToUtf8(c.text) << " with default "
                                        << (c.defaultChar != nullptr ? c.defaultChar : "none"));
        // Starts as FALSE, the opposite of what is expected, so an untouched flag fails the test.
        BOOL usedDefault = FALSE;
        EXPECT_EQ(Narrow(c.codePage, c.text, &usedDefault, c.defaultChar), c.bytes);
        EXPECT_TRUE(usedDefault);
    }
    // The replacement takes place even when the caller does not ask whether it happened.
    EXPECT_EQ(Narrow(CP_ACP, TEXT("\uac00"), nullptr), "?");
}

// Converts each text twice, first with look-alikes allowed and then with them forbidden. U+0141
// followed by ".txt" gives "L.txt" and then "?.txt", which is the difference the file-name checks
// rely on. The row with the slash and backslash look-alikes shows that harmless characters could
// otherwise turn into path separators.
TEST(CodePages, CharactersTheCodePageLacksBecomeLookAlikesUnlessForbidden) {
    struct {
        UINT codePage;
        std::basic_string<WCHAR> text;
        std::string fitted;
        std::string strict; // under WC_NO_BEST_FIT_CHARS
    } cases[] = {
        {1252, TEXT("\u0100"), "A", "?"},
        {1252, TEXT("\u0141.txt"), "L.txt", "?.txt"},
        {1252, TEXT("\uff11\uff12"), "12", "??"},
        {1252, TEXT("a\u2003b\u3000c"), "a b c", "a?b?c"},
        {1252, TEXT("\u2215\uff3c\u2236\u01c0"), "/\\:|", "????"},
        {1252, TEXT("\u00e9\u20ac"), "\xe9\x80", "\xe9\x80"}, // held by the page
        {1252, TEXT("\uac00"), "?", "?"},                     // no look-alike either
        {1250, TEXT("\u0100"), "A", "?"},
        {437, TEXT("\u0100\u00e9"), "A\x82", "?\x82"},
        {932, TEXT("\u00a5\u3042"), "\\\x82\xa0", "?\x82\xa0"},
        {CP_ACP, TEXT("\u0141"), "L", "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << " " << ToUtf8(c.text.c_str()));
        BOOL usedDefault = TRUE;
        EXPECT_EQ(Narrow(c.codePage, c.text, &usedDefault), c.fitted);
        // A question mark in the expected bytes can stand for the flag because no text in the
        // table contains a real one. A look-alike does not count as the default character: U+0100
        // written as "A" must leave the flag FALSE.
        EXPECT_EQ(usedDefault, c.fitted.find('?') != std::string::npos);
        EXPECT_EQ(Narrow(c.codePage, c.text, &usedDefault, nullptr, WC_NO_BEST_FIT_CHARS),
                  c.strict);
        EXPECT_EQ(usedDefault, c.strict.find('?') != std::string::npos);
    }
}

// Over every BMP unit: a unit either comes back as itself through the code page, or it is
// written as the default character under WC_NO_BEST_FIT_CHARS; without that flag it may
// become a look-alike, which never comes back as itself.
TEST(CodePages, EveryUnitRoundTripsOrIsALookAlikeOrTheDefault) {
    for (UINT codePage : {1252u, 1251u, 437u, 932u}) {
        SCOPED_TRACE(codePage);
        int lookAlikes = 0, mismatches = 0;
        for (unsigned unit = 1; unit < 0x10000; ++unit) {
            // Half of a surrogate pair is no character by itself, so it has no place in a round
            // trip.
            if (unit >= 0xD800 && unit <= 0xDFFF)
                continue;
            WCHAR c = static_cast<WCHAR>(unit);
            // Four bytes are ample, as a single unit takes at most two on these pages.
            char fitted[4], strict[4];
            BOOL fittedDefault = FALSE, strictDefault = FALSE;
            int fittedLength =
                WideCharToMultiByte(codePage, 0, &c, 1, fitted, 4, nullptr, &fittedDefault);
            int strictLength = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &c, 1, strict, 4,
                                                   nullptr, &strictDefault);
            WCHAR back[2] = {};
            int backLength = MultiByteToWideChar(codePage, 0, fitted, fittedLength, back, 2);
            // The flag has to be tested as well as the unit that comes back. The replacement is
            // itself a valid "?", so reading it back succeeds but yields U+003F instead of the
            // unit that was lost.
            bool roundTrips = !fittedDefault && backLength == 1 && back[0] == c;
            bool ok;
            if (roundTrips) {
                // For a unit the page holds, forbidding look-alikes must change nothing: the same
                // bytes and no default character.
                ok = !strictDefault && strictLength == fittedLength &&
                     std::string(strict, strictLength) == std::string(fitted, fittedLength);
            } else {
                // A unit that does not come back must be replaced under the strict flag. If the
                // looser call did not use the default character for it, it wrote a look-alike:
                // U+0100 on page 1252 gives "A", which reads back as U+0041 and is counted here.
                ok = strictDefault && std::string(strict, strictLength) == "?";
                lookAlikes += !fittedDefault;
            }
            if (!ok && ++mismatches <= 5)
                ADD_FAILURE() << "U+" << std::hex << unit;
        }
        // Keeps the test from passing when no look-alikes are produced at all, since the loop
        // alone would accept that.
        EXPECT_GT(lookAlikes, 80);
    }
}

// The flags matter for the control bytes: 0x01 on page 437 reads as U+0001 by default and as the
// glyph U+263A under MB_USEGLYPHCHARS. Page 1252 has no such glyphs, so the same flag leaves its
// 0x01 alone.
TEST(CodePages, BytesReadAsWindowsReadsThem) {
    struct {
        UINT codePage;
        DWORD flags;
        std::string bytes;
        std::basic_string<WCHAR> text;
    } cases[] = {
        {1253, 0, "\xaa\xd2", TEXT("\uf8f9\uf8fa")}, // undefined: private-use units
        {874, 0, "\xdb", TEXT("\uf8c1")},
        {1258, 0, "\xc3\xe3", TEXT("\u0102\u0103")}, // letters that combine stay letters
        {437, 0, "\x01\x1b", TEXT("\u0001\u001b")},
        {437, MB_USEGLYPHCHARS, "\x01\x1b\x7f", TEXT("\u263a\u2190\u2302")},
        {1252, MB_USEGLYPHCHARS, "\x01", TEXT("\u0001")},
        {500, 0, "\xc1\x6f", TEXT("A?")}, // an EBCDIC page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << " " << c.flags);
        EXPECT_EQ(Wide(c.codePage, c.bytes, c.flags), c.text);
    }
}

// None of these pages holds U+0E01, so each must write its replacement. The EBCDIC pages 500 and
// 1026 encode the question mark as 0x6F, which shows that the default is a character of the page
// and not a fixed byte 0x3F.
TEST(CodePages, TheDefaultCharacterIsThePagesOwnQuestionMark) {
    struct {
        UINT codePage;
        std::string unmappable;
    } cases[] = {{1252, "?"}, {437, "?"}, {500, "\x6f"}, {1026, "\x6f"}, {949, "?"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        BOOL usedDefault = FALSE;
        EXPECT_EQ(Narrow(c.codePage, TEXT("\u0e01"), &usedDefault, nullptr, WC_NO_BEST_FIT_CHARS),
                  c.unmappable);
        EXPECT_TRUE(usedDefault);
    }
}

// A run between "+" and "-" is Base64 over UTF-16 units, high byte first. U+00E9 is the bits
// 000000 001110 1001, padded with two zero bits to the values 0, 14 and 36, hence "AOk". A literal
// plus sign is written "+-", and the closing "-" appears even where the next character would end
// the run anyway.
TEST(CodePages, Utf7WritesBase64RunsClosedAndReadsThemBack) {
    struct {
        std::basic_string<WCHAR> text;
        std::string utf7;
    } cases[] = {
        {TEXT("Hi Mom -\u263a-!"), "Hi Mom -+Jjo--+ACE-"},
        {TEXT("A\u2262\u0391."), "A+ImIDkQ-."},
        {TEXT("\u65e5\u672c\u8a9e"), "+ZeVnLIqe-"},
        {TEXT("1 + 1 = 2"), "1 +- 1 +AD0- 2"},
        {TEXT("~\\!\"#"), "+AH4AXAAhACIAIw-"},
        {TEXT("\u00e9\u00e9 x"), "+AOkA6Q- x"},
        {TEXT("\u00e9"), "+AOk-"},
        {TEXT("\U0001F601"), "+2D3eAQ-"},
        {TEXT("plain text, (really)? yes: 1/2."), "plain text, (really)? yes: 1/2."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf7);
        EXPECT_EQ(Narrow(CP_UTF7, c.text, nullptr), c.utf7);
        EXPECT_EQ(Wide(CP_UTF7, c.utf7), c.text);
    }
    // These are checked in the reading direction alone, because the writer would choose another
    // form: "+AGEAYgBj" reads as "abc", but "abc" is written plainly.
    struct {
        std::string utf7;
        std::basic_string<WCHAR> text;
    } readings[] = {
        {"+AGEAYgBj", TEXT("abc")}, // a run may end with the text
        {"a+-b", TEXT("a+b")},
        {"Hi +Jjo", TEXT("Hi \u263a")},
        {"a-b", TEXT("a-b")},
    };
    for (const auto& c : readings) {
        SCOPED_TRACE(c.utf7);
        EXPECT_EQ(Wide(CP_UTF7, c.utf7), c.text);
    }
    // "+AOk-" is five bytes, and the length of -1 adds the terminator as the sixth.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF7, 0, TEXT("\u00e9"), -1, nullptr, 0, nullptr, nullptr), 6);
}

// A flag, a default character or a used-default pointer makes the call fail, even for a plain "a"
// that would convert without any of them. The calls run while the table is built, so the last
// error is examined by separate calls below.
TEST(CodePages, Utf7TakesNoFlagsAndNoDefaultCharacter) {
    BOOL used = FALSE;
    struct {
        int result;
        DWORD error;
    } cases[] = {
        {MultiByteToWideChar(CP_UTF7, MB_ERR_INVALID_CHARS, "a", -1, nullptr, 0),
         ERROR_INVALID_FLAGS},
        {MultiByteToWideChar(CP_UTF7, MB_PRECOMPOSED, "a", -1, nullptr, 0), ERROR_INVALID_FLAGS},
        {WideCharToMultiByte(CP_UTF7, WC_NO_BEST_FIT_CHARS, TEXT("a"), -1, nullptr, 0, nullptr,
                             nullptr),
         ERROR_INVALID_FLAGS},
        {WideCharToMultiByte(CP_UTF7, 0, TEXT("a"), -1, nullptr, 0, "?", nullptr),
         ERROR_INVALID_PARAMETER},
        {WideCharToMultiByte(CP_UTF7, 0, TEXT("a"), -1, nullptr, 0, nullptr, &used),
         ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, 0);
    }
    // Clearing the last error first ensures that the code read afterwards comes from the call in
    // between.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF7, MB_ERR_INVALID_CHARS, "a", -1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF7, 0, TEXT("a"), -1, nullptr, 0, "?", nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CodePages, Utf8ReplacesWhatItCannotRead) {
    // The literal is split because a hexadecimal escape takes every hex digit that follows:
    // joined, "\xffb" would be read as one escape.
    EXPECT_EQ(Wide(CP_UTF8, "a\xff"
                            "b"),
              TEXT("a\ufffdb"));
    // A lone surrogate cannot be encoded, so the bytes of U+FFFD, EF BF BD, take its place.
    EXPECT_EQ(Narrow(CP_UTF8, std::basic_string<WCHAR>(1, WCHAR(0xD800)), nullptr), "\xef\xbf\xbd");
    SetLastError(0);
    // With MB_ERR_INVALID_CHARS the same bad byte makes the whole call fail instead of becoming
    // U+FFFD.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xff", 2, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePages, CountTheTerminatorOfAWholeStringAndRefuseShortBuffers) {
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    // U+00E9 takes two bytes in UTF-8, and the terminator makes three.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, TEXT("\u00e9"), -1, nullptr, 0, nullptr, nullptr), 3);
    // "abc" and its terminator need 4 units either way.
    struct {
        int size;
        int result;
    } cases[] = {{2, 0}, {3, 0}, {4, 4}, {8, 4}};
    // Size 3 would hold the letters but not the terminator, and must fail just as size 2 does. A
    // size of 0 is left out since it asks for the needed length rather than offering a buffer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        WCHAR units[8] = {};
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, units, c.size), c.result);
        char bytes[8] = {};
        EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, TEXT("abc"), -1, bytes, c.size, nullptr, nullptr),
                  c.result);
        if (c.result == 0) {
            EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        } else {
            EXPECT_EQ(std::basic_string<WCHAR>(units), TEXT("abc"));
            EXPECT_STREQ(bytes, "abc");
        }
    }
}

// Each row spoils one argument of an otherwise valid call. A length of 0 is an error and not an
// empty text, and a null output is accepted just with a size of 0, so null with room for 4 is
// refused.
TEST(CodePages, RefuseBadArguments) {
    WCHAR out[4];
    struct {
        int result;
    } cases[] = {
        {MultiByteToWideChar(CP_ACP, 0, nullptr, -1, out, 4)},
        {MultiByteToWideChar(CP_ACP, 0, "a", 0, out, 4)},
        {MultiByteToWideChar(CP_ACP, 0, "a", -1, nullptr, 4)},
        {MultiByteToWideChar(CP_ACP, 0, "a", -1, out, -1)},
        {MultiByteToWideChar(12345, 0, "a", -1, out, 4)},
        {WideCharToMultiByte(CP_ACP, 0, nullptr, -1, nullptr, 0, nullptr, nullptr)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, 0);
}

} // namespace
