// StretchBlt in each stretch mode: which source pixels a growing or shrinking block takes, and
// how BLACKONWHITE and WHITEONBLACK combine the ones a shrinking row drops.
#include <gtest/gtest.h>
#include "pictures.h"

namespace {

// Stretches a picture of one row or one column into a DIB section of the given size.
Pixels Stretched(const Pixels& picture, bool row, int size, int mode, int bpp = 32) {
    // The length of the picture becomes the width of a one-pixel-high bitmap for a row, or the
    // height of a one-pixel-wide bitmap for a column, so only one axis is ever stretched.
    const int length = static_cast<int>(picture.size());
    HDC sourceDc = CreateCompatibleDC(nullptr), targetDc = CreateCompatibleDC(nullptr);
    HBITMAP source = row ? MakeDib(length, 1, bpp, picture) : MakeDib(1, length, bpp, picture);
    // The target starts with every pixel 0 and has the same depth as the source, so no colour
    // conversion mixes with the stretching.
    HBITMAP target = row ? MakeDib(size, 1, bpp, Pixels(static_cast<size_t>(size), 0))
                         : MakeDib(1, size, bpp, Pixels(static_cast<size_t>(size), 0));
    HGDIOBJ oldSource = SelectObject(sourceDc, source);
    HGDIOBJ oldTarget = SelectObject(targetDc, target);
    // The mode belongs to the DC drawn to; the source DC's mode plays no part in StretchBlt.
    SetStretchBltMode(targetDc, mode);
    if (row)
        StretchBlt(targetDc, 0, 0, size, 1, sourceDc, 0, 0, length, 1, SRCCOPY);
    else
        StretchBlt(targetDc, 0, 0, 1, size, sourceDc, 0, 0, 1, length, SRCCOPY);
    // Pixels are read back along the stretched axis, left to right for a row and top to bottom for
    // a column, in the order the expected lists use.
    Pixels result;
    for (int i = 0; i < size; ++i)
        result.push_back(row ? GetPixel(targetDc, i, 0) : GetPixel(targetDc, 0, i));
    // The old bitmaps go back first, because a bitmap can't be deleted while it is selected into a
    // DC.
    SelectObject(sourceDc, oldSource);
    SelectObject(targetDc, oldTarget);
    DeleteObject(source);
    DeleteObject(target);
    DeleteDC(sourceDc);
    DeleteDC(targetDc);
    return result;
}

COLORREF Grey(int level) {
    return RGB(level, level, level);
}

TEST(StretchBlt, KeepsTheLastPixelOfARowsRunsAndTheFirstOfAColumns) {
    const COLORREF red = RGB(0xFF, 0, 0), green = RGB(0, 0xFF, 0), blue = RGB(0, 0, 0xFF);
    // Eight distinct colours, so that each pixel of a result names the one source pixel it came
    // from.
    const Pixels eight = {Grey(10), Grey(20), Grey(30), Grey(40), red, green, blue, Grey(255)};
    const Pixels four = {Grey(10), Grey(20), Grey(30), Grey(40)};
    // When shrinking, a source pixel belongs to the target pixel under its centre: for 8 into 3,
    // pixel j goes to (2j + 1) * 3 / 16 rounded down, giving the runs 0-2, 3-4 and 5-7. A row
    // keeps the last of each run, here Grey(30), red and Grey(255). A column of 4 into 3 has the
    // runs 0, 1-2 and 3 and keeps the first of each, so Grey(30) is lost. When growing, target
    // pixel i takes source pixel i * 8 / 12 rounded down, so pixel 4 of 12 takes source pixel 2.
    struct {
        // A reference to one of the pictures above, which outlive the table.
        const Pixels& picture;
        bool row;
        int size;
        Pixels expected;
    } cases[] = {
        {four, true, 2, {Grey(20), Grey(40)}},
        {four, true, 4, four},
        {four,
         true,
         8,
         {Grey(10), Grey(10), Grey(20), Grey(20), Grey(30), Grey(30), Grey(40), Grey(40)}},
        {eight, true, 2, {Grey(40), Grey(255)}},
        {eight, true, 3, {Grey(30), red, Grey(255)}},
        {eight, true, 4, {Grey(20), Grey(40), green, Grey(255)}},
        {eight,
         true,
         12,
         {Grey(10), Grey(10), Grey(20), Grey(30), Grey(30), Grey(40), red, red, green, blue, blue,
          Grey(255)}},
        {four, false, 1, {Grey(10)}},
        {four, false, 2, {Grey(10), Grey(30)}},
        {four, false, 3, {Grey(10), Grey(20), Grey(40)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.row ? "row" : "column") << " of " << c.picture.size()
                                        << " into " << c.size);
        // The last argument is the width of the result: the whole size for a row, but 1 for a
        // column.
        EXPECT_TRUE(SamePixels(Stretched(c.picture, c.row, c.size, COLORONCOLOR), c.expected,
                               c.row ? c.size : 1));
    }
}

TEST(StretchBlt, AndsOrOrsThePixelsARowDrops) {
    // The greys share some bits and not others, and the three pure colours share none, so an AND,
    // an OR and a plain choice of one pixel give different results.
    const Pixels eight = {Grey(0x0A),      Grey(0x14),      Grey(0x1E),      Grey(0x28),
                          RGB(0, 0, 0xFF), RGB(0, 0xFF, 0), RGB(0xFF, 0, 0), Grey(0xFF)};
    // The runs are those of COLORONCOLOR, but their pixels are combined bit by bit in each
    // channel. For 8 into 4 the second run is 0x1E and 0x28: the AND is 0x08 and the OR is 0x3E.
    // For 8 into 3 the middle run is 0x28 and blue, so the AND leaves 0x28 in the blue channel
    // only, while the OR fills blue and keeps 0x28 in the others.
    struct {
        int mode;
        int size;
        Pixels expected;
    } cases[] = {
        {BLACKONWHITE, 2, {Grey(0), Grey(0)}},
        {BLACKONWHITE, 3, {Grey(0), RGB(0, 0, 0x28), Grey(0)}},
        {BLACKONWHITE, 4, {Grey(0), Grey(0x08), Grey(0), RGB(0xFF, 0, 0)}},
        {WHITEONBLACK, 2, {Grey(0x3E), Grey(0xFF)}},
        {WHITEONBLACK, 3, {Grey(0x1E), RGB(0x28, 0x28, 0xFF), Grey(0xFF)}},
        {WHITEONBLACK, 4, {Grey(0x1E), Grey(0x3E), RGB(0, 0xFF, 0xFF), Grey(0xFF)}},
        // Growing repeats pixels in every mode.
        {BLACKONWHITE,
         16,
         {Grey(0x0A), Grey(0x0A), Grey(0x14), Grey(0x14), Grey(0x1E), Grey(0x1E), Grey(0x28),
          Grey(0x28), RGB(0, 0, 0xFF), RGB(0, 0, 0xFF), RGB(0, 0xFF, 0), RGB(0, 0xFF, 0),
          RGB(0xFF, 0, 0), RGB(0xFF, 0, 0), Grey(0xFF), Grey(0xFF)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " into " << c.size);
        EXPECT_TRUE(SamePixels(Stretched(eight, true, c.size, c.mode), c.expected, c.size));
    }
    // One bit per pixel: 10110010.
    const COLORREF w = Grey(255), b = Grey(0);
    const Pixels bits = {w, b, w, w, b, b, w, b};
    // Into 4 the runs are 10, 11, 00 and 10: the AND gives 0100 and the OR 1101. COLORONCOLOR
    // keeps the second of each pair, which happens to match the AND here. Into 3 every run holds a
    // white pixel, so the OR is all white.
    struct {
        int mode;
        int size;
        Pixels expected;
    } mono[] = {
        {BLACKONWHITE, 4, {b, w, b, b}},
        {WHITEONBLACK, 4, {w, w, b, w}},
        {WHITEONBLACK, 3, {w, w, w}},
        {COLORONCOLOR, 4, {b, w, b, b}},
    };
    for (const auto& c : mono) {
        SCOPED_TRACE(testing::Message() << "one bit, mode " << c.mode << " into " << c.size);
        EXPECT_TRUE(SamePixels(Stretched(bits, true, c.size, c.mode, 1), c.expected, c.size));
    }
}

TEST(StretchBlt, KeepsAUniformAreaUniformInHalftoneMode) {
    // With one colour throughout, any averaging of neighbours must give that colour back, so the
    // test needs no knowledge of the filter's weights.
    const Pixels block(6, RGB(12, 200, 99));
    // From 6 pixels, the sizes 1, 2 and 4 shrink and 9 and 13 grow, with both whole and fractional
    // ratios.
    for (int size : {1, 2, 4, 9, 13}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(SamePixels(Stretched(block, true, size, HALFTONE),
                               Pixels(static_cast<size_t>(size), RGB(12, 200, 99)), size));
        EXPECT_TRUE(SamePixels(Stretched(block, false, size, HALFTONE),
                               Pixels(static_cast<size_t>(size), RGB(12, 200, 99)), 1));
    }
}

TEST(SetStretchBltMode, GivesThePreviousModeAndRefusesUnknownOnes) {
    HDC dc = CreateCompatibleDC(nullptr);
    // A new DC starts in BLACKONWHITE, which is why the first change reports it as the previous
    // mode.
    EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), BLACKONWHITE);
    // The valid modes run from 1 to 4, so 0 and 5 are the nearest values outside them; a return of
    // 0 means refusal.
    EXPECT_EQ(SetStretchBltMode(dc, 0), 0);
    EXPECT_EQ(SetStretchBltMode(dc, 5), 0);
    // Still HALFTONE: a refused mode leaves the one before it in force.
    EXPECT_EQ(GetStretchBltMode(dc), HALFTONE);
    DeleteDC(dc);
}

} // namespace
