// The code-page conversions with Win32's conventions: size queries, default characters,
// invalid input and short buffers.
#include <gtest/gtest.h>
#include <string>
#include "test_support.h"

namespace {

std::basic_string<WCHAR> Wide(UINT codePage, const std::string& bytes, DWORD flags = 0) {
    int units = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                                    nullptr, 0);
    std::basic_string<WCHAR> out(static_cast<size_t>(units), 0);
    if (units > 0)
        MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                            out.data(), units);
    return out;
}

std::string Narrow(UINT codePage, const std::basic_string<WCHAR>& text, BOOL* usedDefault,
                   const char* defaultChar = nullptr) {
    int bytes = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, defaultChar, usedDefault);
    std::string out(static_cast<size_t>(bytes), '\0');
    if (bytes > 0)
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(),
                            bytes, defaultChar, usedDefault);
    return out;
}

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
        {CP_UTF8, "\xc3\xa9\xe2\x82\xac", TEXT("\u00e9\u20ac")},
        {CP_UTF8, "\xf0\x9f\x98\x80", TEXT("\U0001F600")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(Wide(c.codePage, c.bytes), c.text);
        BOOL usedDefault = TRUE;
        EXPECT_EQ(Narrow(c.codePage, c.text, c.codePage == CP_UTF8 ? nullptr : &usedDefault),
                  c.bytes);
        if (c.codePage != CP_UTF8) {
            EXPECT_FALSE(usedDefault);
        }
    }
}

TEST(CodePages, UnmappableCharactersBecomeTheDefaultCharacter) {
    BOOL usedDefault = FALSE;
    EXPECT_EQ(Narrow(CP_ACP, TEXT("a\uac00b"), &usedDefault), "a?b"); // a Hangul syllable
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(Narrow(CP_ACP, TEXT("\u4e2d"), &usedDefault, "*"), "*");
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(Narrow(CP_ACP, TEXT("\uac00"), nullptr), "?");
}

TEST(CodePages, Utf8ReplacesWhatItCannotRead) {
    EXPECT_EQ(Wide(CP_UTF8, "a\xff"
                            "b"),
              TEXT("a\ufffdb"));
    EXPECT_EQ(Narrow(CP_UTF8, std::basic_string<WCHAR>(1, WCHAR(0xD800)), nullptr), "\xef\xbf\xbd");
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xff", 2, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePages, CountTheTerminatorOfAWholeStringAndRefuseShortBuffers) {
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, TEXT("\u00e9"), -1, nullptr, 0, nullptr, nullptr), 3);
    WCHAR small[2] = {};
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, small, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char bytes[8] = {};
    EXPECT_EQ(
        WideCharToMultiByte(CP_ACP, 0, TEXT("abc"), -1, bytes, sizeof bytes, nullptr, nullptr), 4);
    EXPECT_STREQ(bytes, "abc");
}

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
