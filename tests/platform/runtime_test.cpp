// Documented Windows limits that Wine 8 does not enforce (Linux only).
#include <gtest/gtest.h>
#include <time.h>
#include <windows.h>

namespace {

// Windows refuses a default character for UTF-8; Wine ignores it.
TEST(Utf8Conversion, RefusesADefaultCharacter) {
    BOOL used = FALSE;
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, TEXT("a"), 1, nullptr, 0, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, TEXT("a"), 1, nullptr, 0, "?", nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The 64-bit time functions of Windows end with the year 3000; Wine goes on.
TEST(LocalTime, EndsWithTheYear3000) {
    __time64_t last = 32535215999LL;
    __time64_t after = last + 1;
    EXPECT_NE(_localtime64(&last), nullptr);
    EXPECT_EQ(_localtime64(&after), nullptr);
}

// Windows' _wtoi64 is _wcstoi64 in base 10 and reads the digits of other scripts as wcstol
// does; Wine's reads only ASCII digits.
TEST(WideNumbers, SixtyFourBitsReadOtherDigitsToo) {
    EXPECT_EQ(_wtoi64(TEXT("\uff19\uff19\uff19\uff19\uff19\uff19\uff19\uff19\uff19\uff19")),
              9999999999LL);
    EXPECT_EQ(_wtoi64(TEXT("-\u0664\u0662")), -42);
}

} // namespace
