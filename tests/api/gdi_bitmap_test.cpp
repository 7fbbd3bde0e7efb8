// Bitmaps and DIB sections as the drawing functions rely on them: their formats, what
// GetObjectW reports, header completion by GetDIBits, and pixel values.
#include <cstring>
#include <gtest/gtest.h>
#include "pictures.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// The zeroed struct matters when GetObjectW fails, for instance on a null handle: the result is
// then 0, which matches no real depth, so the comparison fails instead of reading stack garbage.
int BitsPerPixel(HBITMAP bitmap) {
    BITMAP info = {};
    GetObjectW(bitmap, sizeof info, &info);
    return info.bmBitsPixel;
}

TEST(CreateCompatibleBitmap, TakesTheFormatOfTheDcsBitmap) {
    HDC screen = GetDC(nullptr);
    HDC fresh = CreateCompatibleDC(screen);
    // A fresh memory DC holds a 1 x 1 monochrome bitmap.
    HBITMAP current = static_cast<HBITMAP>(GetCurrentObject(fresh, OBJ_BITMAP));
    // This handle is borrowed from the DC. It is compared again further down as the stock bitmap
    // and must stay out of the list of bitmaps deleted at the end.
    EXPECT_EQ(SizeOf(current).cx, 1);
    EXPECT_EQ(BitsPerPixel(current), 1);
    HBITMAP mono = CreateCompatibleBitmap(fresh, 4, 4);
    EXPECT_EQ(BitsPerPixel(mono), 1);
    HBITMAP colour = CreateCompatibleBitmap(screen, 4, 4);
    EXPECT_EQ(BitsPerPixel(colour), GetDeviceCaps(screen, BITSPIXEL));
    // The DC's own bitmap is kept here and nowhere else. The later selection of the DIB section
    // drops its return value, because that is merely this test's colour bitmap.
    HGDIOBJ previous = SelectObject(fresh, colour);
    HBITMAP likeColour = CreateCompatibleBitmap(fresh, 2, 2);
    EXPECT_EQ(BitsPerPixel(likeColour), GetDeviceCaps(screen, BITSPIXEL));
    // A DC holding a DIB section makes DIB sections of its format.
    HBITMAP dib = MakeDib(2, 2, 8, Pixels(4, kWhite));
    SelectObject(fresh, dib);
    HBITMAP likeDib = CreateCompatibleBitmap(fresh, 3, 3);
    DIBSECTION section = {};
    EXPECT_EQ(GetObjectW(likeDib, sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBm.bmBitsPixel, 8);
    // No size gives the stock 1 x 1 monochrome bitmap.
    EXPECT_EQ(CreateCompatibleBitmap(screen, 0, 0), current);
    // The original bitmap goes back first, since a bitmap still selected into a DC cannot be
    // deleted and the DIB section would leak.
    SelectObject(fresh, previous);
    for (HBITMAP b : {mono, colour, likeColour, dib, likeDib})
        DeleteObject(b);
    DeleteDC(fresh);
    ReleaseDC(nullptr, screen);
}

TEST(GetObjectW, ReportsDeviceDependentRowsInWholeWords) {
    // Rows are rounded up to 2 bytes, not to the 4 of a DIB. 17 pixels of 1 bit need 3 bytes and
    // take 4; 3 pixels of 24 bits need 9 and take 10; 3 pixels of 16 bits stay at 6, where a DIB
    // row would take 8.
    struct {
        int width;
        int bpp;
        LONG widthBytes;
    } cases[] = {{1, 1, 2},  {17, 1, 4},  {3, 4, 2},   {3, 8, 4},
                 {3, 16, 6}, {3, 24, 10}, {5, 24, 16}, {3, 32, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.bpp);
        HBITMAP bitmap = CreateBitmap(c.width, 2, 1, static_cast<UINT>(c.bpp), nullptr);
        BITMAP info = {};
        EXPECT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, 2);
        EXPECT_EQ(info.bmWidthBytes, c.widthBytes);
        EXPECT_EQ(info.bmBitsPixel, c.bpp);
        EXPECT_EQ(info.bmBits, nullptr);
        // A device-dependent bitmap has no DIBSECTION to give, however large the buffer.
        DIBSECTION section = {};
        // The return value is how callers tell the two kinds of bitmap apart: the size of a BITMAP
        // here, the size of a DIBSECTION for a section.
        EXPECT_EQ(GetObjectW(bitmap, sizeof section, &section), static_cast<int>(sizeof(BITMAP)));
        DeleteObject(bitmap);
    }
}

TEST(GetObjectW, ReportsDibSectionsInEitherOrientation) {
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        // A bare header can be passed as a BITMAPINFO because 32-bit BI_RGB has no colour table or
        // masks to read behind it. The sign of the height alone chooses the orientation.
        BITMAPINFOHEADER header = {
            sizeof header, 3, topDown ? -2 : 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header),
                                       DIB_RGB_COLORS, &bits, nullptr, 0);
        // This has to stop the test rather than just record a failure, because the bits pointer is
        // dereferenced below.
        ASSERT_NE(dib, nullptr);
        DIBSECTION section = {};
        EXPECT_EQ(GetObjectW(dib, sizeof section, &section), static_cast<int>(sizeof section));
        EXPECT_EQ(section.dsBm.bmWidth, 3);
        // The height is reported as positive even for the section created with -2, so the
        // orientation cannot be read from this field.
        EXPECT_EQ(section.dsBm.bmHeight, 2);
        EXPECT_EQ(section.dsBm.bmWidthBytes, 12);
        EXPECT_EQ(section.dsBm.bmBits, bits);
        // Three pixels of 4 bytes make a row of 12, and two rows make 24, although the header
        // passed in left the size at 0.
        EXPECT_EQ(section.dsBmih.biSizeImage, 24u);
        EXPECT_EQ(section.dsBmih.biBitCount, 32);
        EXPECT_EQ(section.dshSection, nullptr);
        BITMAP info = {};
        EXPECT_EQ(GetObjectW(dib, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmBits, bits);
        // The image's top row is the first row in memory only for a top-down section.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, dib);
        SetPixel(dc, 0, 0, RGB(1, 2, 3));
        const DWORD* first = static_cast<const DWORD*>(bits);
        // With 3 pixels to a row, the bottom-up section keeps its top row from index 3. A COLORREF
        // has red in its low byte while the DIB pixel has it in bits 16 to 23, so RGB(1, 2, 3)
        // reads back as 0x010203 once the spare byte is masked off.
        EXPECT_EQ(first[topDown ? 0 : 3] & 0xFFFFFF, 0x010203u);
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(dib);
    }
}

TEST(GetObjectW, GivesTheMasksOfSixteenBitSections) {
    BITMAPINFOHEADER header = {sizeof header, 2, 2, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
    DIBSECTION section = {};
    GetObjectW(dib, sizeof section, &section);
    // The section was created as BI_RGB, yet it is reported as BI_BITFIELDS with the 5-5-5 masks
    // filled in, so a reader can rely on the masks in either case.
    EXPECT_EQ(section.dsBmih.biCompression, static_cast<DWORD>(BI_BITFIELDS));
    EXPECT_EQ(section.dsBitfields[0], 0x7C00u);
    EXPECT_EQ(section.dsBitfields[1], 0x03E0u);
    EXPECT_EQ(section.dsBitfields[2], 0x001Fu);
    // Five bits widen by repeating their top bits, and narrow by dropping the low ones.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, dib);
    // Two 16-bit pixels fill a 4-byte row without padding. The section is bottom-up, so indices 0
    // and 1 are the row y = 1 and index 2 is the pixel (0, 0).
    WORD* pixels = static_cast<WORD*>(bits);
    pixels[0] = 0x7FFF;
    pixels[1] = 0x4210;
    EXPECT_EQ(GetPixel(dc, 0, 1), kWhite);
    // 0x4210 holds 16 in each channel: 16 << 3 is 0x80, and the repeated top bits 16 >> 2 add 4,
    // which gives 0x84.
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0x84, 0x84, 0x84));
    // The channels narrow to 2, 6 and 10, which widen again to 0x10, 0x31 and 0x52. SetPixel
    // returns this stored colour, not the one asked for; packed, 2 << 10 | 6 << 5 | 10 is 0x08CA.
    EXPECT_EQ(SetPixel(dc, 0, 0, RGB(0x12, 0x34, 0x56)), RGB(0x10, 0x31, 0x52));
    EXPECT_EQ(pixels[2], 0x08CA);
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(dib);
}

// A header with room for the largest colour table directly behind it. GetDIBits writes up to 256
// entries there for an 8-bit request, so a plain BITMAPINFO with its single entry would be
// overrun.
struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

TEST(GetDIBits, CompletesTheHeaderWithoutBits) {
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, 5, 3);
    // Asked for the bitmap's own format: the header only.
    Info own = {};
    // With the size set and the bit count left at 0, GetDIBits describes the bitmap instead of
    // converting it. The size must be filled in, as it tells the function which header it was
    // given.
    own.header.biSize = sizeof own.header;
    EXPECT_NE(GetDIBits(screen, colour, 0, 3, nullptr, reinterpret_cast<BITMAPINFO*>(&own),
                        DIB_RGB_COLORS),
              0);
    EXPECT_EQ(own.header.biWidth, 5);
    EXPECT_EQ(own.header.biHeight, 3);
    // The bitmap takes its depth from the screen, so this line and the image size of 5 x 3 x 4 =
    // 60 bytes expect a 32-bit display.
    EXPECT_EQ(own.header.biBitCount, 32);
    EXPECT_EQ(own.header.biSizeImage, 60u);
    // Image sizes follow from DIB rows padded to 4 bytes, times 3 rows. Five pixels of 4 bits are
    // 20 bits, so 4 bytes and 12 in all; of 8 bits, 5 bytes padded to 8 and 24 in all; of 24 bits,
    // 15 padded to 16 and 48 in all.
    struct {
        WORD bpp;
        DWORD image;
        int colours;
    } cases[] = {{1, 12, 2}, {4, 12, 16}, {8, 24, 256}, {16, 36, 0}, {24, 48, 0}, {32, 60, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bpp);
        Info info = {};
        info.header = {sizeof info.header, 5, 3, 1, c.bpp, BI_RGB, 0, 0, 0, 0, 0};
        EXPECT_NE(GetDIBits(screen, colour, 0, 3, nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                            DIB_RGB_COLORS),
                  0);
        EXPECT_EQ(info.header.biSizeImage, c.image);
        // The default colour tables: black and white, the sixteen VGA colours, and 256 colours
        // with the twenty static ones at both ends.
        if (c.colours == 2) {
            EXPECT_EQ(info.colours[0].rgbRed, 0);
            EXPECT_EQ(info.colours[1].rgbRed, 255);
        }
        // Entries 7 and 8 are checked because the dark and bright halves meet there.
        if (c.colours == 16) {
            EXPECT_EQ(info.colours[1].rgbRed, 0x80);
            EXPECT_EQ(info.colours[7].rgbGreen, 0x80);
            EXPECT_EQ(info.colours[8].rgbBlue, 0xC0);
            EXPECT_EQ(info.colours[15].rgbGreen, 0xFF);
        }
        // Indices 8 and 9 close the first ten static colours, 10 is the first entry after them,
        // and 246 opens the last ten, so a table shifted by one entry would be noticed.
        if (c.colours == 256) {
            EXPECT_EQ(info.colours[8].rgbGreen, 0xDC);
            EXPECT_EQ(info.colours[9].rgbBlue, 0xF0);
            EXPECT_EQ(info.colours[10].rgbRed, 0x40);
            EXPECT_EQ(info.colours[10].rgbGreen, 0x20);
            EXPECT_EQ(info.colours[246].rgbBlue, 0xF0);
            EXPECT_EQ(info.colours[255].rgbRed, 0xFF);
        }
    }
    DeleteObject(colour);
    ReleaseDC(nullptr, screen);
}

TEST(GetDIBits, KeepsTheOwnColourTableOfASection) {
    HBITMAP dib = MakeDib(2, 1, 4, {RGB(0, 0, 0), kWhite}); // a grey ramp of 16
    Info info = {};
    info.header = {sizeof info.header, 2, 1, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
    // Two 4-bit pixels need one byte, but the row is padded to 4. The left pixel takes the high
    // half of the byte, so black (0) and then white (15) give 0x0F.
    BYTE row[4] = {};
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(
        GetDIBits(screen, dib, 0, 1, row, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 1);
    ReleaseDC(nullptr, screen);
    // Sixteen greys from 0 to 255 lie 255 / 15 = 17 apart. The default 16-colour table would have
    // 0x80 at this index.
    EXPECT_EQ(info.colours[1].rgbRed, 17);
    EXPECT_EQ(info.colours[15].rgbRed, 255);
    EXPECT_EQ(row[0], 0x0F);
    DeleteObject(dib);
}

TEST(GetDIBits, WritesRowsBottomUpOrTopDown) {
    HBITMAP bitmap = MakeBitmap(2, 2, {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4)});
    HDC screen = GetDC(nullptr);
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        Info info = {};
        info.header = {sizeof info.header, 2, topDown ? -2 : 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        // Two 24-bit pixels take 6 bytes padded to 8, so the second pixel starts at byte 3 and the
        // second row at byte 8. The greys have equal channels, which keeps byte order out of the
        // checks.
        BYTE rows[16] = {};
        EXPECT_EQ(GetDIBits(screen, bitmap, 0, 2, rows, reinterpret_cast<BITMAPINFO*>(&info),
                            DIB_RGB_COLORS),
                  2);
        EXPECT_EQ(rows[0], topDown ? 1 : 3);
        EXPECT_EQ(rows[3], topDown ? 2 : 4);
        EXPECT_EQ(rows[8], topDown ? 3 : 1);
    }
    // The buffer receives the rows asked for from its start: the second row from the bottom of
    // a bottom-up picture is the bitmap's top row.
    Info info = {};
    // The height stays 2 although one row is requested: it describes the whole picture, and the
    // start row is counted from its bottom.
    info.header = {sizeof info.header, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    BYTE rows[16] = {};
    EXPECT_EQ(
        GetDIBits(screen, bitmap, 1, 1, rows, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
        1);
    EXPECT_EQ(rows[0], 1);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
}

TEST(SetPixel, GivesTheNearestColourAMonochromeBitmapHolds) {
    HBITMAP mono = CreateBitmap(1, 1, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, mono);
    // Nearest means the smaller distance over all three channels. Red is one full channel away
    // from black and two from white, so it turns black; yellow is the reverse. Grey 128 is 127
    // from white and 128 from black, so the switch lies between 127 and 128.
    struct {
        COLORREF colour;
        COLORREF held;
    } cases[] = {{RGB(128, 128, 128), kWhite},
                 {RGB(127, 127, 127), 0},
                 {RGB(255, 0, 0), 0},
                 {RGB(255, 255, 0), kWhite},
                 {RGB(192, 192, 192), kWhite}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        // SetPixel reports the colour that was stored, and reading the pixel back must agree with
        // it.
        EXPECT_EQ(SetPixel(dc, 0, 0, c.colour), c.held);
        EXPECT_EQ(GetPixel(dc, 0, 0), c.held);
    }
    EXPECT_EQ(GetPixel(dc, 5, 5), CLR_INVALID);
    // Outside the bitmap nothing is drawn: Windows then fails, Wine 8 answers with the colour.
    if (!RunningOnWine()) {
        EXPECT_EQ(SetPixel(dc, -1, 0, kWhite), CLR_INVALID);
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(mono);
}

TEST(SelectObject, KeepsABitmapInOneDcAtATime) {
    HBITMAP bitmap = MakeBitmap(2, 2, Pixels(4, kWhite));
    HDC first = CreateCompatibleDC(nullptr), second = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(first, bitmap);
    EXPECT_NE(previous, nullptr);
    // The refused selection leaves the second DC with its own bitmap, which is why a later
    // successful selection still returns a bitmap to put back.
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    // Taking the bitmap out of the first DC is what frees it for the second.
    SelectObject(first, previous);
    HGDIOBJ again = SelectObject(second, bitmap);
    EXPECT_NE(again, nullptr);
    SelectObject(second, again);
    DeleteDC(first);
    DeleteDC(second);
    DeleteObject(bitmap);
}

} // namespace
