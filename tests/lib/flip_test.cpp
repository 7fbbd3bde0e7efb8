// StepByStepFlip works only while the resource language reads right to left, and that answer is
// kept for the life of the library: each case runs in a fresh process (a death-test child that
// runs the test again up to the statement) and exits with the number of the first check that
// failed, 0 when all held.
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include "pictures.h"
#include "test_support.h"

namespace {

const WCHAR kSuiteKey[] = TEXT("SOFTWARE\\ZORVAN\\Teloria 5");
constexpr COLORREF kCleared = RGB(0, 0, 0);

const COLORREF a = RGB(10, 0, 0), b = RGB(0, 20, 0), c = RGB(0, 0, 30), d = RGB(40, 40, 0),
               e = RGB(0, 50, 50), f = RGB(60, 0, 60), g = RGB(70, 70, 70);

// The flipped pixels of a one-row strip, or an empty list for a null result.
Pixels Flipped(const Pixels& strip, int cells) {
    HBITMAP source = MakeBitmap(static_cast<int>(strip.size()), 1, strip);
    HBITMAP result = CGlobalFunc::StepByStepFlip(source, cells);
    Pixels pixels = result != nullptr ? PixelsOf(result) : Pixels();
    bool sourceKept = PixelsOf(source) == strip;
    if (result != nullptr)
        DeleteObject(result);
    DeleteObject(source);
    return sourceKept ? pixels : Pixels{RGB(1, 2, 3)};
}

int FlipChecks() {
    struct {
        Pixels strip;
        int cells;
        Pixels expected; // empty: no bitmap
    } cases[] = {
        {{a, b, c, d, e, f}, 3, {e, f, c, d, a, b}}, // each cell keeps its own order
        {{a, b, c, d, e, f}, 1, {a, b, c, d, e, f}}, // one cell: a plain copy
        {{a, b, c, d, e, f}, 2, {d, e, f, a, b, c}},
        {{a, b, c, d, e, f}, 6, {f, e, d, c, b, a}},
        // Cells of 2 from the right: columns 5-6, 3-4, 1-2; column 0 is never used and
        // result column 6 never written.
        {{a, b, c, d, e, f, g}, 3, {f, g, d, e, b, c, kCleared}},
        // More cells than columns: cells of width 0, a bitmap with nothing copied into it.
        {{a, b, c}, 5, {kCleared, kCleared, kCleared}},
        {{a, b, c, d, e, f, g}, INT_MAX, Pixels(7, kCleared)}, // as many as an int holds
        {{a, b, c}, 0, {}},
        {{a, b, c}, -2, {}},
    };
    int check = 1;
    for (const auto& one : cases) {
        if (Flipped(one.strip, one.cells) != one.expected)
            return check;
        ++check;
    }
    if (CGlobalFunc::StepByStepFlip(nullptr, 3) != nullptr)
        return check;
    return 0;
}

class StepByStepFlip : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StepByStepFlip, ReversesTheCellsForRightToLeftLanguages) {
    for (const WCHAR* language : {TEXT("040D"), TEXT("0401")}) {
        SCOPED_TRACE(ToUtf8(language));
        RegistryValue value(HKEY_LOCAL_MACHINE, kSuiteKey, TEXT("Language"), language);
        EXPECT_EXIT(std::exit(FlipChecks()), testing::ExitedWithCode(0), "");
    }
}

TEST_F(StepByStepFlip, GivesNothingForLeftToRightLanguages) {
    for (const WCHAR* language : {TEXT("0409"), TEXT("0407"), static_cast<const WCHAR*>(nullptr)}) {
        SCOPED_TRACE(language != nullptr ? ToUtf8(language) : "absent");
        RegistryValue value(HKEY_LOCAL_MACHINE, kSuiteKey, TEXT("Language"), language);
        EXPECT_EXIT(std::exit(Flipped({a, b, c, d, e, f}, 3).empty() ? 0 : 1),
                    testing::ExitedWithCode(0), "");
    }
}

} // namespace
