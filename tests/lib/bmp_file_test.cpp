/*
 * Builds BMP files byte by byte, loads them with CGlobalFunc::LoadBMPImage and compares pixels and
 * palette with colours taken from the same bytes. Header and Table make the parts, BmpFile joins
 * them, and the fixture writes the file to a folder before loading it, so a test can change one
 * field or cut the file at a chosen place. Return value and bitmap handle are checked separately,
 * because a file that is read but yields no bitmap still counts as success.
 */
#include <cstring>
#include <afxwin.h>
#include <gtest/gtest.h>
#include "pictures.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<BYTE>;

// Overwrites in place and grows the buffer with zero bytes only when the range ends beyond it, so
// parts can be appended and earlier fields patched with the same call.
void Put(Bytes& bytes, size_t at, const void* data, size_t size) {
    if (bytes.size() < at + size)
        bytes.resize(at + size);
    memcpy(bytes.data() + at, data, size);
}

// A BMP file: the file header, the header, then colour table and pixels as given.
Bytes BmpFile(const BITMAPINFOHEADER& header, const Bytes& rest, WORD type = 0x4D42) {
    Bytes file;
    // The pixel offset stays 54 even when a colour table follows; the tests with a table rely on
    // the loader not using it.
    BITMAPFILEHEADER fileHeader = {type, 0, 0, 0, 14 + 40};
    Put(file, 0, &fileHeader, sizeof fileHeader);
    Put(file, 14, &header, sizeof header);
    Put(file, 54, rest.data(), rest.size());
    // The size is known only once all parts are in, so it is patched into its field at offset 2
    // last.
    DWORD total = static_cast<DWORD>(file.size());
    Put(file, 2, &total, sizeof total);
    return file;
}

// With `used` at 0, a file of 8 bits per pixel has the full table of 256 colours.
BITMAPINFOHEADER Header(LONG width, LONG height, WORD bpp, DWORD used = 0,
                        DWORD compression = BI_RGB, DWORD image = 0) {
    return BITMAPINFOHEADER{
        sizeof(BITMAPINFOHEADER), width, height, 1, bpp, compression, image, 0, 0, used, 0};
}

// Entries are stored as blue, green, red, zero, with three different values so that swapped
// channels show. With seed 3, entry 2 has v = 19 and becomes 20, 21, 19, 0. The byte wraps, so
// colours repeat every 32 entries.
Bytes Table(int count, BYTE seed) {
    Bytes table;
    for (int i = 0; i < count; ++i) {
        BYTE v = static_cast<BYTE>(seed + i * 8);
        for (BYTE byte : {static_cast<BYTE>(v + 1), static_cast<BYTE>(v + 2), v, BYTE(0)})
            table.push_back(byte);
    }
    return table;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class LoadBMPImage : public testing::Test {
protected:
    // Creating the file truncates an existing one, so cases that reuse the default name do not see
    // bytes of the case before. Empty input leaves a file of zero length.
    CString Write(const Bytes& bytes, const WCHAR* name = TEXT("picture.bmp")) {
        CString path = m_folder / name;
        CFile file;
        EXPECT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        if (!bytes.empty())
            file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
        return path;
    }

    BOOL Load(const Bytes& bytes, CBitmap& bitmap, CPalette* palette) {
        return CGlobalFunc::LoadBMPImage(Write(bytes), bitmap, palette);
    }

    TempFolder m_folder;
};

TEST_F(LoadBMPImage, ReadsATwentyFourBitFileWithoutAPalette) {
    // Two rows of two pixels, bottom row first, blue green red, rows padded to 8 bytes.
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 0, 0, /**/ 7, 8, 9, 10, 11, 12, 0, 0};
    CBitmap bitmap;
    CPalette palette;
    ASSERT_TRUE(Load(BmpFile(Header(2, 2, 24), pixels), bitmap, &palette));
    ASSERT_NE(bitmap.GetSafeHandle(), nullptr);
    EXPECT_EQ(palette.GetSafeHandle(), nullptr);
    EXPECT_TRUE(SamePixels(PixelsOf(bitmap),
                           {RGB(9, 8, 7), RGB(12, 11, 10), RGB(3, 2, 1), RGB(6, 5, 4)}, 2));
    // Top-down files keep their order.
    CBitmap topDown;
    // A negative height marks the rows as stored top first, so the same bytes give the two rows in
    // the opposite order.
    ASSERT_TRUE(Load(BmpFile(Header(2, -2, 24), pixels), topDown, nullptr));
    EXPECT_TRUE(SamePixels(PixelsOf(topDown),
                           {RGB(3, 2, 1), RGB(6, 5, 4), RGB(9, 8, 7), RGB(12, 11, 10)}, 2));
}

TEST_F(LoadBMPImage, FindsThePixelsAfterTheColourTableAndMakesThePalette) {
    struct {
        DWORD used;
        int entries;
    } cases[] = {{0, 256}, {16, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        const Bytes table = Table(c.entries, 3);
        const Bytes pixels = {2, 0, 1, 0}; // one row of three pixels
        CBitmap bitmap;
        CPalette palette;
        ASSERT_TRUE(
            Load(BmpFile(Header(3, 1, 8, c.used), Concat(table, pixels)), bitmap, &palette));
        ASSERT_NE(palette.GetSafeHandle(), nullptr);
        EXPECT_EQ(palette.GetEntryCount(), c.entries);
        PALETTEENTRY entry = {};
        palette.GetPaletteEntries(2, 1, &entry);
        EXPECT_EQ(entry.peRed, table[2 * 4 + 2]);
        EXPECT_EQ(entry.peGreen, table[2 * 4 + 1]);
        EXPECT_EQ(entry.peBlue, table[2 * 4]);
        // Turns a stored entry, blue first, into a COLORREF, so expected pixels come from the
        // table itself.
        auto colour = [&](int i) { return RGB(table[4 * i + 2], table[4 * i + 1], table[4 * i]); };
        EXPECT_TRUE(SamePixels(PixelsOf(bitmap), {colour(2), colour(0), colour(1)}, 3));
    }
}

TEST_F(LoadBMPImage, ReadsOneAndFourBitFiles) {
    const Bytes two = Table(2, 100), sixteen = Table(16, 40);
    CBitmap mono, four;
    // 0xA0 is 1010 in binary, highest bit first: pixels 1, 0, 1, and the rest pads the row to four
    // bytes.
    ASSERT_TRUE(Load(BmpFile(Header(3, 1, 1), Concat(two, {0xA0, 0, 0, 0})), mono, nullptr));
    auto colour = [](const Bytes& table, int i) {
        return RGB(table[4 * i + 2], table[4 * i + 1], table[4 * i]);
    };
    EXPECT_TRUE(SamePixels(PixelsOf(mono), {colour(two, 1), colour(two, 0), colour(two, 1)}, 3));
    // The high half of each byte is the left pixel: 0x5F and 0x30 give 5, 15, 3.
    ASSERT_TRUE(Load(BmpFile(Header(3, 1, 4), Concat(sixteen, {0x5F, 0x30, 0, 0})), four, nullptr));
    EXPECT_TRUE(SamePixels(PixelsOf(four),
                           {colour(sixteen, 5), colour(sixteen, 15), colour(sixteen, 3)}, 3));
}

TEST_F(LoadBMPImage, IgnoresThePixelOffsetOfTheFileHeader) {
    const Bytes pixels = {1, 2, 3, 0};
    Bytes file = BmpFile(Header(1, 1, 24), Concat(pixels, Bytes(32, 0xEE)));
    // Offset 70 falls among the 0xEE filler, while the real pixel is at 54. A loader that followed
    // the field would return a grey pixel.
    DWORD farAway = 14 + 40 + 16;
    Put(file, 10, &farAway, sizeof farAway);
    CBitmap bitmap;
    ASSERT_TRUE(Load(file, bitmap, nullptr));
    EXPECT_TRUE(SamePixels(PixelsOf(bitmap), {RGB(3, 2, 1)}, 1));
}

TEST_F(LoadBMPImage, TakesTheColourTableAtFortyAfterALongerHeader) {
    // A 108-byte header; the palette still comes from the bytes at offset 40 of the header.
    BITMAPINFOHEADER header = Header(1, 1, 8, 2);
    header.biSize = 108;
    // The 68 remaining header bytes, then room for two colours and one row. Only the first 8 bytes
    // are filled, so a palette read from behind the long header would be all black.
    Bytes rest(108 - 40 + 8 + 4, 0);
    const BYTE inHeader[8] = {10, 20, 30, 0, 40, 50, 60, 0};
    memcpy(rest.data(), inHeader, sizeof inHeader);
    CBitmap bitmap;
    CPalette palette;
    ASSERT_TRUE(Load(BmpFile(header, rest), bitmap, &palette));
    ASSERT_EQ(palette.GetEntryCount(), 2);
    PALETTEENTRY entries[2] = {};
    palette.GetPaletteEntries(0, 2, entries);
    EXPECT_EQ(entries[0].peRed, 30);
    EXPECT_EQ(entries[1].peBlue, 40);
}

TEST_F(LoadBMPImage, RefusesWhatIsNotABmpFile) {
    CBitmap bitmap;
    const Bytes pixels = {1, 2, 3, 0};
    EXPECT_FALSE(Load(BmpFile(Header(1, 1, 24), pixels, 0x424D), bitmap, nullptr)); // "MB"
    EXPECT_FALSE(Load(Bytes(10, 'B'), bitmap, nullptr));
    EXPECT_FALSE(Load(Bytes(), bitmap, nullptr));
    EXPECT_FALSE(CGlobalFunc::LoadBMPImage(m_folder / TEXT("missing.bmp"), bitmap, nullptr));
    // The same bitmap goes through all four refusals and must still be unattached.
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
}

TEST_F(LoadBMPImage, RefusesFilesTooShortForWhatTheirHeaderDescribes) {
    // 14 + 40 + 1024 + 16 = 1094 bytes: each row of four pixels takes exactly four bytes without
    // padding.
    const Bytes full = BmpFile(Header(4, 4, 8), Concat(Table(256, 0), Bytes(16, 1)));
    auto cut = [&](size_t size) {
        return Bytes(full.begin(), full.begin() + static_cast<ptrdiff_t>(size));
    };
    BITMAPINFOHEADER tiny = Header(1, 1, 24);
    // Less than the 40 bytes of a BITMAPINFOHEADER.
    tiny.biSize = 12;
    BITMAPINFOHEADER huge = Header(1, 1, 24);
    huge.biSize = 4000;
    struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"no header", cut(14 + 39)},
        {"half a colour table", cut(14 + 40 + 512)},
        {"no pixels", cut(14 + 40 + 1024)},
        {"half the pixels", cut(14 + 40 + 1024 + 8)},
        {"a longer header than the file", BmpFile(huge, Bytes(8, 0))},
        {"a header shorter than its own kind", BmpFile(tiny, Bytes(8, 0))},
        {"more colours used than stored", BmpFile(Header(1, 1, 8, 200), Bytes(64, 0))},
        {"a huge picture", BmpFile(Header(0x7FFFFFFF, 0x7FFFFFFF, 24), Bytes(64, 0))},
        {"compressed rows beyond the file",
         BmpFile(Header(4, 4, 8, 2, BI_RLE8, 100), Bytes(8 + 50, 0))},
        {"compressed rows of no stated length",
         BmpFile(Header(4, 4, 8, 2, BI_RLE8, 0), Bytes(8 + 50, 0))},
        // Header, two colours and the three masks of bit fields take 60 bytes of the 56.
        {"bit-field masks beyond the file",
         BmpFile(Header(1, 1, 8, 2, BI_BITFIELDS), Bytes(8 + 8, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh objects for each case, so a handle left by one cannot hide or cause a failure in
        // the next.
        CBitmap bitmap;
        CPalette palette;
        EXPECT_FALSE(Load(c.file, bitmap, &palette));
        EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
        EXPECT_EQ(palette.GetSafeHandle(), nullptr);
    }
    CBitmap whole;
    // The uncut file loads, which shows that the cut cases fail for their length and not for their
    // content.
    EXPECT_TRUE(Load(full, whole, nullptr));
}

TEST_F(LoadBMPImage, IsTrueWhenTheFileIsReadButNoBitmapCanBeMade) {
    CBitmap bitmap;
    // No bitmap has 7 bits per pixel; the file holds the 128 colours and the row it describes.
    EXPECT_TRUE(Load(BmpFile(Header(1, 1, 7), Bytes(4 * 128 + 4, 0)), bitmap, nullptr));
    // The return value alone does not promise a bitmap; a caller has to look at the handle as
    // well.
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
}

TEST_F(LoadBMPImage, ReadsRunLengthEncodedRows) {
    // Bottom row: three of colour 1, then one of 2; top row: absolute 2, 1, 2, then end.
    const Bytes rows = {3, 1, 1, 2, 0, 0, /**/ 0, 3, 2, 1, 2, 0, 0, 1};
    const Bytes table = Table(3, 60);
    CBitmap bitmap;
    // The stated image size, 14 bytes here, is needed for compressed rows, whose length does not
    // follow from width and height; the refusal test covers a size of 0.
    ASSERT_TRUE(Load(
        BmpFile(Header(4, 2, 8, 3, BI_RLE8, static_cast<DWORD>(rows.size())), Concat(table, rows)),
        bitmap, nullptr));
    auto colour = [&](int i) { return RGB(table[4 * i + 2], table[4 * i + 1], table[4 * i]); };
    Pixels pixels = PixelsOf(bitmap);
    // Stops the test before the iterators below could run past the end of a smaller result.
    ASSERT_EQ(pixels.size(), 8u);
    // The top row sets three of its four pixels before the end code, so the fourth is left out of
    // the comparison.
    EXPECT_TRUE(SamePixels(Pixels(pixels.begin(), pixels.begin() + 3),
                           {colour(2), colour(1), colour(2)}, 3));
    EXPECT_TRUE(SamePixels(Pixels(pixels.begin() + 4, pixels.end()),
                           {colour(1), colour(1), colour(1), colour(2)}, 4));
}

} // namespace
