// Block transfers as the drawing functions rely on them: every raster operation, the
// conversions between monochrome and colour bitmaps, clipping, and mirroring between DCs of
// different layouts.
#include <cstring>
#include <vector>
#include <gtest/gtest.h>
#include "pictures.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A memory DC holding a bitmap, released at the end.
class Holder {
public:
    // Takes ownership of the bitmap, so callers pass a fresh one and never delete it themselves.
    // It must not be selected into another DC, or SelectObject fails and the DC keeps its 1 x 1
    // monochrome bitmap.
    explicit Holder(HBITMAP bitmap) : m_bitmap(bitmap) {
        m_dc = CreateCompatibleDC(nullptr);
        m_previous = SelectObject(m_dc, bitmap);
    }
    ~Holder() {
        // The bitmap has to leave the DC before it can be deleted.
        SelectObject(m_dc, m_previous);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // A copy would delete the same bitmap and DC a second time.
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    HDC Dc() const { return m_dc; }
    // Reads through the DC's coordinates, so a right-to-left layout would return the row mirrored;
    // tests that set one on a target reset it before calling this. Pixels beyond the bitmap come
    // back as CLR_INVALID and fail a comparison.
    Pixels Row(int width, int y = 0) const {
        Pixels pixels;
        for (int x = 0; x < width; ++x)
            pixels.push_back(GetPixel(m_dc, x, y));
        return pixels;
    }

private:
    HBITMAP m_bitmap;
    HDC m_dc;
    HGDIOBJ m_previous;
};

TEST(BitBlt, EvaluatesEveryTernaryRasterOperation) {
    // With D = 0xAA, S = 0xCC and P = 0xF0 in every channel, each result byte is the truth
    // table of the operation, which is the operation's index.
    for (int bpp : {32, 24}) {
        Holder source(MakeDib(1, 1, bpp, {RGB(0xCC, 0xCC, 0xCC)}));
        Holder target(MakeDib(1, 1, bpp, {RGB(0xAA, 0xAA, 0xAA)}));
        HBRUSH brush = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
        HGDIOBJ previous = SelectObject(target.Dc(), brush);
        // For example, index 0x88 is source AND target: 0xCC & 0xAA is 0x88 again.
        for (int index = 0; index < 256; ++index) {
            SCOPED_TRACE(testing::Message() << bpp << " bits, operation " << index);
            // Each operation overwrites the target pixel, so the known value must be restored
            // before the next one.
            SetPixel(target.Dc(), 0, 0, RGB(0xAA, 0xAA, 0xAA));
            // The index sits in bits 16 to 23 of a raster operation code. The low word, which
            // named codes such as SRCCOPY also fill, is left at 0 here.
            EXPECT_TRUE(BitBlt(target.Dc(), 0, 0, 1, 1, source.Dc(), 0, 0,
                               static_cast<DWORD>(index) << 16));
            EXPECT_EQ(GetPixel(target.Dc(), 0, 0), RGB(index, index, index));
        }
        // The brush must be out of the DC before it is deleted, and the DC itself lives until the
        // end of the loop body.
        SelectObject(target.Dc(), previous);
        DeleteObject(brush);
    }
}

// One row of a DIB section whose pixel values the test reads and writes itself: a grey ramp
// as the colour table of 8 bits and below, five, six and five bits of red, green and blue at
// 16 bits, so that every bit of a value carries colour.
class RawRow {
public:
    RawRow(int width, int bpp) : m_bpp(bpp) {
        // The colour table has to follow the header directly, since GDI finds both the colours and
        // the 16-bit masks by their position behind it.
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[256];
        } info = {};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = width;
        info.header.biHeight = -1;
        info.header.biPlanes = 1;
        info.header.biBitCount = static_cast<WORD>(bpp);
        info.header.biCompression = bpp == 16 ? BI_BITFIELDS : BI_RGB;
        // With BI_BITFIELDS the three masks, in the order red, green, blue, take the place of the
        // first colour entries.
        if (bpp == 16) {
            const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
            memcpy(info.colours, masks, sizeof masks);
        }
        // Fills 2, 16 or 256 entries at 1, 4 or 8 bits. The depth is tested before the shift, so
        // deeper formats skip the loop and leave the table alone.
        for (int i = 0; bpp <= 8 && i < (1 << bpp); ++i) {
            BYTE level = Level(i);
            info.colours[i] = RGBQUAD{level, level, level, 0};
        }
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
        m_bits = static_cast<BYTE*>(bits);
        m_dc = CreateCompatibleDC(nullptr);
        m_previous = SelectObject(m_dc, m_bitmap);
    }
    ~RawRow() {
        // As in Holder, the bitmap leaves the DC before it is deleted; the pixel memory goes with
        // it.
        SelectObject(m_dc, m_previous);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    RawRow(const RawRow&) = delete;
    RawRow& operator=(const RawRow&) = delete;

    HDC Dc() const { return m_dc; }
    // Writes past GDI straight into the section's memory. The byte count is not checked against
    // the row, so callers derive it from the row's width and depth.
    void Fill(BYTE byte, int bytes) { memset(m_bits, byte, static_cast<size_t>(bytes)); }
    // Returns the raw pixel value, not a colour. Below 8 bits the leftmost pixel is in the highest
    // bits of its byte: at 1 bit, x = 10 is bit 2 of byte 1 and is shifted down by 8 - 1 - 2 = 5;
    // at 4 bits, x = 1 is the low half of byte 0 and needs no shift.
    DWORD Get(int x) const {
        if (m_bpp < 8) {
            int bit = x * m_bpp;
            return (m_bits[bit / 8] >> (8 - m_bpp - bit % 8)) & ((1u << m_bpp) - 1);
        }
        // From 8 bits up, 1 to 4 bytes are copied into the low end of a zeroed value, so the bytes
        // a pixel does not have read as 0. memcpy is used because 24-bit pixels do not start on
        // aligned addresses.
        DWORD value = 0;
        memcpy(&value, m_bits + x * (m_bpp / 8), static_cast<size_t>(m_bpp / 8));
        return value;
    }
    // The colour that a pixel value stands for, exactly.
    COLORREF ColourOf(DWORD value) const {
        // Uses the same grey levels as the constructor's colour table, so this colour is exactly
        // the one at that index.
        if (m_bpp <= 8)
            return RGB(Level(static_cast<int>(value)), Level(static_cast<int>(value)),
                       Level(static_cast<int>(value)));
        // Each channel is moved to the top of its byte with the low bits left at 0. 0xF0F0 splits
        // into 30, 7 and 16 and becomes RGB(240, 28, 128), which narrows back to the same three
        // numbers.
        if (m_bpp == 16)
            return RGB((value >> 11) << 3, ((value >> 5) & 0x3F) << 2, (value & 0x1F) << 3);
        // The pixel has red in its third byte and a COLORREF has it in the first, so the channels
        // are taken apart and put together again.
        return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    }

private:
    // Spreads the indices evenly over 0 to 255: steps of 17 at 4 bits, just 0 and 255 at 1 bit,
    // the index itself at 8 bits. It is meant for depths up to 8, and its callers check that
    // first.
    BYTE Level(int index) const { return static_cast<BYTE>(index * 255 / ((1 << m_bpp) - 1)); }

    int m_bpp;
    HBITMAP m_bitmap;
    // Points into the DIB section, which owns the memory, so it is valid until the bitmap is
    // deleted.
    BYTE* m_bits = nullptr;
    HDC m_dc;
    HGDIOBJ m_previous;
};

// A raster operation's index is its truth table, bit (pattern * 4 + source * 2 + target), for
// every bit of the pixel values.
DWORD Rop3Of(int index, DWORD pattern, DWORD source, DWORD target, int bits) {
    // Works out the expected value without GDI, one bit at a time. With pattern 0, source 1 and
    // target 0 the row is 2, and index 0xCC has bit 2 set, so the source bit comes through as it
    // should for a copy. Bits from the given count upwards stay 0.
    DWORD result = 0;
    for (int b = 0; b < bits; ++b) {
        int row = static_cast<int>(((pattern >> b) & 1) << 2 | ((source >> b) & 1) << 1 |
                                   ((target >> b) & 1));
        result |= static_cast<DWORD>((index >> row) & 1) << b;
    }
    return result;
}

TEST(BitBlt, EvaluatesEveryRasterOperationAtEveryDepth) {
    // Source and target bytes of 0xCC and 0xAA meet each pattern value in every combination of
    // bits; blocks that start and end inside a byte leave the pixels beside them alone.
    struct {
        // Positions and widths count pixels. At 1 bit, x = 3 with width 11 covers pixels 3 to 13
        // and crosses a byte boundary; a source position of 0 against x = 3 also forces the source
        // bits to be shifted; x = 5 with width 2 stays inside one byte.
        int bpp;
        int x;
        int sourceX;
        int width;
        std::vector<DWORD> patterns;
    } cases[] = {
        {1, 0, 0, 32, {0, 1}},     {1, 3, 3, 11, {0, 1}},   {1, 3, 0, 22, {1}},
        {1, 5, 2, 2, {0}},         {4, 1, 0, 4, {0, 15}},   {4, 2, 2, 3, {15}},
        {8, 1, 0, 4, {0xF0}},      {16, 1, 0, 3, {0xF0F0}}, {24, 1, 0, 3, {0xF0F0F0}},
        {32, 1, 0, 3, {0xF0F0F0}},
    };
    constexpr int kWidth = 40;
    for (const auto& c : cases) {
        // The third row keeps the state before the transfer, because the target has been
        // overwritten by the time the expected values are computed.
        RawRow source(kWidth, c.bpp), target(kWidth, c.bpp), original(kWidth, c.bpp);
        // At 1 bit this is 5 bytes and at 24 bits 120, which covers all the pixels but not any
        // padding after them.
        const int bytes = (kWidth * c.bpp + 7) / 8;
        source.Fill(0xCC, bytes);
        original.Fill(0xAA, bytes);
        const int bits = c.bpp == 32 ? 24 : c.bpp; // the spare byte carries no colour
        const DWORD colour = bits == 32 ? ~0u : (1u << bits) - 1;
        for (DWORD pattern : c.patterns) {
            // The brush is given as a colour, so the pattern value goes through ColourOf and GDI
            // must map it back to the same value. An inexact colour here would make operations
            // that use the pattern fail for the wrong reason.
            HBRUSH brush = CreateSolidBrush(target.ColourOf(pattern));
            HGDIOBJ previous = SelectObject(target.Dc(), brush);
            for (int index = 0; index < 256; ++index) {
                SCOPED_TRACE(testing::Message()
                             << c.bpp << " bits at " << c.x << " from " << c.sourceX << ", pattern "
                             << pattern << ", operation " << index);
                // The whole row is restored, so an operation that wrote outside its block cannot
                // affect the check of the next one.
                target.Fill(0xAA, bytes);
                EXPECT_TRUE(BitBlt(target.Dc(), c.x, 0, c.width, 1, source.Dc(), c.sourceX, 0,
                                   static_cast<DWORD>(index) << 16));
                // Runs over the full row rather than the block, because pixels beside the block
                // must still hold their old value.
                for (int x = 0; x < kWidth; ++x) {
                    const DWORD d = original.Get(x);
                    const bool inside = x >= c.x && x < c.x + c.width;
                    const DWORD expected =
                        inside ? Rop3Of(index, pattern, source.Get(x - c.x + c.sourceX), d, bits)
                               : d;
                    // Both sides are masked because the byte without colour may differ at 32 bits
                    // without being an error.
                    if ((target.Get(x) & colour) != (expected & colour)) {
                        ADD_FAILURE()
                            << "pixel " << x << " is " << target.Get(x) << ", not " << expected;
                        // One report per operation is enough; a wrong operation would otherwise
                        // fail for many pixels at once.
                        break;
                    }
                }
            }
            SelectObject(target.Dc(), previous);
            DeleteObject(brush);
        }
    }
}

TEST(BitBlt, ColourToMonochromeMarksTheSourceBackground) {
    const COLORREF key = RGB(1, 2, 3);
    // The second pixel differs from the key by one step of blue and must still come out black, so
    // the match is exact and not by nearest colour.
    Holder colour(MakeBitmap(4, 1, {key, RGB(1, 2, 4), kWhite, key}));
    Holder mono(CreateBitmap(4, 1, 1, 1, nullptr));
    SetBkColor(colour.Dc(), key);
    SetBkColor(mono.Dc(), RGB(9, 9, 9)); // the target's colours play no part
    SetTextColor(mono.Dc(), RGB(8, 8, 8));
    BitBlt(mono.Dc(), 0, 0, 4, 1, colour.Dc(), 0, 0, SRCCOPY);
    EXPECT_TRUE(SamePixels(mono.Row(4), {kWhite, kBlack, kBlack, kWhite}, 4));
}

TEST(BitBlt, MonochromeToColourTakesTheTargetsTextAndBackground) {
    Holder mono(MakeMonochrome(3, 1, {kWhite, kBlack, kWhite}));
    Holder colour(MakeBitmap(3, 1, Pixels(3, kBlack)));
    SetTextColor(colour.Dc(), RGB(10, 20, 30));
    SetBkColor(colour.Dc(), RGB(40, 50, 60));
    SetTextColor(mono.Dc(), RGB(1, 1, 1)); // the source's colours play no part
    SetBkColor(mono.Dc(), RGB(2, 2, 2));
    // White pixels of the mask are 1 bits and take the target's background colour; black ones are
    // 0 bits and take its text colour.
    BitBlt(colour.Dc(), 0, 0, 3, 1, mono.Dc(), 0, 0, SRCCOPY);
    EXPECT_TRUE(SamePixels(colour.Row(3), {RGB(40, 50, 60), RGB(10, 20, 30), RGB(40, 50, 60)}, 3));
    // Fresh memory DCs draw 0 bits black and 1 bits white.
    Holder fresh(MakeBitmap(3, 1, Pixels(3, RGB(7, 7, 7))));
    BitBlt(fresh.Dc(), 0, 0, 3, 1, mono.Dc(), 0, 0, SRCCOPY);
    EXPECT_TRUE(SamePixels(fresh.Row(3), {kWhite, kBlack, kWhite}, 3));
}

TEST(BitBlt, ConvertsLongRowsAtAnyOffset) {
    // Rows longer than a byte of bits, at offsets inside and across bytes.
    const int width = 37;
    const COLORREF key = RGB(9, 8, 7), text = RGB(1, 2, 3), back = RGB(200, 100, 50);
    Pixels colour, bits;
    // The patterns repeat every 3, 7 and 5 pixels, none of which divides 8, so neighbouring bytes
    // differ and a result shifted by some bits would not match. RGB(x, 0, 0) can never equal the
    // key, whose blue is 7.
    for (int x = 0; x < width; ++x) {
        colour.push_back(x % 3 == 0 || x % 7 == 0 ? key : RGB(x, 0, 0));
        bits.push_back(x % 5 < 2 ? kWhite : kBlack);
    }
    for (int offset : {0, 3, 8, 11}) {
        SCOPED_TRACE(offset);
        // The bitmap is wider by the offset, so the block ends exactly at its right edge and the
        // pixels before it show whether anything was drawn too early.
        const int size = width + offset;
        // Colour to monochrome: 1 where the source holds its background colour.
        Holder source(MakeBitmap(width, 1, colour));
        SetBkColor(source.Dc(), key);
        Holder mask(CreateBitmap(size, 1, 1, 1, nullptr));
        BitBlt(mask.Dc(), offset, 0, width, 1, source.Dc(), 0, 0, SRCCOPY);
        Pixels expected(static_cast<size_t>(offset), kBlack);
        for (COLORREF c : colour)
            expected.push_back(c == key ? kWhite : kBlack);
        EXPECT_TRUE(SamePixels(mask.Row(size), expected, size));
        // Monochrome to colour, combined with the target.
        Holder mono(MakeMonochrome(width, 1, bits));
        Holder target(
            MakeBitmap(size, 1, Pixels(static_cast<size_t>(size), RGB(0x0F, 0xF0, 0x3C))));
        SetTextColor(target.Dc(), text);
        SetBkColor(target.Dc(), back);
        BitBlt(target.Dc(), offset, 0, width, 1, mono.Dc(), 0, 0, SRCAND);
        // Each bit is first turned into a colour and then ANDed with the target. The background
        // RGB(200, 100, 50) leaves (0x08, 0x60, 0x30), and the text colour RGB(1, 2, 3) leaves (1,
        // 0, 0).
        Pixels combined(static_cast<size_t>(offset), RGB(0x0F, 0xF0, 0x3C));
        for (COLORREF b : bits) {
            COLORREF c = b == kWhite ? back : text;
            combined.push_back(RGB(GetRValue(c) & 0x0F, GetGValue(c) & 0xF0, GetBValue(c) & 0x3C));
        }
        EXPECT_TRUE(SamePixels(target.Row(size), combined, size));
        // Monochrome to monochrome, inverted.
        Holder inverse(MakeMonochrome(size, 1, Pixels(static_cast<size_t>(size), kWhite)));
        BitBlt(inverse.Dc(), offset, 0, width, 1, mono.Dc(), 0, 0, NOTSRCCOPY);
        Pixels inverted(static_cast<size_t>(offset), kWhite);
        for (COLORREF b : bits)
            inverted.push_back(b == kWhite ? kBlack : kWhite);
        EXPECT_TRUE(SamePixels(inverse.Row(size), inverted, size));
    }
}

TEST(BitBlt, OneBitDibSectionsUseTheirColourTable) {
    // Only device-dependent monochrome bitmaps go through the text and background colours.
    Holder dib(MakeDib(2, 1, 1, {kBlack, kWhite}));
    Holder colour(MakeBitmap(2, 1, Pixels(2, RGB(7, 7, 7))));
    // If these colours were applied, the row would read RGB(10, 20, 30) and RGB(40, 50, 60)
    // instead of black and white.
    SetTextColor(colour.Dc(), RGB(10, 20, 30));
    SetBkColor(colour.Dc(), RGB(40, 50, 60));
    BitBlt(colour.Dc(), 0, 0, 2, 1, dib.Dc(), 0, 0, SRCCOPY);
    EXPECT_TRUE(SamePixels(colour.Row(2), {kBlack, kWhite}, 2));
}

TEST(BitBlt, ConvertsBetweenColourDepths) {
    // The last colour uses multiples of 8 so that it survives 16 bits: 8, 16 and 24 shrink to 1, 2
    // and 3 in five bits and widen back without loss.
    const Pixels picture = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(8, 16, 24)};
    for (int bpp : {16, 24, 32}) {
        SCOPED_TRACE(bpp);
        Holder from(MakeDib(4, 1, bpp, picture));
        Holder to(MakeBitmap(4, 1, Pixels(4, kBlack)));
        BitBlt(to.Dc(), 0, 0, 4, 1, from.Dc(), 0, 0, SRCCOPY);
        EXPECT_TRUE(SamePixels(to.Row(4), picture, 4));
    }
}

TEST(BitBlt, DrawsOnlyWhereBothBitmapsHavePixels) {
    Holder source(MakeBitmap(2, 2, Pixels(4, kWhite)));
    Holder target(MakeBitmap(4, 4, Pixels(16, kBlack)));
    // A source origin of -1 makes target pixel (x, y) read source pixel (x - 1, y - 1). The 2 x 2
    // source therefore lands on columns and rows 1 and 2, which are indices 5, 6, 9 and 10 of the
    // 4 x 4 picture. The rest stays black and the call still succeeds.
    EXPECT_TRUE(BitBlt(target.Dc(), 0, 0, 4, 4, source.Dc(), -1, -1, SRCCOPY));
    Pixels expected(16, kBlack);
    for (int i : {5, 6, 9, 10})
        expected[static_cast<size_t>(i)] = kWhite;
    Pixels all;
    for (int y = 0; y < 4; ++y)
        for (COLORREF c : target.Row(4, y))
            all.push_back(c);
    EXPECT_TRUE(SamePixels(all, expected, 4));
    // A target block outside the bitmap draws nothing and is no failure.
    EXPECT_TRUE(BitBlt(target.Dc(), 10, 10, 2, 2, source.Dc(), 0, 0, SRCCOPY));
}

TEST(BitBlt, MirrorsBetweenDcsOfDifferentLayouts) {
    // Four distinct colours reveal the direction. One mirrored DC reverses the row; with both
    // mirrored the two reversals cancel.
    const COLORREF a = RGB(1, 0, 0), b = RGB(2, 0, 0), c = RGB(3, 0, 0), d = RGB(4, 0, 0);
    struct {
        bool sourceRtl;
        bool targetRtl;
        int x;
        int width;
        Pixels expected; // the target's pixels from left to right on its bitmap
    } cases[] = {
        {false, true, 0, 4, {d, c, b, a}},
        {true, false, 0, 4, {d, c, b, a}},
        {true, true, 0, 4, {a, b, c, d}},
        {false, true, 1, 2, {kBlack, b, a, kBlack}}, // logical 1..2 is bitmap 1..2 of 4, mirrored
        {false, false, 1, 2, {kBlack, a, b, kBlack}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.sourceRtl << k.targetRtl << " at " << k.x);
        Holder source(MakeBitmap(4, 1, {a, b, c, d}));
        Holder target(MakeBitmap(4, 1, Pixels(4, kBlack)));
        // Layouts are set after the bitmaps are selected, which every platform mirrors.
        SetLayout(source.Dc(), k.sourceRtl ? LAYOUT_RTL : 0);
        SetLayout(target.Dc(), k.targetRtl ? LAYOUT_RTL : 0);
        // In the mirrored case at 1, logical column 1 is bitmap column 2 and receives a, while
        // logical column 2 is bitmap column 1 and receives b.
        BitBlt(target.Dc(), k.x, 0, k.width, 1, source.Dc(), 0, 0, SRCCOPY);
        // The layout is reset so that the row is read in bitmap order; otherwise reading would
        // mirror it a second time and hide the effect.
        SetLayout(target.Dc(), 0);
        EXPECT_TRUE(SamePixels(target.Row(4), k.expected, 4));
    }
}

TEST(Pixels, MirrorInARightToLeftDc) {
    Holder target(MakeBitmap(6, 1, Pixels(6, kBlack)));
    SetLayout(target.Dc(), LAYOUT_RTL);
    SetPixel(target.Dc(), 0, 0, kWhite);
    // Reading mirrors just as writing does, so this holds for any consistent mapping. The final
    // row comparison shows where the pixel really went.
    EXPECT_EQ(GetPixel(target.Dc(), 0, 0), kWhite);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    HGDIOBJ previous = SelectObject(target.Dc(), pen);
    MoveToEx(target.Dc(), 1, 0, nullptr);
    // LineTo leaves out its end point, so logical columns 1 and 2 are drawn. On a bitmap 6 wide
    // these are columns 4 and 3, and column 2 stays black.
    LineTo(target.Dc(), 3, 0);
    SelectObject(target.Dc(), previous);
    DeleteObject(pen);
    SetLayout(target.Dc(), 0);
    EXPECT_TRUE(
        SamePixels(target.Row(6), {kBlack, kBlack, kBlack, RGB(9, 9, 9), RGB(9, 9, 9), kWhite}, 6));
}

TEST(AlphaBlend, MixesByConstantAlpha) {
    Holder source(MakeBitmap(3, 1, Pixels(3, RGB(180, 165, 252))));
    Holder target(MakeBitmap(3, 1, {kWhite, kBlack, RGB(100, 150, 200)}));
    // The last field is 0, so the source's own alpha is ignored and 76 of 255 applies to all its
    // pixels. Red over white is (180 x 76 + 255 x 179) / 255 = 232.6, rounded to 233; over black
    // it is 53.6, rounded to 54.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 76, 0};
    EXPECT_TRUE(AlphaBlend(target.Dc(), 0, 0, 3, 1, source.Dc(), 0, 0, 3, 1, blend));
    EXPECT_TRUE(
        SamePixels(target.Row(3), {RGB(233, 228, 254), RGB(54, 49, 75), RGB(124, 154, 215)}, 3));
}

TEST(AlphaBlend, AddsAPremultipliedSourceToWhatItLeaves) {
    struct {
        DWORD pixel; // 0xAARRGGBB
        COLORREF target;
        COLORREF expected;
        int tolerance;
    } cases[] = {
        {0xFF0000FF, RGB(10, 200, 30), RGB(0, 0, 255), 1},   // opaque
        {0x00000000, RGB(10, 200, 30), RGB(10, 200, 30), 1}, // fully transparent
        {0x80400000, RGB(200, 100, 0), RGB(164, 50, 0), 1},  // half: 0x40 + 200 x 127/255
        {0x80000000, RGB(1, 1, 1), RGB(0, 0, 0), 0},         // 1 x 127/255 rounds to 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pixel);
        HBITMAP dib = MakeDib(1, 1, 32, {kBlack});
        BITMAP info = {};
        // A COLORREF has no place for alpha, so the pixel is written through the section's memory,
        // which GetObjectW reports for DIB sections.
        GetObjectW(dib, sizeof info, &info);
        *static_cast<DWORD*>(info.bmBits) = c.pixel;
        // The holder takes over the bitmap, so the test must not delete it.
        Holder source(dib);
        Holder target(MakeBitmap(1, 1, {c.target}));
        // A constant alpha of 255 changes nothing, which leaves the source pixel's alpha to decide
        // how much of the target remains.
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        EXPECT_TRUE(AlphaBlend(target.Dc(), 0, 0, 1, 1, source.Dc(), 0, 0, 1, 1, blend));
        COLORREF result = GetPixel(target.Dc(), 0, 0);
        // Channels are compared one by one so that a rounding difference of one step can be
        // allowed in each.
        EXPECT_NEAR(GetRValue(result), GetRValue(c.expected), c.tolerance);
        EXPECT_NEAR(GetGValue(result), GetGValue(c.expected), c.tolerance);
        EXPECT_NEAR(GetBValue(result), GetBValue(c.expected), c.tolerance);
    }
}

TEST(AlphaBlend, SaturatesASourceThatIsNotPremultiplied) {
    if (RunningOnWine())
        GTEST_SKIP() << "Wine 8 lets the sum wrap around instead of stopping at full intensity";
    HBITMAP dib = MakeDib(1, 1, 32, {kBlack});
    BITMAP info = {};
    GetObjectW(dib, sizeof info, &info);
    *static_cast<DWORD*>(info.bmBits) = 0x00FF0000; // full red with no alpha
    Holder source(dib);
    Holder target(MakeBitmap(1, 1, {RGB(100, 100, 0)}));
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(target.Dc(), 0, 0, 1, 1, source.Dc(), 0, 0, 1, 1, blend);
    // An alpha of 0 keeps the target whole, so red adds up to 255 + 100 = 355 and must stop at
    // 255; wrapped around it would be 99.
    EXPECT_EQ(GetPixel(target.Dc(), 0, 0), RGB(255, 100, 0));
}

TEST(AlphaBlend, RefusesASourceBlockOutsideTheSource) {
    Holder source(MakeBitmap(2, 2, Pixels(4, kWhite)));
    Holder target(MakeBitmap(4, 4, Pixels(16, kBlack)));
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 128, 0};
    // BitBlt clips a source block that reaches outside its bitmap, but AlphaBlend fails as a
    // whole: 3 x 3 goes one pixel past the 2 x 2 source, and -1 starts one before it. Callers have
    // to trim the block themselves.
    EXPECT_FALSE(AlphaBlend(target.Dc(), 0, 0, 3, 3, source.Dc(), 0, 0, 3, 3, blend));
    EXPECT_FALSE(AlphaBlend(target.Dc(), 0, 0, 2, 2, source.Dc(), -1, 0, 2, 2, blend));
    // A refused call draws nothing, not even the part both bitmaps share.
    EXPECT_EQ(GetPixel(target.Dc(), 0, 0), kBlack);
}

} // namespace
