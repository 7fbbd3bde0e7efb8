/*
 * Draws small bitmaps onto small targets and checks that pixels of the transparent colour are left
 * out and that the source bitmap survives. Two wrappers give DrawTransparentBitmap and
 * DrawMaskBitmap one signature, so the parameterised tests run the same cases through both.
 * Expected works out the wanted pixels separately, from the target as it was before the draw. The
 * plain tests cover what concerns one function: restoring the source's stored bits, 16-bit
 * positions, and releasing the bitmap from its device context.
 */
#include <vector>
#include <gtest/gtest.h>
#include "pictures.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);
// Must differ from the picture colours drawn over it, or a skipped pixel could not be told from a
// drawn one.
constexpr COLORREF kBackground = RGB(10, 20, 30);

// Both functions draw the same pixels; only their arguments and bookkeeping differ.
using Draw = void (*)(HDC target, HBITMAP bitmap, int x, int y, COLORREF transparent);

// The function takes its position as shorts, so the casts limit this wrapper to the 16-bit range.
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
    // Starts from the target's present content, so this has to be called before the draw under
    // test.
    Pixels expected = target.All();
    int height = static_cast<int>(picture.size()) / width;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            int tx = x + i, ty = y + j;
            COLORREF p = picture[static_cast<size_t>(j * width + i)];
            // Clips by hand. Without the range tests, tx = 6 on a target 6 wide would land in the
            // next row, and a negative position would index outside the vector.
            if (tx >= 0 && ty >= 0 && tx < target.Width() && ty < target.Height() &&
                p != transparent)
                expected[static_cast<size_t>(ty * target.Width() + tx)] = p;
        }
    return expected;
}

// The parameter is the drawing function; GetParam() in a test body returns the one being run.
class TransparentDrawing : public testing::TestWithParam<Draw> {};

TEST_P(TransparentDrawing, LeavesOutExactlyTheTransparentColour) {
    // Three colours miss the transparent one by a single step in one channel and must still be
    // drawn, so a comparison with tolerance would fail.
    const Pixels picture = {
        kMagenta,         kGreen,   RGB(254, 0, 255), kMagenta,
        RGB(255, 1, 255), kMagenta, RGB(255, 0, 254), RGB(1, 2, 3),
    };
    // The last two positions overhang the 6 by 4 target. At (4, 3) two pixels fall inside, and one
    // of those is transparent, so just (5, 3) changes.
    struct {
        int x;
        int y;
    } cases[] = {{0, 0}, {2, 1}, {4, 3}, {-2, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y);
        Canvas target(6, 4, kBackground);
        // One odd pixel that no position covers, so repainting the background around the picture
        // would show.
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
    // A fresh target, because the first already holds the plain picture.
    Canvas untouched(3, 3, kBackground);
    GetParam()(untouched.Dc(), clear, 0, 0, kMagenta);
    EXPECT_TRUE(SamePixels(untouched.All(), Pixels(9, kBackground), 3));
    DeleteObject(plain);
    DeleteObject(clear);
}

TEST_P(TransparentDrawing, ReadsDibSectionsOfOtherDepths) {
    // DrawMaskBitmap composes in the picture's format: colours that 16 bits hold exactly.
    const COLORREF background = RGB(8, 16, 24);
    // Channels of 0 or 255 keep the transparent colour exact at 16 bits, so it still matches.
    const Pixels picture = {kMagenta, RGB(0, 0, 255), RGB(255, 255, 0), kMagenta};
    // At 24 bits a row of two pixels takes 6 bytes and is padded to 8, so the padding must not be
    // read as pixels.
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
                             // Names any function other than the first DrawMaskBitmap. Adding a
                             // third to the list needs another branch here, since test names must
                             // be unique.
                             return info.param == ByTransparentBitmap ? "DrawTransparentBitmap"
                                                                      : "DrawMaskBitmap";
                         });

// A one-row 8-bit DIB section whose colour table is the pixels, pixel i being entry i: a
// duplicate colour in the table tells a copy of the indices from a copy through colours.
HBITMAP MakeIndexed(const Pixels& pixels) {
    // BITMAPINFO declares room for one colour only; this layout supplies a full 8-bit table behind
    // the header. More than 256 pixels would overrun it.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info = {};
    // The size of the header alone, without the table that follows.
    info.header.biSize = sizeof info.header;
    info.header.biWidth = static_cast<LONG>(pixels.size());
    info.header.biHeight = 1;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biClrUsed = static_cast<DWORD>(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        info.colours[i] =
            RGBQUAD{GetBValue(pixels[i]), GetGValue(pixels[i]), GetRValue(pixels[i]), 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    // With dark, magenta, red, dark the stored bytes are 0, 1, 2, 3, and entries 0 and 3 share a
    // colour. A copy matched by colour could turn the 3 into 0. If creation failed, nothing is
    // written and null is returned.
    for (size_t i = 0; bitmap != nullptr && i < pixels.size(); ++i)
        static_cast<BYTE*>(bits)[i] = static_cast<BYTE>(i);
    return bitmap;
}

// The bitmap's pixel values as stored, in its own bit count.
std::vector<BYTE> BitsOf(HBITMAP bitmap) {
    BITMAP info = {};
    GetObjectW(bitmap, sizeof info, &info);
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } format = {};
    format.header.biSize = sizeof format.header;
    format.header.biWidth = info.bmWidth;
    format.header.biHeight = info.bmHeight;
    format.header.biPlanes = 1;
    // Asking for the bitmap's own depth keeps GetDIBits from converting the values.
    format.header.biBitCount = info.bmBitsPixel;
    // Rows are padded to whole 4-byte units: 4 pixels at 24 bits are 96 bits, (96 + 31) / 32 * 4 =
    // 12 bytes; 3 pixels also need 12.
    const int stride = (info.bmWidth * info.bmBitsPixel + 31) / 32 * 4;
    std::vector<BYTE> bits(static_cast<size_t>(stride * info.bmHeight));
    HDC dc = CreateCompatibleDC(nullptr);
    int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), bits.data(),
                          reinterpret_cast<BITMAPINFO*>(&format), DIB_RGB_COLORS);
    DeleteDC(dc);
    // An incomplete read gives an empty vector, which callers must check before comparing.
    return lines == info.bmHeight ? bits : std::vector<BYTE>();
}

TEST(DrawTransparentBitmap, PutsTheCallersBitmapBackWhateverTheTargetHolds) {
    // A target of fewer colour bits than the picture must not narrow the saved copy.
    const COLORREF dark = RGB(1, 2, 3), red = RGB(250, 7, 9);
    const Pixels picture = {dark, kMagenta, red, dark};
    struct {
        const char* name;
        HBITMAP (*make)(const Pixels& picture);
    } callers[] = {
        {"32-bit bitmap", [](const Pixels& p) { return MakeBitmap(4, 1, p); }},
        {"24-bit DIB section", [](const Pixels& p) { return MakeDib(4, 1, 24, p); }},
        {"16-bit DIB section", [](const Pixels& p) { return MakeDib(4, 1, 16, p); }},
        {"8-bit DIB section", [](const Pixels& p) { return MakeIndexed(p); }},
    };
    struct {
        const char* name;
        HBITMAP (*make)();
    } targets[] = {
        {"monochrome", [] { return MakeMonochrome(3, 2, Pixels(6, RGB(255, 255, 255))); }},
        {"16-bit DIB section", [] { return MakeDib(3, 2, 16, Pixels(6, kBackground)); }},
    };
    for (const auto& caller : callers)
        for (const auto& target : targets) {
            SCOPED_TRACE(testing::Message() << caller.name << " onto " << target.name);
            HBITMAP bitmap = caller.make(picture);
            // Two records are kept: the visible colours and the stored values. A changed index
            // with an equal colour shows only in the second.
            const Pixels pixels = PixelsOf(bitmap);
            const std::vector<BYTE> bits = BitsOf(bitmap);
            // Without this, two failed reads would compare as equal.
            ASSERT_FALSE(bits.empty());
            HBITMAP targetBitmap = target.make();
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ previous = SelectObject(dc, targetBitmap);
            // The picture is 4 wide and the target 3, so its last column is clipped, yet that
            // pixel must come back too.
            CGlobalFunc::DrawTransparentBitmap(dc, bitmap, 0, 0, kMagenta);
            // The target must leave the context before it is read and deleted below.
            SelectObject(dc, previous);
            DeleteDC(dc);
            EXPECT_TRUE(SamePixels(PixelsOf(bitmap), pixels, 4));
            EXPECT_EQ(BitsOf(bitmap), bits);
            DeleteObject(targetBitmap);
            DeleteObject(bitmap);
        }
}

TEST(DrawTransparentBitmap, TakesItsPositionAsSixteenBitValues) {
    // 65536 + 1 arrives as 1: the position is a short.
    Canvas target(3, 1, kBackground);
    HBITMAP bitmap = MakeBitmap(1, 1, {kGreen});
    int x = 65537;
    // The cast turns 65537 into 1, which puts the green pixel in the middle of the three.
    CGlobalFunc::DrawTransparentBitmap(target.Dc(), bitmap, static_cast<short>(x), 0, kMagenta);
    EXPECT_TRUE(SamePixels(target.All(), {kBackground, kGreen, kBackground}, 3));
    DeleteObject(bitmap);
}

TEST(DrawMaskBitmap, LeavesTheBitmapSelectableAfterwards) {
    Canvas target(2, 1, kBackground);
    HBITMAP bitmap = MakeBitmap(2, 1, {kGreen, kMagenta});
    CGlobalFunc::DrawMaskBitmap(0, 0, target.Dc(), bitmap, kMagenta);
    HDC dc = CreateCompatibleDC(nullptr);
    // A bitmap can be selected into one device context at a time, so a null result would mean that
    // the function still held it.
    EXPECT_NE(SelectObject(dc, bitmap), nullptr);
    // Deleted first, as a bitmap cannot be deleted while a context has it selected.
    DeleteDC(dc);
    DeleteObject(bitmap);
}

} // namespace
