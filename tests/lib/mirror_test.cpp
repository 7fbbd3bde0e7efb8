/*
 * Checks that CreateMirroredBitmap and CreateMirroredIcon reverse pictures left to right, by
 * passing small GDI pictures through them and comparing pixels. Mirrored works out the expected
 * picture in plain memory, apart from GDI. PartsOf takes an icon to pieces so that image, mask and
 * hot spot can be compared separately.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include "pictures.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The vector is a copy, so the caller's picture stays as it was. With width 4 and 8 pixels, row
// takes the values 0 and 4 and each group of four is reversed by itself. The size must be a
// multiple of a width above zero, or the last range would run past the end.
Pixels Mirrored(Pixels pixels, int width) {
    for (size_t row = 0; row < pixels.size(); row += static_cast<size_t>(width))
        std::reverse(pixels.begin() + static_cast<ptrdiff_t>(row),
                     pixels.begin() + static_cast<ptrdiff_t>(row) + width);
    return pixels;
}

int BitsPerPixel(HBITMAP bitmap) {
    BITMAP info = {};
    GetObjectW(bitmap, sizeof info, &info);
    return info.bmBitsPixel;
}

TEST(CreateMirroredBitmap, ReversesEveryRow) {
    const COLORREF a = RGB(10, 0, 0), b = RGB(0, 20, 0), c = RGB(0, 0, 30);
    HBITMAP source = MakeBitmap(3, 1, {a, b, c});
    HBITMAP mirrored = CGlobalFunc::CreateMirroredBitmap(source);
    ASSERT_NE(mirrored, nullptr);
    EXPECT_TRUE(SamePixels(PixelsOf(mirrored), {c, b, a}, 3));
    // Mirroring twice must give the first picture back, and the source must come through
    // unchanged.
    HBITMAP back = CGlobalFunc::CreateMirroredBitmap(mirrored);
    EXPECT_TRUE(SamePixels(PixelsOf(back), {a, b, c}, 3));
    EXPECT_TRUE(SamePixels(PixelsOf(source), {a, b, c}, 3));
    DeleteObject(back);
    DeleteObject(mirrored);
    DeleteObject(source);
}

TEST(CreateMirroredBitmap, GivesTheScreenFormatWhateverTheSource) {
    // Black and white survive even one bit per pixel, so one picture serves all three sources.
    // Neither row reads the same backwards: W B B B becomes B B B W, and W W B W becomes W B W W.
    const Pixels picture = {kWhite, kBlack, kBlack, kBlack, kWhite, kWhite, kBlack, kWhite};
    HBITMAP sources[] = {MakeMonochrome(4, 2, picture), MakeDib(4, 2, 24, picture),
                         MakeDib(4, 2, 8, picture, true)};
    for (HBITMAP source : sources) {
        SCOPED_TRACE(BitsPerPixel(source));
        HBITMAP mirrored = CGlobalFunc::CreateMirroredBitmap(source);
        ASSERT_NE(mirrored, nullptr);
        HDC screen = GetDC(nullptr);
        EXPECT_EQ(BitsPerPixel(mirrored), GetDeviceCaps(screen, BITSPIXEL));
        ReleaseDC(nullptr, screen);
        EXPECT_EQ(SizeOf(mirrored).cx, 4);
        EXPECT_EQ(SizeOf(mirrored).cy, 2);
        EXPECT_TRUE(SamePixels(PixelsOf(mirrored), Mirrored(picture, 4), 4));
        DeleteObject(mirrored);
        DeleteObject(source);
    }
}

TEST(CreateMirroredBitmap, IsNullForANullBitmap) {
    EXPECT_EQ(CGlobalFunc::CreateMirroredBitmap(nullptr), nullptr);
}

struct IconParts {
    Pixels colour;
    Pixels mask;
    ICONINFO info;
};

// GetIconInfo creates new bitmaps that the caller must delete, so the pixels are read first and
// the handles freed. After the return the handles in info are dead; its flag and hot spot remain
// usable. Without a colour bitmap, colour stays empty.
IconParts PartsOf(HICON icon) {
    IconParts parts = {};
    EXPECT_TRUE(GetIconInfo(icon, &parts.info));
    if (parts.info.hbmColor != nullptr) {
        parts.colour = PixelsOf(parts.info.hbmColor);
        DeleteObject(parts.info.hbmColor);
    }
    parts.mask = PixelsOf(parts.info.hbmMask);
    DeleteObject(parts.info.hbmMask);
    return parts;
}

TEST(CreateMirroredIcon, MirrorsImageAndMaskAndKeepsTheHotSpot) {
    if (RunningOnWine())
        GTEST_SKIP() << "Wine 8 mirrors a memory DC only for the bitmap selected when its layout "
                        "was set, and the function sets the layout before it selects its bitmaps";
    const Pixels colour = {RGB(1, 0, 0), RGB(2, 0, 0),  RGB(3, 0, 0),  RGB(4, 0, 0),
                           RGB(5, 0, 0), RGB(6, 0, 0),  RGB(7, 0, 0),  RGB(8, 0, 0),
                           RGB(9, 0, 0), RGB(10, 0, 0), RGB(11, 0, 0), RGB(12, 0, 0)};
    const Pixels mask = {kWhite, kBlack, kBlack, kBlack, kWhite, kWhite,
                         kBlack, kBlack, kBlack, kWhite, kWhite, kWhite};
    struct {
        BOOL isIcon;
        DWORD hotX;
        DWORD hotY;
    } cases[] = {{FALSE, 1, 2}, {TRUE, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.isIcon ? "icon" : "cursor");
        HBITMAP colourBitmap = MakeBitmap(4, 3, colour);
        HBITMAP maskBitmap = MakeMonochrome(4, 3, mask);
        // CreateIconIndirect copies both bitmaps, so the test still owns its own two and deletes
        // them at the end.
        ICONINFO info = {c.isIcon, c.hotX, c.hotY, maskBitmap, colourBitmap};
        HICON source = CreateIconIndirect(&info);
        ASSERT_NE(source, nullptr);
        HICON mirrored = CGlobalFunc::CreateMirroredIcon(source);
        ASSERT_NE(mirrored, nullptr);
        IconParts before = PartsOf(source), after = PartsOf(mirrored);
        EXPECT_EQ(after.info.fIcon, c.isIcon);
        // The hot spot is not mirrored; an icon's hot spot is always its centre.
        EXPECT_EQ(after.info.xHotspot, before.info.xHotspot);
        EXPECT_EQ(after.info.yHotspot, before.info.yHotspot);
        // Exact numbers are checked for the cursor, whose hot spot is free to choose. Mirrored in
        // a width of 4, column 1 would have become 2.
        if (!c.isIcon) {
            EXPECT_EQ(after.info.xHotspot, 1u);
            EXPECT_EQ(after.info.yHotspot, 2u);
        }
        EXPECT_TRUE(SamePixels(after.colour, Mirrored(colour, 4), 4));
        EXPECT_TRUE(SamePixels(after.mask, Mirrored(mask, 4), 4));
        DestroyIcon(mirrored);
        DestroyIcon(source);
        DeleteObject(colourBitmap);
        DeleteObject(maskBitmap);
    }
}

TEST(CreateMirroredIcon, IsNullForAMonochromeIconAndForNull) {
    // Without a colour bitmap the mask holds two halves, one above the other, so 2 by 4 pixels
    // make an icon of 2 by 2.
    HBITMAP mask = MakeMonochrome(2, 4, Pixels(8, kWhite));
    ICONINFO info = {TRUE, 0, 0, mask, nullptr};
    HICON monochrome = CreateIconIndirect(&info);
    ASSERT_NE(monochrome, nullptr);
    EXPECT_EQ(CGlobalFunc::CreateMirroredIcon(monochrome), nullptr);
    EXPECT_EQ(CGlobalFunc::CreateMirroredIcon(nullptr), nullptr);
    DestroyIcon(monochrome);
    DeleteObject(mask);
}

} // namespace
