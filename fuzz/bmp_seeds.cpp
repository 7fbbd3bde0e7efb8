// Writes the seed corpus of the BMP fuzzer: small pictures of every kind LoadBMPImage reads,
// drawn with the API and packed by DDBToDIB, plus the layouts DDBToDIB does not make.
#include <cstdio>
#include <cstring>
#include <vector>
#include <afxwin.h>
#include <GlobalFunc.h>

namespace {

using Bytes = std::vector<BYTE>;

// Prepends a file header to a packed bitmap. False means only that the file could not be opened
// for writing.
bool Write(const CString& path, const Bytes& packed) {
    BITMAPFILEHEADER header = {0x4D42, static_cast<DWORD>(sizeof header + packed.size()), 0, 0,
                               static_cast<DWORD>(sizeof header + sizeof(BITMAPINFOHEADER))};
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return false;
    file.Write(&header, sizeof header);
    file.Write(packed.data(), static_cast<UINT>(packed.size()));
    file.Close();
    return true;
}

// A DIB section of the depth with a pattern of stripes and a diagonal.
HBITMAP Pattern(int width, int height, int bpp) {
    // BITMAPINFO declares a single colour, so this struct supplies the full table that
    // CreateDIBSection reads after the header at depths up to 8.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info = {};
    info.header = {
        sizeof info.header, width, height, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0};
    // The cast wraps the blue value at 256: entry 37 gets 259 - 256 = 3.
    for (int i = 0; i < 256; ++i)
        info.colours[i] =
            RGBQUAD{static_cast<BYTE>(i * 7), static_cast<BYTE>(255 - i), static_cast<BYTE>(i), 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    // The diagonal wins over the stripes, which are three pixels wide: in row 0, x = 3 gives 3 / 3
    // = 1, odd, hence red. Such runs give the run-length encodings something to pack.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(dc, x, y,
                     x == y        ? RGB(255, 255, 255)
                     : (x / 3) % 2 ? RGB(255, 0, 0)
                                   : RGB(0, 0, 64 * (y % 4)));
    // The bitmap outlives this DC and must leave it first, since GDI does not read the bits of a
    // bitmap selected into another DC reliably.
    SelectObject(dc, previous);
    DeleteDC(dc);
    return bitmap;
}

// Takes ownership of the bitmap: the wrapper's destructor deletes it on both return paths. An
// empty result means that packing failed.
Bytes Packed(HBITMAP bitmap, DWORD compression) {
    CBitmap wrapper;
    wrapper.Attach(bitmap);
    HANDLE block = CGlobalFunc::DDBToDIB(nullptr, wrapper, compression, nullptr);
    if (block == nullptr)
        return Bytes();
    // The handle serves directly as an address, without GlobalLock, which holds only for fixed
    // memory.
    const BYTE* bytes = static_cast<const BYTE*>(block);
    Bytes packed(bytes, bytes + GlobalSize(block));
    GlobalFree(block);
    return packed;
}

// The header size must be at least 40, because the whole BITMAPINFOHEADER is copied in; bytes of a
// longer header stay zero.
Bytes Handmade(LONG width, LONG height, WORD bpp, DWORD compression, DWORD headerSize,
               const Bytes& tableAndPixels) {
    BITMAPINFOHEADER header = {headerSize, width, height, 1, bpp, compression, 0, 0, 0, 0, 0};
    Bytes packed(headerSize, 0);
    memcpy(packed.data(), &header, sizeof header);
    packed.insert(packed.end(), tableAndPixels.begin(), tableAndPixels.end());
    return packed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bmp_seeds FOLDER\n");
        return 2;
    }
    CString folder(argv[1]);
    CreateDirectoryW(folder, nullptr);
    // Each run-length compression needs its own depth, 8 or 4. Widths vary the row padding: five
    // 8-bit pixels fill 5 of 8 bytes, four 24-bit pixels exactly 12.
    struct {
        const char* name;
        int width;
        int height;
        int bpp;
        DWORD compression;
    } drawn[] = {{"mono", 9, 3, 1, BI_RGB},   {"four", 7, 4, 4, BI_RGB},
                 {"eight", 5, 5, 8, BI_RGB},  {"sixteen", 3, 2, 16, BI_RGB},
                 {"rgb", 4, 3, 24, BI_RGB},   {"rgba", 3, 3, 32, BI_RGB},
                 {"rle8", 12, 4, 8, BI_RLE8}, {"rle4", 11, 3, 4, BI_RLE4}};
    int written = 0;
    for (const auto& d : drawn) {
        Bytes packed = Packed(Pattern(d.width, d.height, d.bpp), d.compression);
        written +=
            !packed.empty() && Write(folder + TEXT("/") + CString(d.name) + TEXT(".bmp"), packed);
    }
    // Layouts of their own: masks after the header, a top-down picture, a later header.
    const Bytes masks = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    // Little-endian 5-6-5 words: blue and green, then red and white. The height is positive, so
    // the first pair is the bottom row.
    const Bytes pixels565 = {0x1F, 0x00, 0xE0, 0x07, 0x00, 0xF8, 0xFF, 0xFF};
    Bytes bitfields = masks;
    bitfields.insert(bitfields.end(), pixels565.begin(), pixels565.end());
    written +=
        Write(folder + TEXT("/bitfields.bmp"), Handmade(2, 2, 16, BI_BITFIELDS, 40, bitfields));
    // Two 24-bit pixels take 6 bytes, so two zeros pad each row to 8.
    written +=
        Write(folder + TEXT("/topdown.bmp"),
              Handmade(2, -2, 24, BI_RGB, 40, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}));
    // Two black colour entries of four bytes, then one padded scan line.
    Bytes table(8, 0);
    table.insert(table.end(), {0x01, 0, 0, 0});
    written += Write(folder + TEXT("/v4.bmp"), Handmade(1, 1, 1, BI_RGB, 108, table));
    std::printf("%d seeds\n", written);
    // One written seed is enough for success.
    return written > 0 ? 0 : 1;
}
