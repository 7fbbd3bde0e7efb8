// Device-dependent bitmaps turned into packed device-independent bitmaps.
#include <afxwin.h>
#include <GlobalFunc.h>

namespace {

DWORD ColourTableEntries(WORD bitCount) {
    return bitCount <= 8 ? 1u << bitCount : 0;
}

} // namespace

HANDLE CGlobalFunc::DDBToDIB(CDC*, CBitmap& bitmap, DWORD compression, CPalette* palette) {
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
    auto finish = [&](HANDLE result) {
        SelectPalette(screen, previous, FALSE);
        ReleaseDC(nullptr, screen);
        return result;
    };

    HANDLE block = GlobalAlloc(GMEM_FIXED, sizeof(BITMAPINFOHEADER) + tableBytes);
    if (block == nullptr)
        return finish(nullptr);
    *static_cast<BITMAPINFOHEADER*>(block) = header;
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(header.biHeight), nullptr,
              static_cast<BITMAPINFO*>(block), DIB_RGB_COLORS);
    header = *static_cast<BITMAPINFOHEADER*>(block);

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
    HANDLE grown =
        GlobalReAlloc(block, sizeof(BITMAPINFOHEADER) + tableBytes + imageSize, GMEM_MOVEABLE);
    if (grown == nullptr) {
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
