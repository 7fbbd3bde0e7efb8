/*
 * Checks how CGlobalFunc::DDBToDIB packs a bitmap into one global memory block: a 40-byte header,
 * a table of 256 colours for 8-bit pictures, then the rows from the bottom up. Each test builds a
 * bitmap with known pixels, converts it, and compares sizes and bytes at fixed offsets. The 8-bit
 * tests first read the system's default colour table, because the stored indices only survive when
 * the source uses that same table. The returned block belongs to the caller, so the tests free it
 * with GlobalFree.
 */
#include <cstring>
#include <afxwin.h>
#include <gtest/gtest.h>
#include "pictures.h"

namespace {

// Uses the handle itself as the address, which holds for fixed global memory only; a movable block
// would have to be locked first.
const BITMAPINFOHEADER& HeaderOf(HANDLE block) {
    return *static_cast<const BITMAPINFOHEADER*>(block);
}

const BYTE* BytesOf(HANDLE block) {
    return static_cast<const BYTE*>(block);
}

// An 8-bit device-dependent bitmap holding the indices, through SetDIBits.
HBITMAP EightBitBitmap(int width, int height, const std::vector<BYTE>& rowsBottomUp,
                       const RGBQUAD* colours) {
    // Created without bits, so the contents are undefined until SetDIBits below fills them.
    HBITMAP bitmap = CreateBitmap(width, height, 1, 8, nullptr);
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info = {};
    // A positive height means that the rows run from the bottom up. For BI_RGB the image size may
    // be 0, and 0 colours used stands for the full 256.
    info.header = {sizeof(BITMAPINFOHEADER), width, height, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    memcpy(info.colours, colours, sizeof info.colours);
    HDC screen = GetDC(nullptr);
    // Each row must be padded to a multiple of 4 bytes. The pixels are matched by colour and not
    // copied as indices, so colours should be the table from DefaultTable().
    SetDIBits(screen, bitmap, 0, static_cast<UINT>(height), rowsBottomUp.data(),
              reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// BITMAPINFO declares room for one colour only; this has the same layout with room for all 256.
struct ColourTable {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

// The colour table of 8-bit device-dependent bitmaps, which holds every index they store.
ColourTable DefaultTable() {
    HDC screen = GetDC(nullptr);
    ColourTable table = {};
    table.header = {sizeof(BITMAPINFOHEADER), 1, 1, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    HBITMAP probe = CreateBitmap(1, 1, 1, 8, nullptr);
    // With a null buffer no pixels are copied, but the colour table behind the header is filled
    // in.
    GetDIBits(screen, probe, 0, 1, nullptr, reinterpret_cast<BITMAPINFO*>(&table), DIB_RGB_COLORS);
    DeleteObject(probe);
    ReleaseDC(nullptr, screen);
    return table;
}

TEST(DDBToDIB, PacksAnEightBitBitmapWithItsColourTable) {
    const ColourTable table = DefaultTable();
    const std::vector<BYTE> rows = {0, 7, 9, 0, /**/ 246, 255, 250, 0}; // 3 x 2, rows of 4 bytes
    CBitmap bitmap;
    bitmap.Attach(EightBitBitmap(3, 2, rows, table.colours));
    HANDLE block = CGlobalFunc::DDBToDIB(nullptr, bitmap, BI_RGB, nullptr);
    ASSERT_NE(block, nullptr);
    const BITMAPINFOHEADER& header = HeaderOf(block);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 3);
    EXPECT_EQ(header.biHeight, 2);
    EXPECT_EQ(header.biBitCount, 8);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(header.biSizeImage, 8u);
    // 256 colours of 4 bytes make 1024, so the rows start at 40 + 1024 = 1064 and the block ends
    // at 1072.
    EXPECT_EQ(GlobalSize(block), 40u + 1024u + 8u);
    EXPECT_EQ(memcmp(BytesOf(block) + 40, table.colours, 1024), 0);
    // Bytes 3 and 7 are the padding of the two rows and hold no pixel, so they are left out.
    for (int i : {0, 1, 2, 4, 5, 6}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(BytesOf(block)[1064 + i], rows[static_cast<size_t>(i)]);
    }
    GlobalFree(block);
}

TEST(DDBToDIB, PacksDeepBitmapsWithoutAColourTable) {
    const Pixels picture = {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12)};
    // Rows are rounded up to 4 bytes: two 24-bit pixels take 6 bytes and so 8, two 32-bit pixels
    // take 8. Both blocks are 40 + 16 = 56 bytes long.
    struct {
        int bpp;
        int stride;
    } cases[] = {{24, 8}, {32, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bpp);
        CBitmap bitmap;
        bitmap.Attach(MakeDib(2, 2, c.bpp, picture));
        HANDLE block = CGlobalFunc::DDBToDIB(nullptr, bitmap, BI_RGB, nullptr);
        ASSERT_NE(block, nullptr);
        const BITMAPINFOHEADER& header = HeaderOf(block);
        EXPECT_EQ(header.biBitCount, c.bpp);
        EXPECT_EQ(GlobalSize(block), 40u + 2u * c.stride);
        // Bottom-up rows, blue first: the last picture row comes first.
        const BYTE* rows = BytesOf(block) + 40;
        int step = c.bpp / 8;
        EXPECT_EQ(rows[0], 9);
        EXPECT_EQ(rows[1], 8);
        EXPECT_EQ(rows[2], 7);
        EXPECT_EQ(rows[step], 12);
        EXPECT_EQ(rows[c.stride], 3);
        // The red byte of the second pixel in the top row, RGB(4, 5, 6): offset 8 + 3 + 2 = 13 at
        // 24 bits and 8 + 4 + 2 = 14 at 32.
        EXPECT_EQ(rows[c.stride + step + 2], 4);
        GlobalFree(block);
    }
}

TEST(DDBToDIB, RefusesBitFieldsAndKeepsToTheGivenPalette) {
    CBitmap bitmap;
    bitmap.Attach(MakeBitmap(2, 2, Pixels(4, RGB(9, 9, 9))));
    EXPECT_EQ(CGlobalFunc::DDBToDIB(nullptr, bitmap, BI_BITFIELDS, nullptr), nullptr);
    // LOGPALETTE declares a single entry; this has the same layout with two. Windows expects 0x300
    // as the version.
    struct {
        WORD version;
        WORD count;
        PALETTEENTRY entries[2];
    } log = {0x300, 2, {{255, 0, 0, 0}, {0, 0, 255, 0}}};
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(reinterpret_cast<LOGPALETTE*>(&log)));
    HANDLE block = CGlobalFunc::DDBToDIB(nullptr, bitmap, BI_RGB, &palette);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(HeaderOf(block).biBitCount, 32);
    // The palette holds only red and blue, yet the grey 9 comes through: at 32 bits the pixels
    // carry their own colours.
    EXPECT_EQ(BytesOf(block)[40], 9);
    GlobalFree(block);
}

} // namespace

namespace {

TEST(DDBToDIB, CompressesRowsWhenAsked) {
    // The platform states the size of the compressed rows, so the function reserves exactly
    // that and not its 1.5-fold estimate, which is only for platforms that state none.
    if (RunningOnWine())
        GTEST_SKIP() << "Wine 8's GetDIBits produces no run-length encoded rows (and states the "
                        "uncompressed size), so the function returns null there";
    // The first row mixes a run of five with three single values, the second is one run of eight.
    // A width of 8 needs no padding.
    const std::vector<BYTE> rows = {5, 5, 5, 5, 5, 1, 2, 3, /**/ 9, 9, 9, 9, 9, 9, 9, 9};
    const ColourTable table = DefaultTable();
    CBitmap bitmap;
    bitmap.Attach(EightBitBitmap(8, 2, rows, table.colours));
    HANDLE block = CGlobalFunc::DDBToDIB(nullptr, bitmap, BI_RLE8, nullptr);
    ASSERT_NE(block, nullptr);
    const BITMAPINFOHEADER& header = HeaderOf(block);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RLE8));
    ASSERT_GT(header.biSizeImage, 0u);
    // Compressed rows have no length that follows from the width, so the block is measured against
    // the size in its own header.
    EXPECT_EQ(GlobalSize(block), 40u + 1024u + header.biSizeImage);
    // The packed picture reads back as the bitmap it came from.
    HDC screen = GetDC(nullptr);
    const BYTE* packed = BytesOf(block);
    // The block serves as both header and colour information, as it starts with the one followed
    // by the other.
    HBITMAP copy = CreateDIBitmap(screen, &header, CBM_INIT, packed + 1064,
                                  reinterpret_cast<const BITMAPINFO*>(packed), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    Pixels expected;
    // The stored rows start at the bottom, so row 1 is taken first to list the expected pixels
    // from the top.
    for (int y = 1; y >= 0; --y)
        for (int x = 0; x < 8; ++x) {
            const RGBQUAD& q = table.colours[rows[static_cast<size_t>(y * 8 + x)]];
            expected.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
        }
    EXPECT_TRUE(SamePixels(PixelsOf(copy), expected, 8));
    DeleteObject(copy);
    GlobalFree(block);
}

} // namespace
