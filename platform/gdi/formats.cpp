// Pixel formats: one table of row operations per layout of a row in memory.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include "gdi.h"

namespace gdi {

namespace {

// Drops the reserved byte of the table entry, so two entries that differ only there compare equal
// in SameLayout.
COLORREF FromQuad(const RGBQUAD& quad) {
    return RGB(quad.rgbRed, quad.rgbGreen, quad.rgbBlue);
}

// Exact matches first, then the nearest by squared distance; ties keep the lower index.
DWORD NearestIndex(const Surface& surface, COLORREF colour) {
    int red = GetRValue(colour), green = GetGValue(colour), blue = GetBValue(colour);
    DWORD best = 0;
    // The largest possible distance is 3 * 255 * 255 = 195075, so the first entry always replaces
    // this starting value. An empty table leaves best at 0.
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < surface.colors.size(); ++i) {
        const RGBQUAD& quad = surface.colors[i];
        int dr = quad.rgbRed - red, dg = quad.rgbGreen - green, db = quad.rgbBlue - blue;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = static_cast<DWORD>(i);
            bestDistance = distance;
            // Nothing can beat a distance of 0, so the search stops at the first exact match.
            if (distance == 0)
                break;
        }
    }
    return best;
}

// A colour table may hold fewer entries than the bit count can address, so an index past its end
// reads as black instead of reaching outside the vector.
COLORREF IndexColor(const Surface& surface, DWORD value) {
    return value < surface.colors.size() ? FromQuad(surface.colors[value]) : RGB(0, 0, 0);
}

// Fits an 8-bit intensity to the channel's width by dropping low bits, or by shifting left for
// channels wider than 8 bits. With the mask 0x7C00 (shift 10, 5 bits), 200 becomes 200 >> 3 = 25,
// then 25 << 10 = 0x6400. A zero mask yields 0, so an absent channel adds nothing to the value.
DWORD ReduceChannel(int value, const Channel& channel) {
    DWORD bits = channel.bits >= 8 ? static_cast<DWORD>(value) << (channel.bits - 8)
                                   : static_cast<DWORD>(value) >> (8 - channel.bits);
    return (bits << channel.shift) & channel.mask;
}

// Narrow channels are widened by repeating their bits, so that full scale stays full scale.
int ExpandChannel(DWORD value, const Channel& channel) {
    // An absent channel has to leave here: with 0 bits the loop below would never advance have.
    if (channel.bits == 0)
        return 0;
    DWORD bits = (value & channel.mask) >> channel.shift;
    if (channel.bits >= 8)
        return static_cast<int>(bits >> (channel.bits - 8));
    DWORD out = 0;
    int have = 0;
    // For a 5-bit channel holding 16 (10000), two rounds give 1000010000 with have = 10, and
    // dropping the 2 surplus bits leaves 10000100 = 132. A full 31 becomes 1023 >> 2 = 255.
    while (have < 8) {
        out = (out << channel.bits) | bits;
        have += channel.bits;
    }
    return static_cast<int>(out >> (have - 8));
}

DWORD MaskedFromColor(const Surface& s, COLORREF colour) {
    return ReduceChannel(GetRValue(colour), s.channels[0]) |
           ReduceChannel(GetGValue(colour), s.channels[1]) |
           ReduceChannel(GetBValue(colour), s.channels[2]);
}

COLORREF MaskedToColor(const Surface& s, DWORD value) {
    return RGB(ExpandChannel(value, s.channels[0]), ExpandChannel(value, s.channels[1]),
               ExpandChannel(value, s.channels[2]));
}

// COLORREF keeps red in its low byte while the pixel value keeps blue there, so the two ends swap:
// RGB(255, 128, 0) becomes 0xFF8000. The top byte of the COLORREF is ignored.
DWORD FromColor24(const Surface&, COLORREF colour) {
    return static_cast<DWORD>(GetBValue(colour) | GetGValue(colour) << 8 | GetRValue(colour) << 16);
}

COLORREF ToColor24(const Surface&, DWORD value) {
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// Goes through the format's own toColor, so it serves indexed, masked and 24-bit values alike. The
// alpha cannot travel in a COLORREF and is therefore taken from the raw value.
DWORD ValueToArgb(const Surface& s, DWORD value) {
    COLORREF c = s.format->toColor(s, value);
    DWORD alpha = s.bpp == 32 ? value & 0xFF000000 : 0;
    return alpha | static_cast<DWORD>(GetRValue(c)) << 16 | static_cast<DWORD>(GetGValue(c)) << 8 |
           GetBValue(c);
}

// Multiplies two intensities where 255 stands for one, rounding to the nearest: Scale(200, 127) =
// (25400 + 127) / 255 = 100. A factor of 255 returns the value unchanged and 0 returns 0.
DWORD Scale(DWORD value, DWORD factor) {
    return (value * factor + 127) / 255;
}

// Constant alpha mixes source and target; per-pixel alpha adds a premultiplied source to what
// the source leaves of the target, saturating at full intensity.
DWORD BlendPixel(DWORD source, DWORD target, BYTE constant, bool perPixel) {
    DWORD out = 0;
    // All four bytes are mixed alike, the top one included. A constant of 255 gives exactly the
    // source and 0 exactly the target; 64 with s = 200 and t = 100 gives (12800 + 19100 + 127) /
    // 255 = 125.
    if (!perPixel) {
        for (int shift = 0; shift < 32; shift += 8) {
            DWORD s = (source >> shift) & 0xFF, t = (target >> shift) & 0xFF;
            out |= ((s * constant + t * (255u - constant) + 127) / 255) << shift;
        }
        return out;
    }
    // The constant scales the source's alpha as well as its colours, so the share left to the
    // target matches the faded source. With alpha 128, constant 255, s = 100 and t = 200, the
    // result is 100 + Scale(200, 127) = 200.
    DWORD alpha = Scale(source >> 24, constant);
    for (int shift = 0; shift < 32; shift += 8) {
        DWORD s = Scale((source >> shift) & 0xFF, constant), t = (target >> shift) & 0xFF;
        DWORD v = s + Scale(t, 255 - alpha);
        // A source byte larger than its alpha can push the sum past 255; without the clamp the
        // excess would carry into the next channel.
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

// Rows are handled in pieces of this many values on the stack.
constexpr int kPiece = 256;

// Unpacks pixels whose first column sits in a byte's highest bits. Single pixels are read up to a
// byte boundary, then whole bytes, then the rest: for one-bit pixels with x = 6 and count = 20
// that is 2, 16 and 2 pixels. With 4 bits, column 3 is the low half of byte 1.
template <int Bits> void ReadPacked(const uint8_t* row, int x, int count, DWORD* values) {
    constexpr int perByte = 8 / Bits;
    constexpr DWORD mask = (1u << Bits) - 1;
    int i = 0;
    for (; i < count && (x + i) % perByte != 0; ++i)
        values[i] = (row[(x + i) / perByte] >> (8 - Bits * ((x + i) % perByte + 1))) & mask;
    const uint8_t* byte = row + (x + i) / perByte;
    for (; i + perByte <= count; i += perByte, ++byte)
        for (int k = 0; k < perByte; ++k)
            values[i + k] = (*byte >> (8 - Bits * (k + 1))) & mask;
    for (; i < count; ++i)
        values[i] = (row[(x + i) / perByte] >> (8 - Bits * ((x + i) % perByte + 1))) & mask;
}

// Mirrors the three stages of ReadPacked. Bytes covered only in part are read, changed and written
// back, so the neighbouring pixels survive; bytes covered in full are simply overwritten.
template <int Bits> void WritePacked(uint8_t* row, int x, int count, const DWORD* values) {
    constexpr int perByte = 8 / Bits;
    constexpr DWORD mask = (1u << Bits) - 1;
    auto one = [row](int column, DWORD value) {
        int shift = 8 - Bits * (column % perByte + 1);
        uint8_t& byte = row[column / perByte];
        // Masking the value keeps its higher bits from spilling into the pixels to the left.
        byte = static_cast<uint8_t>((byte & ~(mask << shift)) | ((value & mask) << shift));
    };
    int i = 0;
    for (; i < count && (x + i) % perByte != 0; ++i)
        one(x + i, values[i]);
    uint8_t* byte = row + (x + i) / perByte;
    for (; i + perByte <= count; i += perByte, ++byte) {
        unsigned packed = 0;
        for (int k = 0; k < perByte; ++k)
            packed |= (values[i + k] & mask) << (8 - Bits * (k + 1));
        *byte = static_cast<uint8_t>(packed);
    }
    for (; i < count; ++i)
        one(x + i, values[i]);
}

void Read8(const uint8_t* row, int x, int count, DWORD* values) {
    for (int i = 0; i < count; ++i)
        values[i] = row[x + i];
}

void Write8(uint8_t* row, int x, int count, const DWORD* values) {
    for (int i = 0; i < count; ++i)
        row[x + i] = static_cast<uint8_t>(values[i]);
}

// Builds each value from single bytes, low byte first, so the row needs no particular alignment.
void Read16(const uint8_t* row, int x, int count, DWORD* values) {
    row += 2 * x;
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<DWORD>(row[2 * i] | row[2 * i + 1] << 8);
}

void Write16(uint8_t* row, int x, int count, const DWORD* values) {
    row += 2 * x;
    for (int i = 0; i < count; ++i) {
        row[2 * i] = static_cast<uint8_t>(values[i]);
        row[2 * i + 1] = static_cast<uint8_t>(values[i] >> 8);
    }
}

void Read24(const uint8_t* row, int x, int count, DWORD* values) {
    row += 3 * x;
    for (int i = 0; i < count; ++i, row += 3)
        values[i] = static_cast<DWORD>(row[0] | row[1] << 8 | row[2] << 16);
}

void Write24(uint8_t* row, int x, int count, const DWORD* values) {
    row += 3 * x;
    for (int i = 0; i < count; ++i, row += 3) {
        row[0] = static_cast<uint8_t>(values[i]);
        row[1] = static_cast<uint8_t>(values[i] >> 8);
        row[2] = static_cast<uint8_t>(values[i] >> 16);
    }
}

// Copies whole pixels, spare byte included, and relies on the processor storing a DWORD low byte
// first. Going through memcpy leaves the row free of alignment demands.
void Read32(const uint8_t* row, int x, int count, DWORD* values) {
    memcpy(values, row + 4 * x, 4 * static_cast<size_t>(count));
}

void Write32(uint8_t* row, int x, int count, const DWORD* values) {
    memcpy(row + 4 * x, values, 4 * static_cast<size_t>(count));
}

// The row operations every format has through its values, a piece at a time; formats replace
// the ones their packing does faster.
template <void (*Read)(const uint8_t*, int, int, DWORD*),
          void (*Write)(uint8_t*, int, int, const DWORD*)>
struct ThroughValues {
    // Each piece is read completely before it is written. Count need not be a multiple of kPiece:
    // 600 pixels go as 256, 256 and 88.
    static void Copy(uint8_t* row, int x, const uint8_t* from, int fromX, int count) {
        DWORD values[kPiece];
        for (int i = 0; i < count; i += kPiece) {
            int n = std::min(kPiece, count - i);
            Read(from, fromX + i, n, values);
            Write(row, x + i, n, values);
        }
    }
    static void Pick(uint8_t* row, int x, int count, const uint8_t* from, const int* columns) {
        DWORD values[kPiece];
        for (int i = 0; i < count; i += kPiece) {
            int n = std::min(kPiece, count - i);
            // Columns may repeat, skip or run backwards, so each source pixel is read on its own;
            // only the writing gains from whole pieces.
            for (int k = 0; k < n; ++k)
                Read(from, columns[i + k], 1, &values[k]);
            Write(row, x + i, n, values);
        }
    }
    static void Fill(uint8_t* row, int x, int count, DWORD value) {
        DWORD values[kPiece];
        // The buffer is filled once and reused for every piece. No later piece is longer than the
        // first, so Write never sees an unset value.
        std::fill_n(values, std::min(kPiece, count), value);
        for (int i = 0; i < count; i += kPiece)
            Write(row, x + i, std::min(kPiece, count - i), values);
    }
    static void Expand(uint8_t* row, int x, int count, const uint8_t* bits, int bitX, DWORD zero,
                       DWORD one) {
        DWORD values[kPiece];
        for (int i = 0; i < count; i += kPiece) {
            int n = std::min(kPiece, count - i);
            // The same buffer first holds the bits as 0 or 1 and then the pixel values that
            // replace them.
            ReadPacked<1>(bits, bitX + i, n, values);
            for (int k = 0; k < n; ++k)
                values[k] = values[k] ? one : zero;
            Write(row, x + i, n, values);
        }
    }
    static void Match(uint8_t* bits, int bitX, int count, const uint8_t* row, int x, DWORD mask,
                      DWORD key) {
        DWORD values[kPiece];
        for (int i = 0; i < count; i += kPiece) {
            int n = std::min(kPiece, count - i);
            Read(row, x + i, n, values);
            for (int k = 0; k < n; ++k)
                values[k] = (values[k] & mask) == key ? 1 : 0;
            WritePacked<1>(bits, bitX + i, n, values);
        }
    }
    // Decodes in the caller's own buffer, which must hold count values, so no pieces are needed.
    static void ToArgb(const Surface& s, const uint8_t* row, int x, int count, DWORD* argb) {
        Read(row, x, count, argb);
        for (int i = 0; i < count; ++i)
            argb[i] = ValueToArgb(s, argb[i]);
    }
    // Reads the target back, mixes it as 0xAARRGGBB and encodes the result again with fromColor.
    // In an indexed format that means a colour-table search for each pixel. The mixed alpha is
    // dropped, since a COLORREF has no room for it.
    static void Blend(const Surface& s, uint8_t* row, int x, int count, const DWORD* argb,
                      BYTE constant, bool perPixel) {
        DWORD values[kPiece];
        for (int i = 0; i < count; i += kPiece) {
            int n = std::min(kPiece, count - i);
            Read(row, x + i, n, values);
            for (int k = 0; k < n; ++k) {
                DWORD mixed =
                    BlendPixel(argb[i + k], ValueToArgb(s, values[k]), constant, perPixel);
                values[k] = s.format->fromColor(
                    s, RGB((mixed >> 16) & 0xFF, (mixed >> 8) & 0xFF, mixed & 0xFF));
            }
            Write(row, x + i, n, values);
        }
    }
};

// Packings of whole bytes move their pixels as bytes.
template <int Bytes>
void CopyBytes(uint8_t* row, int x, const uint8_t* from, int fromX, int count) {
    // The offsets are in bytes, scaled from columns; memmove also tolerates source and target
    // ranges that overlap.
    memmove(row + Bytes * x, from + Bytes * fromX, Bytes * static_cast<size_t>(count));
}

// Pixels of less than a byte at the same place in their bytes move as bytes between the
// partial bytes at either end.
template <int Bits>
void CopyPacked(uint8_t* row, int x, const uint8_t* from, int fromX, int count) {
    constexpr int perByte = 8 / Bits;
    // Whole bytes can only be moved if both columns start at the same position within a byte;
    // otherwise each pixel has to shift and the copy goes through values.
    if (x % perByte != fromX % perByte)
        return ThroughValues<ReadPacked<Bits>, WritePacked<Bits>>::Copy(row, x, from, fromX, count);
    DWORD values[perByte];
    // Pixels up to the next byte boundary, or 0 if x is already on one. For one-bit pixels with x
    // = 5, fromX = 13 and count = 20, head is 3, whole is 2 and 1 pixel remains. The minimum with
    // count covers runs that end inside the first byte.
    int head = std::min(count, (perByte - x % perByte) % perByte);
    ReadPacked<Bits>(from, fromX, head, values);
    WritePacked<Bits>(row, x, head, values);
    int whole = (count - head) / perByte;
    memmove(row + (x + head) / perByte, from + (fromX + head) / perByte,
            static_cast<size_t>(whole));
    int done = head + whole * perByte;
    ReadPacked<Bits>(from, fromX + done, count - done, values);
    WritePacked<Bits>(row, x + done, count - done, values);
}

void Fill8(uint8_t* row, int x, int count, DWORD value) {
    memset(row + x, static_cast<int>(value & 0xFF), static_cast<size_t>(count));
}

// Moves each pixel as one DWORD, with x and columns counting pixels, so the spare byte comes
// along. The rows are used as DWORD arrays and must be aligned as such.
void Pick32(uint8_t* row, int x, int count, const uint8_t* from, const int* columns) {
    DWORD* out = reinterpret_cast<DWORD*>(row) + x;
    const DWORD* in = reinterpret_cast<const DWORD*>(from);
    for (int i = 0; i < count; ++i)
        out[i] = in[columns[i]];
}

void Fill32(uint8_t* row, int x, int count, DWORD value) {
    std::fill_n(reinterpret_cast<DWORD*>(row) + x, count, value);
}

// Four pixels of a half byte of bits at once, from a table of the sixteen ways they can be.
void Expand32(uint8_t* row, int x, int count, const uint8_t* bits, int bitX, DWORD zero,
              DWORD one) {
    DWORD* out = reinterpret_cast<DWORD*>(row) + x;
    // The highest of the four bits is the leftmost pixel: n = 10 (binary 1010) gives one, zero,
    // one, zero.
    DWORD quads[16][4];
    for (int n = 0; n < 16; ++n)
        for (int k = 0; k < 4; ++k)
            quads[n][k] = (n >> (3 - k)) & 1 ? one : zero;
    auto single = [&](int i) {
        int column = bitX + i;
        out[i] = (bits[column >> 3] >> (7 - (column & 7))) & 1 ? one : zero;
    };
    int i = 0;
    // Brings the bit column to a byte boundary, because the loop below takes whole bytes and
    // splits each into two table indexes, the high half first.
    for (; i < count && (bitX + i) % 8 != 0; ++i)
        single(i);
    for (const uint8_t* byte = bits + (bitX + i) / 8; i + 8 <= count; i += 8, ++byte) {
        memcpy(out + i, quads[*byte >> 4], sizeof quads[0]);
        memcpy(out + i + 4, quads[*byte & 0x0F], sizeof quads[0]);
    }
    for (; i < count; ++i)
        single(i);
}

// The bits of a byte in the opposite order: the first pixel is a byte's highest bit.
constexpr std::array<uint8_t, 256> kReversed = [] {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 8; ++k)
            if (i & (1 << k))
                table[static_cast<size_t>(i)] |= static_cast<uint8_t>(0x80 >> k);
    return table;
}();

// Yields the same bits as the general Match, but builds whole bytes straight from the comparisons.
// Only the partial bytes at either end go through WritePacked, which preserves the bits around
// them.
void Match32(uint8_t* bits, int bitX, int count, const uint8_t* row, int x, DWORD mask, DWORD key) {
    const DWORD* pixels = reinterpret_cast<const DWORD*>(row) + x;
    auto single = [&](int i) {
        DWORD value = (pixels[i] & mask) == key ? 1 : 0;
        WritePacked<1>(bits, bitX + i, 1, &value);
    };
    int i = 0;
    for (; i < count && (bitX + i) % 8 != 0; ++i)
        single(i);
    uint8_t* byte = bits + (bitX + i) / 8;
#ifdef __SSE2__
    const __m128i masks = _mm_set1_epi32(static_cast<int>(mask));
    const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
    for (; i + 8 <= count; i += 8, ++byte) {
        // The loads are unaligned because the single pixels before may have left i at any offset.
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i + 4));
        // An equal pixel compares to all ones, and the mask gathers the sign bit of each of the
        // four, first pixel in bit 0. Bits in memory run the other way, so the byte is reversed:
        // pixels 0, 1 and 4 matching give 0x13, stored as 0xC8.
        int low =
            _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(first, masks), keys)));
        int high =
            _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(second, masks), keys)));
        *byte = kReversed[static_cast<size_t>(low | high << 4)];
    }
#endif
    // Does all the whole bytes where SSE2 is absent; after the SSE2 loop fewer than 8 pixels
    // remain and this one does not run.
    for (; i + 8 <= count; i += 8, ++byte) {
        unsigned packed = 0;
        for (int k = 0; k < 8; ++k)
            packed |= unsigned((pixels[i + k] & mask) == key) << (7 - k);
        *byte = static_cast<uint8_t>(packed);
    }
    for (; i < count; ++i)
        single(i);
}

// The stored pixel already has the 0xAARRGGBB layout, so a plain copy suffices and the spare byte
// becomes the alpha.
void ToArgbPacked32(const Surface&, const uint8_t* row, int x, int count, DWORD* argb) {
    memcpy(argb, row + 4 * x, 4 * static_cast<size_t>(count));
}

// Mixes the stored values directly, without a detour through COLORREF. Unlike the general Blend,
// it also writes the mixed top byte back to the target.
void BlendPacked32(const Surface&, uint8_t* row, int x, int count, const DWORD* argb, BYTE constant,
                   bool perPixel) {
    DWORD* pixels = reinterpret_cast<DWORD*>(row) + x;
    for (int i = 0; i < count; ++i)
        pixels[i] = BlendPixel(argb[i], pixels[i], constant, perPixel);
}

// The row operations of a format that reads and writes its values with Read and Write; the
// formats below replace those their packing does faster.
template <void (*Read)(const uint8_t*, int, int, DWORD*),
          void (*Write)(uint8_t*, int, int, const DWORD*)>
constexpr Format Through(DWORD (*fromColor)(const Surface&, COLORREF),
                         COLORREF (*toColor)(const Surface&, DWORD)) {
    using Rows = ThroughValues<Read, Write>;
    // The general row operations are bound to Read and Write at compile time, so replacing read or
    // write in the returned table would not change what the other entries do.
    return {.fromColor = fromColor,
            .toColor = toColor,
            .read = Read,
            .write = Write,
            .copy = Rows::Copy,
            .pick = Rows::Pick,
            .fill = Rows::Fill,
            .expand = Rows::Expand,
            .match = Rows::Match,
            .toArgb = Rows::ToArgb,
            .blend = Rows::Blend};
}

template <int Bits> constexpr Format Packed() {
    Format format = Through<ReadPacked<Bits>, WritePacked<Bits>>(NearestIndex, IndexColor);
    format.copy = CopyPacked<Bits>;
    return format;
}

constexpr Format Indexed8() {
    Format format = Through<Read8, Write8>(NearestIndex, IndexColor);
    format.copy = CopyBytes<1>;
    format.fill = Fill8;
    return format;
}

constexpr Format Masked16() {
    Format format = Through<Read16, Write16>(MaskedFromColor, MaskedToColor);
    format.copy = CopyBytes<2>;
    return format;
}

constexpr Format Rgb24() {
    Format format = Through<Read24, Write24>(FromColor24, ToColor24);
    format.copy = CopyBytes<3>;
    return format;
}

// These replacements only move or compare whole values, so they hold for any channel masks.
// Blending and conversion to ARGB depend on where the channels lie and stay general here.
constexpr Format Wide32(DWORD (*fromColor)(const Surface&, COLORREF),
                        COLORREF (*toColor)(const Surface&, DWORD)) {
    Format format = Through<Read32, Write32>(fromColor, toColor);
    format.copy = CopyBytes<4>;
    format.pick = Pick32;
    format.fill = Fill32;
    format.expand = Expand32;
    format.match = Match32;
    return format;
}

// 32 bits as blue, green, red, spare: the value of a pixel is 0x??RRGGBB, the same as 24 bits.
constexpr Format Rgb32() {
    Format format = Wide32(FromColor24, ToColor24);
    format.toArgb = ToArgbPacked32;
    format.blend = BlendPacked32;
    return format;
}

// The addresses of these tables also identify the layouts: DescribeSurface stores one in a
// surface, and SameValues, OneBit and DescribedByMasks compare against them.
const Format kIndexed1 = Packed<1>();
const Format kIndexed4 = Packed<4>();
const Format kIndexed8 = Indexed8();
const Format kMasked16 = Masked16();
const Format kRgb24 = Rgb24();
const Format kRgb32 = Rgb32();
const Format kMasked32 = Wide32(MaskedFromColor, MaskedToColor);

// Takes red first, while RGBQUAD stores blue first; the swap happens here so that the tables below
// read as red, green, blue.
constexpr RGBQUAD Quad(int red, int green, int blue) {
    return RGBQUAD{static_cast<BYTE>(blue), static_cast<BYTE>(green), static_cast<BYTE>(red), 0};
}

const RGBQUAD kMonoTable[2] = {Quad(0, 0, 0), Quad(255, 255, 255)};

// In the first eight entries, bit 0 of the index adds half red, bit 1 half green and bit 2 half
// blue. The order matters, because pixels store these indexes and NearestIndex settles ties by the
// lower one.
const RGBQUAD kVgaTable[16] = {
    Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
    Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(128, 128, 128),
    Quad(192, 192, 192), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
    Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255),
};

// The twenty static colours of the system palette sit at both ends; the entries between them
// spread three bits of red, three of green and two of blue.
struct DefaultTable8 {
    RGBQUAD quads[256];
    DefaultTable8() {
        const RGBQUAD first[10] = {Quad(0, 0, 0),      Quad(128, 0, 0),     Quad(0, 128, 0),
                                   Quad(128, 128, 0),  Quad(0, 0, 128),     Quad(128, 0, 128),
                                   Quad(0, 128, 128),  Quad(192, 192, 192), Quad(192, 220, 192),
                                   Quad(166, 202, 240)};
        const RGBQUAD last[10] = {Quad(255, 251, 240), Quad(160, 160, 164), Quad(128, 128, 128),
                                  Quad(255, 0, 0),     Quad(0, 255, 0),     Quad(255, 255, 0),
                                  Quad(0, 0, 255),     Quad(255, 0, 255),   Quad(0, 255, 255),
                                  Quad(255, 255, 255)};
        // Red comes from the low three bits of the index, green from the next three and blue from
        // the top two. Entry 100 (binary 01100100) becomes red 128, green 128, blue 64.
        for (int i = 0; i < 256; ++i)
            quads[i] = Quad((i & 0x07) << 5, ((i >> 3) & 0x07) << 5, ((i >> 6) & 0x03) << 6);
        // Runs after the spread above and overwrites entries 0 to 9 and 246 to 255.
        for (int i = 0; i < 10; ++i) {
            quads[i] = first[i];
            quads[246 + i] = last[i];
        }
    }
};

// Counting the set bits gives the channel's width only for a single run of bits, which
// DescribeSurface checks first. The mask 0x07E0 gives shift 5 and 6 bits. A zero mask is handled
// apart, since its count of trailing zeros, 32, is no valid shift for a DWORD.
Channel MakeChannel(DWORD mask) {
    if (mask == 0)
        return Channel{0, 0, 0};
    return Channel{mask, std::countr_zero(mask), std::popcount(mask)};
}

bool Contiguous(DWORD mask) {
    if (mask == 0)
        return true;
    // A run of ones moved down to bit 0 shares no bit with its successor: 0x7C00 becomes 0x1F, and
    // 0x1F & 0x20 is 0. A gap leaves something over: 0x5000 becomes 5, and 5 & 6 is 4. For a full
    // mask the addition wraps to 0, which also passes.
    DWORD shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

} // namespace

const RGBQUAD* DefaultColorTable(int bpp) {
    // Built on the first call and kept for the life of the program, so callers may hold the
    // returned pointer but do not own it.
    static const DefaultTable8 table8;
    switch (bpp) {
    case 1:
        return kMonoTable;
    case 4:
        return kVgaTable;
    case 8:
        return table8.quads;
    default:
        return nullptr;
    }
}

// Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, hence 4 units or 16
// bytes. The product is taken in 64 bits so that a large width cannot overflow it.
int StrideOf(int width, int bpp) {
    return static_cast<int>(((static_cast<int64_t>(width) * bpp + 31) / 32) * 4);
}

void Surface::ClearPending() const {
    pendingZero = false;
    // With a negative step the top row has the highest address, so the block starts at the bottom
    // row: for height 3 and step -16, at top - 32. One memset then covers all rows, which lie
    // stride bytes apart without gaps.
    uint8_t* lowest = step > 0 ? top : top + step * (height - 1);
    memset(lowest, 0, static_cast<size_t>(stride) * height);
}

DWORD Surface::ColorBits() const {
    if (bpp <= 8)
        return (1u << bpp) - 1;
    // 24-bit surfaces leave their channels at zero, so the combined masks below would report no
    // colour bits for them.
    if (bpp == 24 || packed32)
        return 0x00FFFFFF;
    return channels[0].mask | channels[1].mask | channels[2].mask;
}

bool DescribeSurface(Surface& surface, int width, int height, int bpp, const DWORD* masks,
                     const RGBQUAD* colors, int colorCount) {
    // Beyond this a bitmap is refused rather than attempted, as a 32-bit process would.
    constexpr int64_t kMaxBytes = int64_t(1) << 28;
    // The limit counts pixels at four bytes each, whatever the bit count: 8192 x 8192 is exactly
    // 2^26 and passes, one more column is refused. It also keeps the stride computed below within
    // an int.
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxBytes / 4)
        return false;
    // Only the layout is set here; top, step and pendingZero remain the caller's to fill in. The
    // checks further down can still refuse after these fields have changed, so a surface must not
    // be used after a false result.
    surface.width = width;
    surface.height = height;
    surface.bpp = bpp;
    surface.stride = StrideOf(width, bpp);
    // Clearing the table and channels lets a Surface be described again without keeping parts of
    // its former layout.
    surface.colors.clear();
    surface.packed32 = false;
    for (Channel& channel : surface.channels)
        channel = Channel{0, 0, 0};
    switch (bpp) {
    case 1:
    case 4:
    case 8: {
        surface.format = bpp == 1 ? &kIndexed1 : bpp == 4 ? &kIndexed4 : &kIndexed8;
        int size = 1 << bpp;
        if (colors == nullptr) {
            colors = DefaultColorTable(bpp);
            colorCount = size;
        }
        // A count that is zero, negative or too large stands for a full table, so the caller's
        // array must then hold all 2^bpp entries, 16 for 4 bits. A smaller valid count is kept,
        // and IndexColor answers black beyond it.
        if (colorCount <= 0 || colorCount > size)
            colorCount = size;
        surface.colors.assign(colors, colors + colorCount);
        return true;
    }
    case 16:
    case 32: {
        static const DWORD k555[3] = {0x7C00, 0x03E0, 0x001F};
        static const DWORD k888[3] = {0xFF0000, 0x00FF00, 0x0000FF};
        // Three zero masks count as none given. If just some are zero, they are kept, and those
        // channels read as 0.
        if (masks == nullptr || (masks[0] | masks[1] | masks[2]) == 0)
            masks = bpp == 16 ? k555 : k888;
        for (int i = 0; i < 3; ++i) {
            // ReduceChannel and ExpandChannel handle a channel as one shifted run of bits, so
            // masks with gaps are refused, as are masks beyond the two bytes of a 16-bit pixel.
            if (!Contiguous(masks[i]) || (bpp == 16 && masks[i] > 0xFFFF))
                return false;
            surface.channels[i] = MakeChannel(masks[i]);
        }
        // Only these exact masks allow the packed ARGB shortcuts; the same channels in another
        // order get kMasked32 and go through the masks.
        surface.packed32 =
            bpp == 32 && masks[0] == k888[0] && masks[1] == k888[1] && masks[2] == k888[2];
        surface.format = bpp == 16 ? &kMasked16 : surface.packed32 ? &kRgb32 : &kMasked32;
        return true;
    }
    case 24:
        surface.format = &kRgb24;
        return true;
    default:
        return false;
    }
}

// Compares only what gives pixel values their meaning; size, stride and row direction may differ.
// Indexed surfaces need equal tables entry by entry, so the same colours in another order do not
// count.
bool SameLayout(const Surface& a, const Surface& b) {
    if (a.bpp != b.bpp)
        return false;
    if (a.bpp <= 8) {
        if (a.colors.size() != b.colors.size())
            return false;
        for (size_t i = 0; i < a.colors.size(); ++i)
            if (FromQuad(a.colors[i]) != FromQuad(b.colors[i]))
                return false;
        return true;
    }
    // 24-bit surfaces have all channels zero and therefore always agree here.
    for (int i = 0; i < 3; ++i)
        if (a.channels[i].mask != b.channels[i].mask)
            return false;
    return true;
}

// Also accepts a 24-bit surface beside a packed 32-bit one: values read from one can be written to
// the other without conversion, though their rows differ in bytes per pixel and cannot be copied
// directly.
bool SameValues(const Surface& a, const Surface& b) {
    auto rgb = [](const Surface& s) { return s.format == &kRgb24 || s.format == &kRgb32; };
    return SameLayout(a, b) || (rgb(a) && rgb(b));
}

bool OneBit(const Surface& surface) {
    return surface.format == &kIndexed1;
}

// Every 16-bit surface counts, even with the default 5-5-5 masks, while indexed and 24-bit ones
// never do.
bool DescribedByMasks(const Surface& surface, bool deviceDependent) {
    return surface.format == &kMasked16 || surface.format == &kMasked32 ||
           (deviceDependent && surface.format == &kRgb32);
}

// Accepts the same bit counts that DescribeSurface has a case for, so a new format has to be added
// in both places.
bool ValidBitCount(int bpp) {
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

} // namespace gdi
