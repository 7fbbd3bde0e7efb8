// Bitmaps: device-dependent bitmaps kept as top-down rows, DIB sections over rows the caller
// reaches, and the transfers between bitmaps and packed device-independent pixels.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <sys/mman.h>
#include "dib.h"
#include "gdi.h"

namespace gdi {

namespace {

// Buffers of megabytes come from the kernel in huge pages where it offers them: filling a
// fresh bitmap would otherwise fault in thousands of small pages one by one. A few freed ones
// are kept for the next bitmaps of the same size, which drawing functions make and delete on
// every call; the kernel would otherwise clear the same pages again and again.
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kPoolBytes = size_t(64) << 20;

size_t MappedSize(size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

struct PooledBuffer {
    uint8_t* pixels;
    size_t mapped;
};

// Never destroyed: bitmaps still in the handle table are freed at exit, after function
// statics made later than the table are gone.
std::vector<PooledBuffer>& Pool() {
    static std::vector<PooledBuffer>* pool = new std::vector<PooledBuffer>;
    return *pool;
}

// Gives fresh zeroed memory, or a pooled buffer whose zeros are still to be written.
uint8_t* AllocatePixels(size_t bytes, bool& dirty) {
    dirty = false;
    if (bytes < kHugePage)
        return static_cast<uint8_t*>(calloc(bytes ? bytes : 1, 1));
    size_t size = MappedSize(bytes);
    std::vector<PooledBuffer>& pool = Pool();
    for (size_t i = pool.size(); i-- > 0;) {
        if (pool[i].mapped == size) {
            uint8_t* pixels = pool[i].pixels;
            pool.erase(pool.begin() + static_cast<ptrdiff_t>(i));
            dirty = true;
            return pixels;
        }
    }
    void* mapped =
        mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (aligned + size < start + size + kHugePage)
        munmap(reinterpret_cast<void*>(aligned + size), start + size + kHugePage - aligned - size);
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<uint8_t*>(aligned);
}

void FreePixels(uint8_t* pixels, size_t bytes) {
    if (bytes < kHugePage) {
        free(pixels);
        return;
    }
    if (pixels == nullptr)
        return;
    const size_t size = MappedSize(bytes);
    if (size > kPoolBytes) {
        munmap(pixels, size);
        return;
    }
    // The newest buffer stays; the oldest make room for it, so that the sizes in use now are
    // the ones kept.
    std::vector<PooledBuffer>& pool = Pool();
    pool.push_back(PooledBuffer{pixels, size});
    size_t pooled = 0;
    for (const PooledBuffer& buffer : pool)
        pooled += buffer.mapped;
    while (pooled > kPoolBytes) {
        munmap(pool.front().pixels, pool.front().mapped);
        pooled -= pool.front().mapped;
        pool.erase(pool.begin());
    }
}

} // namespace

Bitmap::~Bitmap() {
    FreePixels(storage, storageBytes);
}

namespace {

// The row width GetObjectW reports for a device-dependent bitmap: whole 16-bit words.
int DdbWidthBytes(int width, int bpp) {
    return static_cast<int>(((static_cast<int64_t>(width) * bpp + 15) / 16) * 2);
}

int RoundBitCount(UINT bpp) {
    for (int allowed : {1, 4, 8, 16, 24, 32})
        if (bpp <= static_cast<UINT>(allowed))
            return allowed;
    return 0;
}

bool Allocate(Bitmap& bitmap, bool bottomUp) {
    Surface& surface = bitmap.surface;
    size_t bytes = static_cast<size_t>(surface.stride) * static_cast<size_t>(surface.height);
    bool dirty = false;
    bitmap.storage = AllocatePixels(bytes, dirty);
    bitmap.storageBytes = bytes;
    if (bitmap.storage == nullptr)
        return false;
    surface.top = bottomUp ? bitmap.storage + bytes - surface.stride : bitmap.storage;
    surface.step = bottomUp ? -surface.stride : surface.stride;
    surface.pendingZero = dirty;
    return true;
}

Bitmap* Adopt(std::unique_ptr<Bitmap> bitmap) {
    Bitmap* raw = bitmap.get();
    return Register(std::move(bitmap)) != nullptr ? raw : nullptr;
}

Bitmap* NewCompatible(const Bitmap* like, int width, int height) {
    if (like == nullptr || !like->dib)
        return NewBitmap(width, height, like ? like->surface.bpp : 32,
                         like ? &like->surface : nullptr);
    // A DC holding a DIB section makes DIB sections of the same layout.
    auto bitmap = std::make_unique<Bitmap>();
    const Surface& model = like->surface;
    const Channel* c = model.channels;
    DWORD masks[3] = {c[0].mask, c[1].mask, c[2].mask};
    if (!DescribeSurface(bitmap->surface, width, height, model.bpp, masks,
                         model.colors.empty() ? nullptr : model.colors.data(),
                         static_cast<int>(model.colors.size())))
        return nullptr;
    bool bottomUp = like->dibHeader.biHeight > 0;
    bitmap->dib = true;
    if (!Allocate(*bitmap, bottomUp))
        return nullptr;
    bitmap->dibHeader = like->dibHeader;
    bitmap->dibHeader.biWidth = width;
    bitmap->dibHeader.biHeight = bottomUp ? height : -height;
    return Adopt(std::move(bitmap));
}

// The header fields GetDIBits fills when asked for the bitmap's own format.
void DescribeOwnFormat(const Bitmap& bitmap, BITMAPINFOHEADER& header) {
    const Surface& s = bitmap.surface;
    header.biWidth = s.width;
    header.biHeight = s.height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(s.bpp);
    bool masked = DescribedByMasks(s, !bitmap.dib);
    header.biCompression = masked ? BI_BITFIELDS : BI_RGB;
    header.biSizeImage = static_cast<DWORD>(s.stride * s.height);
    header.biXPelsPerMeter = 0;
    header.biYPelsPerMeter = 0;
    header.biClrUsed = 0;
    header.biClrImportant = 0;
}

} // namespace

Bitmap* NewBitmap(int width, int height, int bpp, const Surface* like) {
    auto bitmap = std::make_unique<Bitmap>();
    const DWORD* masks = nullptr;
    DWORD likeMasks[3];
    const RGBQUAD* colors = nullptr;
    int colorCount = 0;
    if (like != nullptr && like->bpp == bpp) {
        for (int i = 0; i < 3; ++i)
            likeMasks[i] = like->channels[i].mask;
        masks = likeMasks;
        if (!like->colors.empty()) {
            colors = like->colors.data();
            colorCount = static_cast<int>(like->colors.size());
        }
    }
    // A size beyond what a bitmap may have is a bad parameter, not a lack of memory.
    if (!DescribeSurface(bitmap->surface, width, height, bpp, masks, colors, colorCount)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!Allocate(*bitmap, false)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return Adopt(std::move(bitmap));
}

Bitmap* ScreenBitmap() {
    static Bitmap* screen = [] {
        Bitmap* bitmap = NewBitmap(kScreenWidth, kScreenHeight, 32, nullptr);
        bitmap->stock = true;
        return bitmap;
    }();
    return screen;
}

Bitmap* DefaultBitmap() {
    static Bitmap* one = [] {
        Bitmap* bitmap = NewBitmap(1, 1, 1, nullptr);
        bitmap->stock = true;
        return bitmap;
    }();
    return one;
}

// A DIB section's bits reach the caller directly: from then on they must hold their zeros.
uint8_t* ExposeBits(const Bitmap& bitmap) {
    if (bitmap.surface.pendingZero)
        bitmap.surface.ClearPending();
    return bitmap.storage;
}

int DescribeBitmap(const Bitmap& bitmap, int size, void* buffer) {
    const Surface& s = bitmap.surface;
    BITMAP bm = {0,
                 s.width,
                 s.height,
                 bitmap.dib ? s.stride : DdbWidthBytes(s.width, s.bpp),
                 1,
                 static_cast<WORD>(s.bpp),
                 bitmap.dib && buffer != nullptr ? ExposeBits(bitmap) : nullptr};
    if (buffer == nullptr)
        return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP)))
        return 0;
    if (!bitmap.dib || size < static_cast<int>(sizeof(DIBSECTION))) {
        memcpy(buffer, &bm, sizeof bm);
        return sizeof(BITMAP);
    }
    DIBSECTION ds = {};
    ds.dsBm = bm;
    ds.dsBmih = bitmap.dibHeader;
    ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    ds.dsBmih.biHeight = s.height;
    ds.dsBmih.biSizeImage = static_cast<DWORD>(s.stride * s.height);
    bool masked = DescribedByMasks(s, false);
    ds.dsBmih.biCompression = masked ? BI_BITFIELDS : bitmap.dibHeader.biCompression;
    if (masked || bitmap.dibHeader.biCompression == BI_BITFIELDS)
        for (int i = 0; i < 3; ++i)
            ds.dsBitfields[i] = s.channels[i].mask;
    memcpy(buffer, &ds, sizeof ds);
    return sizeof(DIBSECTION);
}

} // namespace gdi

using namespace gdi;

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                            const void* bits) {
    Guard guard(EngineLock());
    // Negative sizes stand for their magnitudes, as on Windows.
    const int64_t w = std::abs(int64_t(width)), h = std::abs(int64_t(height));
    if (w == 0 || h == 0)
        return static_cast<HBITMAP>(DefaultBitmap()->handle);
    int bpp = RoundBitCount(planes * bitsPerPixel);
    if (w > INT_MAX || h > INT_MAX || planes != 1 || bpp == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    Bitmap* bitmap = NewBitmap(width, height, bpp, nullptr);
    if (bitmap == nullptr)
        return nullptr;
    if (bits != nullptr) {
        int widthBytes = DdbWidthBytes(width, bpp);
        for (int y = 0; y < height; ++y)
            memcpy(bitmap->surface.Row(y), static_cast<const uint8_t*>(bits) + y * widthBytes,
                   static_cast<size_t>(widthBytes));
    }
    return static_cast<HBITMAP>(bitmap->handle);
}

HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* bitmap) {
    if (bitmap == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel,
                        bitmap->bmBits);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC dcHandle, int width, int height) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return nullptr;
    if (width == 0 || height == 0)
        return static_cast<HBITMAP>(DefaultBitmap()->handle);
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Bitmap* bitmap = NewCompatible(dc->bitmap, width, height);
    return bitmap != nullptr ? static_cast<HBITMAP>(bitmap->handle) : nullptr;
}

HBITMAP WINAPI CreateDIBSection(HDC dcHandle, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD offset) {
    Guard guard(EngineLock());
    if (bits != nullptr)
        *bits = nullptr;
    DibLayout layout;
    // Sections of file mappings are not offered by this platform.
    if (section != nullptr || offset != 0 || !ParseDib(info, usage, Lookup<Dc>(dcHandle), layout) ||
        layout.compressed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->dib = true;
    if (!DescribeDibSurface(layout, bitmap->surface) || !Allocate(*bitmap, !layout.topDown)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bitmap->dibHeader = info->bmiHeader;
    bitmap->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
    uint8_t* storage = ExposeBits(*bitmap);
    Bitmap* made = Adopt(std::move(bitmap));
    if (made == nullptr)
        return nullptr;
    if (bits != nullptr)
        *bits = storage;
    return static_cast<HBITMAP>(made->handle);
}

HBITMAP WINAPI CreateDIBitmap(HDC dcHandle, const BITMAPINFOHEADER* header, DWORD init,
                              const void* bits, const BITMAPINFO* info, UINT usage) {
    Guard guard(EngineLock());
    Dc* dc = Lookup<Dc>(dcHandle);
    DibLayout layout;
    bool initialise = (init & CBM_INIT) && bits != nullptr && info != nullptr;
    if (header == nullptr || header->biSize < sizeof(BITMAPINFOHEADER) ||
        (initialise && !ParseDib(info, usage, dc, layout))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (header->biWidth == 0 || header->biHeight == 0)
        return static_cast<HBITMAP>(DefaultBitmap()->handle);
    LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // Without a DC the bitmap is monochrome, as for a fresh memory DC.
    Bitmap* bitmap =
        NewCompatible(dc != nullptr ? dc->bitmap : DefaultBitmap(), header->biWidth, height);
    if (bitmap == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HBITMAP handle = static_cast<HBITMAP>(bitmap->handle);
    // The bits hold the picture the info describes, whatever size the bitmap has.
    if (initialise)
        SetDIBits(dcHandle, handle, 0, static_cast<UINT>(layout.height), bits, info, usage);
    return handle;
}

int WINAPI GetDIBits(HDC dcHandle, HBITMAP bitmapHandle, UINT start, UINT lines, LPVOID bits,
                     LPBITMAPINFO info, UINT usage) {
    Guard guard(EngineLock());
    Bitmap* bitmap = Lookup<Bitmap>(bitmapHandle);
    if (bitmap == nullptr)
        return 0;
    if (Lookup<Dc>(dcHandle) == nullptr || info == nullptr ||
        info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& header = info->bmiHeader;
    if (bits == nullptr && header.biBitCount == 0) {
        DescribeOwnFormat(*bitmap, header);
        return bitmap->surface.height;
    }
    DibLayout layout;
    if (!RequestedLayout(*bitmap, info, usage, layout)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WriteColorTable(layout, info, usage);
    if (layout.compressed)
        return EncodeDib(*bitmap, layout, bits, header);
    const int64_t stride = StrideOf(layout.width, layout.bpp);
    header.biSizeImage = static_cast<DWORD>(stride * layout.height);
    // Without bits, or with no scan line asked for that the picture has, the header is all the
    // answer; Windows counts that as one line.
    const int64_t scans = ScansInPicture(layout, start, lines);
    if (bits == nullptr || scans == 0)
        return 1;
    // Scan lines the bitmap has no row for read as zeros.
    memset(bits, 0, static_cast<size_t>(stride * scans));
    return TransferRows(*bitmap, layout, start, static_cast<UINT>(scans),
                        static_cast<uint8_t*>(bits), true);
}

int WINAPI SetDIBits(HDC dcHandle, HBITMAP bitmapHandle, UINT start, UINT lines, const void* bits,
                     const BITMAPINFO* info, UINT usage) {
    Guard guard(EngineLock());
    Bitmap* bitmap = Lookup<Bitmap>(bitmapHandle);
    if (bitmap == nullptr)
        return 0;
    DibLayout layout;
    if (bits == nullptr || !ParseDib(info, usage, Lookup<Dc>(dcHandle), layout)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (lines == 0)
        return 0;
    // A compressed picture is taken whole, whatever the scan lines asked for.
    if (layout.compressed)
        return DecodeDib(*bitmap, layout, static_cast<const uint8_t*>(bits));
    TransferRows(*bitmap, layout, start, lines,
                 const_cast<uint8_t*>(static_cast<const uint8_t*>(bits)), false);
    return static_cast<int>(ScansInPicture(layout, start, lines));
}

LONG WINAPI GetBitmapBits(HBITMAP bitmapHandle, LONG size, LPVOID bits) {
    Guard guard(EngineLock());
    Bitmap* bitmap = Lookup<Bitmap>(bitmapHandle);
    if (bitmap == nullptr)
        return 0;
    if (size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const Surface& s = bitmap->surface;
    int widthBytes = DdbWidthBytes(s.width, s.bpp);
    LONG total = widthBytes * s.height;
    if (bits == nullptr)
        return total;
    LONG copied = 0;
    for (int y = 0; y < s.height && copied < size; ++y) {
        LONG part = size - copied < widthBytes ? size - copied : widthBytes;
        memcpy(static_cast<uint8_t*>(bits) + copied, s.Row(y), static_cast<size_t>(part));
        copied += part;
    }
    return copied;
}

LONG WINAPI SetBitmapBits(HBITMAP bitmapHandle, DWORD size, const void* bits) {
    Guard guard(EngineLock());
    Bitmap* bitmap = Lookup<Bitmap>(bitmapHandle);
    if (bitmap == nullptr)
        return 0;
    if (bits == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const Surface& s = bitmap->surface;
    LONG widthBytes = DdbWidthBytes(s.width, s.bpp);
    LONG limit = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(size);
    LONG copied = 0;
    for (int y = 0; y < s.height && copied < limit; ++y) {
        LONG part = limit - copied < widthBytes ? limit - copied : widthBytes;
        memcpy(s.Row(y), static_cast<const uint8_t*>(bits) + copied, static_cast<size_t>(part));
        copied += part;
    }
    return copied;
}

namespace {

// The colour table of the DIB section selected into a DC.
std::vector<RGBQUAD>* ColorTableOf(HDC dcHandle) {
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr || !dc->bitmap->dib || dc->bitmap->surface.colors.empty())
        return nullptr;
    return &dc->bitmap->surface.colors;
}

} // namespace

UINT WINAPI GetDIBColorTable(HDC dcHandle, UINT start, UINT count, RGBQUAD* colours) {
    Guard guard(EngineLock());
    std::vector<RGBQUAD>* table = ColorTableOf(dcHandle);
    if (table == nullptr || colours == nullptr || start >= table->size())
        return 0;
    count = std::min<UINT>(count, static_cast<UINT>(table->size()) - start);
    std::copy_n(table->begin() + start, count, colours);
    return count;
}

UINT WINAPI SetDIBColorTable(HDC dcHandle, UINT start, UINT count, const RGBQUAD* colours) {
    Guard guard(EngineLock());
    std::vector<RGBQUAD>* table = ColorTableOf(dcHandle);
    if (table == nullptr || colours == nullptr || start >= table->size())
        return 0;
    count = std::min<UINT>(count, static_cast<UINT>(table->size()) - start);
    std::copy_n(colours, count, table->begin() + start);
    return count;
}

namespace {

// A DC over picture rows [first, first + count) of packed pixels the caller holds, as the source
// of a transfer; the rows are found as TransferRows finds them in a buffer of scan lines.
struct PictureDc : Dc {
    Bitmap picture;
    Bitmap* decoded = nullptr;
    ~PictureDc() override {
        if (decoded != nullptr)
            Destroy(decoded);
        bitmap = nullptr;
    }
};

// Makes the source DC for rows of a buffer of scan lines [start, start + lines); compressed
// pictures are decoded whole. False when no row of the picture is in the buffer.
bool MakePictureDc(const DibLayout& layout, const uint8_t* bits, UINT start, UINT lines,
                   PictureDc& dc, int& firstRow) {
    if (layout.compressed) {
        dc.decoded = NewBitmap(layout.width, layout.height, 32, nullptr);
        if (dc.decoded == nullptr)
            return false;
        DecodeDib(*dc.decoded, layout, bits);
        dc.bitmap = dc.decoded;
        firstRow = 0;
        return true;
    }
    const int64_t height = layout.height, first = height - start - int64_t(lines);
    const int64_t top = std::max<int64_t>(first, 0),
                  bottom = std::min<int64_t>(height - start, height);
    Surface& view = dc.picture.surface;
    if (top >= bottom || !DescribeDibSurface(layout, view))
        return false;
    view.height = static_cast<int>(bottom - top);
    const int64_t bufferRow = layout.topDown ? top - first : height - 1 - start - top;
    view.top = const_cast<uint8_t*>(bits) + bufferRow * view.stride;
    view.step = layout.topDown ? view.stride : -view.stride;
    dc.picture.dib = true;
    dc.bitmap = &dc.picture;
    firstRow = static_cast<int>(top);
    return true;
}

} // namespace

int WINAPI StretchDIBits(HDC dcHandle, int x, int y, int width, int height, int sourceX,
                         int sourceY, int sourceWidth, int sourceHeight, const void* bits,
                         const BITMAPINFO* info, UINT usage, DWORD rop) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return 0;
    DibLayout layout;
    if (bits == nullptr || !ParseDib(info, usage, dc, layout)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    PictureDc picture;
    int firstRow = 0;
    const auto* data = static_cast<const uint8_t*>(bits);
    if (!MakePictureDc(layout, data, 0, static_cast<UINT>(layout.height), picture, firstRow))
        return 0;
    // The source rectangle's y counts scan lines from the bottom of the picture.
    const int top = layout.height - sourceY - sourceHeight - firstRow;
    if (!Transfer(*dc, x, y, width, height, &picture, sourceX, top, sourceWidth, sourceHeight, rop))
        return 0;
    return layout.height;
}

int WINAPI SetDIBitsToDevice(HDC dcHandle, int x, int y, DWORD width, DWORD height, int sourceX,
                             int sourceY, UINT start, UINT lines, const void* bits,
                             const BITMAPINFO* info, UINT usage) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return 0;
    DibLayout layout;
    if (bits == nullptr || !ParseDib(info, usage, dc, layout)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (width > INT_MAX || height > INT_MAX)
        return 0;
    PictureDc picture;
    int firstRow = 0;
    if (lines == 0 ||
        !MakePictureDc(layout, static_cast<const uint8_t*>(bits), start, lines, picture, firstRow))
        return 0;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const int top = layout.height - sourceY - h - firstRow;
    Transfer(*dc, x, y, w, h, &picture, sourceX, top, w, h, SRCCOPY);
    // The scan lines taken: those of the buffer up to the top of the source rectangle.
    const int64_t end =
        std::min<int64_t>({int64_t(start) + lines, int64_t(sourceY) + h, int64_t(layout.height)});
    return static_cast<int>(std::max<int64_t>(end - start, 0));
}
