// Block transfers: geometry (mapping modes, mirroring, stretching, clipping to both surfaces),
// the conversion of source pixels into target pixels, and the raster operation on whole rows.
#include <algorithm>
#include <cstring>
#include "gdi.h"

namespace gdi {

namespace {

// For each target pixel on one axis, the source pixel it takes.
struct Axis {
    int first = 0;
    std::vector<int> from;
    bool straight = false; // from[i] == from[0] + i
};

// t0, t1 and s0, s1 are the device edges of the block on the target and the source; a block
// whose edges come in opposite orders on the two sides is flipped.
bool MapAxis(int t0, int t1, int targetSize, int s0, int s1, int sourceSize, bool mirror,
             Axis& axis) {
    bool flip = mirror && ((t1 < t0) != (s1 < s0));
    int64_t tl = std::min(t0, t1), tn = std::abs(int64_t(t1) - t0);
    int64_t sl = std::min(s0, s1), sn = std::abs(int64_t(s1) - s0);
    if (tn == 0 || sn == 0)
        return false;
    int64_t begin = std::max<int64_t>(0, -tl), end = std::min<int64_t>(tn, targetSize - tl);
    axis.from.clear();
    for (int64_t t = begin; t < end; ++t) {
        int64_t u = flip ? tn - 1 - t : t;
        int64_t s = sl + (tn == sn ? u : (2 * u + 1) * sn / (2 * tn));
        if (s < 0 || s >= sourceSize)
            continue;
        if (axis.from.empty())
            axis.first = static_cast<int>(tl + t);
        axis.from.push_back(static_cast<int>(s));
    }
    axis.straight = !flip && tn == sn;
    return !axis.from.empty();
}

// Source pixel values turned into target pixel values.
class Converter {
public:
    // zero and one are the colours a monochrome source takes; key is the source value that
    // becomes 1 in a monochrome target.
    Converter(const Surface& from, bool fromMono, const Surface& to, bool toMono, COLORREF zero,
              COLORREF one, COLORREF key)
        : m_from(from), m_to(to) {
        bool sameValues = SameLayout(from, to) || (Rgb(from) && Rgb(to));
        if (fromMono == toMono && sameValues) {
            m_mode = Mode::Same;
        } else if (fromMono) {
            m_mode = Mode::Table;
            m_table.push_back(to.format->fromColor(to, zero));
            m_table.push_back(to.format->fromColor(to, one));
        } else if (toMono) {
            m_mode = Mode::Key;
            m_mask = from.ColorBits();
            m_key = from.format->fromColor(from, key) & m_mask;
        } else if (from.bpp <= 8) {
            m_mode = Mode::Table;
            for (size_t i = 0; i < (size_t(1) << from.bpp); ++i)
                m_table.push_back(to.format->fromColor(to, from.format->toColor(from, DWORD(i))));
        } else {
            m_mode = to.bpp <= 8 ? Mode::Cached : Mode::Color;
            if (m_mode == Mode::Cached)
                m_cache.assign(kCacheSize, CacheEntry{0, 0, false});
        }
    }

    bool Same() const { return m_mode == Mode::Same; }
    // The two target values of a monochrome source.
    bool Expands(DWORD& zero, DWORD& one) const {
        if (m_mode != Mode::Table || m_table.size() != 2)
            return false;
        zero = m_table[0];
        one = m_table[1];
        return true;
    }
    // The source value, under the mask, that becomes 1 in a monochrome target.
    bool Keys(DWORD& mask, DWORD& key) const {
        mask = m_mask;
        key = m_key;
        return m_mode == Mode::Key;
    }

    void Convert(DWORD* values, int count) {
        switch (m_mode) {
        case Mode::Same:
            return;
        case Mode::Table:
            for (int i = 0; i < count; ++i)
                values[i] = m_table[values[i] & (m_table.size() - 1)];
            return;
        case Mode::Key:
            for (int i = 0; i < count; ++i)
                values[i] = (values[i] & m_mask) == m_key ? 1 : 0;
            return;
        case Mode::Color:
            for (int i = 0; i < count; ++i)
                values[i] = m_to.format->fromColor(m_to, m_from.format->toColor(m_from, values[i]));
            return;
        case Mode::Cached:
            for (int i = 0; i < count; ++i) {
                CacheEntry& entry = m_cache[(values[i] * 2654435761u) >> (32 - kCacheBits)];
                if (!entry.valid || entry.in != values[i]) {
                    entry = CacheEntry{
                        values[i],
                        m_to.format->fromColor(m_to, m_from.format->toColor(m_from, values[i])),
                        true};
                }
                values[i] = entry.out;
            }
            return;
        }
    }

private:
    static bool Rgb(const Surface& s) { return s.bpp == 24 || s.packed32; }
    enum class Mode { Same, Table, Key, Color, Cached };
    struct CacheEntry {
        DWORD in;
        DWORD out;
        bool valid;
    };
    static constexpr int kCacheBits = 12;
    static constexpr size_t kCacheSize = size_t(1) << kCacheBits;

    const Surface& m_from;
    const Surface& m_to;
    Mode m_mode = Mode::Same;
    std::vector<DWORD> m_table;
    std::vector<CacheEntry> m_cache;
    DWORD m_mask = 0;
    DWORD m_key = 0;
};

uint8_t Rop2ToRop3(int rop2) {
    int table = (rop2 - 1) & 0x0F; // bit (pen * 2 + target)
    uint8_t index = 0;
    for (int k = 0; k < 8; ++k) {
        int pen = (k >> 2) & 1, target = k & 1;
        if (table & (1 << (pen * 2 + target)))
            index |= static_cast<uint8_t>(1 << k);
    }
    return index;
}

// Runs the operation over target row y from column x: in place for 32-bit rows, through a
// buffer otherwise.
void ApplyToRow(const Surface& target, int x, int y, int count, uint8_t index, const DWORD* source,
                DWORD pattern, std::vector<DWORD>& buffer) {
    if (target.bpp == 32) {
        ApplyRop3(index, reinterpret_cast<DWORD*>(target.Row(y)) + x, source, pattern, count);
        return;
    }
    if (index == 0xCC) {
        target.format->write(target, x, y, count, source);
        return;
    }
    buffer.resize(static_cast<size_t>(count));
    if (Rop3UsesTarget(index))
        target.format->read(target, x, y, count, buffer.data());
    ApplyRop3(index, buffer.data(), source, pattern, count);
    target.format->write(target, x, y, count, buffer.data());
}

struct Snapshot {
    Surface surface;
    std::vector<uint8_t> bytes;
};

// A source that is also the target is read from a copy, so that no row is read after it was
// written.
void TakeSnapshot(const Surface& from, Snapshot& copy) {
    copy.surface = from;
    copy.bytes.resize(static_cast<size_t>(from.stride) * from.height);
    for (int y = 0; y < from.height; ++y)
        memcpy(copy.bytes.data() + static_cast<size_t>(y) * from.stride, from.Row(y),
               static_cast<size_t>(from.stride));
    copy.surface.top = copy.bytes.data();
    copy.surface.step = from.stride;
    copy.surface.pendingZero = false;
}

// Masks are made and applied between monochrome and 32-bit rows; these go straight between
// bits and pixel values instead of through rows of one value per pixel.
bool TransferMonochrome(const Surface& from, const Surface& to, const Axis& columns,
                        const Axis& rows, int first, uint8_t index, DWORD pattern,
                        const Converter& converter, std::vector<DWORD>& buffer) {
    const int count = static_cast<int>(columns.from.size());
    if (!columns.straight)
        return false;
    DWORD zero = 0, one = 0, mask = 0, key = 0;
    if (from.bpp == 1 && to.bpp == 32 && converter.Expands(zero, one)) {
        // The eight values of every byte of bits, so that whole bytes expand by copying.
        std::vector<DWORD> expanded(256 * 8);
        for (int byte = 0; byte < 256; ++byte)
            for (int k = 0; k < 8; ++k)
                expanded[static_cast<size_t>(byte * 8 + k)] = (byte >> (7 - k)) & 1 ? one : zero;
        buffer.resize(static_cast<size_t>(count));
        for (size_t j = 0; j < rows.from.size(); ++j) {
            const uint8_t* bits = from.Row(rows.from[j]);
            auto single = [&](int i) {
                const int column = first + i;
                buffer[static_cast<size_t>(i)] =
                    (bits[column >> 3] >> (7 - (column & 7))) & 1 ? one : zero;
            };
            int i = 0;
            for (; i < count && (first + i) % 8 != 0; ++i)
                single(i);
            for (; i + 8 <= count; i += 8)
                memcpy(&buffer[static_cast<size_t>(i)],
                       &expanded[static_cast<size_t>(bits[(first + i) >> 3]) * 8],
                       8 * sizeof(DWORD));
            for (; i < count; ++i)
                single(i);
            ApplyRop3(index,
                      reinterpret_cast<DWORD*>(to.Row(rows.first + static_cast<int>(j))) +
                          columns.first,
                      buffer.data(), pattern, count);
        }
        return true;
    }
    const int bytes = count / 8;
    if (from.bpp == 32 && to.bpp == 1 && index == 0xCC && converter.Keys(mask, key) &&
        columns.first % 8 == 0) {
        for (size_t j = 0; j < rows.from.size(); ++j) {
            const DWORD* pixels = reinterpret_cast<const DWORD*>(from.Row(rows.from[j])) + first;
            uint8_t* bits = to.Row(rows.first + static_cast<int>(j)) + columns.first / 8;
            for (int b = 0; b < bytes; ++b) {
                unsigned byte = 0;
                for (int k = 0; k < 8; ++k)
                    byte |= unsigned((pixels[8 * b + k] & mask) == key) << (7 - k);
                bits[b] = static_cast<uint8_t>(byte);
            }
            for (int i = 8 * bytes; i < count; ++i) {
                DWORD value = (pixels[i] & mask) == key ? 1 : 0;
                to.format->write(to, columns.first + i, rows.first + static_cast<int>(j), 1,
                                 &value);
            }
        }
        return true;
    }
    if (from.bpp == 1 && to.bpp == 1 && converter.Same() && first % 8 == 0 &&
        columns.first % 8 == 0) {
        // Raster operations work bit by bit: whole bytes go through them 32 pixels at a time.
        const size_t words = (static_cast<size_t>(bytes) + 3) / 4;
        std::vector<DWORD> source(words), target(words);
        const DWORD wide = pattern ? ~0u : 0u;
        for (size_t j = 0; j < rows.from.size(); ++j) {
            const int row = rows.first + static_cast<int>(j);
            uint8_t* bits = to.Row(row) + columns.first / 8;
            if (bytes > 0) {
                memcpy(source.data(), from.Row(rows.from[j]) + first / 8,
                       static_cast<size_t>(bytes));
                memcpy(target.data(), bits, static_cast<size_t>(bytes));
                ApplyRop3(index, target.data(), source.data(), wide, static_cast<int>(words));
                memcpy(bits, target.data(), static_cast<size_t>(bytes));
            }
            for (int i = 8 * bytes; i < count; ++i) {
                DWORD s = 0, d = 0;
                from.format->read(from, first + i, rows.from[j], 1, &s);
                to.format->read(to, columns.first + i, row, 1, &d);
                ApplyRop3(index, &d, &s, pattern, 1);
                to.format->write(to, columns.first + i, row, 1, &d);
            }
        }
        return true;
    }
    return false;
}

} // namespace

BOOL Transfer(Dc& target, int x, int y, int width, int height, Dc* source, int sourceX, int sourceY,
              int sourceWidth, int sourceHeight, DWORD rop) {
    uint8_t index = static_cast<uint8_t>(rop >> 16);
    bool useSource = Rop3UsesSource(index);
    if (useSource && source == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const Surface& to = target.Target();
    POINT t0 = EdgeToDevice(target, x, y), t1 = EdgeToDevice(target, x + width, y + height);
    Axis columns, rows;
    if (useSource) {
        const Surface& from = source->Target();
        POINT s0 = EdgeToDevice(*source, sourceX, sourceY);
        POINT s1 = EdgeToDevice(*source, sourceX + sourceWidth, sourceY + sourceHeight);
        bool mirror =
            !(rop & NOMIRRORBITMAP) && !(target.layout & LAYOUT_BITMAPORIENTATIONPRESERVED);
        if (!MapAxis(t0.x, t1.x, to.width, s0.x, s1.x, from.width, mirror, columns) ||
            !MapAxis(t0.y, t1.y, to.height, s0.y, s1.y, from.height, true, rows))
            return TRUE;
    } else if (!MapAxis(t0.x, t1.x, to.width, t0.x, t1.x, to.width, false, columns) ||
               !MapAxis(t0.y, t1.y, to.height, t0.y, t1.y, to.height, false, rows)) {
        return TRUE;
    }

    DWORD pattern = 0;
    if (Rop3UsesPattern(index)) {
        if (target.brush == nullptr || target.brush->log.lbStyle == BS_NULL)
            return TRUE;
        pattern = to.format->fromColor(to, target.brush->log.lbColor);
    }
    int count = static_cast<int>(columns.from.size());
    // Zeros still owed to reused memory need not be written when every pixel is replaced
    // without being read.
    bool whole = columns.first == 0 && count == to.width && rows.first == 0 &&
                 static_cast<int>(rows.from.size()) == to.height;
    if (whole && !Rop3UsesTarget(index) && (!useSource || source->Target().top != to.top))
        to.pendingZero = false;
    std::vector<DWORD> targetBuffer;
    if (!useSource) {
        for (size_t j = 0; j < rows.from.size(); ++j)
            ApplyToRow(to, columns.first, rows.first + static_cast<int>(j), count, index, nullptr,
                       pattern, targetBuffer);
        return TRUE;
    }

    Snapshot snapshot;
    const Surface* fromPtr = &source->Target();
    if (fromPtr->top == to.top) {
        TakeSnapshot(*fromPtr, snapshot);
        fromPtr = &snapshot.surface;
    }
    const Surface& from = *fromPtr;
    Converter converter(from, source->bitmap->Monochrome(), to, target.bitmap->Monochrome(),
                        target.text, target.background, source->background);
    int first = *std::min_element(columns.from.begin(), columns.from.end());
    int last = *std::max_element(columns.from.begin(), columns.from.end());
    int span = last - first + 1;

    // Same layout, straight and whole bytes: rows are copied as they are, and whole rows of
    // two surfaces with equal strides as one block.
    if (index == 0xCC && converter.Same() && columns.straight && from.bpp == to.bpp &&
        from.bpp % 8 == 0) {
        size_t bytesPerPixel = static_cast<size_t>(from.bpp / 8);
        size_t rowCount = rows.from.size();
        if (rows.straight && count == from.width && count == to.width && from.stride == to.stride &&
            from.step == to.step) {
            int lastTarget = rows.first + static_cast<int>(rowCount) - 1;
            int lastSource = rows.from[0] + static_cast<int>(rowCount) - 1;
            uint8_t* targetLow = to.step > 0 ? to.Row(rows.first) : to.Row(lastTarget);
            const uint8_t* sourceLow =
                from.step > 0 ? from.Row(rows.from[0]) : from.Row(lastSource);
            memmove(targetLow, sourceLow, rowCount * static_cast<size_t>(to.stride));
            return TRUE;
        }
        for (size_t j = 0; j < rowCount; ++j)
            memmove(to.Row(rows.first + static_cast<int>(j)) + columns.first * bytesPerPixel,
                    from.Row(rows.from[j]) + first * bytesPerPixel, count * bytesPerPixel);
        return TRUE;
    }

    if (TransferMonochrome(from, to, columns, rows, first, index, pattern, converter, targetBuffer))
        return TRUE;
    std::vector<DWORD> spanBuffer(static_cast<size_t>(span)), sourceRow(static_cast<size_t>(count));
    for (size_t j = 0; j < rows.from.size(); ++j) {
        const DWORD* values;
        if (columns.straight && converter.Same() && from.bpp == 32) {
            values = reinterpret_cast<const DWORD*>(from.Row(rows.from[j])) + first;
        } else {
            from.format->read(from, first, rows.from[j], span, spanBuffer.data());
            converter.Convert(spanBuffer.data(), span);
            if (columns.straight) {
                values = spanBuffer.data();
            } else {
                for (int i = 0; i < count; ++i)
                    sourceRow[static_cast<size_t>(i)] =
                        spanBuffer[static_cast<size_t>(columns.from[i] - first)];
                values = sourceRow.data();
            }
        }
        ApplyToRow(to, columns.first, rows.first + static_cast<int>(j), count, index, values,
                   pattern, targetBuffer);
    }
    return TRUE;
}

void CopyPixels(const Surface& from, int fromY, const Surface& to, int toY, int width, int rows) {
    Converter converter(from, false, to, false, 0, 0, 0);
    std::vector<DWORD> values(static_cast<size_t>(width));
    for (int j = 0; j < rows; ++j) {
        from.format->read(from, 0, fromY + j, width, values.data());
        converter.Convert(values.data(), width);
        to.format->write(to, 0, toY + j, width, values.data());
    }
}

void FillDeviceRect(Dc& dc, int x0, int y0, int x1, int y1, COLORREF colour, int rop2) {
    const Surface& to = dc.Target();
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, to.width);
    y1 = std::min(y1, to.height);
    if (x0 >= x1 || y0 >= y1)
        return;
    uint8_t index = Rop2ToRop3(rop2);
    DWORD pattern = to.format->fromColor(to, colour);
    std::vector<DWORD> buffer;
    for (int y = y0; y < y1; ++y)
        ApplyToRow(to, x0, y, x1 - x0, index, nullptr, pattern, buffer);
}

BOOL FillLogicalRect(Dc& dc, const RECT& rect, Brush* brush) {
    if (brush == nullptr)
        return FALSE;
    if (brush->log.lbStyle == BS_NULL)
        return TRUE;
    POINT a = EdgeToDevice(dc, rect.left, rect.top), b = EdgeToDevice(dc, rect.right, rect.bottom);
    FillDeviceRect(dc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                   std::max(a.y, b.y), brush->log.lbColor, R2_COPYPEN);
    return TRUE;
}

} // namespace gdi

using namespace gdi;

BOOL WINAPI BitBlt(HDC targetHandle, int x, int y, int width, int height, HDC sourceHandle,
                   int sourceX, int sourceY, DWORD rop) {
    return StretchBlt(targetHandle, x, y, width, height, sourceHandle, sourceX, sourceY, width,
                      height, rop);
}

BOOL WINAPI StretchBlt(HDC targetHandle, int x, int y, int width, int height, HDC sourceHandle,
                       int sourceX, int sourceY, int sourceWidth, int sourceHeight, DWORD rop) {
    Guard guard(EngineLock());
    Dc* target = Lookup<Dc>(targetHandle);
    if (target == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return Transfer(*target, x, y, width, height, Lookup<Dc>(sourceHandle), sourceX, sourceY,
                    sourceWidth, sourceHeight, rop);
}

BOOL WINAPI PatBlt(HDC dcHandle, int x, int y, int width, int height, DWORD rop) {
    Guard guard(EngineLock());
    Dc* dc = Lookup<Dc>(dcHandle);
    if (dc == nullptr || Rop3UsesSource(static_cast<uint8_t>(rop >> 16))) {
        SetLastError(dc == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Transfer(*dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

namespace {

// Pixels as 0xAARRGGBB, the layout of a 32-bit row.
DWORD ToArgb(const Surface& s, DWORD value) {
    if (s.packed32)
        return value;
    COLORREF c = s.format->toColor(s, value);
    DWORD alpha = s.bpp == 32 ? value & 0xFF000000 : 0;
    return alpha | static_cast<DWORD>(GetRValue(c)) << 16 | static_cast<DWORD>(GetGValue(c)) << 8 |
           GetBValue(c);
}

DWORD FromArgb(const Surface& s, DWORD argb) {
    if (s.packed32)
        return argb;
    return s.format->fromColor(s, RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
}

DWORD Scale(DWORD value, DWORD factor) {
    return (value * factor + 127) / 255;
}

// Constant alpha mixes source and target; per-pixel alpha adds a premultiplied source to what
// the source leaves of the target, saturating at full intensity.
DWORD Blend(DWORD source, DWORD target, BYTE constant, bool perPixel) {
    DWORD out = 0;
    if (!perPixel) {
        for (int shift = 0; shift < 32; shift += 8) {
            DWORD s = (source >> shift) & 0xFF, t = (target >> shift) & 0xFF;
            out |= ((s * constant + t * (255u - constant) + 127) / 255) << shift;
        }
        return out;
    }
    DWORD alpha = Scale(source >> 24, constant);
    for (int shift = 0; shift < 32; shift += 8) {
        DWORD s = Scale((source >> shift) & 0xFF, constant), t = (target >> shift) & 0xFF;
        DWORD v = s + Scale(t, 255 - alpha);
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

} // namespace

BOOL WINAPI AlphaBlend(HDC targetHandle, int x, int y, int width, int height, HDC sourceHandle,
                       int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                       BLENDFUNCTION blend) {
    Guard guard(EngineLock());
    Dc* target = Lookup<Dc>(targetHandle);
    Dc* source = Lookup<Dc>(sourceHandle);
    if (target == nullptr || source == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const Surface& to = target->Target();
    const Surface& from = source->Target();
    bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    POINT s0 = EdgeToDevice(*source, sourceX, sourceY);
    POINT s1 = EdgeToDevice(*source, sourceX + sourceWidth, sourceY + sourceHeight);
    // The source block must lie inside the source bitmap.
    if (blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 || sourceWidth < 0 ||
        sourceHeight < 0 || std::min(s0.x, s1.x) < 0 || std::max(s0.x, s1.x) > from.width ||
        std::min(s0.y, s1.y) < 0 || std::max(s0.y, s1.y) > from.height ||
        (perPixel && from.bpp != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINT t0 = EdgeToDevice(*target, x, y), t1 = EdgeToDevice(*target, x + width, y + height);
    Axis columns, rows;
    if (!MapAxis(t0.x, t1.x, to.width, s0.x, s1.x, from.width, true, columns) ||
        !MapAxis(t0.y, t1.y, to.height, s0.y, s1.y, from.height, true, rows))
        return TRUE;
    Snapshot snapshot;
    const Surface* fromPtr = &from;
    if (from.top == to.top) {
        TakeSnapshot(from, snapshot);
        fromPtr = &snapshot.surface;
    }
    int count = static_cast<int>(columns.from.size());
    int first = *std::min_element(columns.from.begin(), columns.from.end());
    int last = *std::max_element(columns.from.begin(), columns.from.end());
    std::vector<DWORD> sourceRow(static_cast<size_t>(last - first + 1));
    std::vector<DWORD> targetRow(static_cast<size_t>(count));
    for (size_t j = 0; j < rows.from.size(); ++j) {
        int row = rows.first + static_cast<int>(j);
        fromPtr->format->read(*fromPtr, first, rows.from[j], last - first + 1, sourceRow.data());
        to.format->read(to, columns.first, row, count, targetRow.data());
        for (int i = 0; i < count; ++i) {
            DWORD s = ToArgb(*fromPtr, sourceRow[static_cast<size_t>(columns.from[i] - first)]);
            DWORD& t = targetRow[static_cast<size_t>(i)];
            t = FromArgb(to, Blend(s, ToArgb(to, t), blend.SourceConstantAlpha, perPixel));
        }
        to.format->write(to, columns.first, row, count, targetRow.data());
    }
    return TRUE;
}
