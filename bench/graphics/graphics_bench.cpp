// The drawing functions on large pictures, each beside a plain baseline doing the least work
// of the same kind: counting the runs the region is built from, copying the bytes a block
// transfer moves, and copying a picture the five times a transparent drawing touches it.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include <GlobalFunc.h>
#include "paired.h"

namespace {

// Measures region building, block transfers, transparent drawing, clipping and stretching on
// pictures prepared before timing starts. Picture owns a DIB section whose pixels are written and
// read directly; DcPair owns two memory DCs for screen-compatible transfers. The paired benchmarks
// hand bench::Paired a baseline and the call under test, both using local data captured by
// reference, so that data has to outlive the call. A bitmap that was selected into a DC is taken
// out again before it is deleted, because GDI does not delete a selected one.
constexpr DWORD kKey = 0x00FF00FF; // magenta, in pixel-value layout

// A 32-bit DIB section; bits is its pixel memory, bottom row first.
struct Picture {
    HBITMAP bitmap = nullptr;
    DWORD* bits = nullptr;
    int width = 0;
    int height = 0;

    Picture(int w, int h) : width(w), height(h) {
        // A positive height makes the DIB bottom-up. BI_RGB at 32 bits needs no colour table, so
        // the bare header can stand for a whole BITMAPINFO, and rows have no padding: pixel (x, y)
        // is bits[y * width + x].
        BITMAPINFOHEADER header = {sizeof header, w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* memory = nullptr;
        bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                  &memory, nullptr, 0);
        bits = static_cast<DWORD*>(memory);
    }
    // Frees the pixel memory behind bits as well, which is why copying is deleted: two owners
    // would free it twice.
    ~Picture() { DeleteObject(bitmap); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    size_t Bytes() const { return static_cast<size_t>(width) * height * 4; }
};

// Stripes of four pixels that shift from row to row along a parabola, with a ring cut out:
// about 2 million runs, and no two neighbouring rows alike.
void DrawComplexShape(Picture& picture) {
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            int dx = x - picture.width / 2, dy = y - picture.height / 2;
            // Squared distance from the centre in steps of 65536; 40 covers radii of about 1619 to
            // 1639 pixels. A 4096 x 4096 picture reaches 128 in its corner and shows the ring, but
            // 2048 x 2048 stops at 32 and 1920 x 1080 at 18, so those hold stripes alone.
            int ring = (dx * dx + dy * dy) >> 16;
            // Bit 2 of the shifted column picks the stripe. In row 0, columns 0 to 3 are key and 4
            // to 7 opaque; in row 16 the shift is 256 >> 7 = 2, so columns 2 to 5 are opaque.
            bool opaque = (((x + ((y * y) >> 7)) >> 2) & 1) && ring != 40;
            picture.bits[static_cast<size_t>(y) * picture.width + x] = opaque ? 0x00336699 : kKey;
        }
}

// Counts unbroken stretches of non-key pixels, starting afresh on each row. The key test compares
// the blue, green and red bytes and ignores the fourth.
size_t CountRuns(const Picture& picture) {
    size_t runs = 0;
    for (int y = 0; y < picture.height; ++y) {
        const BYTE* row =
            reinterpret_cast<const BYTE*>(picture.bits + static_cast<size_t>(y) * picture.width);
        int x = 0;
        while (x < picture.width) {
            int start = x;
            while (x < picture.width &&
                   !(row[4 * x] == 0xFF && row[4 * x + 1] == 0 && row[4 * x + 2] == 0xFF))
                ++x;
            // A key pixel at start leaves x == start and adds nothing; the step after skips the
            // key pixel that ended the scan. For key, opaque, opaque, key, key, opaque the passes
            // add 0, 1, 0, 1.
            runs += x > start;
            ++x;
        }
    }
    return runs;
}

void BM_Baseline_CountRuns4096(benchmark::State& state) {
    Picture picture(4096, 4096);
    DrawComplexShape(picture);
    size_t runs = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(runs = CountRuns(picture));
    state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_Baseline_CountRuns4096)->Unit(benchmark::kMillisecond);

void BM_BitmapToRegion4096(benchmark::State& state) {
    Picture picture(4096, 4096);
    DrawComplexShape(picture);
    size_t runs = 0, rectangles = 0;
    HRGN region = nullptr;
    bench::Paired(
        state, [&] { benchmark::DoNotOptimize(runs = CountRuns(picture)); },
        [&] { region = CGlobalFunc::BitmapToRegion(picture.bitmap, kKey, 0); },
        [&] {
            // With a null buffer GetRegionData returns the size needed, a 32-byte header plus 16
            // bytes a rectangle, so 1632 bytes mean 100 rectangles. This must come before the
            // region is deleted.
            rectangles = (GetRegionData(region, 0, nullptr) - sizeof(RGNDATAHEADER)) / sizeof(RECT);
            DeleteObject(region);
        });
    state.counters["runs"] = static_cast<double>(runs);
    state.counters["rectangles"] = static_cast<double>(rectangles);
}
PAIRED_BENCHMARK(BM_BitmapToRegion4096);

void BM_Baseline_Memcpy4096(benchmark::State& state) {
    std::vector<BYTE> from(4096u * 4096u * 4u, 1), to(from.size(), 0);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(from.size()));
}
BENCHMARK(BM_Baseline_Memcpy4096)->Unit(benchmark::kMillisecond);

// Two memory DCs holding bitmaps compatible with the screen.
struct DcPair {
    HDC screen = GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    HBITMAP fromBitmap, toBitmap;
    HGDIOBJ fromPrevious, toPrevious;

    DcPair(int w, int h) {
        // Made from the screen DC, because a fresh memory DC holds a 1 x 1 monochrome bitmap and a
        // bitmap compatible with it would be monochrome too.
        fromBitmap = CreateCompatibleBitmap(screen, w, h);
        toBitmap = CreateCompatibleBitmap(screen, w, h);
        fromPrevious = SelectObject(from, fromBitmap);
        toPrevious = SelectObject(to, toBitmap);
        PatBlt(from, 0, 0, w, h, WHITENESS);
        PatBlt(to, 0, 0, w, h, BLACKNESS);
    }
    ~DcPair() {
        SelectObject(from, fromPrevious);
        SelectObject(to, toPrevious);
        DeleteObject(fromBitmap);
        DeleteObject(toBitmap);
        DeleteDC(from);
        DeleteDC(to);
        ReleaseDC(nullptr, screen);
    }
    DcPair(const DcPair&) = delete;
    DcPair& operator=(const DcPair&) = delete;
};

void BM_BitBltSrcCopy4096(benchmark::State& state) {
    DcPair dcs(4096, 4096);
    std::vector<BYTE> from(4096u * 4096u * 4u, 1), to(from.size(), 0);
    bench::Paired(
        state,
        [&] {
            memcpy(to.data(), from.data(), from.size());
            benchmark::ClobberMemory();
        },
        [&] { BitBlt(dcs.to, 0, 0, 4096, 4096, dcs.from, 0, 0, SRCCOPY); });
}
PAIRED_BENCHMARK(BM_BitBltSrcCopy4096);

void BM_Baseline_FiveMemcpys1080p(benchmark::State& state) {
    std::vector<BYTE> picture(1920u * 1080u * 4u, 1), copy(picture.size(), 0);
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            memcpy(copy.data(), picture.data(), picture.size());
            // Keeps the compiler from merging the five identical copies of 8,294,400 bytes into
            // one.
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(BM_Baseline_FiveMemcpys1080p)->Unit(benchmark::kMillisecond);

void BM_DrawTransparentBitmap1080p(benchmark::State& state) {
    Picture picture(1920, 1080);
    DrawComplexShape(picture);
    HDC screen = GetDC(nullptr);
    HDC target = CreateCompatibleDC(screen);
    HBITMAP targetBitmap = CreateCompatibleBitmap(screen, 1920, 1080);
    HGDIOBJ previous = SelectObject(target, targetBitmap);
    PatBlt(target, 0, 0, 1920, 1080, WHITENESS);
    std::vector<BYTE> copy(picture.Bytes(), 0);
    bench::Paired(
        state,
        [&] {
            for (int i = 0; i < 5; ++i) {
                memcpy(copy.data(), picture.bits, picture.Bytes());
                benchmark::ClobberMemory();
            }
        },
        [&] {
            // A COLORREF has red in its low byte where kKey has blue, but magenta is the same
            // number in both layouts, so this matches the key pixels DrawComplexShape wrote.
            CGlobalFunc::DrawTransparentBitmap(target, picture.bitmap, 0, 0, RGB(255, 0, 255));
        });
    SelectObject(target, previous);
    DeleteObject(targetBitmap);
    DeleteDC(target);
    ReleaseDC(nullptr, screen);
}
PAIRED_BENCHMARK(BM_DrawTransparentBitmap1080p);

} // namespace

namespace {

// BitBlt of a 2048 x 2048 picture through a clipping region of 1,000 rectangles, a grid of
// 40 x 25 cells each a pixel short of the next, beside the same BitBlt without a region.
void BM_BitBltClipped1000(benchmark::State& state) {
    DcPair dcs(2048, 2048);
    std::vector<RECT> cells;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 40; ++column) {
            const int x = column * 2048 / 40, y = row * 2048 / 25;
            // Multiplying before dividing spreads the remainder over the grid: column 0 gets edges
            // 0 and 50, column 1 gets 51 and 101. The right edge is exclusive, so pixel column 50
            // stays uncovered and neighbouring cells cannot merge into fewer rectangles.
            cells.push_back(RECT{x, y, (column + 1) * 2048 / 40 - 1, (row + 1) * 2048 / 25 - 1});
        }
    std::vector<char> buffer(sizeof(RGNDATAHEADER) + cells.size() * sizeof(RECT));
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    data->rdh = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(cells.size()), 0, {}};
    memcpy(data->Buffer, cells.data(), cells.size() * sizeof(RECT));
    HRGN grid = ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), data);
    HDC clipped = CreateCompatibleDC(dcs.screen);
    HBITMAP clippedBitmap = CreateCompatibleBitmap(dcs.screen, 2048, 2048);
    HGDIOBJ previous = SelectObject(clipped, clippedBitmap);
    // The DC takes a copy of the region, so grid still has to be deleted at the end.
    SelectClipRgn(clipped, grid);
    bench::Paired(
        state, [&] { BitBlt(dcs.to, 0, 0, 2048, 2048, dcs.from, 0, 0, SRCCOPY); },
        [&] { BitBlt(clipped, 0, 0, 2048, 2048, dcs.from, 0, 0, SRCCOPY); });
    SelectObject(clipped, previous);
    DeleteObject(clippedBitmap);
    DeleteDC(clipped);
    DeleteObject(grid);
}
PAIRED_BENCHMARK(BM_BitBltClipped1000);

} // namespace

namespace {

// StretchBlt of a 2048 x 2048 32-bit picture to half and to twice its size, beside a plain
// nearest-neighbour loop over the same pixels: benchmark arguments are the target's size and
// the stretch mode.
void BM_StretchBlt2048(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    Picture source(2048, 2048);
    DrawComplexShape(source);
    Picture target(size, size);
    HDC sourceDc = CreateCompatibleDC(nullptr), targetDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSource = SelectObject(sourceDc, source.bitmap);
    HGDIOBJ oldTarget = SelectObject(targetDc, target.bitmap);
    // COLORONCOLOR drops pixels and HALFTONE averages them, while the baseline picks the nearest
    // pixel for both, so the HALFTONE comparison includes the cost of averaging.
    SetStretchBltMode(targetDc, mode);
    std::vector<DWORD> plain(static_cast<size_t>(size) * size);
    std::vector<int> columns(static_cast<size_t>(size));
    // Source columns are worked out once to keep division out of the baseline's inner loop. Target
    // column 3 reads source column 6 at size 1024 and column 1 at size 4096.
    for (int x = 0; x < size; ++x)
        columns[static_cast<size_t>(x)] = x * 2048 / size;
    bench::Paired(
        state,
        [&] {
            for (int y = 0; y < size; ++y) {
                const DWORD* row = source.bits + static_cast<size_t>(y * 2048 / size) * 2048;
                DWORD* out = plain.data() + static_cast<size_t>(y) * size;
                for (int x = 0; x < size; ++x)
                    out[x] = row[columns[static_cast<size_t>(x)]];
            }
            benchmark::ClobberMemory();
        },
        [&] { StretchBlt(targetDc, 0, 0, size, size, sourceDc, 0, 0, 2048, 2048, SRCCOPY); });
    SelectObject(sourceDc, oldSource);
    SelectObject(targetDc, oldTarget);
    DeleteDC(sourceDc);
    DeleteDC(targetDc);
}
PAIRED_BENCHMARK(BM_StretchBlt2048)
    ->Args({1024, COLORONCOLOR})
    ->Args({4096, COLORONCOLOR})
    ->Args({1024, HALFTONE})
    ->Args({4096, HALFTONE});

} // namespace
