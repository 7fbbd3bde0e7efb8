// Packed device-independent pixels: their headers, colour tables and compressed rows.
#pragma once

#include <vector>
#include "gdi.h"

namespace gdi {

struct DibLayout {
    int width = 0;
    int height = 0; // rows, always positive
    int bpp = 0;
    bool topDown = false;
    DWORD compression = BI_RGB;
    bool compressed = false; // run-length encoded rows of imageSize bytes
    DWORD masks[3] = {};
    bool masked = false;
    std::vector<RGBQUAD> colors;
    DWORD imageSize = 0;
};

// The layout a header and colour table describe; colour indices (DIB_PAL_COLORS) are looked up
// in the DC's palette.
bool ParseDib(const BITMAPINFO* info, UINT usage, const Dc* dc, DibLayout& layout);
// The layout GetDIBits produces for the header a caller filled in.
bool RequestedLayout(const Bitmap& bitmap, const BITMAPINFO* info, UINT usage, DibLayout& layout);
bool DescribeDibSurface(const DibLayout& layout, Surface& surface);
void WriteColorTable(const DibLayout& layout, BITMAPINFO* info, UINT usage);

// A buffer of scan lines [start, start + lines) of a packed picture. Scan lines count from the
// bottom of the picture in either orientation, and the buffer holds them in the picture's own
// order: its first row is the lowest of them in a bottom-up picture, the highest in a top-down
// one. The picture's top row is the bitmap's top row.
int64_t ScansInPicture(const DibLayout& layout, UINT start, UINT lines);
// Copies the rows that the buffer, the picture and the bitmap all have; returns their number.
int TransferRows(Bitmap& bitmap, const DibLayout& layout, UINT start, UINT lines, uint8_t* bits,
                 bool toDib);
// Run-length encoded pictures: the whole picture at once. Encoding measures when bits is null
// and otherwise writes at most header.biSizeImage bytes; decoding leaves skipped pixels alone.
int EncodeDib(const Bitmap& bitmap, const DibLayout& layout, void* bits, BITMAPINFOHEADER& header);
int DecodeDib(Bitmap& bitmap, const DibLayout& layout, const uint8_t* data);

} // namespace gdi
