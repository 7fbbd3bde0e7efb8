// Packed pixels in and out of bitmaps: which scan lines a buffer holds, where they land, what
// the calls return, and the edge cases of the calls beside them.
#include <cstring>
#include <vector>
#include <gtest/gtest.h>
#include "pictures.h"

namespace {

// Rows of a DIB are padded to four bytes. At this width an 8-bit row needs no padding, so row
// offsets are plain multiples of kWidth.
constexpr int kWidth = 4;  // pixels, and bytes at 8 bits per pixel
constexpr int kHeight = 8; // rows of the bitmaps under test
// Lies outside the values the tests write, which start at 10 and stay below 30, so an untouched
// row can't be mistaken for a written one.
constexpr BYTE kUntouched = 0xEE;

// A BITMAPINFO with room for all 256 colours of an 8-bit picture; the tests cast it to BITMAPINFO*
// for the calls.
struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

// Entry i is the grey of level i. The section and the buffer use the same table, so matching
// colours keeps the byte values and the tests can follow rows by number. A negative height means
// that the top row comes first in memory.
Info GreyInfo(int height, DWORD compression = BI_RGB) {
    Info info = {};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = kWidth;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = compression;
    for (int i = 0; i < 256; ++i)
        info.colours[i] =
            RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    return info;
}

// An 8-bit DIB section of kHeight rows whose bytes the test sees, top row first.
class Section {
public:
    explicit Section(bool topDown) : m_topDown(topDown) {
        Info info = GreyInfo(topDown ? -kHeight : kHeight);
        void* bits = nullptr;
        // The bits belong to the bitmap and go away with it, so m_bits must not be freed or used
        // after the destructor.
        m_bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
        m_bits = static_cast<BYTE*>(bits);
    }
    ~Section() { DeleteObject(m_bitmap); }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    HBITMAP Bitmap() const { return m_bitmap; }
    // Turns a row counted from the top into its place in memory. In a bottom-up section the bottom
    // row comes first, so row 0 starts at 4 * 7 = 28 and row 7 at 0.
    BYTE* Row(int y) const { return m_bits + kWidth * (m_topDown ? y : kHeight - 1 - y); }

private:
    bool m_topDown;
    HBITMAP m_bitmap;
    BYTE* m_bits;
};

// The rows of a picture, top row first, as the numbers of the scan lines they hold (-1 for
// rows that were not written).
std::vector<int> Marks(const Section& section) {
    // Looks at the first byte of each row and takes off the 10 that the tests add, so 0xEE gives
    // -1 and 21 gives 11.
    std::vector<int> marks;
    for (int y = 0; y < kHeight; ++y)
        marks.push_back(section.Row(y)[0] == kUntouched ? -1 : section.Row(y)[0] - 10);
    return marks;
}

TEST(SetDIBits, TakesTheScanLinesTheBufferHoldsAndClipsToBothPictures) {
    // Buffer row k holds the value 10 + k; a run-length encoded picture holds 10 + its scan
    // line, counted from the bottom. The picture's top row is the bitmap's top row.
    struct {
        bool topDownTarget;
        DWORD compression;
        int height; // of the picture the buffer belongs to
        UINT start;
        UINT lines;
        int taken;
        std::vector<int> rows; // the bitmap's rows from the top
    } cases[] = {
        {false, BI_RGB, 16, 1, 12, 12, {-1, -1, -1, 11, 10, 9, 8, 7}},
        {false, BI_RGB, 16, 9, 12, 7, {6, 5, 4, 3, 2, 1, 0, -1}},
        {false, BI_RGB, 16, 0, 8, 8, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {false, BI_RGB, 16, 7, 3, 3, {-1, -1, -1, -1, -1, -1, 2, 1}},
        {false, BI_RGB, 16, 0, 20, 16, {15, 14, 13, 12, 11, 10, 9, 8}},
        {false, BI_RGB, 5, 1, 12, 4, {3, 2, 1, 0, -1, -1, -1, -1}},
        {false, BI_RGB, 5, 0, 1, 1, {-1, -1, -1, -1, 0, -1, -1, -1}},
        {false, BI_RGB, 5, 3, 2, 2, {1, 0, -1, -1, -1, -1, -1, -1}},
        {false, BI_RGB, 8, 0, 8, 8, {7, 6, 5, 4, 3, 2, 1, 0}},
        {false, BI_RGB, 8, 7, 3, 1, {0, -1, -1, -1, -1, -1, -1, -1}},
        {false, BI_RGB, 8, 0, 0, 0, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {false, BI_RGB, -16, 1, 12, 12, {-1, -1, -1, 0, 1, 2, 3, 4}},
        {false, BI_RGB, -16, 7, 3, 3, {-1, -1, -1, -1, -1, -1, 0, 1}},
        {false, BI_RGB, -5, 3, 2, 2, {0, 1, -1, -1, -1, -1, -1, -1}},
        {true, BI_RGB, 16, 1, 12, 12, {-1, -1, -1, 11, 10, 9, 8, 7}},
        {true, BI_RGB, 5, 0, 8, 5, {4, 3, 2, 1, 0, -1, -1, -1}},
        {true, BI_RGB, -16, 1, 12, 12, {-1, -1, -1, 0, 1, 2, 3, 4}},
        // A compressed picture is taken whole, whatever the scan lines asked for.
        {false, BI_RLE8, 16, 1, 12, 16, {15, 14, 13, 12, 11, 10, 9, 8}},
        {false, BI_RLE8, 5, 1, 12, 5, {4, 3, 2, 1, 0, -1, -1, -1}},
        {false, BI_RLE8, 8, 3, 2, 8, {7, 6, 5, 4, 3, 2, 1, 0}},
        {false, BI_RLE8, 16, 0, 0, 0, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {true, BI_RLE8, 5, 9, 12, 5, {4, 3, 2, 1, 0, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.topDownTarget ? "top-down" : "bottom-up") << " target, "
                     << (c.compression == BI_RLE8 ? "compressed " : "") << "height " << c.height
                     << ", start " << c.start << ", " << c.lines << " lines");
        Section target(c.topDownTarget);
        // Marks the whole target first, so that rows the call leaves alone can be told apart.
        for (int y = 0; y < kHeight; ++y)
            memset(target.Row(y), kUntouched, kWidth);
        Info info = GreyInfo(c.height, c.compression);
        // Exactly the bytes the call may read, so that a read past them is caught.
        std::vector<BYTE> bits;
        if (c.compression == BI_RGB) {
            for (UINT k = 0; k < c.lines; ++k)
                bits.insert(bits.end(), kWidth, static_cast<BYTE>(10 + k));
        } else {
            for (int row = 0; row < c.height; ++row)
                bits.insert(bits.end(), {kWidth, static_cast<BYTE>(10 + row), 0, 0});
            // Changes the last pair from 0, 0 to 0, 1, the code that ends the picture.
            bits.back() = 1; // the end of the picture instead of the last row's end
            // A compressed picture has no size that follows from its dimensions, so the header
            // must state it.
            info.header.biSizeImage = static_cast<DWORD>(bits.size());
        }
        // Keeps the vector from being empty when no lines are asked for, because data() could then
        // be null and the call would get no buffer at all.
        bits.push_back(0);
        HDC dc = CreateCompatibleDC(nullptr);
        EXPECT_EQ(SetDIBits(dc, target.Bitmap(), c.start, c.lines, bits.data(),
                            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                  c.taken);
        DeleteDC(dc);
        EXPECT_EQ(Marks(target), c.rows);
    }
}

TEST(GetDIBits, CountsScanLinesFromTheBottomInEitherOrientation) {
    // The bitmap's row y holds 10 + y; the buffer's rows are listed in their order, -1 for a
    // row the bitmap has no pixels for.
    struct {
        bool topDownBitmap;
        int height; // of the picture asked for
        UINT start;
        UINT lines;
        // Counts just the lines that the bitmap has, so 12 lines of the taller picture give 5. The
        // case with start 9 and the one with no lines expect 1 although no row arrives.
        int copied;
        std::vector<int> rows;
    } cases[] = {
        {false, 8, 0, 8, 8, {7, 6, 5, 4, 3, 2, 1, 0}},
        {false, 8, 1, 12, 7, {6, 5, 4, 3, 2, 1, 0}},
        {false, 8, 9, 12, 1, {}},
        {false, 8, 0, 0, 1, {}},
        {false, 8, 7, 3, 1, {0}},
        {false, -8, 0, 1, 1, {7}},
        {false, -8, 1, 1, 1, {6}},
        {false, -8, 3, 2, 2, {3, 4}},
        {false, -2, 0, 1, 1, {1}},
        {false, -2, 1, 1, 1, {0}},
        {false, 16, 1, 12, 5, {-1, -1, -1, -1, -1, -1, -1, 7, 6, 5, 4, 3}},
        {false, 16, 0, 8, 0, {}},
        {false, 16, 7, 3, 2, {-1, 7, 6}},
        {false, 16, 8, 1, 1, {7}},
        {false, -16, 1, 12, 5, {3, 4, 5, 6, 7}},
        {false, -16, 9, 12, 7, {0, 1, 2, 3, 4, 5, 6}},
        {false, 2, 0, 8, 2, {1, 0}},
        {false, 5, 1, 12, 4, {3, 2, 1, 0}},
        {true, 8, 3, 2, 2, {4, 3}},
        {true, -16, 7, 3, 2, {6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.topDownBitmap ? "top-down" : "bottom-up") << " bitmap, height "
                     << c.height << ", start " << c.start << ", " << c.lines << " lines");
        Section bitmap(c.topDownBitmap);
        for (int y = 0; y < kHeight; ++y)
            memset(bitmap.Row(y), 10 + y, kWidth);
        Info info = GreyInfo(c.height);
        // Twice the largest number of lines asked for, filled with the mark, so rows written
        // beyond the request would show up.
        std::vector<BYTE> bits(kWidth * 24, kUntouched);
        HDC dc = CreateCompatibleDC(nullptr);
        EXPECT_EQ(GetDIBits(dc, bitmap.Bitmap(), c.start, c.lines, bits.data(),
                            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                  c.copied);
        DeleteDC(dc);
        std::vector<int> rows;
        for (size_t k = 0; k < bits.size() / kWidth; ++k) {
            BYTE b = bits[k * kWidth];
            // Values below 10 count as empty as well, because lines outside the bitmap may be
            // cleared to zero instead of being left alone.
            rows.push_back(b == kUntouched || b < 10 ? -1 : b - 10);
        }
        // Drops empty rows at the end, both the unused part of the buffer and lines below the
        // bitmap, so the expected lists can stop at the last real row. Leading -1 entries remain.
        while (!rows.empty() && rows.back() == -1)
            rows.pop_back();
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(info.header.biClrUsed, 0u);
        // The size is that of the whole picture described by the header, whatever number of lines
        // was asked for: height -16 gives 4 * 16 = 64.
        EXPECT_EQ(info.header.biSizeImage, static_cast<DWORD>(kWidth * std::abs(c.height)));
    }
}

TEST(GetDIBits, AnswersTheHeaderAloneAsWindowsDoes) {
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    DWORD pixels[16] = {};
    // Without a DC the call fails as a bad parameter.
    Info info = GreyInfo(4);
    info.header.biBitCount = 32;
    // Clears the last error, so that the code checked below must come from this call.
    SetLastError(0);
    EXPECT_EQ(GetDIBits(nullptr, bitmap, 0, 4, pixels, reinterpret_cast<BITMAPINFO*>(&info),
                        DIB_RGB_COLORS),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Channel masks with no scan line: one line, the masks and the image's size.
    for (bool withBits : {false, true}) {
        SCOPED_TRACE(withBits ? "with bits" : "without bits");
        Info masks = GreyInfo(4, BI_BITFIELDS);
        masks.header.biBitCount = 32;
        // Removes the grey table, whose place the masks take, so the values checked below must
        // have been written by the call.
        memset(masks.colours, 0, sizeof masks.colours);
        EXPECT_EQ(GetDIBits(dc, bitmap, 0, 0, withBits ? pixels : nullptr,
                            reinterpret_cast<BITMAPINFO*>(&masks), DIB_RGB_COLORS),
                  1);
        // With BI_BITFIELDS the three masks for red, green and blue follow the header as DWORDs,
        // where a colour table would otherwise start.
        const DWORD* fields = reinterpret_cast<const DWORD*>(masks.colours);
        EXPECT_EQ(fields[0], 0x00FF0000u);
        EXPECT_EQ(fields[1], 0x0000FF00u);
        EXPECT_EQ(fields[2], 0x000000FFu);
        // Four rows of four 32-bit pixels make 64 bytes.
        EXPECT_EQ(masks.header.biSizeImage, 64u);
    }
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST(GetDIBits, ReadsAOneBitSectionSelectedIntoADc) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info = {{sizeof(BITMAPINFOHEADER), 8, 2, 1, 1, BI_RGB, 0, 0, 0, 0, 0},
              {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                       DIB_RGB_COLORS, &bits, nullptr, 0);
    static_cast<BYTE*>(bits)[0] = 0xA5;
    // One-bit rows are padded to four bytes as well, so the second row in memory starts at byte 4.
    static_cast<BYTE*>(bits)[4] = 0x3C;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, section);
    auto request = info;
    // Blanks the white entry in the request. The call has to fill it in again, and the pixel bits
    // must come back unchanged despite the altered table.
    request.colours[1] = RGBQUAD{};
    DWORD rows[2] = {};
    EXPECT_EQ(
        GetDIBits(dc, section, 0, 2, rows, reinterpret_cast<BITMAPINFO*>(&request), DIB_RGB_COLORS),
        2);
    // Eight pixels fill the low byte of the DWORD; the other three bytes are padding and are
    // masked off. Both pictures are bottom-up, so the rows keep their memory order.
    EXPECT_EQ(rows[0] & 0xFF, 0xA5u);
    EXPECT_EQ(rows[1] & 0xFF, 0x3Cu);
    EXPECT_EQ(request.colours[1].rgbGreen, 255);
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(section);
}

TEST(GetBitmapBits, GivesTheWholeSizeWithoutABufferAndRowsOfWholeWords) {
    HBITMAP bitmap = CreateBitmap(3, 2, 1, 32, nullptr);
    // Without a buffer the size passed plays no part: the answer is 3 * 2 pixels of 4 bytes, 24.
    for (LONG size : {0, 1, 5, 100})
        EXPECT_EQ(GetBitmapBits(bitmap, size, nullptr), 24) << size;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    SetPixel(dc, 0, 0, RGB(1, 2, 3));
    SetPixel(dc, 2, 1, RGB(4, 5, 6));
    SelectObject(dc, previous);
    DeleteDC(dc);
    DWORD pixels[6] = {};
    EXPECT_EQ(GetBitmapBits(bitmap, sizeof pixels, pixels), 24);
    // RGB(1, 2, 3) is 0x030201 as a COLORREF but is stored as 0x00010203, with blue in the low
    // byte. Pixel (2, 1) is at index 1 * 3 + 2 = 5.
    const DWORD expected[6] = {0x00010203, 0, 0, 0, 0, 0x00040506};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pixels[i], expected[i]) << i;
    DeleteObject(bitmap);
}

TEST(CreateBitmap, RefusesAnImpossibleSizeAndTakesNegativeOnesAsTheirMagnitude) {
    // The byte counts don't fit in 32 bits. For 0x10000 x 0x10000 at four bytes a pixel the
    // product is 2 to the power 34, which would wrap to 0 and look like a tiny bitmap if computed
    // in 32 bits.
    struct {
        int width;
        int height;
    } impossible[] = {{0x7FFFFFFF, 0x7FFFFFFF}, {100000, 100000}, {0x10000, 0x10000}};
    for (const auto& c : impossible) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        SetLastError(0);
        EXPECT_EQ(CreateBitmap(c.width, c.height, 1, 32, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    HBITMAP negative = CreateBitmap(-3, 4, 1, 32, nullptr);
    ASSERT_NE(negative, nullptr);
    BITMAP described = {};
    GetObjectW(negative, sizeof described, &described);
    EXPECT_EQ(described.bmWidth, 3);
    EXPECT_EQ(described.bmHeight, 4);
    DeleteObject(negative);
}

TEST(CreateBrushIndirect, GivesTheStockHollowBrush) {
    LOGBRUSH hollow = {BS_NULL, RGB(1, 2, 3), 0};
    // The result is the stock handle itself and not a new brush, so nothing is deleted; the colour
    // has no meaning for a hollow brush.
    EXPECT_EQ(CreateBrushIndirect(&hollow), GetStockObject(NULL_BRUSH));
}

TEST(SetPixel, TakesColourTableIndices) {
    // DIBINDEX names an entry of the section's own table; PALETTEINDEX one of the DC's palette.
    struct {
        WORD version;
        WORD count;
        PALETTEENTRY entries[16];
    } palette = {0x300, 16, {}};
    for (int i = 0; i < 16; ++i)
        palette.entries[i] = PALETTEENTRY{static_cast<BYTE>(i * 16), static_cast<BYTE>(i * 8),
                                          static_cast<BYTE>(255 - i * 16), 0};
    struct {
        UINT usage;
        // In the first case PALETTEINDEX(5) stands for the colour (80, 40, 175). The section's
        // table lacks it, so the nearest entry is used: 191, which is (95, 64, 191). In the second
        // case the table maps to the palette itself, so the match is exact and the index is 5.
        BYTE bytes[3];
        COLORREF colours[3];
    } cases[] = {
        {DIB_RGB_COLORS, {3, 191, 213}, {0x0003FC01, 0x00BF405F, 0x00D52A6A}},
        {DIB_PAL_COLORS, {3, 5, 2}, {0x00CF1830, 0x00AF2850, 0x00DF1020}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.usage == DIB_PAL_COLORS ? "palette indices" : "colours");
        struct {
            BITMAPINFOHEADER header;
            BYTE table[1024];
        } info = {{sizeof(BITMAPINFOHEADER), 4, 1, 1, 8, BI_RGB, 0, 0, 0, 0, 0}, {}};
        for (int i = 0; i < 256; ++i) {
            if (c.usage == DIB_PAL_COLORS) {
                // With DIB_PAL_COLORS the table holds 16-bit palette indices instead of colours;
                // here index i points to palette entry i.
                reinterpret_cast<WORD*>(info.table)[i] = static_cast<WORD>(i);
            } else {
                // The bytes are blue, green, red and a spare one, so entry 3 is blue 3, green 252
                // and red 1, or 0x0003FC01 as a COLORREF.
                BYTE quad[4] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                                static_cast<BYTE>(i / 2), 0};
                memcpy(info.table + 4 * i, quad, 4);
            }
        }
        HDC dc = CreateCompatibleDC(nullptr);
        HPALETTE logical = CreatePalette(reinterpret_cast<LOGPALETTE*>(&palette));
        // Comes before CreateDIBSection, which resolves the table's indices through the palette of
        // the DC it is given.
        HGDIOBJ previousPalette = SelectPalette(dc, logical, FALSE);
        void* bits = nullptr;
        HBITMAP section =
            CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), c.usage, &bits, nullptr, 0);
        HGDIOBJ previous = SelectObject(dc, section);
        const COLORREF asked[3] = {DIBINDEX(3), PALETTEINDEX(5), RGB(32, 16, 223)};
        for (int x = 0; x < 3; ++x) {
            // SetPixel returns the colour really stored, not the one asked for, so it must agree
            // with what GetPixel reads afterwards.
            EXPECT_EQ(SetPixel(dc, x, 0, asked[x]), c.colours[x]) << x;
            EXPECT_EQ(static_cast<BYTE*>(bits)[x], c.bytes[x]) << x;
            EXPECT_EQ(GetPixel(dc, x, 0), c.colours[x]) << x;
        }
        // The section and the palette leave the DC before they are deleted.
        SelectObject(dc, previous);
        SelectPalette(dc, static_cast<HPALETTE>(previousPalette), FALSE);
        DeleteObject(section);
        DeleteObject(logical);
        DeleteDC(dc);
    }
}

TEST(DIBColorTable, ReadsAndWritesTheTableOfTheSelectedSection) {
    Section section(false);
    HDC dc = CreateCompatibleDC(nullptr);
    RGBQUAD colours[4] = {};
    EXPECT_EQ(GetDIBColorTable(dc, 0, 4, colours), 0u); // the DC holds no section yet
    HGDIOBJ previous = SelectObject(dc, section.Bitmap());
    // Starting at entry 254, just two of the four entries asked for exist. The second is entry
    // 255, white in the grey table.
    EXPECT_EQ(GetDIBColorTable(dc, 254, 4, colours), 2u);
    EXPECT_EQ(colours[1].rgbRed, 255);
    const RGBQUAD red = {0, 0, 255, 0};
    EXPECT_EQ(SetDIBColorTable(dc, 7, 1, &red), 1u);
    // Writes index 7 straight into the section's memory. GetPixel then sees it through the changed
    // table and reports red instead of grey level 7.
    section.Row(0)[0] = 7;
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    // Entry 256 is past the end of the table, so nothing is set.
    EXPECT_EQ(SetDIBColorTable(dc, 256, 1, &red), 0u);
    SelectObject(dc, previous);
    DeleteDC(dc);
}

TEST(DrawIconEx, BlendsAColourImageWithAlpha) {
    // Pixels as 0xAARRGGBB, not premultiplied; where any pixel has alpha the mask plays no part.
    struct {
        DWORD pixels[2];
        BYTE mask;
        UINT flags;
        COLORREF background;
        COLORREF expected[2];
    } cases[] = {
        {{0x80FF0000, 0x00000000}, 0x00, DI_NORMAL, RGB(0, 0, 255), {0x7F0080, 0xFF0000}},
        {{0x80FF0000, 0x00000000}, 0x00, DI_NORMAL, RGB(255, 255, 255), {0x7F7FFF, 0xFFFFFF}},
        {{0xFF00FF00, 0x40202020}, 0x00, DI_NORMAL, RGB(0, 0, 255), {0x00FF00, 0xC70808}},
        {{0xFF00FF00, 0x40202020}, 0x00, DI_IMAGE, RGB(100, 100, 100), {0x00FF00, 0x535353}},
        {{0xFF00FF00, 0x40202020}, 0x40, DI_NORMAL, RGB(0, 0, 255), {0x00FF00, 0xC70808}},
        {{0xFF00FF00, 0x40202020}, 0x00, DI_MASK, RGB(0, 0, 255), {0x000000, 0x000000}},
        // Without alpha the mask and the image combine as ever.
        {{0x00FF0000, 0x0000FF00}, 0x40, DI_NORMAL, RGB(0, 0, 255), {0x0000FF, 0xFFFF00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pixels[0] << " " << c.pixels[1] << " mask "
                                        << int(c.mask) << " flags " << c.flags);
        BITMAPINFOHEADER header = {sizeof header, 2, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP colour = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header),
                                          DIB_RGB_COLORS, &bits, nullptr, 0);
        memcpy(bits, c.pixels, sizeof c.pixels);
        HBITMAP mask = CreateBitmap(2, 1, 1, 1, nullptr);
        // A row takes two bytes and its first pixel is the top bit, so 0x40 sets the bit of the
        // second pixel alone.
        BYTE maskBits[2] = {c.mask, 0};
        SetBitmapBits(mask, 2, maskBits);
        ICONINFO iconInfo = {TRUE, 0, 0, mask, colour};
        // The icon gets copies of both bitmaps, so the test still owns the originals and deletes
        // them itself.
        HICON icon = CreateIconIndirect(&iconInfo);
        Canvas canvas(2, 1, c.background);
        // Drawn at its own size of 2 x 1, so no scaling changes the blended values.
        EXPECT_TRUE(DrawIconEx(canvas.Dc(), 0, 0, icon, 2, 1, 0, nullptr, c.flags));
        EXPECT_TRUE(SamePixels(canvas.All(), {c.expected[0], c.expected[1]}, 2));
        DestroyIcon(icon);
        DeleteObject(mask);
        DeleteObject(colour);
    }
}

} // namespace
