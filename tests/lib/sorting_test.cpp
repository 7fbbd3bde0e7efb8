/*
 * Checks the two in-place array sorts of CGlobalFunc, one for unsigned numbers and one for
 * strings, against lists written in the expected order.
 */
#include <gtest/gtest.h>
#include "test_support.h"

namespace {

std::vector<UINT> Values(const CUIntArray& array) {
    return std::vector<UINT>(array.GetData(), array.GetData() + array.GetSize());
}

// Compared as signed numbers, 4294967295 would be -1 and come before 0.
TEST(SortUIntArray, SortsByUnsignedValue) {
    struct {
        std::vector<UINT> in;
        std::vector<UINT> out;
    } cases[] = {
        {{}, {}},
        {{7}, {7}},
        {{3, 1, 2}, {1, 2, 3}},
        {{4294967295u, 0}, {0, 4294967295u}},
        {{2, 2, 1, 2}, {1, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        CUIntArray array;
        for (UINT value : c.in)
            array.Add(value);
        CGlobalFunc::sort_UIntArray(array);
        EXPECT_EQ(Values(array), c.out);
    }
}

TEST(SortUIntArray, SortsLongDescendingRuns) {
    CUIntArray array;
    std::vector<UINT> expected;
    for (UINT i = 0; i < 1000; ++i) {
        array.Add(999 - i);
        expected.push_back(i);
    }
    CGlobalFunc::m_enumOrder = SORT_ORDER_DESCENDING; // not consulted
    CGlobalFunc::sort_UIntArray(array);
    // m_enumOrder is static and outlives this test, so it is set back for whatever runs next.
    CGlobalFunc::m_enumOrder = SORT_ORDER_ASCENDING;
    EXPECT_EQ(Values(array), expected);
}

// Code units put `B` (0x42) before `a` (0x61) and the accented letter (0xE9) last, where a
// dictionary order would mix them. The empty string comes first, and a prefix such as `a` precedes
// `ab`.
TEST(SortCStringArray, SortsByCodeUnits) {
    CStringArray array;
    for (const WCHAR* text :
         {TEXT("b"), TEXT("B"), TEXT("a"), TEXT("ab"), TEXT("\u00e9"), TEXT(""), TEXT("a")})
        array.Add(text);
    CGlobalFunc::sort_CStringArray(array);
    const WCHAR* expected[] = {TEXT(""),   TEXT("B"), TEXT("a"),     TEXT("a"),
                               TEXT("ab"), TEXT("b"), TEXT("\u00e9")};
    ASSERT_EQ(array.GetSize(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(array[i], expected[i]) << i;
}

} // namespace
