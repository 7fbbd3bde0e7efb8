#include <gtest/gtest.h>
#include "pictures.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A picture in which 'x' is opaque (black) and '.' is the key colour (magenta).
HBITMAP Drawn(const std::vector<const char*>& rows) {
    int width = static_cast<int>(strlen(rows[0])), height = static_cast<int>(rows.size());
    Pixels pixels;
    for (const char* row : rows)
        for (int x = 0; x < width; ++x)
            pixels.push_back(row[x] == 'x' ? kBlack : kMagenta);
    return MakeBitmap(width, height, pixels);
}

std::vector<CRect> RegionOf(HBITMAP bitmap, DWORD key, DWORD tolerance) {
    HRGN region = CGlobalFunc::BitmapToRegion(bitmap, key, tolerance);
    EXPECT_NE(region, nullptr);
    std::vector<CRect> rects = RectsOf(region);
    DeleteObject(region);
    DeleteObject(bitmap);
    return rects;
}

// Magenta has equal red and blue, so it reads the same in both colour layouts.
constexpr DWORD kMagentaKey = 0x00FF00FF;

TEST(BitmapToRegion, IsNullForANullBitmap) {
    EXPECT_EQ(CGlobalFunc::BitmapToRegion(nullptr, 0, 0), nullptr);
}

TEST(BitmapToRegion, AllTransparentGivesAnEmptyRegion) {
    HBITMAP bitmap = Drawn({"....", "...."});
    HRGN region = CGlobalFunc::BitmapToRegion(bitmap, kMagentaKey, 0);
    ASSERT_NE(region, nullptr);
    RECT box;
    EXPECT_EQ(GetRgnBox(region, &box), NULLREGION);
    EXPECT_TRUE(RectsOf(region).empty());
    DeleteObject(region);
    DeleteObject(bitmap);
}

TEST(BitmapToRegion, AllOpaqueGivesTheWholeBitmap) {
    EXPECT_EQ(RegionOf(Drawn({"xxxxx", "xxxxx", "xxxxx"}), kMagentaKey, 0),
              std::vector<CRect>({CRect(0, 0, 5, 3)}));
}

TEST(BitmapToRegion, EachRunOfARowIsARectangle) {
    // The platform merges equal neighbouring rows into one band.
    EXPECT_EQ(RegionOf(Drawn({"xx.x", "xx.x", "...."}), kMagentaKey, 0),
              std::vector<CRect>({CRect(0, 0, 2, 2), CRect(3, 0, 4, 2)}));
    EXPECT_EQ(RegionOf(Drawn({".x..", "x..x"}), kMagentaKey, 0),
              std::vector<CRect>({CRect(1, 0, 2, 1), CRect(0, 1, 1, 2), CRect(3, 1, 4, 2)}));
}

TEST(BitmapToRegion, RowZeroIsTheTopOfThePicture) {
    EXPECT_EQ(RegionOf(Drawn({"xxx", "...", "..."}), kMagentaKey, 0),
              std::vector<CRect>({CRect(0, 0, 3, 1)}));
    EXPECT_EQ(RegionOf(Drawn({"...", "...", "xx."}), kMagentaKey, 0),
              std::vector<CRect>({CRect(0, 2, 2, 3)}));
}

TEST(BitmapToRegion, KeyIsReadInPixelValueLayout) {
    struct {
        const char* what;
        Pixels pixels;
        DWORD key;
        std::vector<CRect> expected;
    } cases[] = {
        // 0x000000FF is blue in a 32-bit pixel (its first byte), although it is red as a
        // COLORREF.
        {"blue", {RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 0, 254)}, 0x000000FF, {CRect(1, 0, 3, 1)}},
        {"the fourth byte is not looked at",
         {RGB(255, 0, 0), RGB(0, 0, 0)},
         0x01FF0000,
         {CRect(1, 0, 2, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HBITMAP bitmap = MakeBitmap(static_cast<int>(c.pixels.size()), 1, c.pixels);
        EXPECT_EQ(RegionOf(bitmap, c.key, 0), c.expected);
    }
}

TEST(BitmapToRegion, ToleranceWidensTheKeyUpwardsOnly) {
    struct {
        int blue;
        bool transparent;
    } cases[] = {{199, false}, {200, true}, {230, true}, {255, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blue);
        HBITMAP bitmap = MakeBitmap(1, 1, {RGB(0, 0, c.blue)});
        std::vector<CRect> rects = RegionOf(bitmap, 0x000000C8, 0x00000064);
        EXPECT_EQ(rects.empty(), c.transparent);
    }
    // Other channels keep their exact key.
    EXPECT_EQ(RegionOf(MakeBitmap(1, 1, {RGB(0, 1, 230)}), 0x000000C8, 0x00000064).size(), 1u);
    // The sum is capped at 255 rather than wrapping.
    EXPECT_TRUE(RegionOf(MakeBitmap(1, 1, {RGB(250, 0, 0)}), 0x00F00000, 0x00200000).empty());
}

TEST(BitmapToRegion, ReadsMonochromeAndPalettedBitmaps) {
    HBITMAP mono = MakeMonochrome(4, 1, {kWhite, kBlack, kBlack, kWhite});
    EXPECT_EQ(RegionOf(mono, 0x00FFFFFF, 0), std::vector<CRect>({CRect(1, 0, 3, 1)}));
    HBITMAP grey = MakeDib(3, 2, 8, {kBlack, kWhite, kBlack, kWhite, kWhite, kWhite});
    EXPECT_EQ(RegionOf(grey, 0x00FFFFFF, 0),
              std::vector<CRect>({CRect(0, 0, 1, 1), CRect(2, 0, 3, 1)}));
}

// A picture of rows with runs opaque pixels apart, and the rectangles they make.
struct Runs {
    HBITMAP bitmap;
    HRGN expected;
};

Runs RunsPicture(int rows, int runsPerRow, int lastRowRuns) {
    int width = 2 * runsPerRow - 1;
    int height = rows + (lastRowRuns > 0 ? 1 : 0);
    Pixels pixels(static_cast<size_t>(width * height), kMagenta);
    HRGN expected = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < height; ++y) {
        int runs = y < rows ? runsPerRow : lastRowRuns;
        for (int i = 0; i < runs; ++i) {
            pixels[static_cast<size_t>(y * width + 2 * i)] = kBlack;
            HRGN one = CreateRectRgn(2 * i, y, 2 * i + 1, y + 1);
            CombineRgn(expected, expected, one, RGN_OR);
            DeleteObject(one);
        }
    }
    return Runs{MakeBitmap(width, height, pixels), expected};
}

TEST(BitmapToRegion, JoinsBatchesOf2000Rectangles) {
    struct {
        int rows;
        int runsPerRow;
        int lastRowRuns;
    } cases[] = {
        {40, 50, 0},  // exactly 2000: one batch in the loop, then an empty one
        {40, 50, 1},  // 2001: a second batch below the first
        {667, 3, 0},  // 2001: the batch ends inside row 666, the next one continues beside it
        {1000, 5, 0}, // 5000: three batches
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows of " << c.runsPerRow);
        Runs runs = RunsPicture(c.rows, c.runsPerRow, c.lastRowRuns);
        HRGN region = CGlobalFunc::BitmapToRegion(runs.bitmap, kMagentaKey, 0);
        ASSERT_NE(region, nullptr);
        EXPECT_TRUE(EqualRgn(region, runs.expected));
        EXPECT_EQ(RectsOf(region), RectsOf(runs.expected));
        // Equal rows merge into one band: one rectangle per run of a row.
        EXPECT_EQ(RectsOf(region).size(),
                  static_cast<size_t>(c.runsPerRow + (c.lastRowRuns > 0 ? c.lastRowRuns : 0)));
        DeleteObject(region);
        DeleteObject(runs.expected);
        DeleteObject(runs.bitmap);
    }
}

TEST(BitmapToRegion, LeavesTheSourceBitmapUnchangedAndUnselected) {
    Pixels pixels = {kBlack, kMagenta, kWhite, kMagenta};
    HBITMAP bitmap = MakeBitmap(2, 2, pixels);
    HRGN region = CGlobalFunc::BitmapToRegion(bitmap, kMagentaKey, 0);
    DeleteObject(region);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_NE(SelectObject(dc, bitmap), nullptr);
    DeleteDC(dc);
    EXPECT_TRUE(SamePixels(PixelsOf(bitmap), pixels, 2));
    DeleteObject(bitmap);
}

} // namespace
