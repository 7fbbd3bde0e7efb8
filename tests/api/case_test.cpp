// Case mapping as Windows does it: simple one-to-one mappings that all round-trip, so the
// characters whose Unicode mappings do not come back stay as they are.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// With a count of 1 the call treats the parameter as a one-unit buffer, so no terminator is needed
// and zero is mapped like any other unit.
WCHAR Upper(WCHAR c) {
    CharUpperBuffW(&c, 1);
    return c;
}

WCHAR Lower(WCHAR c) {
    CharLowerBuffW(&c, 1);
    return c;
}

TEST(CaseMapping, FollowsWindowsTable) {
    struct {
        WCHAR unit;
        WCHAR upper;
        WCHAR lower;
    } cases[] = {
        {TEXT('a'), TEXT('A'), TEXT('a')},
        {TEXT('Z'), TEXT('Z'), TEXT('z')},
        {0x00E4, 0x00C4, 0x00E4},
        {0x00FF, 0x0178, 0x00FF},
        {0x0178, 0x0178, 0x00FF},
        {0x03C3, 0x03A3, 0x03C3},
        {0x0451, 0x0401, 0x0451},
        {0xFF41, 0xFF21, 0xFF41}, // full-width a
        {0x01C4, 0x01C4, 0x01C6},
        {0x01C6, 0x01C4, 0x01C6},
        // Unicode maps these to characters that map back to others; Windows leaves them.
        {0x00B5, 0x00B5, 0x00B5},
        {0x0131, 0x0131, 0x0131},
        {0x017F, 0x017F, 0x017F},
        {0x03C2, 0x03C2, 0x03C2},
        {0x01C5, 0x01C5, 0x01C5},
        {0x212A, 0x212A, 0x212A},
        {0x2126, 0x2126, 0x2126},
        {0x212B, 0x212B, 0x212B},
        {0x0130, 0x0130, 0x0130},
        {0x1E9E, 0x1E9E, 0x1E9E},
        {0x00DF, 0x00DF, 0x00DF},
        {0xD801, 0xD801, 0xD801}, // a surrogate half
        {TEXT('1'), TEXT('1'), TEXT('1')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(c.unit));
        EXPECT_EQ(Upper(c.unit), c.upper);
        EXPECT_EQ(Lower(c.unit), c.lower);
    }
}

// Walks all 65536 units and demands that a changed unit returns through the opposite mapping. For
// "a", the upper form "A" must lower to "a", while the second half of the check holds because "a"
// is already lower case.
TEST(CaseMapping, EveryUnitThatChangesComesBack) {
    int changed = 0, mismatches = 0;
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        WCHAR c = static_cast<WCHAR>(unit);
        WCHAR upper = Upper(c), lower = Lower(c);
        changed += upper != c || lower != c;
        bool ok = (upper == c || Lower(upper) == c) && (lower == c || Upper(lower) == c);
        // The counter rises just for failing units, so at most five are reported even if the whole
        // table is wrong.
        if (!ok && ++mismatches <= 5)
            ADD_FAILURE() << "U+" << std::hex << unit;
    }
    // Without this floor, a mapping that changed nothing would pass the loop above.
    EXPECT_GT(changed, 2000);
}

TEST(CaseMapping, MapsWholeBuffersAndCountsThem) {
    // The zero in the middle shows that the given length rules, not a terminator: the "c" behind
    // it must still become "C".
    WCHAR text[] = {TEXT('a'), 0x00B5, TEXT('B'), 0x03C3, 0, TEXT('c')};
    EXPECT_EQ(CharUpperBuffW(text, 6), 6u);
    const WCHAR upper[] = {TEXT('A'), 0x00B5, TEXT('B'), 0x03A3, 0, TEXT('C')};
    EXPECT_TRUE(std::equal(text, text + 6, upper));
    // A count of 3 lowers the first three units and leaves the rest as the earlier call made them,
    // so U+03A3 stays upper case.
    EXPECT_EQ(CharLowerBuffW(text, 3), 3u);
    const WCHAR lower[] = {TEXT('a'), 0x00B5, TEXT('b'), 0x03A3, 0, TEXT('C')};
    EXPECT_TRUE(std::equal(text, text + 6, lower));
}

} // namespace
