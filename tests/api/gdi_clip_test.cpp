// Clipping regions: how the calls set, combine and report them, and that every drawing call
// stays inside them.
#include <functional>
#include <string>
#include <gtest/gtest.h>
#include "pictures.h"

namespace {

// The expected pictures are written out for this size, so changing either constant means rewriting
// them.
constexpr int kWidth = 12;
constexpr int kHeight = 6;

// A 12 x 6 picture as text, '#' for the pixels drawn, row after row.
class Board {
public:
    Board() {
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
        // The DC's first bitmap is kept because the destructor has to select it again.
        m_previous = SelectObject(m_dc, m_bitmap);
    }
    ~Board() {
        // The bitmap must be out of the DC before it is deleted, so this order matters.
        SelectObject(m_dc, m_previous);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // A copy would own the same handles and release them a second time.
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    HDC Dc() const { return m_dc; }
    // Read through the bitmap's bits, which no clipping region hides.
    std::string Picture() const {
        // 32-bit rows have no padding, so pixel (x, y) is at y * kWidth + x. The top byte is
        // masked off below because it carries no colour and drawing calls may leave different
        // values in it.
        DWORD pixels[kWidth * kHeight] = {};
        GetBitmapBits(m_bitmap, sizeof pixels, pixels);
        std::string text;
        for (int y = 0; y < kHeight; ++y) {
            if (y > 0)
                text += ' ';
            for (int x = 0; x < kWidth; ++x)
                text += (pixels[y * kWidth + x] & 0xFFFFFF) != 0 ? '#' : '.';
        }
        return text;
    }
    void Clear() {
        // Writes the bits directly, so pixels outside the current clipping region are cleared too.
        // A PatBlt through the DC would leave those as they were.
        DWORD zeros[kWidth * kHeight] = {};
        SetBitmapBits(m_bitmap, sizeof zeros, zeros);
    }

private:
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_previous;
};

// The picture of region (2, 1) to (6, 4): right and bottom edges are not included, which leaves
// columns 2 to 5 of rows 1 to 3.
const char* const kInside = "............ ..####...... ..####...... ..####...... "
                            "............ ............";

TEST(Clipping, KeepsEveryDrawingCallInsideTheRegion) {
    Board board;
    HDC source = CreateCompatibleDC(nullptr);
    HBITMAP white = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    HGDIOBJ sourcePrevious = SelectObject(source, white);
    // The source DC has no clipping region, so the whole source becomes white and a missing pixel
    // in a copy can come from the target's region alone.
    PatBlt(source, 0, 0, kWidth, kHeight, WHITENESS);
    const RECT all = {0, 0, kWidth, kHeight};
    // Constant alpha 255 without AC_SRC_ALPHA makes the blend a plain copy, so it fills the region
    // with white like the other calls.
    const BLENDFUNCTION opaque = {AC_SRC_OVER, 0, 255, 0};
    HDC dc = board.Dc();
    // Pen, brush, text and background are all white, since Picture counts a pixel as drawn when it
    // is not black. Stock objects need no deletion.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(WHITE_PEN));
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(255, 255, 255));
    // The lambdas refer to dc, source and the structures above by reference, so they have to run
    // before the clean-up at the end of the test.
    struct {
        const char* call;
        std::function<void()> draw;
        const char* expected;
    } cases[] = {
        {"PatBlt", [&] { PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS); }, kInside},
        {"FillRect", [&] { FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))); },
         kInside},
        {"Rectangle", [&] { Rectangle(dc, 0, 0, kWidth, kHeight); }, kInside},
        {"LineTo",
         [&] {
             // The line crosses the full width in row 2, but just columns 2 to 5 may show.
             MoveToEx(dc, 0, 2, nullptr);
             LineTo(dc, kWidth, 2);
         },
         "............ ............ ..####...... ............ ............ ............"},
        {"SetPixel",
         [&] {
             // One point lies inside the region and one outside, so the test sees both that
             // drawing works and that it is held back.
             SetPixel(dc, 3, 2, RGB(255, 255, 255));
             SetPixel(dc, 0, 0, RGB(255, 255, 255));
         },
         "............ ............ ...#........ ............ ............ ............"},
        {"BitBlt", [&] { BitBlt(dc, 0, 0, kWidth, kHeight, source, 0, 0, SRCCOPY); }, kInside},
        {"StretchBlt", [&] { StretchBlt(dc, 0, 0, kWidth, kHeight, source, 0, 0, 6, 3, SRCCOPY); },
         kInside},
        {"AlphaBlend",
         [&] { AlphaBlend(dc, 0, 0, kWidth, kHeight, source, 0, 0, kWidth, kHeight, opaque); },
         kInside},
        {"ExtTextOutW with an opaque background",
         [&] {
             SetBkMode(dc, OPAQUE);
             // White letters on a white opaque background give a solid block, so the result
             // doesn't depend on the glyph shapes. The block has to reach at least column 5 and
             // row 3 to cover the region.
             TextOutW(dc, 0, 0, TEXT("WWWW"), 4);
         },
         kInside},
    };
    HRGN region = CreateRectRgn(2, 1, 6, 4);
    // The DC takes a copy of the region, and that copy stays in force for all the cases; Clear
    // doesn't touch it.
    EXPECT_EQ(SelectClipRgn(dc, region), SIMPLEREGION);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        board.Clear();
        c.draw();
        EXPECT_EQ(board.Picture(), c.expected);
    }
    DeleteObject(region);
    SelectObject(source, sourcePrevious);
    DeleteObject(white);
    DeleteDC(source);
}

TEST(Clipping, CombinesRegionsInEveryMode) {
    // Each step starts from the region the one before left.
    Board board;
    HDC dc = board.Dc();
    // The second rectangle covers columns 4 to 9 of rows 2 to 4, so the two share columns 4 and 5
    // of rows 2 and 3. That overlap is what tells the combining modes apart.
    HRGN first = CreateRectRgn(2, 1, 6, 4), second = CreateRectRgn(4, 2, 10, 5);
    // The order of the steps is part of the test. After "diff" nothing of the first rectangle is
    // left, so "xor" with it adds it back and gives the same picture as "or". Inserting or moving
    // a step changes the expected pictures after it.
    struct {
        const char* step;
        std::function<int()> apply;
        int type;
        const char* expected;
    } steps[] = {
        {"copy", [&] { return SelectClipRgn(dc, first); }, SIMPLEREGION, kInside},
        {"or", [&] { return ExtSelectClipRgn(dc, second, RGN_OR); }, COMPLEXREGION,
         "............ ..####...... ..########.. ..########.. ....######.. ............"},
        {"diff", [&] { return ExtSelectClipRgn(dc, first, RGN_DIFF); }, COMPLEXREGION,
         "............ ............ ......####.. ......####.. ....######.. ............"},
        {"xor", [&] { return ExtSelectClipRgn(dc, first, RGN_XOR); }, COMPLEXREGION,
         "............ ..####...... ..########.. ..########.. ....######.. ............"},
        {"and", [&] { return ExtSelectClipRgn(dc, first, RGN_AND); }, SIMPLEREGION, kInside},
        {"removed", [&] { return ExtSelectClipRgn(dc, nullptr, RGN_COPY); }, SIMPLEREGION,
         "############ ############ ############ ############ ############ ############"},
        {"intersected", [&] { return IntersectClipRect(dc, 1, 1, 5, 5); }, SIMPLEREGION,
         "............ .####....... .####....... .####....... .####....... ............"},
        {"excluded", [&] { return ExcludeClipRect(dc, 2, 2, 3, 3); }, COMPLEXREGION,
         "............ .####....... .#.##....... .####....... .####....... ............"},
        {"offset", [&] { return OffsetClipRgn(dc, 3, 0); }, COMPLEXREGION,
         "............ ....####.... ....#.##.... ....####.... ....####.... ............"},
        {"removed again", [&] { return SelectClipRgn(dc, nullptr); }, SIMPLEREGION,
         "############ ############ ############ ############ ############ ############"},
        {"excluded from the whole", [&] { return ExcludeClipRect(dc, 0, 0, 11, 6); }, SIMPLEREGION,
         "...........# ...........# ...........# ...........# ...........# ...........#"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // The return value tells the shape of the resulting region: SIMPLEREGION for one
        // rectangle, COMPLEXREGION for more. Excluding columns 0 to 10 from the whole leaves one
        // column and so is simple again.
        EXPECT_EQ(s.apply(), s.type);
        board.Clear();
        PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
        EXPECT_EQ(board.Picture(), s.expected);
    }
    // Only a copy may be made of no region.
    EXPECT_EQ(ExtSelectClipRgn(dc, nullptr, RGN_AND), ERROR);
    // Deleted after the loop because several steps use the same two regions again.
    DeleteObject(first);
    DeleteObject(second);
}

TEST(Clipping, ReportsTheRegionInDevicePixelsAndItsBoxInLogicalUnits) {
    Board board;
    HDC dc = board.Dc();
    // GetClipRgn fills a region that already exists, so an empty one is made to receive the
    // answers.
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    RECT box = {};
    // 0 means that no region is set, yet the clip box still reports the bitmap's full area.
    EXPECT_EQ(GetClipRgn(dc, got), 0);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(CRect(box), CRect(0, 0, kWidth, kHeight));
    // A rectangle in logical units lands where the viewport origin puts it.
    SetViewportOrgEx(dc, 2, 1, nullptr);
    // With the viewport origin at (2, 1), logical (0, 0, 3, 2) becomes device (2, 1, 5, 3).
    // GetClipBox gives back the first form and GetClipRgn the second.
    EXPECT_EQ(IntersectClipRect(dc, 0, 0, 3, 2), SIMPLEREGION);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(CRect(box), CRect(0, 0, 3, 2));
    EXPECT_EQ(GetClipRgn(dc, got), 1);
    GetRgnBox(got, &box);
    EXPECT_EQ(CRect(box), CRect(2, 1, 5, 3));
    // Puts logical and device units back in step for the checks below.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    // A region is kept as it is given; what can be drawn on ends at the bitmap.
    HRGN larger = CreateRectRgn(-5, -5, 100, 100);
    EXPECT_EQ(SelectClipRgn(dc, larger), SIMPLEREGION);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(CRect(box), CRect(0, 0, kWidth, kHeight));
    GetClipRgn(dc, got);
    GetRgnBox(got, &box);
    EXPECT_EQ(CRect(box), CRect(-5, -5, 100, 100));
    // An empty region hides everything.
    HRGN empty = CreateRectRgn(0, 0, 0, 0);
    // An empty region is not the same as a null one: null removes clipping, while this leaves
    // nothing to draw on.
    EXPECT_EQ(SelectClipRgn(dc, empty), NULLREGION);
    EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
    EXPECT_EQ(CRect(box), CRect(0, 0, 0, 0));
    PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
    EXPECT_EQ(board.Picture(),
              "............ ............ ............ ............ ............ ............");
    for (HRGN r : {got, larger, empty})
        DeleteObject(r);
}

} // namespace
