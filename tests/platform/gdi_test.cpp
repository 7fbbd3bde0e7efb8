// What the Linux raster engine decides for itself: the virtual screen, fonts found through
// fontconfig, fixed mapping modes at 96 DPI, handles, refusals, and compressed rows.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gdi.h"
#include "pictures.h"

namespace {

// Pins the raster engine's answers to exact numbers: device figures, return values, handles,
// region rectangles and single pixels. Most tests make their own device contexts, bitmaps or
// regions, run a few GDI calls and compare the outcome, many of them over a table of cases.
// Drawing is read back with GetPixel, through a canvas, or straight from a DIB section's memory,
// which is first filled with a marker byte so that untouched pixels show. Objects are taken out of
// their device context before they are deleted, because a selected object outlives DeleteObject.
TEST(Screen, IsAVirtualThirtyTwoBitDisplayAt96Dpi) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1920);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 1080);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    // In millimetres, and consistent with the other figures: 1920 pixels / 96 per inch * 25.4 =
    // 508.
    EXPECT_EQ(GetDeviceCaps(screen, HORZSIZE), 508);
    // What is drawn on it can be read back.
    SetPixel(screen, 5, 5, RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(screen, 5, 5), RGB(1, 2, 3));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    // A window handle made up from the number 1 gets no device context; the calls above pass null,
    // which means the screen.
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(1)), nullptr);
}

TEST(Fonts, DefaultToDejaVuSans) {
    HDC dc = CreateCompatibleDC(nullptr);
    WCHAR face[LF_FACESIZE] = {};
    EXPECT_GT(GetTextFaceW(dc, LF_FACESIZE, face), 0);
    EXPECT_EQ(CString(face), TEXT("DejaVu Sans"));
    TEXTMETRICW metrics = {};
    ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
    EXPECT_EQ(metrics.tmHeight, 16); // the system font's cell
    // The negative height asks for characters 12 pixels high without internal leading. With an
    // empty face name, the pitch and family are left to choose the font.
    HFONT mono = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                             FIXED_PITCH | FF_MODERN, TEXT(""));
    HGDIOBJ previous = SelectObject(dc, mono);
    GetTextFaceW(dc, LF_FACESIZE, face);
    EXPECT_EQ(CString(face), TEXT("DejaVu Sans Mono"));
    SIZE one = {}, ten = {};
    GetTextExtentPoint32W(dc, TEXT("i"), 1, &one);
    GetTextExtentPoint32W(dc, TEXT("WWWWWWWWWW"), 10, &ten);
    // Ten of the widest letters measure ten times one narrow letter, which holds only if the font
    // has a single advance width.
    EXPECT_EQ(ten.cx, 10 * one.cx);
    SelectObject(dc, previous);
    DeleteObject(mono);
    DeleteDC(dc);
}

TEST(MappingModes, AreExactAt96Dpi) {
    // 96 pixels are one inch, which is 25.4 mm: 254 tenths or 2540 hundredths of a millimetre, 100
    // or 1000 parts of an inch, or 1440 twips.
    struct {
        int mode;
        LONG units; // per 96 pixels, y growing upwards
    } cases[] = {{MM_LOMETRIC, 254},
                 {MM_HIMETRIC, 2540},
                 {MM_LOENGLISH, 100},
                 {MM_HIENGLISH, 1000},
                 {MM_TWIPS, 1440}};
    HDC dc = CreateCompatibleDC(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // SetMapMode returns the mode it replaces. It is MM_TEXT in each round because the end of
        // the loop body puts it back.
        EXPECT_EQ(SetMapMode(dc, c.mode), MM_TEXT);
        // The first point is one inch right and down, the second two inches right and half an inch
        // up. In MM_LOMETRIC they become (254, -254) and (508, 127); the units are even numbers,
        // so the half is exact.
        POINT points[2] = {{96, 96}, {192, -48}};
        DPtoLP(dc, points, 2);
        EXPECT_EQ(points[0].x, c.units);
        EXPECT_EQ(points[0].y, -c.units);
        EXPECT_EQ(points[1].x, 2 * c.units);
        EXPECT_EQ(points[1].y, c.units / 2);
        // Converting back must give the device points again with no rounding loss.
        LPtoDP(dc, points, 2);
        EXPECT_EQ(points[0].x, 96);
        EXPECT_EQ(points[1].y, -48);
        EXPECT_EQ(SetMapMode(dc, MM_TEXT), c.mode);
    }
    DeleteDC(dc);
}

TEST(Handles, AreNotReusedRightAway) {
    HPEN first = CreatePen(PS_SOLID, 1, 0);
    DeleteObject(first);
    // An object type of 0 means the handle no longer names an object.
    EXPECT_EQ(GetObjectType(first), 0u);
    // Made with the same arguments right after the deletion, when reuse of the old handle value
    // would be most likely.
    HPEN second = CreatePen(PS_SOLID, 1, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(GetObjectType(second), static_cast<DWORD>(OBJ_PEN));
    // The stale handle must be refused; if its value had been reused, this call would delete the
    // second pen.
    EXPECT_FALSE(DeleteObject(first));
    DeleteObject(second);
}

TEST(Handles, OfSelectedObjectsLiveUntilTheyAreDeselected) {
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HGDIOBJ previous = SelectObject(dc, pen);
    // Deleting a selected pen reports success, but the pen stays alive while the device context
    // holds it.
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
    SelectObject(dc, previous);
    // Selecting the old pen back completes the deletion asked for earlier.
    EXPECT_EQ(GetObjectType(pen), 0u);
    DeleteDC(dc);
}

TEST(Bitmaps, BeyondAQuarterGigabyteAreRefused) {
    // 16385 * 4096 pixels of 4 bytes are 268,451,840 bytes, 16,384 more than the 268,435,456 of a
    // quarter gigabyte.
    EXPECT_EQ(CreateBitmap(16385, 4096, 1, 32, nullptr), nullptr);
    // 8192 * 8192 * 4 is exactly 268,435,456 bytes, so the limit itself is still allowed.
    HBITMAP largest = CreateBitmap(8192, 8192, 1, 32, nullptr);
    EXPECT_NE(largest, nullptr);
    DeleteObject(largest);
}

TEST(ExtCreateRegion, RefusesDataLongerThanItsSize) {
    // The header announces two rectangles but there is room for one: 32 + 2 * 16 = 64 bytes are
    // needed and 48 are given.
    struct {
        RGNDATAHEADER header;
        RECT rects[1];
    } data = {{sizeof(RGNDATAHEADER), RDH_RECTANGLES, 2, 0, {0, 0, 0, 0}}, {{0, 0, 1, 1}}};
    EXPECT_EQ(ExtCreateRegion(nullptr, sizeof data, reinterpret_cast<const RGNDATA*>(&data)),
              nullptr);
    // With a count of 1 the data fits its 48 bytes exactly, so only the count made the first call
    // fail.
    data.header.nCount = 1;
    HRGN region = ExtCreateRegion(nullptr, sizeof data, reinterpret_cast<const RGNDATA*>(&data));
    EXPECT_NE(region, nullptr);
    DeleteObject(region);
}

// Rows of random runs joined one row at a time equal the same rows made at once.
HRGN RegionOf(const std::vector<RECT>& rects) {
    // The data is a header followed directly by the rectangles, so the size is 32 bytes plus 16
    // for each.
    std::vector<char> buffer(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    // The bounding box is left at zero, so the region's box has to come from the rectangles
    // themselves. The caller owns the region returned.
    data->rdh = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(rects.size()), 0, {}};
    memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), data);
}

TEST(CombineRgn, JoiningRowByRowGivesTheCanonicalRegion) {
    // Batches of a few rectangles end anywhere in a row, as BitmapToRegion's do: the next one
    // lies beside the last band, below it, or both.
    std::mt19937 random(7);
    // The generator's fixed seed makes the 40 rounds the same on each run, so a failing round can
    // be repeated.
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<RECT> all;
        int rows = 1 + static_cast<int>(random() % 30);
        for (int y = 0; y < rows; ++y) {
            std::vector<RECT> row;
            // About half of the later rows repeat the runs of the row above, so that equal
            // neighbouring rows have to merge into one taller band.
            if (y > 0 && random() % 2 == 0) {
                // Collects into a separate vector, because appending to the one being walked would
                // invalidate the loop.
                for (const RECT& r : all)
                    if (r.top == y - 1)
                        row.push_back(RECT{r.left, y, r.right, y + 1});
            } else {
                for (int x = static_cast<int>(random() % 3); x < 40;) {
                    int width = 1 + static_cast<int>(random() % 4);
                    row.push_back(RECT{x, y, x + width, y + 1});
                    // The extra 1 keeps a gap between runs: one from 0 to 3 is followed by one
                    // starting at 4 or later. Touching runs would merge and no longer be single
                    // rectangles.
                    x += width + 1 + static_cast<int>(random() % 3);
                }
            }
            all.insert(all.end(), row.begin(), row.end());
        }
        HRGN joined = CreateRectRgn(0, 0, 0, 0);
        for (size_t begin = 0; begin < all.size();) {
            // Takes one to seven rectangles; the minimum keeps the last batch within the list.
            size_t end = std::min(all.size(), begin + 1 + random() % 7);
            HRGN piece = RegionOf(std::vector<RECT>(all.begin() + static_cast<ptrdiff_t>(begin),
                                                    all.begin() + static_cast<ptrdiff_t>(end)));
            EXPECT_TRUE(gdi::CheckRegion(piece));
            // The joined region is both a source and the destination, so the result has to be
            // right when it overwrites its own input.
            CombineRgn(joined, joined, piece, RGN_OR);
            EXPECT_TRUE(gdi::CheckRegion(joined)) << "after rectangle " << end;
            DeleteObject(piece);
            begin = end;
        }
        HRGN whole = RegionOf(all);
        EXPECT_TRUE(gdi::CheckRegion(whole));
        EXPECT_TRUE(EqualRgn(joined, whole));
        // Compares the rectangles one by one as well, so that the same area cut up differently
        // would show.
        EXPECT_EQ(RectsOf(joined), RectsOf(whole));
        // The bounding box is compared too, since it must stay right through each step of the
        // joining.
        RECT a, b;
        GetRgnBox(joined, &a);
        GetRgnBox(whole, &b);
        EXPECT_EQ(CRect(a), CRect(b));
        DeleteObject(joined);
        DeleteObject(whole);
    }
}

TEST(BitmapToRegion, MakesARegionThatPassesPixmansCheck) {
    // About 50 runs in each of 90 rows, more than two batches of rectangles; every three rows
    // repeat.
    const int width = 300, height = 90;
    // The formula repeats every six pixels, two magenta and four plain, which gives 50 runs in 300
    // pixels. The first three rows have magenta at 0 and 1; the next three are shifted by 5 and
    // have it at 1 and 2.
    Pixels pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(((x + (y / 3) * 5) / 2) % 3 == 0 ? RGB(255, 0, 255) : RGB(1, 2, 3));
    HBITMAP bitmap = MakeBitmap(width, height, pixels);
    // 0x00FF00FF is the same value as RGB(255, 0, 255), the colour to be left out.
    HRGN region = CGlobalFunc::BitmapToRegion(bitmap, 0x00FF00FF, 0);
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(gdi::CheckRegion(region));
    // Checks each pixel both ways: plain ones must lie in the region and magenta ones outside it.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(PtInRegion(region, x, y) != FALSE,
                      pixels[static_cast<size_t>(y * width + x)] != RGB(255, 0, 255))
                << x << ", " << y;
    DeleteObject(region);
    DeleteObject(bitmap);
}

// Compressed rows out of GetDIBits read back through SetDIBits as the same picture.
TEST(GetDIBits, CompressesRowsThatReadBackTheSame) {
    std::mt19937 random(3);
    for (WORD bpp : {WORD(4), WORD(8)}) {
        // The small widths give odd and even pixel counts, which matter where 4-bit pixels share
        // bytes; 300 is more than the 255 pixels that one run's count byte can hold.
        for (int width : {1, 2, 3, 7, 300}) {
            SCOPED_TRACE(testing::Message() << bpp << " bits, " << width << " wide");
            const int height = 5, colours = 1 << bpp;
            struct {
                BITMAPINFOHEADER header;
                RGBQUAD table[256];
            } info = {};
            info.header = {sizeof info.header, width, height, 1, bpp, BI_RGB, 0, 0, 0, 0, 0};
            // Each index gets a colour of its own, so a wrongly decoded index shows up as a
            // different pixel.
            for (int i = 0; i < colours; ++i)
                info.table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7, 0};
            void* bits = nullptr;
            HBITMAP source = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                              DIB_RGB_COLORS, &bits, nullptr, 0);
            // Supplies the length of a row in memory including its padding, which the filling loop
            // below runs over.
            BITMAP layout = {};
            GetObjectW(source, sizeof layout, &layout);
            auto* bytes = static_cast<BYTE*>(bits);
            // Runs and stretches of single values, so that both kinds of encoding appear.
            for (int i = 0; i < layout.bmWidthBytes * height; ++i)
                bytes[i] = static_cast<BYTE>(random() % 3 == 0 ? random() : (i / 5) * 0x11);
            // Set only after the section exists, because a DIB section cannot be compressed; from
            // here on the header describes the packed copy.
            info.header.biCompression = bpp == 8 ? BI_RLE8 : BI_RLE4;
            HDC screen = GetDC(nullptr);
            // With no buffer the call only fills in the header, and biSizeImage then says how much
            // room the packed rows take.
            ASSERT_NE(GetDIBits(screen, source, 0, height, nullptr,
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                      0);
            std::vector<BYTE> packed(info.header.biSizeImage);
            ASSERT_FALSE(packed.empty());
            // The stated size is all the room the rows get.
            info.header.biSizeImage -= 1;
            EXPECT_EQ(GetDIBits(screen, source, 0, height, packed.data(),
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                      0);
            // Restores the true size, with which the same call must now succeed and report all
            // five rows.
            info.header.biSizeImage += 1;
            ASSERT_EQ(GetDIBits(screen, source, 0, height, packed.data(),
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                      height);
            // Unpacks the rows into a new bitmap; the header's size and compression must still be
            // those that GetDIBits worked with.
            HBITMAP copy = CreateDIBitmap(screen, &info.header, CBM_INIT, packed.data(),
                                          reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
            ReleaseDC(nullptr, screen);
            EXPECT_TRUE(SamePixels(PixelsOf(copy), PixelsOf(source), width));
            DeleteObject(copy);
            DeleteObject(source);
        }
    }
}

} // namespace

namespace {

// Rows where Wine answers otherwise than the platform: Wine counts the lines asked for when
// the picture has none of them, and drops the top-down buffer's rows past the picture's height.
TEST(SetDIBits, CountsOnlyTheScanLinesThePictureHas) {
    struct {
        int height;
        UINT start;
        UINT lines;
        int taken;
        int firstRow; // the buffer row that lands in the bitmap's top row, or -1
    } cases[] = {
        {5, 9, 12, 0, -1}, {8, 9, 12, 0, -1},   {-5, 7, 3, 0, -1},
        {-5, 0, 8, 5, 3},  {-16, 0, 20, 16, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << ", start " << c.start << ", "
                                        << c.lines << " lines");
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[256];
        } info = {{sizeof(BITMAPINFOHEADER), 1, c.height, 1, 8, BI_RGB, 0, 0, 0, 0, 0}, {}};
        // Both headers share this grey table, so a pixel's index passes unchanged from the buffer
        // to the bitmap.
        for (int i = 0; i < 256; ++i)
            info.colours[i] =
                RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
        void* bits = nullptr;
        auto target = info;
        // Top-down with eight rows, so the first byte in memory is the bitmap's top pixel.
        target.header.biHeight = -8;
        HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&target),
                                           DIB_RGB_COLORS, &bits, nullptr, 0);
        // Marks the bitmap as untouched. The rows written are numbered from 0 to 19 at most, so
        // none can be mistaken for 0xEE.
        memset(bits, 0xEE, 8 * 4);
        std::vector<BYTE> rows;
        // Each row holds its own number in its single pixel, then three bytes that pad it to four.
        for (UINT k = 0; k < c.lines; ++k)
            rows.insert(rows.end(), {static_cast<BYTE>(k), 0, 0, 0});
        EXPECT_EQ(SetDIBits(nullptr, section, c.start, c.lines, rows.data(),
                            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                  c.taken);
        BYTE top = static_cast<BYTE*>(bits)[0];
        EXPECT_EQ(top == 0xEE ? -1 : top, c.firstRow);
        DeleteObject(section);
    }
}

// Wine sets ERROR_INVALID_PARAMETER for missing data and makes a region of an unknown type.
TEST(ExtCreateRegion, FailsWithoutTouchingTheLastError) {
    // The type 99 is not RDH_RECTANGLES, the one kind of region data Windows defines.
    RGNDATAHEADER header = {sizeof header, 99, 0, 0, {}};
    // Each case fails for a different reason: no data, an unknown type, and a size too small for
    // even the header.
    struct {
        const RGNDATA* data;
        DWORD size;
    } cases[] = {
        {nullptr, 0},
        {reinterpret_cast<const RGNDATA*>(&header), sizeof header},
        {reinterpret_cast<const RGNDATA*>(&header), 4},
    };
    for (const auto& c : cases) {
        // A marker that must survive the call, which proves that the failure leaves the last error
        // alone.
        SetLastError(0xDEADBEEF);
        EXPECT_EQ(ExtCreateRegion(nullptr, c.size, c.data), nullptr);
        EXPECT_EQ(GetLastError(), 0xDEADBEEFu);
    }
}

} // namespace

namespace {

// Wine reads and answers pixels outside the clipping region as if there were none.
TEST(Clipping, HidesPixelsOutsideTheRegionFromGetPixelAndSetPixel) {
    Canvas canvas(4, 4, RGB(9, 9, 9));
    // The right and bottom edges are excluded, so pixels 1 and 2 are inside in both directions and
    // (3, 3) is already outside.
    HRGN region = CreateRectRgn(1, 1, 3, 3);
    SelectClipRgn(canvas.Dc(), region);
    EXPECT_EQ(canvas.Get(1, 1), RGB(9, 9, 9));
    // The pixel does have a colour, but clipping turns the answer into CLR_INVALID.
    EXPECT_EQ(canvas.Get(0, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(canvas.Dc(), 3, 3, RGB(1, 1, 1)), CLR_INVALID);
    // A null region removes the clipping, so the next read can show that the refused SetPixel left
    // (3, 3) as it was.
    SelectClipRgn(canvas.Dc(), nullptr);
    EXPECT_EQ(canvas.Get(3, 3), RGB(9, 9, 9));
    DeleteObject(region);
}

} // namespace

namespace {

// Wine leaves the last of a column's runs out of BLACKONWHITE and WHITEONBLACK, and samples two
// pixels in HALFTONE mode instead of averaging the area a target pixel covers.
TEST(StretchBlt, CombinesAndAveragesEveryPixelATargetPixelStandsFor) {
    const Pixels column = {RGB(0x1E, 0x1E, 0x1E), RGB(0x28, 0x28, 0x28), RGB(0, 0, 0xFF),
                           RGB(0, 0xFF, 0)};
    // BLACKONWHITE joins the covered pixels with AND, WHITEONBLACK with OR: 0x1E | 0x28 = 0x3E in
    // red. HALFTONE averages and rounds: (0x1E + 0x28) / 2 = 0x23, and half of 0xFF becomes 0x80.
    // Over the whole column, green is (30 + 40 + 0 + 255) / 4 = 81, or 0x51.
    struct {
        int mode;
        int height;
        Pixels expected;
    } cases[] = {
        {BLACKONWHITE, 1, {RGB(0, 0, 0)}},
        {BLACKONWHITE, 3, {RGB(0x1E, 0x1E, 0x1E), RGB(0, 0, 0x28), RGB(0, 0xFF, 0)}},
        {WHITEONBLACK, 1, {RGB(0x3E, 0xFF, 0xFF)}},
        {HALFTONE, 2, {RGB(0x23, 0x23, 0x23), RGB(0, 0x80, 0x80)}},
        {HALFTONE, 1, {RGB(0x12, 0x51, 0x51)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", height " << c.height);
        HDC sourceDc = CreateCompatibleDC(nullptr), targetDc = CreateCompatibleDC(nullptr);
        HBITMAP source = MakeDib(1, 4, 32, column, true);
        HBITMAP target = MakeDib(1, c.height, 32, Pixels(static_cast<size_t>(c.height), 0));
        HGDIOBJ oldSource = SelectObject(sourceDc, source);
        HGDIOBJ oldTarget = SelectObject(targetDc, target);
        // The mode belongs to the target's device context, not to the source's.
        SetStretchBltMode(targetDc, c.mode);
        EXPECT_TRUE(StretchBlt(targetDc, 0, 0, 1, c.height, sourceDc, 0, 0, 1, 4, SRCCOPY));
        Pixels result;
        for (int y = 0; y < c.height; ++y)
            result.push_back(GetPixel(targetDc, 0, y));
        EXPECT_TRUE(SamePixels(result, c.expected, 1));
        SelectObject(sourceDc, oldSource);
        SelectObject(targetDc, oldTarget);
        DeleteObject(source);
        DeleteObject(target);
        DeleteDC(sourceDc);
        DeleteDC(targetDc);
    }
}

} // namespace

namespace {

// Wine draws a top-down buffer's scan lines only below the picture's height, counts the lines
// asked for, and places a flipped block whose source reaches past the picture at the block's
// far end.
TEST(DibsToDevice, TakeTopDownBuffersAsTheyTakeBottomUpOnes) {
    struct {
        bool stretch;
        int height;
        int y, targetHeight, sourceY;
        UINT start, lines;
        int result;
        const char* picture;
    } cases[] = {
        {false, -8, 0, 8, 0, 1, 12, 7, "ffff gggg hhhh iiii jjjj kkkk llll ...."},
        {false, -8, 0, 4, 2, 0, 8, 6, "cccc dddd eeee ffff .... .... .... ...."},
        {false, -5, 0, 8, 0, 0, 8, 5, ".... .... .... dddd eeee ffff gggg hhhh"},
        {true, 5, 7, -8, 0, 0, 0, 5, "aaaa bbbb cccc dddd eeee .... .... ...."},
    };
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } target = {{sizeof(BITMAPINFOHEADER), 4, -8, 1, 8, BI_RGB, 0, 0, 0, 0, 0}, {}};
    for (int i = 0; i < 256; ++i)
        target.colours[i] =
            RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&target),
                                       DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, section);
    // Keeps the stretching call from mixing pixels, so each target row shows one buffer row's
    // letter.
    SetStretchBltMode(dc, COLORONCOLOR);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.stretch ? "StretchDIBits" : "SetDIBitsToDevice")
                                        << " of height " << c.height << " from " << c.sourceY);
        // Copies the colour table along with the header, so that indices arrive unchanged; only
        // the height differs.
        auto info = target;
        info.header.biHeight = c.height;
        // StretchDIBits takes no range of lines, so its buffer must hold the whole picture; the
        // other call gets just the lines it names.
        const UINT rows = c.stretch ? static_cast<UINT>(std::abs(c.height)) : c.lines;
        std::vector<BYTE> pixels;
        // Four one-byte pixels fill a row exactly, so no padding is needed. Values run from 10 to
        // 21 and stay clear of the 0xEE marker.
        for (UINT k = 0; k < rows; ++k)
            pixels.insert(pixels.end(), 4, static_cast<BYTE>(10 + k));
        memset(bits, 0xEE, 32);
        const auto* header = reinterpret_cast<BITMAPINFO*>(&info);
        EXPECT_EQ(c.stretch ? StretchDIBits(dc, 0, c.y, 4, c.targetHeight, 0, c.sourceY, 4, 8,
                                            pixels.data(), header, DIB_RGB_COLORS, SRCCOPY)
                            : SetDIBitsToDevice(dc, 0, c.y, 4, static_cast<DWORD>(c.targetHeight),
                                                0, c.sourceY, c.start, c.lines, pixels.data(),
                                                header, DIB_RGB_COLORS),
                  c.result);
        std::string picture;
        for (int i = 0; i < 32; ++i) {
            if (i > 0 && i % 4 == 0)
                picture += ' ';
            const BYTE v = static_cast<const BYTE*>(bits)[i];
            // Undoes the numbering of the rows: 10 becomes a, 15 becomes f.
            picture += v == 0xEE ? '.' : static_cast<char>('a' + (v - 10) % 26);
        }
        EXPECT_EQ(picture, c.picture);
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(section);
}

} // namespace

namespace {

// Wine goes back to the compatible mode whatever the world transform.
TEST(SetGraphicsMode, StaysAdvancedWhileTheWorldTransformIsNotTheIdentity) {
    HDC dc = CreateCompatibleDC(nullptr);
    // The world transform can be set only in the advanced mode, so this has to come first.
    SetGraphicsMode(dc, GM_ADVANCED);
    const XFORM scaled = {2, 0, 0, 2, 0, 0};
    SetWorldTransform(dc, &scaled);
    // A result of 0 is failure: the scaling would have no meaning in the compatible mode.
    EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), 0);
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    // With the identity back the switch works, and the returned previous mode shows that the
    // refused call had left the mode advanced.
    EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), GM_ADVANCED);
    DeleteDC(dc);
}

} // namespace

namespace {

// Wine's wide pens reach a pixel further or shorter at round and square ends and corners; the
// platform sweeps the pen's own shape: a disc of its width at round ends and joins.
TEST(WidePens, SweepTheirEndsAndJoins) {
    // Pens 7 pixels wide, along a line from (10, 10) to (20, 10) and round a rectangle whose
    // edges run through pixels 10 to 29.
    const LOGBRUSH red = {BS_SOLID, RGB(255, 0, 0), 0};
    // A 7-pixel pen reaches 3 pixels either side of its path, so (7, 7) is the outer corner around
    // (10, 10). Square ends and mitred corners fill it; a round shape does not, being about 4.2
    // away with a radius of 3.5. Pixel (20, 20) lies in the rectangle's empty middle.
    struct {
        DWORD style;
        // Needed besides the style because PS_ENDCAP_ROUND and PS_JOIN_ROUND are both 0 and cannot
        // tell a line from a rectangle.
        bool rectangle;
        int x, y;
        bool covered;
    } cases[] = {
        {PS_ENDCAP_FLAT, false, 8, 10, false}, {PS_ENDCAP_FLAT, false, 10, 7, true},
        {PS_ENDCAP_SQUARE, false, 7, 7, true}, {PS_ENDCAP_SQUARE, false, 23, 13, true},
        {PS_ENDCAP_ROUND, false, 7, 7, false}, {PS_ENDCAP_ROUND, false, 7, 10, true},
        {PS_JOIN_MITER, true, 7, 7, true},     {PS_JOIN_BEVEL, true, 7, 7, false},
        {PS_JOIN_BEVEL, true, 10, 8, true},    {PS_JOIN_ROUND, true, 7, 7, false},
        {PS_JOIN_ROUND, true, 12, 12, true},   {PS_JOIN_ROUND, true, 20, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.style << std::dec
                     << (c.rectangle ? " rectangle at " : " line at ") << c.x << ", " << c.y);
        Canvas canvas(40, 40);
        // End caps, joins and a brush apply to geometric pens, so PS_GEOMETRIC is needed for the
        // styles to count.
        HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | c.style, 7, &red, 0, nullptr);
        HGDIOBJ previous = SelectObject(canvas.Dc(), pen);
        // Without a fill, the pixels covered inside the rectangle come from the pen alone.
        SelectObject(canvas.Dc(), GetStockObject(NULL_BRUSH));
        if (c.rectangle) {
            // The right and bottom limits are excluded, which puts the far edges on pixel 29.
            Rectangle(canvas.Dc(), 10, 10, 30, 30);
        } else {
            MoveToEx(canvas.Dc(), 10, 10, nullptr);
            LineTo(canvas.Dc(), 20, 10);
        }
        EXPECT_EQ(canvas.Get(c.x, c.y) == RGB(255, 0, 0), c.covered);
        SelectObject(canvas.Dc(), previous);
        DeleteObject(pen);
    }
}

} // namespace
