// Pixel formats: one function table per layout of a row in memory.
#include <bit>
#include <cstring>
#include "gdi.h"

namespace gdi {

namespace {

COLORREF FromQuad(const RGBQUAD& quad) {
    return RGB(quad.rgbRed, quad.rgbGreen, quad.rgbBlue);
}

// Exact matches first, then the nearest by squared distance; ties keep the lower index.
DWORD NearestIndex(const Surface& surface, COLORREF colour) {
    int red = GetRValue(colour), green = GetGValue(colour), blue = GetBValue(colour);
    DWORD best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < surface.colors.size(); ++i) {
        const RGBQUAD& quad = surface.colors[i];
        int dr = quad.rgbRed - red, dg = quad.rgbGreen - green, db = quad.rgbBlue - blue;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = static_cast<DWORD>(i);
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    return best;
}

COLORREF IndexColor(const Surface& surface, DWORD value) {
    return value < surface.colors.size() ? FromQuad(surface.colors[value]) : RGB(0, 0, 0);
}

template <int Bits> void ReadIndexed(const Surface& s, int x, int y, int count, DWORD* values) {
    const uint8_t* row = s.Row(y);
    constexpr int perByte = 8 / Bits;
    constexpr DWORD mask = (1u << Bits) - 1;
    for (int i = 0; i < count; ++i) {
        int column = x + i;
        int shift = 8 - Bits * (column % perByte + 1);
        values[i] = (row[column / perByte] >> shift) & mask;
    }
}

template <int Bits>
void WriteIndexed(const Surface& s, int x, int y, int count, const DWORD* values) {
    uint8_t* row = s.Row(y);
    constexpr int perByte = 8 / Bits;
    constexpr DWORD mask = (1u << Bits) - 1;
    for (int i = 0; i < count; ++i) {
        int column = x + i;
        int shift = 8 - Bits * (column % perByte + 1);
        uint8_t& byte = row[column / perByte];
        byte = static_cast<uint8_t>((byte & ~(mask << shift)) | ((values[i] & mask) << shift));
    }
}

// One bit per pixel, eight at a time between the partial bytes at either end.
void Read1(const Surface& s, int x, int y, int count, DWORD* values) {
    const uint8_t* row = s.Row(y);
    int i = 0;
    for (; i < count && (x + i) % 8 != 0; ++i)
        values[i] = (row[(x + i) / 8] >> (7 - (x + i) % 8)) & 1;
    const uint8_t* byte = row + (x + i) / 8;
    for (; i + 8 <= count; i += 8, ++byte)
        for (int bit = 0; bit < 8; ++bit)
            values[i + bit] = (*byte >> (7 - bit)) & 1;
    for (; i < count; ++i)
        values[i] = (row[(x + i) / 8] >> (7 - (x + i) % 8)) & 1;
}

void Write1(const Surface& s, int x, int y, int count, const DWORD* values) {
    uint8_t* row = s.Row(y);
    auto one = [row](int column, DWORD value) {
        uint8_t mask = static_cast<uint8_t>(0x80 >> (column % 8));
        uint8_t& byte = row[column / 8];
        byte = static_cast<uint8_t>((value & 1) ? byte | mask : byte & ~mask);
    };
    int i = 0;
    for (; i < count && (x + i) % 8 != 0; ++i)
        one(x + i, values[i]);
    uint8_t* byte = row + (x + i) / 8;
    for (; i + 8 <= count; i += 8, ++byte) {
        unsigned packed = 0;
        for (int bit = 0; bit < 8; ++bit)
            packed |= (values[i + bit] & 1) << (7 - bit);
        *byte = static_cast<uint8_t>(packed);
    }
    for (; i < count; ++i)
        one(x + i, values[i]);
}

void Read8(const Surface& s, int x, int y, int count, DWORD* values) {
    const uint8_t* row = s.Row(y) + x;
    for (int i = 0; i < count; ++i)
        values[i] = row[i];
}

void Write8(const Surface& s, int x, int y, int count, const DWORD* values) {
    uint8_t* row = s.Row(y) + x;
    for (int i = 0; i < count; ++i)
        row[i] = static_cast<uint8_t>(values[i]);
}

DWORD ReduceChannel(int value, const Channel& channel) {
    DWORD bits = channel.bits >= 8 ? static_cast<DWORD>(value) << (channel.bits - 8)
                                   : static_cast<DWORD>(value) >> (8 - channel.bits);
    return (bits << channel.shift) & channel.mask;
}

// Narrow channels are widened by repeating their bits, so that full scale stays full scale.
int ExpandChannel(DWORD value, const Channel& channel) {
    if (channel.bits == 0)
        return 0;
    DWORD bits = (value & channel.mask) >> channel.shift;
    if (channel.bits >= 8)
        return static_cast<int>(bits >> (channel.bits - 8));
    DWORD out = 0;
    int have = 0;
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

void Read16(const Surface& s, int x, int y, int count, DWORD* values) {
    const uint8_t* row = s.Row(y) + 2 * x;
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<DWORD>(row[2 * i] | row[2 * i + 1] << 8);
}

void Write16(const Surface& s, int x, int y, int count, const DWORD* values) {
    uint8_t* row = s.Row(y) + 2 * x;
    for (int i = 0; i < count; ++i) {
        row[2 * i] = static_cast<uint8_t>(values[i]);
        row[2 * i + 1] = static_cast<uint8_t>(values[i] >> 8);
    }
}

DWORD FromColor24(const Surface&, COLORREF colour) {
    return static_cast<DWORD>(GetBValue(colour) | GetGValue(colour) << 8 | GetRValue(colour) << 16);
}

COLORREF ToColor24(const Surface&, DWORD value) {
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

void Read24(const Surface& s, int x, int y, int count, DWORD* values) {
    const uint8_t* row = s.Row(y) + 3 * x;
    for (int i = 0; i < count; ++i, row += 3)
        values[i] = static_cast<DWORD>(row[0] | row[1] << 8 | row[2] << 16);
}

void Write24(const Surface& s, int x, int y, int count, const DWORD* values) {
    uint8_t* row = s.Row(y) + 3 * x;
    for (int i = 0; i < count; ++i, row += 3) {
        row[0] = static_cast<uint8_t>(values[i]);
        row[1] = static_cast<uint8_t>(values[i] >> 8);
        row[2] = static_cast<uint8_t>(values[i] >> 16);
    }
}

void Read32(const Surface& s, int x, int y, int count, DWORD* values) {
    memcpy(values, s.Row(y) + 4 * x, 4 * static_cast<size_t>(count));
}

void Write32(const Surface& s, int x, int y, int count, const DWORD* values) {
    memcpy(s.Row(y) + 4 * x, values, 4 * static_cast<size_t>(count));
}

const Format kIndexed1 = {NearestIndex, IndexColor, Read1, Write1};
const Format kIndexed4 = {NearestIndex, IndexColor, ReadIndexed<4>, WriteIndexed<4>};
const Format kIndexed8 = {NearestIndex, IndexColor, Read8, Write8};
const Format kMasked16 = {MaskedFromColor, MaskedToColor, Read16, Write16};
const Format kRgb24 = {FromColor24, ToColor24, Read24, Write24};
// 32 bits as blue, green, red, spare: the value of a pixel is 0x??RRGGBB, the same as 24 bits.
const Format kRgb32 = {FromColor24, ToColor24, Read32, Write32};
const Format kMasked32 = {MaskedFromColor, MaskedToColor, Read32, Write32};

constexpr RGBQUAD Quad(int red, int green, int blue) {
    return RGBQUAD{static_cast<BYTE>(blue), static_cast<BYTE>(green), static_cast<BYTE>(red), 0};
}

const RGBQUAD kMonoTable[2] = {Quad(0, 0, 0), Quad(255, 255, 255)};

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
        for (int i = 0; i < 256; ++i)
            quads[i] = Quad((i & 0x07) << 5, ((i >> 3) & 0x07) << 5, ((i >> 6) & 0x03) << 6);
        for (int i = 0; i < 10; ++i) {
            quads[i] = first[i];
            quads[246 + i] = last[i];
        }
    }
};

Channel MakeChannel(DWORD mask) {
    if (mask == 0)
        return Channel{0, 0, 0};
    return Channel{mask, std::countr_zero(mask), std::popcount(mask)};
}

bool Contiguous(DWORD mask) {
    if (mask == 0)
        return true;
    DWORD shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

} // namespace

const RGBQUAD* DefaultColorTable(int bpp) {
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

int StrideOf(int width, int bpp) {
    return static_cast<int>(((static_cast<int64_t>(width) * bpp + 31) / 32) * 4);
}

void Surface::ClearPending() const {
    pendingZero = false;
    uint8_t* lowest = step > 0 ? top : top + step * (height - 1);
    memset(lowest, 0, static_cast<size_t>(stride) * height);
}

DWORD Surface::ColorBits() const {
    if (bpp <= 8)
        return (1u << bpp) - 1;
    if (bpp == 24 || packed32)
        return 0x00FFFFFF;
    return channels[0].mask | channels[1].mask | channels[2].mask;
}

bool DescribeSurface(Surface& surface, int width, int height, int bpp, const DWORD* masks,
                     const RGBQUAD* colors, int colorCount) {
    // Beyond this a bitmap is refused rather than attempted, as a 32-bit process would.
    constexpr int64_t kMaxBytes = int64_t(1) << 28;
    if (width <= 0 || height <= 0 || int64_t(width) * 4 * height > kMaxBytes)
        return false;
    surface.width = width;
    surface.height = height;
    surface.bpp = bpp;
    surface.stride = StrideOf(width, bpp);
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
        if (colorCount <= 0 || colorCount > size)
            colorCount = size;
        surface.colors.assign(colors, colors + colorCount);
        return true;
    }
    case 16:
    case 32: {
        static const DWORD k555[3] = {0x7C00, 0x03E0, 0x001F};
        static const DWORD k888[3] = {0xFF0000, 0x00FF00, 0x0000FF};
        if (masks == nullptr || (masks[0] | masks[1] | masks[2]) == 0)
            masks = bpp == 16 ? k555 : k888;
        for (int i = 0; i < 3; ++i) {
            if (!Contiguous(masks[i]) || (bpp == 16 && masks[i] > 0xFFFF))
                return false;
            surface.channels[i] = MakeChannel(masks[i]);
        }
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
    for (int i = 0; i < 3; ++i)
        if (a.channels[i].mask != b.channels[i].mask)
            return false;
    return true;
}

} // namespace gdi
