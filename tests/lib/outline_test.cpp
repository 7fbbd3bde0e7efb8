/*
 * Checks a sunken 3D frame pixel by pixel and the measuring of text by GetStringRect. FrameAt is
 * an independent model of the frame that gives the expected colour of any pixel, and a small
 * hand-drawn picture backs it up. The text tests go through Measured and mostly compare one
 * measurement with another, so they don't depend on the sizes of a particular font.
 */
#include <afxwin.h>
#include <gtest/gtest.h>
#include "pictures.h"
#include "test_support.h"

namespace {

constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kDarkShadow = RGB(64, 64, 64);
constexpr COLORREF kHighlight = RGB(255, 255, 255);
constexpr COLORREF kLight = RGB(212, 208, 200);
// Differs from the four ring colours, so a pixel the frame did not touch can be told from a
// painted one.
constexpr COLORREF kPaper = RGB(1, 2, 3);

// The frame's colour at (x, y) for the rectangle (l, t, r, b), later rings drawn over earlier.
COLORREF FrameAt(int x, int y, int l, int t, int r, int b) {
    // The ring drawn last is asked first, so the first match is the colour that stays visible.
    // This matters in flat rectangles: for (2, 1, 5, 3) the pixel (3, 2) belongs to both the dark
    // shadow and the light ring, and light wins.
    if ((x == r - 1 && y >= t + 1 && y <= b - 1) || (y == b - 1 && x >= l + 1 && x <= r - 1))
        return kLight;
    // This ring lies on right and bottom themselves, which a CRect normally leaves out. A
    // rectangle of 4 by 4 therefore paints 5 by 5 pixels.
    if ((x == r && y >= t && y <= b) || (y == b && x >= l && x <= r))
        return kHighlight;
    if ((y == t + 1 && x >= l + 1 && x <= r - 2) || (x == l + 1 && y >= t + 1 && y <= b - 2))
        return kDarkShadow;
    if ((y == t && x >= l && x <= r - 1) || (x == l && y >= t && y <= b - 1))
        return kShadow;
    return kPaper;
}

TEST(DrawNoraml3DOutLine, DrawsASunkenFrameOnTheRectanglesEdges) {
    struct {
        CRect rect;
    } cases[] = {{CRect(0, 0, 4, 4)}, {CRect(1, 2, 7, 6)}, {CRect(2, 1, 5, 3)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right
                                        << "," << c.rect.bottom);
        // Larger than any of the frames: the widest reaches column 7 and the lowest row 6, so
        // strays beyond them would show.
        Canvas target(9, 8, kPaper);
        CRect rect = c.rect;
        CGlobalFunc::DrawNoraml3DOutLine(CDC::FromHandle(target.Dc()), rect);
        EXPECT_EQ(rect, c.rect);
        Pixels expected;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 9; ++x)
                expected.push_back(FrameAt(x, y, rect.left, rect.top, rect.right, rect.bottom));
        EXPECT_TRUE(SamePixels(target.All(), expected, 9));
    }
}

TEST(DrawNoraml3DOutLine, MatchesTheSmallExampleAndRestoresThePen) {
    Canvas target(6, 6, kPaper);
    CDC* dc = CDC::FromHandle(target.Dc());
    // The same handle must be selected after the call, which shows that the function put the
    // caller's pen back.
    HGDIOBJ pen = GetCurrentObject(target.Dc(), OBJ_PEN);
    CRect rect(0, 0, 4, 4);
    CGlobalFunc::DrawNoraml3DOutLine(dc, rect);
    EXPECT_EQ(GetCurrentObject(target.Dc(), OBJ_PEN), pen);
    const COLORREF S = kShadow, D = kDarkShadow, H = kHighlight, L = kLight, _ = kPaper;
    EXPECT_TRUE(SamePixels(target.All(), {S, S, S, S, H, _, //
                                          S, D, D, L, H, _, //
                                          S, D, _, L, H, _, //
                                          S, L, L, L, H, _, //
                                          H, H, H, H, H, _, //
                                          _, _, _, _, _, _},
                           6));
}

// The lines go in a fixed order, the light ring's bottom edge last, and that is where the
// caller's current position is left.
TEST(DrawNoraml3DOutLine, EndsAtTheLastLineOfTheLightRing) {
    Canvas target(9, 8, kPaper);
    CRect rect(1, 2, 7, 6);
    CGlobalFunc::DrawNoraml3DOutLine(CDC::FromHandle(target.Dc()), rect);
    POINT position = {};
    ASSERT_TRUE(GetCurrentPositionEx(target.Dc(), &position));
    // LineTo stops short of its end point. For this rectangle the line ends at (1, 5) but its last
    // painted pixel is (2, 5), which agrees with FrameAt starting the light ring at l + 1.
    EXPECT_EQ(position.x, rect.left);
    EXPECT_EQ(position.y, rect.bottom - 1);
}

CRect Measured(CDC* dc, CFont* font, const CString& text) {
    CString copy = text;
    // Starts away from zero, so a left or top of 0 in the result must come from the function.
    CRect rect(3, 4, 5, 6);
    CGlobalFunc::GetStringRect(dc, font, copy, rect);
    EXPECT_EQ(copy, text);
    return rect;
}

TEST(GetStringRect, MeasuresFromTheOriginAndAddsLines) {
    CRect one = Measured(nullptr, nullptr, TEXT("Wide line"));
    EXPECT_EQ(one.left, 0);
    EXPECT_EQ(one.top, 0);
    EXPECT_GT(one.right, 0);
    EXPECT_GT(one.bottom, 0);
    CRect shortLine = Measured(nullptr, nullptr, TEXT("ab"));
    EXPECT_LT(shortLine.right, one.right);
    EXPECT_EQ(shortLine.bottom, one.bottom);
    struct {
        const WCHAR* text;
        int lines;
    } cases[] = {
        {TEXT("Wide line\nab"), 2}, {TEXT("ab\r\nWide line"), 2}, {TEXT("ab\rWide line\nab"), 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        CRect rect = Measured(nullptr, nullptr, c.text);
        // The width is that of the widest line, wherever it stands, and the height grows by one
        // line per break. "\r\n" counts as one break, and so does a lone "\r" or "\n".
        EXPECT_EQ(rect, CRect(0, 0, one.right, c.lines * one.bottom));
    }
}

TEST(GetStringRect, MeasuresAnAmpersandAsACharacter) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    SIZE size = {};
    // All 6 characters are counted here, ampersands included. DrawText would by default treat them
    // as prefixes and measure the text as "a&bc", which the last check rules out.
    GetTextExtentPoint32W(dc, TEXT("a&&b&c"), 6, &size);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    CRect rect = Measured(nullptr, nullptr, TEXT("a&&b&c"));
    EXPECT_EQ(rect.right, size.cx);
    EXPECT_GT(rect.right, Measured(nullptr, nullptr, TEXT("a&bc")).right);
}

TEST(GetStringRect, UsesTheFontButNotTheDcsOwnSettings) {
    CFont big;
    big.CreateFont(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, TEXT(""));
    CFont small;
    small.CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, TEXT(""));
    CRect large = Measured(nullptr, &big, TEXT("Text"));
    CRect little = Measured(nullptr, &small, TEXT("Text"));
    EXPECT_GT(large.right, little.right);
    EXPECT_GT(large.bottom, little.bottom);

    Canvas canvas(4, 4);
    CDC* dc = CDC::FromHandle(canvas.Dc());
    CRect plain = Measured(dc, &small, TEXT("Text"));
    CFont* previous = dc->SelectObject(&big);
    // In this mode a unit is a tenth of a millimetre and y points up, so measuring through the DC
    // as it stands would give other numbers. The results must not change.
    dc->SetMapMode(MM_LOMETRIC);
    EXPECT_EQ(Measured(dc, &small, TEXT("Text")), plain);
    // With no font given, the big font selected in the DC must not be used either.
    EXPECT_EQ(Measured(dc, nullptr, TEXT("Text")), Measured(nullptr, nullptr, TEXT("Text")));
    dc->SetMapMode(MM_TEXT);
    // Takes the big font out of the DC before its destructor deletes it.
    dc->SelectObject(previous);
}

} // namespace
