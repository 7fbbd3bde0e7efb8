#include <climits>
#include <gtest/gtest.h>
#include "pictures.h"

namespace {

TEST(CalcThumbSize, SetsTheLongerSideToTheFrame) {
    struct {
        int source[2];
        int frame[2];
        int expected[2];
    } cases[] = {
        {{640, 480}, {160, 120}, {160, 120}}, {{480, 640}, {120, 160}, {120, 160}},
        {{100, 100}, {64, 48}, {64, 64}},    // a square follows the width; the height may exceed
        {{3, 7}, {0, 10}, {4, 10}},          // the other side is never compared with the frame
        {{160, 100}, {160, 50}, {160, 100}}, // the width already equals the frame
        {{0, 0}, {10, 10}, {0, 0}},          // no size: nothing to scale
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source[0] << " x " << c.source[1]);
        int result[2] = {-7, -7};
        CGlobalFunc::CalcThumbSize(c.source, c.frame, result);
        EXPECT_EQ(result[0], c.expected[0]);
        EXPECT_EQ(result[1], c.expected[1]);
    }
}

TEST(CalcThumbSizeViewMode, TrimsByTheExcessTimesTheFramesOtherSide) {
    struct {
        int source[2];
        int frame[2];
        int expected[2];
    } cases[] = {
        {{200, 100}, {100, 50}, {150, 50}},
        {{100, 40}, {50, 50}, {50, 15}},
        {{40, 30}, {50, 50}, {-7, -7}}, // fits: the result is not written
        {{50, 50}, {50, 50}, {-7, -7}},
        // Excesses beyond an int are clamped to INT_MAX before the 32-bit product wraps.
        {{10, 10}, {5, INT_MIN}, {-214748354, INT_MIN}}, // 10 - (INT_MAX x 5 = 2147483643) / 10
        {{10, 10}, {INT_MIN, 10}, {INT_MIN, 11}},        // 10 - (INT_MAX x 10 = -10) / 10
        {{INT_MAX, 1}, {INT_MIN, 0}, {INT_MAX, 0}},      // INT_MAX - INT_MIN, clamped to INT_MAX
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source[0] << " x " << c.source[1]);
        int result[2] = {-7, -7};
        CGlobalFunc::CalcThumbSizeViewMode(c.source, c.frame, result);
        EXPECT_EQ(result[0], c.expected[0]);
        EXPECT_EQ(result[1], c.expected[1]);
    }
}

TEST(CalcDesired, FitsThePictureInsideTheFrame) {
    struct {
        CSize frame;
        CSize picture;
        CSize expected;
    } cases[] = {
        {CSize(160, 120), CSize(640, 480), CSize(160, 120)},
        {CSize(100, 100), CSize(400, 200), CSize(100, 50)},
        {CSize(100, 100), CSize(200, 400), CSize(50, 100)},
        {CSize(100, 100), CSize(3, 7), CSize(42, 98)}, // the height is rebuilt from the width
        {CSize(100, 100), CSize(0, 7), CSize(0, 0)},
        {CSize(15, 30), CSize(11, 22), CSize(14, 29)}, // equal ratios: fitted by the width
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.cx << " x " << c.picture.cy);
        CSize frame = c.frame, picture = c.picture;
        EXPECT_EQ(CGlobalFunc::CalcDesired(frame, picture), c.expected);
        EXPECT_EQ(frame, c.frame);
        EXPECT_EQ(picture, c.picture);
    }
}

TEST(CalcThumbSize, PlacesThePictureInTheCell) {
    const CRect noLimit(0, 0, 0, 0);
    struct {
        CRect picture;
        CRect cell;
        int margin;
        CRect expected;
    } cases[] = {
        {CRect(0, 0, 640, 480), CRect(0, 0, 100, 100), 0, CRect(0, 12, 100, 87)},
        {CRect(0, 0, 300, 100), CRect(0, 0, 100, 100), 0, CRect(0, 33, 100, 66)},
        {CRect(0, 0, 100, 300), CRect(0, 0, 200, 100), 0, CRect(83, 0, 116, 100)},
        {CRect(0, 0, 50, 40), CRect(0, 0, 200, 100), 0, CRect(37, 0, 162, 100)},  // enlarged
        {CRect(0, 0, 100, 500), CRect(0, 0, 100, 300), 0, CRect(20, 0, 80, 300)}, // clamped
        {CRect(0, 0, 640, 480), CRect(10, 20, 110, 120), 5, CRect(15, 41, 105, 108)},
        {CRect(7, 8, 647, 488), CRect(0, 0, 100, 100), 0, CRect(0, 12, 100, 87)}, // sizes only
        {CRect(0, 0, 8, 4), CRect(3, 5, 20, 13), 0, CRect(3, 5, 19, 13)}, // exactly 2:1 wide
        {CRect(0, 0, 4, 9), CRect(3, 5, 11, 21), 0, CRect(3, 5, 11, 21)}, // in a 1:2 cell
        // A box of 100 - 2^31 a side (-2147483520 as a single) gives the size -2863311360 x
        // -2147483520; its top, 2^31, is clamped to INT_MAX, its bottom is 2^31 + h = 128.
        {CRect(0, 0, 640, 480), CRect(0, 0, 100, 100), 0x40000000,
         CRect(1431655744, INT_MAX, -1431655616, 128)},
        // A cell wider than an int holds counts as INT_MAX wide: 133 x 100 in its middle.
        {CRect(0, 0, 640, 480), CRect(INT_MIN, 0, INT_MAX, 100), 0,
         CRect(-1073741890, 0, -1073741757, 100)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.picture.Width() << " x " << c.picture.Height() << " margin " << c.margin);
        CRect result(5, 5, 5, 5);
        CGlobalFunc::CalcThumbSize(c.picture, c.cell, noLimit, result, c.margin);
        EXPECT_EQ(result, c.expected);
    }
}

TEST(CalcThumbSize, KeepsItsSinglePrecisionSteps) {
    // Each of these comes out one pixel different if the single-precision values are kept
    // in double precision instead.
    const CRect noLimit(0, 0, 0, 0);
    struct {
        CSize picture;
        CSize cell;
        CRect expected;
    } cases[] = {
        {CSize(3, 5), CSize(100, 100), CRect(20, 0, 80, 100)},
        {CSize(5, 3), CSize(100, 100), CRect(0, 20, 100, 80)},
        {CSize(3, 30), CSize(100, 300), CRect(35, 0, 65, 300)},
        {CSize(5, 6), CSize(100, 300), CRect(0, 90, 100, 210)},
        {CSize(6, 5), CSize(64, 48), CRect(3, 0, 61, 48)},
        {CSize(7, 6), CSize(64, 48), CRect(3, 0, 60, 48)},
        {CSize(7, 12), CSize(100, 300), CRect(0, 64, 100, 236)},
        {CSize(10, 9), CSize(100, 100), CRect(0, 5, 100, 94)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.cx << " x " << c.picture.cy << " in "
                                        << c.cell.cx << " x " << c.cell.cy);
        CRect result;
        CGlobalFunc::CalcThumbSize(CRect(CPoint(0, 0), c.picture), CRect(CPoint(0, 0), c.cell),
                                   noLimit, result, 0);
        EXPECT_EQ(result, c.expected);
    }
}

TEST(CalcThumbSize, LimitsTheBoxToHalfTheLimitOnlyWhenAsked) {
    const CRect picture(0, 0, 640, 480), cell(0, 0, 200, 200), limit(0, 0, 100, 60);
    CRect result(-1, -2, -3, -4);
    CGlobalFunc::CalcThumbSize(picture, cell, limit, result, 0);
    EXPECT_EQ(result, CRect(4, 85, 45, 115)); // a box of 50 x 30, the size 41 x 30
    CRect other(-1, -2, -3, -5);
    CGlobalFunc::CalcThumbSize(picture, cell, limit, other, 0);
    CRect unlimited(0, 0, 0, 0);
    CGlobalFunc::CalcThumbSize(picture, cell, CRect(0, 0, 0, 0), unlimited, 0);
    EXPECT_EQ(other, unlimited);
    EXPECT_EQ(other, CRect(0, 25, 200, 175));
}

} // namespace
