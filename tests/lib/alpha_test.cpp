/*
 * Checks the colour and blending functions of CGlobalFunc by drawing on small canvases and
 * comparing each pixel with a value worked out in the test. DrawAlphaBlend results go through
 * Near, which allows one step per channel, while the other results must match exactly. Null
 * pointers and rectangles without an area must leave the canvas as it was.
 */
#include <cstdlib>
#include <limits>
#include <gtest/gtest.h>
#include "pictures.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// The blend's rounding is the platform's: channels may differ by one.
testing::AssertionResult Near(COLORREF actual, COLORREF expected) {
    // The channels are promoted to int before the subtraction, so a negative difference does not
    // wrap and abs sees its true size.
    if (std::abs(GetRValue(actual) - GetRValue(expected)) <= 1 &&
        std::abs(GetGValue(actual) - GetGValue(expected)) <= 1 &&
        std::abs(GetBValue(actual) - GetBValue(expected)) <= 1)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
}

TEST(MakeXPColor, LightensEachChannelTowardsWhite) {
    // The result is cut, not rounded: 50 + 0.3 x 205 = 111.5 gives 111. A factor outside 0 to 1,
    // zero or NaN returns the colour untouched, top byte included.
    struct {
        COLORREF colour;
        double factor;
        COLORREF expected;
    } cases[] = {
        {RGB(0, 0, 0), 0.5, RGB(127, 127, 127)},
        {RGB(0, 0, 0), 0.6, RGB(153, 153, 153)}, // 0.6 x 255 is exactly 153 in double
        {RGB(50, 100, 200), 0.3, RGB(111, 146, 216)},
        {RGB(1, 2, 3), 1.0, RGB(255, 255, 255)},
        {0x12345678, 1.0, 0x00FFFFFF}, // the top byte is dropped once something is computed
        {0x12345678, 0.0, 0x12345678},
        {0x12345678, 1.5, 0x12345678},
        {0x12345678, -0.5, 0x12345678},
        {0x12345678, std::numeric_limits<double>::quiet_NaN(), 0x12345678},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour << " by " << c.factor);
        EXPECT_EQ(CGlobalFunc::MakeXPColor(c.colour, c.factor), c.expected);
    }
}

TEST(GetColorBack, SetsTheSharedBackgroundToWhite) {
    const COLORREF before = CGlobalFunc::m_crBackground;
    // A value other than white, so the white seen below can only come from the call.
    CGlobalFunc::m_crBackground = RGB(1, 2, 3);
    EXPECT_EQ(CGlobalFunc::GetColorBack(), 0x00FFFFFFu);
    EXPECT_EQ(CGlobalFunc::m_crBackground, 0x00FFFFFFu);
    CGlobalFunc::m_crBackground = before; // shared with every other test of the process
}

TEST(DrawAlphaBlend, BlendsLavenderOverTheAreaAndItsOutline) {
    // The area leaves a margin of one pixel on every side, so drawing outside it shows up.
    Canvas target(8, 7, kWhite);
    CRect area(1, 1, 7, 6);
    CGlobalFunc::DrawAlphaBlend(nullptr, target.Dc(), &area);
    // 76/255 of (180, 165, 252) over white, and over the outline's 0x111111.
    const COLORREF overWhite = RGB(233, 228, 254), overOutline = RGB(66, 61, 87);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            bool inside = area.PtInRect(CPoint(x, y));
            // The outline covers columns left + 1 to right - 2 and rows top + 1 to bottom - 2.
            bool outline = inside && x >= 2 && x <= 5 && y >= 2 && y <= 4 &&
                           (x == 2 || x == 5 || y == 2 || y == 4);
            // For red, 255 - 75 x 76/255 = 232.6 gives 233 over white, and 17 + 163 x 76/255 =
            // 65.6 gives 66 over the outline.
            COLORREF expected = !inside ? kWhite : outline ? overOutline : overWhite;
            EXPECT_TRUE(Near(target.Get(x, y), expected));
        }
}

TEST(DrawAlphaBlend, DrawsNothingWithoutAnArea) {
    Canvas target(3, 3, kWhite);
    CRect flat(0, 0, 3, 0), narrow(1, 0, 1, 3), backwards(3, 3, 0, 0);
    CGlobalFunc::DrawAlphaBlend(nullptr, target.Dc(), nullptr);
    CGlobalFunc::DrawAlphaBlend(nullptr, target.Dc(), &flat);
    CGlobalFunc::DrawAlphaBlend(nullptr, target.Dc(), &narrow);
    CGlobalFunc::DrawAlphaBlend(nullptr, target.Dc(), &backwards);
    EXPECT_TRUE(SamePixels(target.All(), Pixels(9, kWhite), 3));
}

TEST(DrawAlphaBlendCenter, PaintsAnOpaqueCentreAndAddsRedAround) {
    const COLORREF background = RGB(0, 100, 0);
    Canvas target(40, 80, background);
    // The corner at 500 lies far outside the canvas, yet the block is expected inside it: only the
    // size of the placement counts.
    CRect placement(500, 500, 600, 550); // 100 x 50: the block goes to (20, 60)
    CRect block(0, 0, 10, 10);
    CGlobalFunc::DrawAlphaBlendCenter(nullptr, target.Dc(), &placement, &block);
    Pixels expected(40 * 80, background);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            bool inner = x >= 3 && x <= 7 && y >= 2 && y <= 6;
            // The frame keeps the background's green of 100, which tells adding red from painting
            // plain red.
            expected[static_cast<size_t>((60 + y) * 40 + 20 + x)] =
                inner ? RGB(0, 0, 255) : RGB(255, 100, 0);
        }
    EXPECT_TRUE(SamePixels(target.All(), expected, 40));
}

TEST(DrawAlphaBlendCenter, DrawsNothingWithoutAPlacement) {
    Canvas target(4, 4, kWhite);
    CRect block(0, 0, 2, 2), flat(0, 0, 5, 0);
    CGlobalFunc::DrawAlphaBlendCenter(nullptr, target.Dc(), nullptr, &block);
    CGlobalFunc::DrawAlphaBlendCenter(nullptr, target.Dc(), &flat, &block);
    EXPECT_TRUE(SamePixels(target.All(), Pixels(16, kWhite), 4));
}

} // namespace
