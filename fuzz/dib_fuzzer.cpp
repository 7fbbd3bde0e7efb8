// The calls that move packed pixels (SetDIBits, GetDIBits, CreateDIBitmap, SetDIBitsToDevice,
// StretchDIBits) on arbitrary headers, starts, counts, rectangles and bytes: whatever they are
// given, the calls read no more of the caller's memory than the header and the count of scan
// lines promise, and write nothing outside the bitmap or the caller's buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include <windows.h>

namespace {

// How the first bytes of an input are read; the rest are the colour table and the pixels.
struct Params {
    uint8_t target;      // bit 0: a DIB section, bit 1: top-down, bit 2: selected into a DC
    uint8_t targetDepth; // an index into kDepths
    uint8_t targetWidth;
    uint8_t targetHeight;
    int16_t width;
    int16_t height;
    uint8_t bpp;
    uint8_t compression;
    uint16_t colorsUsed;
    uint16_t imageSize;
    uint8_t usage;
    uint8_t calls;
    int16_t start;
    int16_t lines;
    int16_t x, y, sourceX, sourceY, blockWidth, blockHeight, stretchWidth, stretchHeight;
};

constexpr int kDepths[] = {1, 4, 8, 16, 24, 32};
constexpr size_t kMaxBytes = size_t(1) << 22;

// Bytes of the input, cycled, or zeros once there are none.
void FillFrom(std::vector<uint8_t>& buffer, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = size > 0 ? data[i % size] : 0;
}

int64_t Stride(int64_t width, int bpp) {
    return (width * bpp + 31) / 32 * 4;
}

// A header followed by exactly the masks and colours it says it has.
std::vector<uint8_t> MakeInfo(const Params& p, const uint8_t* data, size_t size) {
    const DWORD compressions[] = {BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS, BI_JPEG, BI_PNG};
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = p.width;
    header.biHeight = p.height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(p.bpp % 40);
    header.biCompression = compressions[p.compression % 6];
    header.biSizeImage = p.imageSize;
    header.biClrUsed = p.colorsUsed % 300;
    size_t colours = 0;
    if (header.biBitCount <= 8 && header.biBitCount > 0) {
        size_t full = size_t(1) << header.biBitCount;
        colours = header.biClrUsed != 0 ? std::min<size_t>(header.biClrUsed, full) : full;
    }
    size_t masks = header.biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD) : 0;
    std::vector<uint8_t> info(sizeof header + masks + colours * sizeof(RGBQUAD));
    FillFrom(info, data, size);
    memcpy(info.data(), &header, sizeof header);
    return info;
}

// The bytes of `lines` scan lines of the picture a header describes, or of its compressed
// stream; nothing when that is more than the fuzzer allows itself.
bool PixelBytes(const BITMAPINFOHEADER& header, int64_t lines, size_t& bytes) {
    if (header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4) {
        bytes = header.biSizeImage;
        return true;
    }
    int64_t stride = Stride(std::abs(int64_t(header.biWidth)), header.biBitCount);
    int64_t total = stride * std::max<int64_t>(lines, 0);
    if (total > int64_t(kMaxBytes))
        return false;
    bytes = static_cast<size_t>(total);
    return true;
}

HBITMAP MakeTarget(const Params& p) {
    const int bpp = kDepths[p.targetDepth % 6];
    const int width = p.targetWidth % 48 + 1, height = p.targetHeight % 48 + 1;
    if (!(p.target & 1))
        return CreateBitmap(width, height, 1, static_cast<UINT>(bpp), nullptr);
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info = {};
    info.header = {sizeof(BITMAPINFOHEADER),
                   width,
                   (p.target & 2) ? -height : height,
                   1,
                   static_cast<WORD>(bpp),
                   BI_RGB,
                   0,
                   0,
                   0,
                   0,
                   0};
    for (int i = 0; i < 256; ++i)
        info.colours[i] =
            RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i * 3), static_cast<BYTE>(i * 7), 0};
    void* bits = nullptr;
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                            nullptr, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Params p = {};
    memcpy(&p, data, std::min(size, sizeof p));
    const uint8_t* rest = size > sizeof p ? data + sizeof p : nullptr;
    const size_t restSize = size > sizeof p ? size - sizeof p : 0;
    const UINT usage = p.usage % 3;
    const UINT start = static_cast<UINT>(p.start), lines = static_cast<UINT>(p.lines);

    std::vector<uint8_t> info = MakeInfo(p, rest, restSize);
    const auto& header = *reinterpret_cast<const BITMAPINFOHEADER*>(info.data());
    auto* bitmapInfo = reinterpret_cast<BITMAPINFO*>(info.data());
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = MakeTarget(p);
    HGDIOBJ previous = (p.target & 4) ? SelectObject(dc, target) : nullptr;

    size_t bytes = 0;
    if ((p.calls & 1) && PixelBytes(header, lines, bytes)) {
        std::vector<uint8_t> pixels(bytes);
        FillFrom(pixels, rest, restSize);
        SetDIBits(dc, target, start, lines, pixels.data(), bitmapInfo, usage);
    }
    // A compressed picture is encoded whole: the fuzzer keeps those small to stay quick.
    const bool small = std::abs(int64_t(header.biWidth) * header.biHeight) <= (int64_t(1) << 16);
    const bool compressed = header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4;
    if ((p.calls & 2) && header.biBitCount != 0 && (small || !compressed)) {
        // GetDIBits writes at most the scan lines the picture has from `start` on.
        int64_t height = std::abs(int64_t(header.biHeight));
        int64_t written = start >= height ? 0 : std::min<int64_t>(lines, height - start);
        // The caller's header has room for a full colour table or the masks.
        std::vector<uint8_t> request = info;
        request.resize(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        if (PixelBytes(header, written, bytes)) {
            std::vector<uint8_t> pixels(std::max<size_t>(bytes, 1));
            GetDIBits(dc, target, start, lines, pixels.data(),
                      reinterpret_cast<BITMAPINFO*>(request.data()), usage);
        }
        memcpy(request.data(), info.data(), sizeof(BITMAPINFOHEADER));
        GetDIBits(dc, target, start, lines, nullptr, reinterpret_cast<BITMAPINFO*>(request.data()),
                  usage);
    }
    if ((p.calls & 4) && PixelBytes(header, std::abs(int64_t(header.biHeight)), bytes)) {
        std::vector<uint8_t> pixels(bytes);
        FillFrom(pixels, rest, restSize);
        BITMAPINFOHEADER size = header;
        size.biWidth = p.x;
        size.biHeight = p.y;
        HBITMAP made = CreateDIBitmap(dc, &size, CBM_INIT, pixels.data(), bitmapInfo, usage);
        if (made != nullptr)
            DeleteObject(made);
    }
    // Drawn straight onto the DC, which then holds the target.
    if (!(p.target & 4))
        previous = SelectObject(dc, target);
    if ((p.calls & 8) && PixelBytes(header, lines, bytes)) {
        std::vector<uint8_t> pixels(bytes);
        FillFrom(pixels, rest, restSize);
        SetDIBitsToDevice(dc, p.x, p.y, static_cast<DWORD>(p.blockWidth),
                          static_cast<DWORD>(p.blockHeight), p.sourceX, p.sourceY, start, lines,
                          pixels.data(), bitmapInfo, usage);
    }
    if ((p.calls & 16) && (small || !compressed) &&
        PixelBytes(header, std::abs(int64_t(header.biHeight)), bytes)) {
        std::vector<uint8_t> pixels(bytes);
        FillFrom(pixels, rest, restSize);
        SetStretchBltMode(dc, p.calls >> 5 & 3 ? (p.calls >> 5 & 3) + 1 : BLACKONWHITE);
        StretchDIBits(dc, p.x, p.y, p.blockWidth, p.blockHeight, p.sourceX, p.sourceY,
                      p.stretchWidth, p.stretchHeight, pixels.data(), bitmapInfo, usage, SRCCOPY);
    }
    SelectObject(dc, previous);
    DeleteObject(target);
    DeleteDC(dc);
    return 0;
}
