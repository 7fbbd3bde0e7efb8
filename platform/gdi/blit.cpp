// Block transfers: geometry (mapping modes, mirroring, stretching, clipping to both surfaces),
// then for each target row the source pixels in the target's format, and the raster operation
// on the bytes of the row.
#include <algorithm>
#include <climits>
#include <cstring>
#include "gdi.h"

namespace gdi {

namespace {

// For each target pixel on one axis, the source pixel it takes and the source pixels it stands
// for. Both blocks are walked from the edge their extents start on, so that a block whose
// extents differ in sign is flipped, and paired pixel by pixel as Windows pairs them: a
// shrinking block takes runs of source pixels, the last of each run along a row and the first
// down a column; a growing one repeats the source pixel nearest each target pixel's centre.
struct Axis {
    int first = 0;               // the first target pixel drawn
    std::vector<int> from;       // the source pixel each of them takes
    std::vector<int> begin, end; // the source pixels each of them covers
    bool straight = false;       // from[i] == from[0] + i
    bool shrinks = false;
    // Walked in order, target pixel k covers [k sourceSpan, (k + 1) sourceSpan) / targetSpan
    // of the source's walk, which starts at sourceLow or at its last pixel.
    int64_t sourceLow = 0, sourceSpan = 0, targetSpan = 0, firstStep = 0;
    bool sourceForward = true, targetForward = true;

    int64_t Step(int i) const { return targetForward ? firstStep + i : firstStep - i; }
    int64_t Position(int64_t source) const {
        return sourceForward ? source - sourceLow : sourceLow + sourceSpan - 1 - source;
    }
};

// The start of run k when `count` source pixels shrink into `runs`, rounded half up.
int64_t RunStart(int64_t k, int64_t count, int64_t runs) {
    return (2 * k * count + runs) / (2 * runs);
}

// t0, t1 and s0, s1 are the device edges of the block on the target and the source. Without
// mirroring both are walked forwards.
bool MapAxis(int t0, int t1, int targetSize, int s0, int s1, int sourceSize, bool mirror,
             bool vertical, Axis& axis) {
    int64_t tl = std::min(t0, t1), tn = std::abs(int64_t(t1) - t0);
    int64_t sl = std::min(s0, s1), sn = std::abs(int64_t(s1) - s0);
    if (tn == 0 || sn == 0)
        return false;
    axis = Axis{};
    axis.sourceForward = !mirror || s1 > s0;
    axis.targetForward = !mirror || t1 > t0;
    axis.shrinks = tn < sn;
    axis.sourceLow = sl;
    axis.sourceSpan = sn;
    axis.targetSpan = tn;
    auto absolute = [&](int64_t p) { return axis.sourceForward ? sl + p : sl + sn - 1 - p; };
    int64_t begin = std::max<int64_t>(0, -tl), end = std::min<int64_t>(tn, targetSize - tl);
    axis.from.reserve(static_cast<size_t>(std::max<int64_t>(end - begin, 0)));
    axis.begin.reserve(axis.from.capacity());
    axis.end.reserve(axis.from.capacity());
    for (int64_t t = begin; t < end; ++t) {
        const int64_t k = axis.targetForward ? t : tn - 1 - t;
        int64_t low, high, p; // positions along the source's walk
        if (tn == sn) {
            low = p = k;
            high = k + 1;
        } else if (!axis.shrinks) {
            low = p = ((2 * k + 1) * sn - 1) / (2 * tn);
            high = low + 1;
        } else {
            low = RunStart(k, sn, tn);
            high = RunStart(k + 1, sn, tn);
            p = vertical ? low : high - 1;
        }
        // A run that reaches past the source keeps the pixel it would take among those inside.
        int64_t a = absolute(low), b = absolute(high - 1);
        int64_t first = std::max<int64_t>(std::min(a, b), 0);
        int64_t last = std::min<int64_t>(std::max(a, b), sourceSize - 1);
        if (first > last)
            continue;
        const int64_t s = std::clamp(absolute(p), first, last);
        if (axis.from.empty()) {
            axis.first = static_cast<int>(tl + t);
            axis.firstStep = k;
        }
        axis.from.push_back(static_cast<int>(s));
        axis.begin.push_back(static_cast<int>(first));
        axis.end.push_back(static_cast<int>(last + 1));
    }
    axis.straight = axis.sourceForward == axis.targetForward && tn == sn;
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
        bool sameValues = SameValues(from, to);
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

// Target pixels [x, x + count) of a row as the bytes that hold them, with the bits of the
// first and last byte that belong to the pixels on either side.
struct Span {
    size_t offset = 0; // of the first byte from the start of the row
    size_t bytes = 0;
    int phase = 0; // pixels of the first byte before x
    uint8_t keepFirst = 0;
    uint8_t keepLast = 0;
};

Span SpanOf(const Surface& surface, int x, int count) {
    const int64_t begin = int64_t(x) * surface.bpp, end = int64_t(x + count) * surface.bpp;
    const int head = static_cast<int>(begin % 8), tail = static_cast<int>(end % 8);
    Span span;
    span.offset = static_cast<size_t>(begin / 8);
    span.bytes = static_cast<size_t>((end + 7) / 8 - begin / 8);
    span.phase = head / surface.bpp;
    span.keepFirst = head != 0 ? static_cast<uint8_t>(0xFF << (8 - head)) : 0;
    span.keepLast = tail != 0 ? static_cast<uint8_t>(0xFF >> tail) : 0;
    return span;
}

// Source and pattern hold the span's bytes in the target's format.
void ApplyToSpan(const Span& span, uint8_t* row, uint8_t index, const uint8_t* source,
                 const uint8_t* pattern) {
    if (span.bytes == 0)
        return;
    uint8_t* d = row + span.offset;
    const uint8_t first = d[0], last = d[span.bytes - 1];
    ApplyRop3(index, d, source, pattern, span.bytes);
    if (span.keepFirst != 0)
        d[0] = static_cast<uint8_t>((first & span.keepFirst) | (d[0] & ~span.keepFirst));
    if (span.keepLast != 0)
        d[span.bytes - 1] =
            static_cast<uint8_t>((last & span.keepLast) | (d[span.bytes - 1] & ~span.keepLast));
}

using Runs = std::vector<std::pair<int, int>>;

// Runs the operation over the pieces of target row y inside the clipping region, and inside
// runs when there are any. Source and pattern hold the bytes of the whole span [x, x + count),
// which begins at span's offset.
void ApplyToRow(const Dc& dc, const Span& span, int x, int count, int y, uint8_t index,
                const uint8_t* source, const uint8_t* pattern, const Runs* runs = nullptr) {
    const Surface& to = dc.Target();
    uint8_t* row = to.Row(y);
    if (!dc.clip.on && runs == nullptr)
        return ApplyToSpan(span, row, index, source, pattern);
    auto apply = [&](int a, int b) {
        const Span piece = SpanOf(to, a, b - a);
        const size_t skip = piece.offset - span.offset;
        ApplyToSpan(piece, row, index, source != nullptr ? source + skip : nullptr,
                    pattern != nullptr ? pattern + skip : nullptr);
    };
    dc.clip.Row(y, x, x + count, [&](int a, int b) {
        if (runs == nullptr)
            return apply(a, b);
        for (const auto& [from, to] : *runs)
            if (std::max(a, from) < std::min(b, to))
                apply(std::max(a, from), std::min(b, to));
    });
}

int Modulo(int64_t value, int64_t size) {
    return static_cast<int>(((value % size) + size) % size);
}

// The rows a brush paints over target pixels [x, x + count), in the target's format: one row
// of a solid colour, or the brush's picture converted once and repeated from the DC's brush
// origin. A hatch in TRANSPARENT mode paints only the runs of its lines.
class BrushRows {
public:
    BrushRows(const Dc& dc, const Brush* brush, COLORREF colour, const Span& span, int x, int count)
        : m_to(dc.Target()), m_span(span), m_count(count), m_row(span.bytes) {
        if (brush == nullptr || brush->pattern == nullptr) {
            m_to.format->fill(m_row.data(), span.phase, count,
                              PixelValue(dc, brush != nullptr ? brush->log.lbColor : colour));
            return;
        }
        const Surface& picture = brush->pattern->surface;
        const bool hatched = brush->log.lbStyle == BS_HATCHED;
        m_hatch = hatched && dc.backgroundMode == TRANSPARENT ? &picture : nullptr;
        m_converted = NewBitmap(picture.width, picture.height, m_to.bpp, &m_to);
        if (m_converted == nullptr)
            return;
        const bool mono = hatched || brush->pattern->Monochrome();
        Converter converter(picture, mono, m_to, false, hatched ? dc.background : dc.text,
                            hatched ? brush->log.lbColor : dc.background, 0);
        std::vector<DWORD> values(static_cast<size_t>(picture.width));
        for (int y = 0; y < picture.height; ++y) {
            picture.Read(0, y, picture.width, values.data());
            converter.Convert(values.data(), picture.width);
            m_converted->surface.Write(0, y, picture.width, values.data());
        }
        m_origin = dc.brushOrigin;
        for (int i = 0; i < count; ++i)
            m_columns.push_back(Modulo(int64_t(x) + i - m_origin.x, picture.width));
    }
    ~BrushRows() {
        if (m_converted != nullptr)
            Destroy(m_converted);
    }
    BrushRows(const BrushRows&) = delete;
    BrushRows& operator=(const BrushRows&) = delete;

    const uint8_t* Row(int y) {
        if (m_converted == nullptr)
            return m_row.data();
        const int row = Modulo(int64_t(y) - m_origin.y, m_converted->surface.height);
        if (row != m_madeFor) {
            m_madeFor = row;
            m_to.format->pick(m_row.data(), m_span.phase, m_count, m_converted->surface.Row(row),
                              m_columns.data());
        }
        return m_row.data();
    }

    // The runs of row y the brush paints, or null for all of them.
    const Runs* RunsOf(int y, int x) {
        if (m_hatch == nullptr)
            return nullptr;
        const int row = Modulo(int64_t(y) - m_origin.y, m_hatch->height);
        m_runs.clear();
        for (int i = 0; i < m_count; ++i) {
            DWORD bit = 0;
            m_hatch->Read(m_columns[static_cast<size_t>(i)], row, 1, &bit);
            if (!bit)
                continue;
            if (!m_runs.empty() && m_runs.back().second == x + i)
                ++m_runs.back().second;
            else
                m_runs.emplace_back(x + i, x + i + 1);
        }
        return &m_runs;
    }

private:
    const Surface& m_to;
    const Span& m_span;
    const int m_count;
    std::vector<uint8_t> m_row;
    Bitmap* m_converted = nullptr;
    const Surface* m_hatch = nullptr;
    POINT m_origin = {0, 0};
    std::vector<int> m_columns;
    int m_madeFor = -1;
    Runs m_runs;
};

// The source pixels that each target row takes, in the target's format and at its span's
// place in the first byte: the source row itself where the two agree, else a converted copy.
// A block that shrinks in BLACKONWHITE or WHITEONBLACK mode ANDs or ORs the pixel values each
// target pixel stands for; one that changes size in HALFTONE mode averages the source area
// each target pixel covers.
class SourceRows {
public:
    SourceRows(const Surface& from, const Surface& to, const Axis& columns, const Axis& rows,
               const Span& span, Converter& converter, int mode)
        : m_from(from), m_to(to), m_columns(columns), m_rows(rows), m_span(span),
          m_converter(converter), m_count(static_cast<int>(columns.from.size())) {
        m_first = *std::min_element(columns.begin.begin(), columns.begin.end());
        m_last = *std::max_element(columns.end.begin(), columns.end.end()) - 1;
        const int bpp = from.bpp;
        const bool scaled =
            columns.targetSpan != columns.sourceSpan || rows.targetSpan != rows.sourceSpan;
        const bool shrinks = columns.shrinks || rows.shrinks;
        if (mode == HALFTONE && scaled) {
            m_way = Way::Halftone;
            PrepareAverage();
        } else if ((mode == BLACKONWHITE || mode == WHITEONBLACK) && shrinks) {
            m_way = Way::Combine;
            m_and = mode == BLACKONWHITE;
        } else if (columns.straight && converter.Same() && from.format == to.format) {
            bool inPlace = int64_t(m_first) * bpp % 8 == int64_t(columns.first) * bpp % 8;
            m_way = inPlace ? Way::InPlace : Way::Copy;
            m_offset = static_cast<size_t>(int64_t(m_first) * bpp / 8);
        } else if (columns.straight && converter.Expands(m_zero, m_one)) {
            m_way = Way::Expand;
        } else if (columns.straight && converter.Keys(m_mask, m_key)) {
            m_way = Way::Match;
        } else if (converter.Same() && from.format == to.format) {
            m_way = Way::Pick;
        } else {
            m_way = Way::Convert;
        }
        m_values.resize(static_cast<size_t>(m_last - m_first + 1));
        m_picked.resize(static_cast<size_t>(m_count));
        if (m_way != Way::InPlace)
            m_buffer.resize(span.bytes);
    }

    // The source for target row rows.first + j.
    const uint8_t* Row(size_t j) {
        const int y = m_rows.from[j];
        if (m_way == Way::InPlace)
            return m_from.Row(y) + m_offset;
        // Rows of the plain ways depend on the source row alone, the others on the target's.
        const bool bySource = m_way != Way::Combine && m_way != Way::Halftone;
        const int64_t key = bySource ? y : -1 - static_cast<int64_t>(j);
        if (key == m_madeFor)
            return m_buffer.data();
        m_madeFor = key;
        uint8_t* out = m_buffer.data();
        const uint8_t* row = m_from.Row(y);
        const Format& to = *m_to.format;
        switch (m_way) {
        case Way::InPlace:
            break;
        case Way::Copy:
            to.copy(out, m_span.phase, row, m_first, m_count);
            break;
        case Way::Expand:
            to.expand(out, m_span.phase, m_count, row, m_first, m_zero, m_one);
            break;
        case Way::Match:
            m_from.format->match(out, m_span.phase, m_count, row, m_first, m_mask, m_key);
            break;
        case Way::Pick:
            to.pick(out, m_span.phase, m_count, row, m_columns.from.data());
            break;
        case Way::Convert:
            ReadConverted(y);
            for (int i = 0; i < m_count; ++i)
                m_picked[static_cast<size_t>(i)] =
                    m_values[static_cast<size_t>(m_columns.from[i] - m_first)];
            to.write(out, m_span.phase, m_count, m_picked.data());
            break;
        case Way::Combine:
            Combine(j);
            m_converter.Convert(m_picked.data(), m_count);
            to.write(out, m_span.phase, m_count, m_picked.data());
            break;
        case Way::Halftone:
            Average(j);
            to.write(out, m_span.phase, m_count, m_picked.data());
            break;
        }
        return out;
    }

private:
    enum class Way { InPlace, Copy, Expand, Match, Pick, Convert, Combine, Halftone };

    void ReadConverted(int y) {
        const int width = m_last - m_first + 1;
        m_from.format->read(m_from.Row(y), m_first, width, m_values.data());
        m_converter.Convert(m_values.data(), width);
    }

    // The values of each target pixel's source pixels, ANDed or ORed, before conversion.
    void Combine(size_t j) {
        const DWORD start = m_and ? ~0u : 0u;
        std::fill(m_picked.begin(), m_picked.end(), start);
        const int width = m_last - m_first + 1;
        for (int y = m_rows.begin[j]; y < m_rows.end[j]; ++y) {
            m_from.format->read(m_from.Row(y), m_first, width, m_values.data());
            for (int i = 0; i < m_count; ++i) {
                DWORD& out = m_picked[static_cast<size_t>(i)];
                for (int x = m_columns.begin[i]; x < m_columns.end[i]; ++x) {
                    DWORD v = m_values[static_cast<size_t>(x - m_first)];
                    out = m_and ? out & v : out | v;
                }
            }
        }
    }

    // How much of source pixel k lies in the part [unit * sourceSpan, (unit + 1) * sourceSpan)
    // that a target pixel covers, in units of 1 / targetSpan of a source pixel.
    static int64_t Overlap(const Axis& axis, int64_t step, int64_t source) {
        const int64_t low = axis.Position(source) * axis.targetSpan, high = low + axis.targetSpan;
        const int64_t from = step * axis.sourceSpan, to = from + axis.sourceSpan;
        return std::max<int64_t>(0, std::min(high, to) - std::max(low, from));
    }

    struct Tap {
        int source;
        int64_t weight;
    };

    // The source pixels under the part of the axis that step covers, within the source.
    static void TapsOf(const Axis& axis, int64_t step, int size, std::vector<Tap>& taps) {
        const int64_t from = step * axis.sourceSpan, to = from + axis.sourceSpan;
        for (int64_t p = from / axis.targetSpan; p < (to + axis.targetSpan - 1) / axis.targetSpan;
             ++p) {
            const int64_t k =
                axis.sourceForward ? axis.sourceLow + p : axis.sourceLow + axis.sourceSpan - 1 - p;
            if (k < 0 || k >= size)
                continue;
            if (int64_t w = Overlap(axis, step, k))
                taps.push_back(Tap{static_cast<int>(k), w});
        }
    }

    void PrepareAverage() {
        for (int i = 0; i < m_count; ++i) {
            m_columnTaps.push_back(m_taps.size());
            TapsOf(m_columns, m_columns.Step(i), m_from.width, m_taps);
        }
        m_columnTaps.push_back(m_taps.size());
        // The area a target pixel covers can touch a source pixel beyond its run.
        for (const Tap& tap : m_taps) {
            m_first = std::min(m_first, tap.source);
            m_last = std::max(m_last, tap.source);
        }
        const int64_t rowsPerTarget = m_rows.sourceSpan / m_rows.targetSpan + 2;
        m_filtered.resize(static_cast<size_t>(std::min<int64_t>(rowsPerTarget, m_from.height)));
    }

    // A source row averaged along the row under each target pixel: four channel sums each.
    const int64_t* Filtered(int y) {
        for (FilteredRow& row : m_filtered)
            if (row.y == y)
                return row.sums.data();
        FilteredRow& row = m_filtered[m_nextFiltered++ % m_filtered.size()];
        row.y = y;
        row.sums.assign(4 * static_cast<size_t>(m_count), 0);
        m_from.format->toArgb(m_from, m_from.Row(y), m_first, m_last - m_first + 1,
                              m_values.data());
        for (int i = 0; i < m_count; ++i) {
            int64_t* sum = &row.sums[4 * static_cast<size_t>(i)];
            for (size_t t = m_columnTaps[static_cast<size_t>(i)];
                 t < m_columnTaps[static_cast<size_t>(i) + 1]; ++t) {
                const DWORD argb = m_values[static_cast<size_t>(m_taps[t].source - m_first)];
                for (int c = 0; c < 4; ++c)
                    sum[c] += m_taps[t].weight * ((argb >> (8 * c)) & 0xFF);
            }
        }
        return row.sums.data();
    }

    // The source area under each target pixel, its colours weighted by how much of each pixel
    // it covers, as the nearest target values.
    void Average(size_t j) {
        m_rowTaps.clear();
        TapsOf(m_rows, m_rows.Step(static_cast<int>(j)), m_from.height, m_rowTaps);
        m_sums.assign(4 * static_cast<size_t>(m_count), 0);
        for (const Tap& tap : m_rowTaps) {
            const int64_t* row = Filtered(tap.source);
            for (size_t k = 0; k < m_sums.size(); ++k)
                m_sums[k] += tap.weight * row[k];
        }
        // The weights of a target pixel add up to the product of the two source spans.
        const double scale = 1.0 / static_cast<double>(m_columns.sourceSpan * m_rows.sourceSpan);
        for (int i = 0; i < m_count; ++i) {
            const int64_t* sum = &m_sums[4 * static_cast<size_t>(i)];
            auto channel = [&](int c) {
                return static_cast<int>(static_cast<double>(sum[c]) * scale + 0.5);
            };
            m_picked[static_cast<size_t>(i)] =
                m_to.format->fromColor(m_to, RGB(channel(2), channel(1), channel(0)));
        }
    }

    struct FilteredRow {
        int y = -1;
        std::vector<int64_t> sums;
    };

    const Surface& m_from;
    const Surface& m_to;
    const Axis& m_columns;
    const Axis& m_rows;
    const Span& m_span;
    Converter& m_converter;
    const int m_count;
    int m_first = 0, m_last = 0;
    Way m_way = Way::Convert;
    bool m_and = false;
    size_t m_offset = 0;
    DWORD m_zero = 0, m_one = 0, m_mask = 0, m_key = 0;
    int64_t m_madeFor = INT64_MIN;
    std::vector<uint8_t> m_buffer;
    std::vector<DWORD> m_values, m_picked;
    std::vector<int64_t> m_sums;
    std::vector<Tap> m_taps, m_rowTaps;
    std::vector<size_t> m_columnTaps; // where each target pixel's taps begin in m_taps
    std::vector<FilteredRow> m_filtered;
    size_t m_nextFiltered = 0;
};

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

// Whole rows of two surfaces of one layout, stride and orientation move as one block, in pieces
// small enough for the C library to copy through the caches: a copy of megabytes at once
// bypasses them, and the next operation on the target would read it back from memory.
bool MoveBlock(const Surface& from, const Surface& to, const Axis& columns, const Axis& rows) {
    const int count = static_cast<int>(columns.from.size());
    if (!columns.straight || !rows.straight || count != from.width || count != to.width ||
        from.format != to.format || from.stride != to.stride || from.step != to.step)
        return false;
    const int rowCount = static_cast<int>(rows.from.size());
    const int lastTarget = rows.first + rowCount - 1, lastSource = rows.from[0] + rowCount - 1;
    uint8_t* targetLow = to.step > 0 ? to.Row(rows.first) : to.Row(lastTarget);
    const uint8_t* sourceLow = from.step > 0 ? from.Row(rows.from[0]) : from.Row(lastSource);
    const size_t total = static_cast<size_t>(rowCount) * static_cast<size_t>(to.stride);
    constexpr size_t kPiece = size_t(64) << 10;
    for (size_t done = 0; done < total; done += kPiece)
        memcpy(targetLow + done, sourceLow + done, std::min(kPiece, total - done));
    return true;
}

} // namespace

BOOL Transfer(Dc& target, int x, int y, int width, int height, Dc* source, int sourceX, int sourceY,
              int sourceWidth, int sourceHeight, DWORD rop) {
    // A negative extent runs back from the pixel it starts on, which it covers.
    auto back = [](int& start, int extent) {
        if (extent < 0)
            ++start;
    };
    back(x, width);
    back(y, height);
    back(sourceX, sourceWidth);
    back(sourceY, sourceHeight);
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
        if (!MapAxis(t0.x, t1.x, to.width, s0.x, s1.x, from.width, mirror, false, columns) ||
            !MapAxis(t0.y, t1.y, to.height, s0.y, s1.y, from.height, true, true, rows))
            return TRUE;
    } else if (!MapAxis(t0.x, t1.x, to.width, t0.x, t1.x, to.width, false, false, columns) ||
               !MapAxis(t0.y, t1.y, to.height, t0.y, t1.y, to.height, false, true, rows)) {
        return TRUE;
    }

    const int count = static_cast<int>(columns.from.size());
    const Span span = SpanOf(to, columns.first, count);
    std::unique_ptr<BrushRows> brush;
    if (Rop3UsesPattern(index)) {
        if (target.brush == nullptr || target.brush->log.lbStyle == BS_NULL)
            return TRUE;
        brush = std::make_unique<BrushRows>(target, target.brush, 0, span, columns.first, count);
    }
    // Zeros still owed to reused memory need not be written when every pixel is replaced
    // without being read.
    bool whole = columns.first == 0 && count == to.width && rows.first == 0 &&
                 static_cast<int>(rows.from.size()) == to.height && !target.clip.on;
    if (whole && !Rop3UsesTarget(index) && (!useSource || source->Target().top != to.top))
        to.pendingZero = false;
    auto patternOf = [&](int y) { return brush != nullptr ? brush->Row(y) : nullptr; };
    auto runsOf = [&](int y) {
        return brush != nullptr ? brush->RunsOf(y, columns.first) : nullptr;
    };
    if (!useSource) {
        for (size_t j = 0; j < rows.from.size(); ++j) {
            const int y = rows.first + static_cast<int>(j);
            ApplyToRow(target, span, columns.first, count, y, index, nullptr, patternOf(y),
                       runsOf(y));
        }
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
    if (index == 0xCC && converter.Same() && !target.clip.on && MoveBlock(from, to, columns, rows))
        return TRUE;
    SourceRows sourceRows(from, to, columns, rows, span, converter, target.stretchMode);
    // Rows go in the order of the addresses of the wider of the two, which the processor reads
    // ahead best.
    const int rowCount = static_cast<int>(rows.from.size());
    const bool down = (from.stride > to.stride ? from.step : to.step) > 0;
    for (int k = 0; k < rowCount; ++k) {
        const int j = down ? k : rowCount - 1 - k;
        const int row = rows.first + j;
        ApplyToRow(target, span, columns.first, count, row, index,
                   sourceRows.Row(static_cast<size_t>(j)), patternOf(row), runsOf(row));
    }
    return TRUE;
}

void CopyPixels(const Surface& from, int fromY, const Surface& to, int toY, int width, int rows) {
    Converter converter(from, false, to, false, 0, 0, 0);
    std::vector<DWORD> values(static_cast<size_t>(width));
    for (int j = 0; j < rows; ++j) {
        from.Read(0, fromY + j, width, values.data());
        converter.Convert(values.data(), width);
        to.Write(0, toY + j, width, values.data());
    }
}

void PaintDeviceRect(Dc& dc, int x0, int y0, int x1, int y1, const Brush* brush, COLORREF colour,
                     int rop2) {
    const Surface& to = dc.Target();
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, to.width);
    y1 = std::min(y1, to.height);
    if (x0 >= x1 || y0 >= y1)
        return;
    const uint8_t index = Rop2ToRop3(rop2);
    const Span span = SpanOf(to, x0, x1 - x0);
    BrushRows rows(dc, brush, colour, span, x0, x1 - x0);
    for (int y = y0; y < y1; ++y)
        ApplyToRow(dc, span, x0, x1 - x0, y, index, nullptr, rows.Row(y), rows.RunsOf(y, x0));
}

void FillDeviceRect(Dc& dc, int x0, int y0, int x1, int y1, COLORREF colour, int rop2) {
    PaintDeviceRect(dc, x0, y0, x1, y1, nullptr, colour, rop2);
}

void FillDeviceRect(Dc& dc, int x0, int y0, int x1, int y1, const Brush& brush, int rop2) {
    PaintDeviceRect(dc, x0, y0, x1, y1, &brush, 0, rop2);
}

BOOL FillLogicalRect(Dc& dc, const RECT& rect, Brush* brush) {
    if (brush == nullptr)
        return FALSE;
    if (brush->log.lbStyle == BS_NULL)
        return TRUE;
    POINT a = EdgeToDevice(dc, rect.left, rect.top), b = EdgeToDevice(dc, rect.right, rect.bottom);
    FillDeviceRect(dc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                   std::max(a.y, b.y), *brush, R2_COPYPEN);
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
    Dc* target = FindDc(targetHandle);
    if (target == nullptr)
        return FALSE;
    return Transfer(*target, x, y, width, height, Lookup<Dc>(sourceHandle), sourceX, sourceY,
                    sourceWidth, sourceHeight, rop);
}

BOOL WINAPI PatBlt(HDC dcHandle, int x, int y, int width, int height, DWORD rop) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return FALSE;
    if (Rop3UsesSource(static_cast<uint8_t>(rop >> 16))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Transfer(*dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

BOOL WINAPI AlphaBlend(HDC targetHandle, int x, int y, int width, int height, HDC sourceHandle,
                       int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                       BLENDFUNCTION blend) {
    Guard guard(EngineLock());
    Dc* target = FindDc(targetHandle);
    Dc* source = target != nullptr ? FindDc(sourceHandle) : nullptr;
    if (source == nullptr)
        return FALSE;
    return Blend(*target, x, y, width, height, *source, sourceX, sourceY, sourceWidth, sourceHeight,
                 blend);
}

namespace gdi {

BOOL Blend(Dc& targetDc, int x, int y, int width, int height, Dc& sourceDc, int sourceX,
           int sourceY, int sourceWidth, int sourceHeight, BLENDFUNCTION blend) {
    Dc* target = &targetDc;
    Dc* source = &sourceDc;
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
    if (!MapAxis(t0.x, t1.x, to.width, s0.x, s1.x, from.width, true, false, columns) ||
        !MapAxis(t0.y, t1.y, to.height, s0.y, s1.y, from.height, true, true, rows))
        return TRUE;
    Snapshot snapshot;
    const Surface* fromPtr = &from;
    if (from.top == to.top) {
        TakeSnapshot(from, snapshot);
        fromPtr = &snapshot.surface;
    }
    const int count = static_cast<int>(columns.from.size());
    const int first = *std::min_element(columns.from.begin(), columns.from.end());
    const int last = *std::max_element(columns.from.begin(), columns.from.end());
    std::vector<DWORD> sourceRow(static_cast<size_t>(last - first + 1));
    std::vector<DWORD> picked(static_cast<size_t>(count));
    for (size_t j = 0; j < rows.from.size(); ++j) {
        const Surface& s = *fromPtr;
        s.format->toArgb(s, s.Row(rows.from[j]), first, last - first + 1, sourceRow.data());
        for (int i = 0; i < count; ++i)
            picked[static_cast<size_t>(i)] =
                sourceRow[static_cast<size_t>(columns.from[i] - first)];
        const int y = rows.first + static_cast<int>(j);
        target->clip.Row(y, columns.first, columns.first + count, [&](int a, int b) {
            to.format->blend(to, to.Row(y), a, b - a, picked.data() + (a - columns.first),
                             blend.SourceConstantAlpha, perPixel);
        });
    }
    return TRUE;
}

} // namespace gdi
