// Device-dependent bitmaps turned into packed device-independent bitmaps, and BMP files read
// into device-dependent bitmaps.
#include <vector>
#include <afxwin.h>
#include <GlobalFunc.h>

namespace {

// 1, 4 and 8 bits give 2, 16 and 256 entries; deeper pixels hold their colour directly and get no
// table.
DWORD ColourTableEntries(WORD bitCount) {
    return bitCount <= 8 ? 1u << bitCount : 0;
}

} // namespace

// Asks GetDIBits twice: first without a buffer, to have the header completed, then for the rows
// once the block has grown to hold them. The result is one block of header, colour table and rows,
// which the caller owns and releases with GlobalFree.
HANDLE CGlobalFunc::DDBToDIB(CDC*, CBitmap& bitmap, DWORD compression, CPalette* palette) {
    // This format puts colour masks after the header, and tableBytes leaves no room for them.
    if (compression == BI_BITFIELDS)
        return nullptr;
    HPALETTE chosen =
        palette != nullptr ? static_cast<HPALETTE>(palette->GetSafeHandle()) : nullptr;
    if (chosen == nullptr)
        chosen = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    BITMAP info = {};
    bitmap.GetObject(sizeof info, &info);
    BITMAPINFOHEADER header = {sizeof(BITMAPINFOHEADER),
                               info.bmWidth,
                               info.bmHeight,
                               1,
                               static_cast<WORD>(info.bmPlanes * info.bmBitsPixel),
                               compression,
                               0,
                               0,
                               0,
                               0,
                               0};
    const DWORD tableBytes = 4 * ColourTableEntries(header.biBitCount);

    HDC screen = GetDC(nullptr);
    HPALETTE previous = SelectPalette(screen, chosen, FALSE);
    RealizePalette(screen);
    // Each exit from here on goes through this, so the palette is put back before the screen DC is
    // released.
    auto finish = [&](HANDLE result) {
        SelectPalette(screen, previous, FALSE);
        ReleaseDC(nullptr, screen);
        return result;
    };

    // Fixed memory, so the handle is also the address and can be cast without locking.
    HANDLE block = GlobalAlloc(GMEM_FIXED, sizeof(BITMAPINFOHEADER) + tableBytes);
    if (block == nullptr)
        return finish(nullptr);
    *static_cast<BITMAPINFOHEADER*>(block) = header;
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(header.biHeight), nullptr,
              static_cast<BITMAPINFO*>(block), DIB_RGB_COLORS);
    header = *static_cast<BITMAPINFOHEADER*>(block);

    // A size of 0 means that GetDIBits gave none, so it is worked out from rows padded to 32 bits:
    // 10 pixels of 24 bits are 240 bits, rounded up to 256, or 32 bytes.
    DWORD imageSize = header.biSizeImage;
    if (imageSize == 0) {
        DWORD rowBits =
            (static_cast<DWORD>(header.biBitCount) * static_cast<DWORD>(header.biWidth) + 31) &
            ~31u;
        imageSize = rowBits / 8 * static_cast<DWORD>(header.biHeight);
        // Room for compressed rows, which can come out longer than plain ones.
        if (compression != BI_RGB)
            imageSize = imageSize * 3 / 2;
    }
    // For a fixed block this flag allows a move to another fixed address, so pointers into the
    // block are taken only afterwards.
    HANDLE grown =
        GlobalReAlloc(block, sizeof(BITMAPINFOHEADER) + tableBytes + imageSize, GMEM_MOVEABLE);
    if (grown == nullptr) {
        // A failed reallocation leaves the old block allocated, so it still has to be freed here.
        GlobalFree(block);
        return finish(nullptr);
    }
    block = grown;
    auto* packed = static_cast<BITMAPINFOHEADER*>(block);
    BYTE* rows = static_cast<BYTE*>(block) + packed->biSize + tableBytes;
    if (GetDIBits(screen, bitmap, 0, static_cast<UINT>(packed->biHeight), rows,
                  static_cast<BITMAPINFO*>(block), DIB_RGB_COLORS) == 0) {
        GlobalFree(block);
        return finish(nullptr);
    }
    return finish(block);
}

namespace {

// The part of the packed picture that the platform reads for the header and colour table,
// and that this function reads for the palette and pixels, all inside the block read from
// the file: a file too short for any of them is refused.
bool FitsInBlock(const BITMAPINFOHEADER& header, ULONGLONG colours, ULONGLONG pixelOffset,
                 DWORD blockSize) {
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > blockSize)
        return false;
    ULONGLONG tableCount = header.biClrUsed;
    if (header.biBitCount <= 8 && tableCount == 0)
        tableCount = colours;
    // Summed in 64 bits, so that a huge biClrUsed cannot wrap round to a small size and pass the
    // test below.
    ULONGLONG platformTable = header.biSize + 4 * tableCount;
    // With a 40-byte header the three colour masks, 12 bytes, follow it; longer headers contain
    // them.
    if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof(BITMAPINFOHEADER))
        platformTable += 12;
    if (platformTable > blockSize || pixelOffset > blockSize)
        return false;
    ULONGLONG available = blockSize - pixelOffset;
    if (header.biCompression == BI_RGB || header.biCompression == BI_BITFIELDS) {
        ULONGLONG width = header.biWidth > 0 ? static_cast<ULONGLONG>(header.biWidth) : 0;
        // A negative height marks a top-down picture. It is widened before being negated, because
        // the lowest 32-bit value has no positive counterpart in 32 bits.
        ULONGLONG height = header.biHeight < 0
                               ? 0 - static_cast<ULONGLONG>(static_cast<LONGLONG>(header.biHeight))
                               : static_cast<ULONGLONG>(header.biHeight);
        ULONGLONG stride = (width * header.biBitCount + 31) / 32 * 4;
        // Dividing the available bytes avoids a product that could overflow, and the test for 0
        // keeps the division defined. A 24-bit picture 10 pixels wide has a stride of 32, so 320
        // bytes allow 10 rows.
        return stride == 0 || height <= available / stride;
    }
    // Compressed rows are only as long as the header says.
    return header.biSizeImage > 0 && header.biSizeImage <= available;
}

// The caller passes at most 256 colours, which palNumEntries can hold, and has checked that the
// table lies inside the block. Entries are copied by field because RGBQUAD stores blue first and
// PALETTEENTRY red first.
void MakePalette(const BYTE* table, DWORD count, CPalette& palette) {
    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(buffer.data());
    log->palVersion = 0x300;
    log->palNumEntries = static_cast<WORD>(count);
    const RGBQUAD* quads = reinterpret_cast<const RGBQUAD*>(table);
    for (DWORD i = 0; i < count; ++i)
        log->palPalEntry[i] = PALETTEENTRY{quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue, 0};
    palette.CreatePalette(log);
}

} // namespace

// Both bitmap and a given palette should arrive without a handle, since each may have a new one
// attached here. Early returns leave closing the file to the CFile destructor.
BOOL CGlobalFunc::LoadBMPImage(LPCWSTR path, CBitmap& bitmap, CPalette* palette) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary))
        return FALSE;
    BITMAPFILEHEADER fileHeader = {};
    if (file.Read(&fileHeader, sizeof fileHeader) != sizeof fileHeader ||
        fileHeader.bfType != 0x4D42)
        return FALSE;
    const DWORD size = static_cast<DWORD>(file.GetLength()) - DWORD{sizeof fileHeader};
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
    if (block == nullptr)
        return FALSE;
    BYTE* packed = static_cast<BYTE*>(block);
    if (file.Read(packed, size) != size || size < sizeof(BITMAPINFOHEADER)) {
        GlobalFree(block);
        return FALSE;
    }
    // The header is taken to be 40 bytes long, the colour table to follow it.
    const BITMAPINFOHEADER& header = *reinterpret_cast<const BITMAPINFOHEADER*>(packed);
    const BYTE* table = packed + sizeof(BITMAPINFOHEADER);
    // Shifting by 64 or more is undefined, so such bit counts get the largest value, which then
    // fails the 256-colour test for the palette.
    ULONGLONG colours = header.biClrUsed != 0    ? header.biClrUsed
                        : header.biBitCount < 64 ? 1ull << header.biBitCount
                                                 : ~0ull;
    // The offset stored in the file header is not used. An 8-bit picture with biClrUsed 0 has its
    // pixels at 40 + 4 * 256 = 1064, a plain 24-bit one at 40, and a 16-bit one with masks at 52.
    ULONGLONG pixelOffset =
        header.biBitCount > 8
            ? sizeof(BITMAPINFOHEADER) +
                  4ull * (header.biClrUsed + (header.biCompression == BI_BITFIELDS ? 3 : 0))
            : sizeof(BITMAPINFOHEADER) + 4 * colours;
    // Has to come before the palette and the bitmap are made, as both read the block at places the
    // header gives.
    if (!FitsInBlock(header, colours, pixelOffset, size)) {
        GlobalFree(block);
        return FALSE;
    }
    if (palette != nullptr && colours <= 256)
        MakePalette(table, static_cast<DWORD>(colours), *palette);

    HDC screen = GetDC(nullptr);
    HPALETTE previous = nullptr;
    if (palette != nullptr) {
        // Selected before the bitmap is created, so that its colours are matched against this
        // palette.
        previous = SelectPalette(screen, static_cast<HPALETTE>(palette->GetSafeHandle()), FALSE);
        RealizePalette(screen);
    }
    // CBM_INIT copies the pixels into the new bitmap, so the block can be freed afterwards.
    bitmap.Attach(CreateDIBitmap(screen, &header, CBM_INIT, packed + pixelOffset,
                                 reinterpret_cast<const BITMAPINFO*>(packed), DIB_RGB_COLORS));
    if (previous != nullptr)
        SelectPalette(screen, previous, FALSE);
    GlobalFree(block);
    ReleaseDC(nullptr, screen);
    file.Close();
    return TRUE;
}
