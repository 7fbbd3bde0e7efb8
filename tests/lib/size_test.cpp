/*
 * Checks how byte counts become text or whole megabytes. One table sends each size through four
 * functions, with sizes placed around the powers of 1024 where the unit changes; a second test
 * pins a rounding effect of single precision.
 */
#include <gtest/gtest.h>
#include "test_support.h"

namespace {

// The unit follows from the byte count before rounding, so 1048575 reads 1024.00K and not 1.00M.
// The spaced form rounds to whole units below a gigabyte, while the kilobyte form and the megabyte
// count round up: 1025 bytes are 2 KB, and 1048577 bytes are 2 megabytes. From 2^50 bytes the
// texts say unknown.
TEST(SizeFormatting, GivesTheFourFormsOfAByteCount) {
    struct {
        ULONGLONG size;
        const WCHAR* compact;
        const WCHAR* spaced;
        const WCHAR* kilobytes;
        int megabytes;
    } cases[] = {
        {0, TEXT("0.00K"), TEXT("0 KB"), TEXT("0 KB"), 0},
        {1, TEXT("0.00K"), TEXT("0 KB"), TEXT("1 KB"), 1},
        {500, TEXT("0.49K"), TEXT("0 KB"), TEXT("1 KB"), 1},
        {1024, TEXT("1.00K"), TEXT("1 KB"), TEXT("1 KB"), 1},
        {1025, TEXT("1.00K"), TEXT("1 KB"), TEXT("2 KB"), 1},
        {1022976, TEXT("999.00K"), TEXT("999 KB"), TEXT("999 KB"), 1},
        {1023001, TEXT("999.02K"), TEXT("999 KB"), TEXT("1,000 KB"), 1},
        {1048575, TEXT("1024.00K"), TEXT("1024 KB"), TEXT("1,024 KB"), 1},
        {1048576, TEXT("1.00M"), TEXT("1 MB"), TEXT("1.00 MB"), 1},
        {1048577, TEXT("1.00M"), TEXT("1 MB"), TEXT("1.00 MB"), 2},
        {1234567, TEXT("1.18M"), TEXT("1 MB"), TEXT("1.18 MB"), 2},
        {1073741823, TEXT("1024.00M"), TEXT("1024 MB"), TEXT("1024.00 MB"), 1024},
        {1073741824, TEXT("1.00G"), TEXT("1.00 GB"), TEXT("1.00 GB"), 1024},
        {1610612736, TEXT("1.50G"), TEXT("1.50 GB"), TEXT("1.50 GB"), 1536},
        {5000000000ULL, TEXT("4.66G"), TEXT("4.66 GB"), TEXT("4.66 GB"), 4769},
        {1099511627776ULL, TEXT("1.00T"), TEXT("1.00 TB"), TEXT("1.00 TB"), 1048576},
        {(1ULL << 50) - 1, TEXT("1024.00T"), TEXT("1024.00 TB"), TEXT("1024.00 TB"), 1073741824},
        {1ULL << 50, TEXT("unknown"), TEXT("unknown"), TEXT("unknown"), 1073741824},
        {18446744073709551615ULL, TEXT("unknown"), TEXT("unknown"), TEXT("unknown"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        CString compact = TEXT("old"), spaced = TEXT("old");
        CGlobalFunc::GetSizeFromStr(c.size, compact);
        CGlobalFunc::GetSizeStrFromLONG(c.size, spaced);
        EXPECT_EQ(compact, c.compact);
        EXPECT_EQ(spaced, c.spaced);
        EXPECT_EQ(CGlobalFunc::GetKBFromStr(c.size), c.kilobytes);
        // 2^51 bytes are 2^31 megabytes, one more than INT_MAX. The 0 in the last row is therefore
        // not compared.
        if (c.size < (1ULL << 51)) { // beyond, the count does not fit an int
            EXPECT_EQ(CGlobalFunc::CalcMBfromByte(c.size), c.megabytes);
        }
    }
}

TEST(SizeFormatting, NarrowsToSinglePrecisionBeforePrinting) {
    // 1070748128 bytes are 1021.14498... M; as a float the value reads 1021.14502, which
    // prints one hundredth higher.
    CString compact, spaced;
    // Kept in double precision, the value would print as 1021.14.
    CGlobalFunc::GetSizeFromStr(1070748128ULL, compact);
    EXPECT_EQ(compact, TEXT("1021.15M"));
    EXPECT_EQ(CGlobalFunc::GetKBFromStr(1070748128ULL), TEXT("1021.15 MB"));
}

} // namespace
