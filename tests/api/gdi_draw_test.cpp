// Lines, rectangles, mapping modes, icons, palettes and text as the drawing functions rely on
// them.
#include <cstdlib>
#include <gtest/gtest.h>
#include "pictures.h"

namespace {

// Tests draw into a canvas or query a DC, then compare pixels or returned numbers with fixed
// values. These four colours are the ones Picture can name, so the tests that compare its strings
// draw with solid pens and brushes in them; other tests hand lists of colours to SamePixels or
// count pixels. A pen, brush or palette that was selected is put back out of the DC before it is
// deleted, as GDI requires.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The canvas as text: '.' black, 'R' red, 'B' blue, 'W' white, '?' anything else.
std::vector<std::string> Picture(const Canvas& canvas) {
    std::vector<std::string> rows;
    for (int y = 0; y < canvas.Height(); ++y) {
        std::string row;
        for (int x = 0; x < canvas.Width(); ++x) {
            COLORREF c = canvas.Get(x, y);
            // A colour outside the four turns into '?', so a blended or unexpected pixel shows up
            // in the failed comparison instead of passing for black.
            row += c == kBlack ? '.' : c == kRed ? 'R' : c == kBlue ? 'B' : c == kWhite ? 'W' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Both lines step along x and round y. From (0, 0) to (7, 3), y is 3x / 7: x = 2 gives 0.86 and
// lands in row 1, x = 4 gives 1.71 and lands in row 2.
TEST(LineTo, LeavesOutTheEndPointAndRoundsTheMinorAxis) {
    Canvas canvas(8, 8);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ previous = SelectObject(canvas.Dc(), pen);
    MoveToEx(canvas.Dc(), 0, 0, nullptr);
    LineTo(canvas.Dc(), 7, 3);
    // Starts at (7, 3), where the first call left the position without drawing that pixel. The
    // last R in row 3 therefore belongs to this line.
    LineTo(canvas.Dc(), 2, 7);
    POINT position = {};
    GetCurrentPositionEx(canvas.Dc(), &position);
    // The position moves to the end point as given, although that pixel is not drawn: row 7 stays
    // black.
    EXPECT_EQ(position.x, 2);
    EXPECT_EQ(position.y, 7);
    SelectObject(canvas.Dc(), previous);
    DeleteObject(pen);
    EXPECT_EQ(Picture(canvas),
              std::vector<std::string>({"RR......", "..RR....", "....RR..", "......RR", "......R.",
                                        "....RR..", "...R....", "........"}));
}

TEST(Rectangle, OutlinesWithThePenAndFillsWithTheBrush) {
    Canvas canvas(8, 7);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kBlue);
    HGDIOBJ oldPen = SelectObject(canvas.Dc(), pen);
    HGDIOBJ oldBrush = SelectObject(canvas.Dc(), brush);
    // The right and bottom coordinates are exclusive, so the outline runs through columns 1 to 4
    // and rows 1 to 5, and the brush fills what lies inside it, columns 2 to 3 and rows 2 to 4.
    Rectangle(canvas.Dc(), 1, 1, 5, 6);
    EXPECT_EQ(Picture(canvas),
              std::vector<std::string>({"........", ".RRRR...", ".RBBR...", ".RBBR...", ".RBBR...",
                                        ".RRRR...", "........"}));
    // Without a pen the fill stops one pixel short of the right and bottom edges.
    canvas.Fill(kBlack);
    SelectObject(canvas.Dc(), GetStockObject(NULL_PEN));
    Rectangle(canvas.Dc(), 1, 1, 5, 6);
    EXPECT_EQ(Picture(canvas),
              std::vector<std::string>({"........", ".BBB....", ".BBB....", ".BBB....", ".BBB....",
                                        "........", "........"}));
    // This is the pen the DC held at the start. The red one already left the DC when the stock pen
    // was selected, so both created objects are free to be deleted once the old brush is back too.
    SelectObject(canvas.Dc(), oldPen);
    SelectObject(canvas.Dc(), oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(MappingModes, ConvertPixelsAtTheScreensResolution) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    POINT text = {7, -3};
    // In MM_TEXT a logical unit is a pixel and y grows downwards, so the point comes back
    // unchanged, negative coordinate included.
    DPtoLP(dc, &text, 1);
    EXPECT_EQ(text.x, 7);
    EXPECT_EQ(text.y, -3);
    struct {
        int mode;
        // Logical units in one inch: 254 tenths of a millimetre, 100 hundredths of an inch or 1440
        // twips.
        LONG units;
    } cases[] = {{MM_LOMETRIC, 254}, {MM_LOENGLISH, 100}, {MM_TWIPS, 1440}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SetMapMode(dc, c.mode);
        EXPECT_EQ(GetMapMode(dc), c.mode);
        // At 96 dots per inch 96 pixels are one inch, so each coordinate should come back as the
        // mode's units for an inch. On a DC with another resolution these expectations would not
        // hold.
        POINT point = {96, 96};
        DPtoLP(dc, &point, 1);
        // The screen's size in millimetres is rounded on some platforms: a unit either way.
        EXPECT_LE(std::abs(point.x - c.units), 1);
        EXPECT_LE(std::abs(point.y + c.units), 1); // y grows upwards
    }
    DeleteDC(dc);
}

TEST(Palettes, HoldTheirEntries) {
    // Laid out like LOGPALETTE, which declares room for a single entry. The three entries follow
    // the two WORDs directly, and that is what makes the cast below work; a member added or moved
    // here would break it.
    struct {
        WORD version;
        WORD count;
        PALETTEENTRY entries[3];
    } log = {0x300, 3, {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}}};
    HPALETTE palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&log));
    ASSERT_NE(palette, nullptr);
    // Without a buffer the call answers the number of entries and copies nothing.
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 3u);
    PALETTEENTRY entries[3] = {};
    // Five entries are asked for from index 1, but just entries 1 and 2 exist, so two are copied.
    // entries[0] is then the palette's second entry, (4, 5, 6).
    EXPECT_EQ(GetPaletteEntries(palette, 1, 5, entries), 2u);
    EXPECT_EQ(entries[0].peRed, 4);
    EXPECT_EQ(entries[1].peBlue, 9);
    HPALETTE standard = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(GetPaletteEntries(standard, 0, 0, nullptr), 20u);
    HDC screen = GetDC(nullptr);
    // Selecting answers the palette held before. The first call must find the default one in a
    // fresh screen DC, and the second must find ours, which shows that it was really selected.
    EXPECT_EQ(SelectPalette(screen, palette, FALSE), standard);
    EXPECT_NE(RealizePalette(screen), GDI_ERROR);
    EXPECT_EQ(SelectPalette(screen, standard, FALSE), palette);
    ReleaseDC(nullptr, screen);
    DeleteObject(palette);
}

// A 3 x 2 icon: colour pixels a to f, the mask's 1 bits leaving the target alone.
struct TestIcon {
    // CreateIconIndirect copies the two bitmaps, so they stay the test's own and have to be
    // deleted apart from the icon.
    HICON icon;
    HBITMAP colour;
    HBITMAP mask;
};

// Pixels run row by row, three to a row. In the mask kBlack gives a 0 bit, where the image is
// drawn, and kWhite a 1 bit. isIcon FALSE makes a cursor, for which x and y are the hot spot. The
// result may hold a null icon; callers find that out by their own assertions.
TestIcon MakeIcon(const Pixels& colour, const Pixels& mask, BOOL isIcon, DWORD x, DWORD y) {
    TestIcon parts = {nullptr, MakeBitmap(3, 2, colour), MakeMonochrome(3, 2, mask)};
    ICONINFO info = {isIcon, x, y, parts.mask, parts.colour};
    parts.icon = CreateIconIndirect(&info);
    return parts;
}

void Free(TestIcon& parts) {
    DestroyIcon(parts.icon);
    DeleteObject(parts.colour);
    DeleteObject(parts.mask);
}

TEST(DrawIconEx, DrawsImageMaskOrBoth) {
    const COLORREF a = RGB(1, 0, 0), c = RGB(3, 0, 0), d = RGB(4, 0, 0), e = RGB(5, 0, 0);
    // Where the mask is 1 the image is black, so that the target shows through.
    TestIcon parts = MakeIcon({a, kBlack, c, d, e, kBlack},
                              {kBlack, kWhite, kBlack, kBlack, kBlack, kWhite}, TRUE, 0, 0);
    ASSERT_NE(parts.icon, nullptr);
    const COLORREF paper = RGB(50, 60, 70);
    // DI_NORMAL first ANDs the mask into the target and then XORs the image. At the first pixel
    // the mask turns paper black and the image leaves a; at the second the mask keeps paper and
    // the black image changes nothing.
    struct {
        UINT flags;
        Pixels expected;
    } cases[] = {
        {DI_IMAGE, {a, kBlack, c, d, e, kBlack}},
        {DI_MASK, {kBlack, kWhite, kBlack, kBlack, kBlack, kWhite}},
        {DI_NORMAL, {a, paper, c, d, e, paper}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.flags);
        // A fresh target for each flag, so that nothing drawn by the case before can pass for this
        // one's result.
        Canvas target(3, 2, paper);
        // A plain blit from a monochrome bitmap paints 0 bits in the text colour and 1 bits in the
        // background colour. With these odd values set, a mask drawn that way would show 9s and 8s
        // instead of black and white.
        SetTextColor(target.Dc(), RGB(9, 9, 9)); // the DC's colours play no part
        SetBkColor(target.Dc(), RGB(8, 8, 8));
        EXPECT_TRUE(DrawIconEx(target.Dc(), 0, 0, parts.icon, 3, 2, 0, nullptr, k.flags));
        EXPECT_TRUE(SamePixels(target.All(), k.expected, 3));
    }
    Free(parts);
}

TEST(DrawIconEx, MirrorsInARightToLeftDc) {
    const COLORREF a = RGB(1, 0, 0), b = RGB(2, 0, 0), c = RGB(3, 0, 0);
    // An all-black mask hides nothing, and each row reads a, b, c, so a mirrored row must read c,
    // b, a.
    TestIcon parts = MakeIcon({a, b, c, a, b, c}, Pixels(6, kBlack), TRUE, 0, 0);
    Canvas target(3, 2);
    SetLayout(target.Dc(), LAYOUT_RTL);
    DrawIconEx(target.Dc(), 0, 0, parts.icon, 3, 2, 0, nullptr, DI_IMAGE);
    // The layout goes back before the pixels are read, so that reading cannot mirror them a second
    // time.
    SetLayout(target.Dc(), 0);
    EXPECT_TRUE(SamePixels(target.All(), {c, b, a, c, b, a}, 3));
    Free(parts);
}

TEST(GetIconInfo, GivesCopiesAndTheHotSpot) {
    TestIcon icon = MakeIcon(Pixels(6, kRed), Pixels(6, kBlack), TRUE, 0, 0);
    TestIcon cursor = MakeIcon(Pixels(6, kRed), Pixels(6, kBlack), FALSE, 2, 1);
    struct {
        HICON handle;
        BOOL isIcon;
        DWORD x;
        DWORD y;
    } cases[] = {{icon.icon, TRUE, 1, 1}, {cursor.icon, FALSE, 2, 1}}; // an icon's is its centre
    for (const auto& c : cases) {
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(c.handle, &info));
        EXPECT_EQ(info.fIcon, c.isIcon);
        EXPECT_EQ(info.xHotspot, c.x);
        EXPECT_EQ(info.yHotspot, c.y);
        EXPECT_TRUE(SamePixels(PixelsOf(info.hbmColor), Pixels(6, kRed), 3));
        EXPECT_NE(info.hbmColor, icon.colour);
        // GetIconInfo creates both bitmaps for the caller, who has to delete them on each turn.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    Free(icon);
    Free(cursor);
}

TEST(DrawTextW, MeasuresLinesAndPrefixes) {
    HDC dc = CreateCompatibleDC(nullptr);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    const LONG line = metrics.tmHeight;
    // Measures the characters as they stand, with '&' as an ordinary one. That is why the cases in
    // which DrawTextW handles prefixes measure a text with the prefix already taken out, such as
    // "a&b" for "a&&b".
    auto width = [dc](const WCHAR* text) {
        SIZE size = {};
        GetTextExtentPoint32W(dc, text, static_cast<int>(CString(text).GetLength()), &size);
        return size.cx;
    };
    struct {
        const WCHAR* text;
        UINT flags;
        LONG width;
        int lines;
    } cases[] = {
        {TEXT("ab"), DT_NOPREFIX, width(TEXT("ab")), 1},
        {TEXT("ab\n"), DT_NOPREFIX, width(TEXT("ab")), 1}, // a break at the end adds no line
        {TEXT("\n"), DT_NOPREFIX, 0, 1},
        {TEXT("ab\r\ncd"), DT_NOPREFIX, width(TEXT("ab")), 2},
        {TEXT("ab\n\ncd"), DT_NOPREFIX, width(TEXT("ab")), 3},
        {TEXT("ab\rcd\n\ref"), DT_NOPREFIX, width(TEXT("ab")), 3}, // either order is one break
        {TEXT("a&&b"), DT_NOPREFIX, width(TEXT("a&&b")), 1},
        {TEXT("a&&b"), 0, width(TEXT("a&b")), 1},
        {TEXT("&x"), 0, width(TEXT("x")), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << CString(c.text).GetLength() << " units, flags " << c.flags);
        // Larger than the texts need, so the result shows that DT_CALCRECT keeps the left and top
        // edges and pulls in the other two.
        RECT rect = {5, 6, 100, 200};
        EXPECT_EQ(DrawTextW(dc, c.text, -1, &rect, DT_CALCRECT | c.flags), c.lines * line);
        EXPECT_EQ(CRect(rect), CRect(5, 6, 5 + c.width, 6 + c.lines * line));
    }
    // A terminated empty text measures nothing but answers one line's height; an empty text
    // of length 0 is one empty line.
    RECT rect = {5, 6, 7, 8};
    EXPECT_EQ(DrawTextW(dc, TEXT(""), -1, &rect, DT_CALCRECT), line);
    EXPECT_EQ(CRect(rect), CRect(5, 6, 5, 6));
    // The call above shrank the rectangle, so it is set anew for the second case.
    rect = RECT{5, 6, 7, 8};
    EXPECT_EQ(DrawTextW(dc, TEXT(""), 0, &rect, DT_CALCRECT), line);
    EXPECT_EQ(CRect(rect), CRect(5, 6, 5, 6 + line));
    DeleteDC(dc);
}

TEST(DrawTextW, DrawsInTheTextColourInsideTheRectangle) {
    Canvas canvas(60, 30, kWhite);
    SetTextColor(canvas.Dc(), kRed);
    // With no background painted just the glyphs can change white pixels, so anything not white
    // counts as ink, smoothed edges in between shades included.
    SetBkMode(canvas.Dc(), TRANSPARENT);
    RECT rect = {2, 2, 40, 28};
    DrawTextW(canvas.Dc(), TEXT("HH"), 2, &rect, DT_NOPREFIX);
    int inked = 0, outside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            if (canvas.Get(x, y) != kWhite) {
                ++inked;
                // Right and bottom are exclusive: column 40 and row 28 already lie outside.
                if (x < 2 || x >= 40 || y < 2 || y >= 28)
                    ++outside;
            }
    // A loose lower bound, since the number of inked pixels depends on the font.
    EXPECT_GT(inked, 10);
    EXPECT_EQ(outside, 0);
}

} // namespace
