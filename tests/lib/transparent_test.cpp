#include <gtest/gtest.h>
#include "pictures.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kBackground = RGB(10, 20, 30);

// Both functions draw the same pixels; only their arguments and bookkeeping differ.
using Draw = void (*)(HDC target, HBITMAP bitmap, int x, int y, COLORREF transparent);

void ByTransparentBitmap(HDC target, HBITMAP bitmap, int x, int y, COLORREF transparent) {
    CGlobalFunc::DrawTransparentBitmap(target, bitmap, static_cast<short>(x), static_cast<short>(y),
                                       transparent);
}

void ByMaskBitmap(HDC target, HBITMAP bitmap, int x, int y, COLORREF transparent) {
    CGlobalFunc::DrawMaskBitmap(x, y, target, bitmap, transparent);
}

// What the target should hold: the picture at (x, y) with its transparent pixels left out.
Pixels Expected(const Canvas& target, const Pixels& picture, int width, int x, int y,
                COLORREF transparent) {
    Pixels expected = target.All();
    int height = static_cast<int>(picture.size()) / width;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            int tx = x + i, ty = y + j;
            COLORREF p = picture[static_cast<size_t>(j * width + i)];
            if (tx >= 0 && ty >= 0 && tx < target.Width() && ty < target.Height() &&
                p != transparent)
                expected[static_cast<size_t>(ty * target.Width() + tx)] = p;
        }
    return expected;
}

class TransparentDrawing : public testing::TestWithParam<Draw> {};

TEST_P(TransparentDrawing, LeavesOutExactlyTheTransparentColour) {
    const Pixels picture = {
        kMagenta,         kGreen,   RGB(254, 0, 255), kMagenta,
        RGB(255, 1, 255), kMagenta, RGB(255, 0, 254), RGB(1, 2, 3),
    };
    struct {
        int x;
        int y;
    } cases[] = {{0, 0}, {2, 1}, {4, 3}, {-2, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y);
        Canvas target(6, 4, kBackground);
        target.Set(0, 3, RGB(200, 200, 200));
        Pixels expected = Expected(target, picture, 4, c.x, c.y, kMagenta);
        HBITMAP bitmap = MakeBitmap(4, 2, picture);
        GetParam()(target.Dc(), bitmap, c.x, c.y, kMagenta);
        EXPECT_TRUE(SamePixels(target.All(), expected, 6));
        EXPECT_TRUE(SamePixels(PixelsOf(bitmap), picture, 4)); // the caller's bitmap is back
        DeleteObject(bitmap);
    }
}

TEST_P(TransparentDrawing, CopiesABitmapWithoutTheColourAndSkipsOneMadeOfIt) {
    Canvas target(3, 3, kBackground);
    HBITMAP plain = MakeBitmap(2, 2, {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4)});
    GetParam()(target.Dc(), plain, 1, 1, kMagenta);
    EXPECT_TRUE(SamePixels(target.All(),
                           {kBackground, kBackground, kBackground, kBackground, RGB(1, 1, 1),
                            RGB(2, 2, 2), kBackground, RGB(3, 3, 3), RGB(4, 4, 4)},
                           3));
    HBITMAP clear = MakeBitmap(2, 2, Pixels(4, kMagenta));
    Canvas untouched(3, 3, kBackground);
    GetParam()(untouched.Dc(), clear, 0, 0, kMagenta);
    EXPECT_TRUE(SamePixels(untouched.All(), Pixels(9, kBackground), 3));
    DeleteObject(plain);
    DeleteObject(clear);
}

TEST_P(TransparentDrawing, ReadsDibSectionsOfOtherDepths) {
    // DrawMaskBitmap composes in the picture's format: colours that 16 bits hold exactly.
    const COLORREF background = RGB(8, 16, 24);
    const Pixels picture = {kMagenta, RGB(0, 0, 255), RGB(255, 255, 0), kMagenta};
    for (int bpp : {16, 24}) {
        SCOPED_TRACE(bpp);
        Canvas target(2, 2, background);
        HBITMAP bitmap = MakeDib(2, 2, bpp, picture);
        GetParam()(target.Dc(), bitmap, 0, 0, kMagenta);
        EXPECT_TRUE(SamePixels(target.All(),
                               {background, RGB(0, 0, 255), RGB(255, 255, 0), background}, 2));
        EXPECT_TRUE(SamePixels(PixelsOf(bitmap), picture, 2));
        DeleteObject(bitmap);
    }
}

TEST_P(TransparentDrawing, DrawsNothingForANullBitmap) {
    Canvas target(2, 2, kBackground);
    GetParam()(target.Dc(), nullptr, 0, 0, kMagenta);
    EXPECT_TRUE(SamePixels(target.All(), Pixels(4, kBackground), 2));
}

INSTANTIATE_TEST_SUITE_P(Functions, TransparentDrawing,
                         testing::Values(ByTransparentBitmap, ByMaskBitmap),
                         [](const testing::TestParamInfo<Draw>& info) {
                             return info.param == ByTransparentBitmap ? "DrawTransparentBitmap"
                                                                      : "DrawMaskBitmap";
                         });

TEST(DrawTransparentBitmap, TakesItsPositionAsSixteenBitValues) {
    // 65536 + 1 arrives as 1: the position is a short.
    Canvas target(3, 1, kBackground);
    HBITMAP bitmap = MakeBitmap(1, 1, {kGreen});
    int x = 65537;
    CGlobalFunc::DrawTransparentBitmap(target.Dc(), bitmap, static_cast<short>(x), 0, kMagenta);
    EXPECT_TRUE(SamePixels(target.All(), {kBackground, kGreen, kBackground}, 3));
    DeleteObject(bitmap);
}

TEST(DrawMaskBitmap, LeavesTheBitmapSelectableAfterwards) {
    Canvas target(2, 1, kBackground);
    HBITMAP bitmap = MakeBitmap(2, 1, {kGreen, kMagenta});
    CGlobalFunc::DrawMaskBitmap(0, 0, target.Dc(), bitmap, kMagenta);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_NE(SelectObject(dc, bitmap), nullptr);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

} // namespace
