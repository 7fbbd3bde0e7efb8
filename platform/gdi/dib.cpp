// Headers and colour tables of packed pixels, row transfers, and run-length encoding.
#include <algorithm>
#include <cstring>
#include "dib.h"

namespace gdi {

namespace {

// Resolves 16-bit palette indices to colours. Without a DC, or a palette in it, the stock default
// palette serves. Entries start zeroed, so an empty or unknown palette yields black throughout.
std::vector<RGBQUAD> PaletteColors(const Dc* dc, const WORD* indices, int count) {
    std::vector<RGBQUAD> colors(static_cast<size_t>(count));
    HPALETTE palette = static_cast<HPALETTE>(dc != nullptr && dc->palette != nullptr
                                                 ? dc->palette->handle
                                                 : GetStockObject(DEFAULT_PALETTE));
    Palette* entries = Lookup<Palette>(palette);
    for (int i = 0; i < count; ++i) {
        if (entries == nullptr || entries->entries.empty())
            continue;
        // Indices wrap round instead of reading past the end: in a palette of 20 entries, index 21
        // gives entry 1.
        const PALETTEENTRY& e = entries->entries[indices[i] % entries->entries.size()];
        colors[static_cast<size_t>(i)] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    }
    return colors;
}

// Appends one row's codes to out, without an end-of-line mark, which EncodeDib adds. Every pass of
// the main loop consumes at least one value, so it ends for any row.
void EncodeRow(const DWORD* values, int width, bool four, std::vector<uint8_t>& out) {
    // Length of the run of equal values starting at i, at least 1. It stops at 255 because the
    // count is stored in one byte.
    auto runAt = [&](int i) {
        int run = 1;
        while (i + run < width && run < 255 && values[i + run] == values[i])
            ++run;
        return run;
    };
    // Writes an absolute stretch: a zero, the count, then the values themselves. The count must be
    // at least 3, since 0, 1 and 2 after a zero mean end of line, end of bitmap and a jump.
    auto literal = [&](int from, int count) {
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(count));
        size_t bytes = 0;
        if (!four) {
            for (int k = 0; k < count; ++k)
                out.push_back(static_cast<uint8_t>(values[from + k]));
            bytes = static_cast<size_t>(count);
        } else {
            // Two values share a byte, the first in the high half; an odd count leaves the last
            // low half zero. The values 1 to 5 become 12 34 50 in hexadecimal.
            for (int k = 0; k < count; k += 2) {
                DWORD low = k + 1 < count ? values[from + k + 1] : 0;
                out.push_back(static_cast<uint8_t>(values[from + k] << 4 | low));
            }
            bytes = static_cast<size_t>((count + 1) / 2);
        }
        // Absolute stretches fill whole 16-bit words, so those three bytes get a fourth. DecodeDib
        // skips the same padding.
        if (bytes % 2)
            out.push_back(0);
    };
    auto encoded = [&](int count, DWORD value) {
        out.push_back(static_cast<uint8_t>(count));
        // A four-bit run alternates between the two halves of its byte, so one repeated value has
        // to sit in both: five times 7 is written 05 77.
        out.push_back(static_cast<uint8_t>(four ? value << 4 | value : value));
    };
    int i = 0;
    while (i < width) {
        int run = runAt(i);
        if (run >= 3) {
            encoded(run, values[i]);
            i += run;
            continue;
        }
        // Absolute mode takes three values or more; shorter stretches go as runs.
        int j = i;
        // The stretch grows until a run of three or more begins, which is cheaper to code as a
        // run, or until its count no longer fits a byte.
        while (j < width && j - i < 255 && runAt(j) < 3)
            ++j;
        if (j - i >= 3) {
            literal(i, j - i);
            i = j;
        } else {
            // Only the run at i is written, then the search starts again. The row 1 2 2 2 2
            // becomes 01 01 for the lone 1 and 04 02 for the rest, at eight bits.
            encoded(run, values[i]);
            i += run;
        }
    }
}

} // namespace

namespace {

// What a header says of the picture's size, depth and compression; masks and colour table
// are the caller's to fill.
bool ReadHeader(const BITMAPINFOHEADER& h, DibLayout& layout) {
    layout = DibLayout{};
    layout.width = h.biWidth;
    layout.topDown = h.biHeight < 0;
    // Negated in 64 bits because the lowest 32-bit height has no positive counterpart in an int;
    // the range check below then rejects it.
    int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    layout.bpp = h.biBitCount;
    layout.compression = h.biCompression;
    layout.imageSize = h.biSizeImage;
    if (layout.width <= 0 || height <= 0 || height > 0x7FFFFFFF || !ValidBitCount(layout.bpp))
        return false;
    layout.height = static_cast<int>(height);
    switch (h.biCompression) {
    case BI_RGB:
        return true;
    case BI_BITFIELDS:
        layout.masked = true;
        return layout.bpp == 16 || layout.bpp == 32;
    case BI_RLE8:
    case BI_RLE4:
        layout.compressed = true;
        // A run-length code must match the depth it was made for, and its rows are stored
        // bottom-up only.
        return layout.bpp == (h.biCompression == BI_RLE8 ? 8 : 4) && !layout.topDown;
    default:
        return false;
    }
}

} // namespace

bool ParseDib(const BITMAPINFO* info, UINT usage, const Dc* dc, DibLayout& layout) {
    // The order of the tests matters: the pointer, then the header's own size, and only then its
    // fields. The caller must supply readable memory for the masks and colour table that the
    // header announces.
    if (info == nullptr || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
        !ReadHeader(info->bmiHeader, layout))
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    if (layout.masked) {
        // Later header versions carry the masks themselves; the first puts them in front of
        // the colour table.
        const uint8_t* masks = reinterpret_cast<const uint8_t*>(info) + sizeof(BITMAPINFOHEADER);
        // Both layouts put the masks at the same offset, 40 bytes from the start: just behind the
        // first header, or inside a longer one.
        memcpy(layout.masks, masks, sizeof layout.masks);
        if (h.biSize == sizeof(BITMAPINFOHEADER))
            table += sizeof layout.masks;
    }
    if (layout.bpp <= 8) {
        int size = 1 << layout.bpp;
        // Zero means a full table, and a count above the depth's limit is cut to it. At four bits,
        // 10 gives 10 colours while 0 and 20 give 16. The table can thus be shorter than the pixel
        // values reach, which DecodeDib checks for.
        int count = h.biClrUsed != 0 && h.biClrUsed < static_cast<DWORD>(size)
                        ? static_cast<int>(h.biClrUsed)
                        : size;
        if (usage == DIB_PAL_COLORS) {
            layout.colors = PaletteColors(dc, reinterpret_cast<const WORD*>(table), count);
        } else {
            const RGBQUAD* quads = reinterpret_cast<const RGBQUAD*>(table);
            // The colours are copied, so the layout doesn't depend on info staying alive.
            layout.colors.assign(quads, quads + count);
        }
    }
    return true;
}

bool RequestedLayout(const Bitmap& bitmap, const BITMAPINFO* info, UINT, DibLayout& layout) {
    // The caller must pass a header that isn't null; its size field isn't consulted here.
    if (!ReadHeader(info->bmiHeader, layout))
        return false;
    const Surface& own = bitmap.surface;
    if (layout.masked) {
        static const DWORD k565[3] = {0xF800, 0x07E0, 0x001F};
        static const DWORD k888[3] = {0xFF0000, 0x00FF00, 0x0000FF};
        // At equal depth the bitmap's own channel masks are reported, so its pixels need no
        // rearranging. Otherwise 16 bits use 5-6-5 and 32 bits use eight per channel.
        for (int i = 0; i < 3; ++i)
            layout.masks[i] = own.bpp == layout.bpp ? own.channels[i].mask
                              : layout.bpp == 16    ? k565[i]
                                                    : k888[i];
    }
    if (layout.bpp <= 8) {
        // A picture of the bitmap's own depth keeps its colour table; others get the default.
        if (own.bpp == layout.bpp) {
            layout.colors = own.colors;
        } else {
            const RGBQUAD* table = DefaultColorTable(layout.bpp);
            layout.colors.assign(table, table + (1 << layout.bpp));
        }
    }
    return true;
}

bool DescribeDibSurface(const DibLayout& layout, Surface& surface) {
    // Absent masks or colours are passed as null. The surface gets its pixel address and row step
    // from the callers, TransferRows and EncodeDib.
    return DescribeSurface(surface, layout.width, layout.height, layout.bpp,
                           layout.masked ? layout.masks : nullptr,
                           layout.colors.empty() ? nullptr : layout.colors.data(),
                           static_cast<int>(layout.colors.size()));
}

void WriteColorTable(const DibLayout& layout, BITMAPINFO* info, UINT usage) {
    // The header's size field locates the table, so it must be set beforehand, and the buffer
    // behind it must have room for every colour in the layout.
    uint8_t* table = reinterpret_cast<uint8_t*>(info) + info->bmiHeader.biSize;
    if (layout.masked) {
        uint8_t* masks = reinterpret_cast<uint8_t*>(info) + sizeof(BITMAPINFOHEADER);
        memcpy(masks, layout.masks, sizeof layout.masks);
        // Masks occur only at 16 and 32 bits, where no colour table follows.
        return;
    }
    if (layout.bpp > 8)
        return;
    if (usage == DIB_PAL_COLORS) {
        WORD* indices = reinterpret_cast<WORD*>(table);
        // The indices simply count up from zero, so entry i refers to palette entry i.
        for (size_t i = 0; i < layout.colors.size(); ++i)
            indices[i] = static_cast<WORD>(i);
        return;
    }
    memcpy(table, layout.colors.data(), layout.colors.size() * sizeof(RGBQUAD));
}

int64_t ScansInPicture(const DibLayout& layout, UINT start, UINT lines) {
    // The sum is taken in 64 bits because start + lines can exceed a UINT. For a height of 100,
    // start 90 with 20 lines gives 10; start 120 gives -20, raised to 0.
    const int64_t end = std::min<int64_t>(int64_t(start) + lines, layout.height);
    return std::max<int64_t>(0, end - start);
}

int TransferRows(Bitmap& bitmap, const DibLayout& layout, UINT start, UINT lines, uint8_t* bits,
                 bool toDib) {
    // The buffer's scan lines are picture rows [height - start - lines, height - start) from
    // the top; those that the picture and the bitmap both have are copied.
    const int64_t height = layout.height, first = height - start - int64_t(lines);
    // With a height of 100, start 10 and 20 lines, the buffer holds picture rows 70 to 89. A
    // bitmap only 80 rows high cuts that to 70 to 79.
    const int64_t top = std::max<int64_t>(first, 0);
    const int64_t bottom =
        std::min<int64_t>({height - int64_t(start), height, bitmap.surface.height});
    Surface view;
    if (top >= bottom || !DescribeDibSurface(layout, view))
        return 0;
    // Finds where picture row top lies in the buffer. In the example it is row 70: buffer row 0
    // when top-down, and 100 - 1 - 10 - 70 = 19, the last one, when bottom-up.
    const int64_t bufferRow = layout.topDown ? top - first : height - 1 - start - top;
    view.top = bits + bufferRow * view.stride;
    // A negative step lets both orientations be walked from the top of the picture down, so the
    // copy below needs no cases.
    view.step = layout.topDown ? view.stride : -view.stride;
    const int width = std::min(layout.width, bitmap.surface.width);
    const int rows = static_cast<int>(bottom - top);
    // The buffer is written only in this direction; the other one just reads it, which PatternOf
    // in draw.cpp relies on when it casts away const.
    if (toDib)
        CopyPixels(bitmap.surface, static_cast<int>(top), view, 0, width, rows);
    else
        CopyPixels(view, 0, bitmap.surface, static_cast<int>(top), width, rows);
    return rows;
}

int EncodeDib(const Bitmap& bitmap, const DibLayout& layout, void* bits, BITMAPINFOHEADER& header) {
    Surface picture;
    if (!DescribeDibSurface(layout, picture))
        return 0;
    // The buffer starts zeroed, so parts of the picture beyond the bitmap's edges are encoded as
    // value 0.
    std::vector<uint8_t> pixels(static_cast<size_t>(picture.stride) * layout.height);
    picture.top = pixels.data();
    picture.step = picture.stride;
    int rows = layout.height < bitmap.surface.height ? layout.height : bitmap.surface.height;
    int width = layout.width < bitmap.surface.width ? layout.width : bitmap.surface.width;
    CopyPixels(bitmap.surface, 0, picture, 0, width, rows);
    std::vector<uint8_t> stream;
    std::vector<DWORD> values(static_cast<size_t>(layout.width));
    // The stream begins with the bottom row, so the rows are taken from the last to the first.
    for (int row = layout.height - 1; row >= 0; --row) {
        picture.Read(0, row, layout.width, values.data());
        EncodeRow(values.data(), layout.width, layout.compression == BI_RLE4, stream);
        stream.push_back(0);
        // Each row ends with 0 0, except the picture's top row, written last, whose 0 1 ends the
        // whole bitmap.
        stream.push_back(row == 0 ? 1 : 0);
    }
    if (bits != nullptr) {
        // The caller's size is compared before it is overwritten below. A size of 0 is refused as
        // well, and nothing is copied on failure.
        if (header.biSizeImage == 0 || stream.size() > header.biSizeImage) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        memcpy(bits, stream.data(), stream.size());
    }
    // With null bits this is the measuring result: the caller allocates that many bytes and calls
    // again with the header as it now stands.
    header.biSizeImage = static_cast<DWORD>(stream.size());
    return layout.height;
}

// Draws straight into the bitmap, converting each index through the layout's colours. A stream
// that breaks off keeps what was drawn up to there, and the full height is returned all the same.
int DecodeDib(Bitmap& bitmap, const DibLayout& layout, const uint8_t* data) {
    Surface& target = bitmap.surface;
    size_t size = layout.imageSize, pos = 0;
    int width = layout.width < target.width ? layout.width : target.width;
    // The stream counts rows from the bottom of the picture.
    int x = 0, y = 0;
    auto plot = [&](DWORD index) {
        int row = layout.height - 1 - y;
        // Values outside the bitmap or past the end of the colour table aren't drawn, but x still
        // advances so that the values after them keep their places.
        if (x < width && row >= 0 && row < target.height && index < layout.colors.size()) {
            const RGBQUAD& q = layout.colors[index];
            DWORD value = target.format->fromColor(target, RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
            target.Write(x, row, 1, &value);
        }
        ++x;
    };
    bool four = layout.compression == BI_RLE4;
    // Every code takes two bytes, so a single byte left at the end is ignored.
    while (pos + 2 <= size && y < layout.height) {
        uint8_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // A run stops at the picture's right edge. In four bits the halves take turns, high
            // first: 05 37 plots 3 7 3 7 3.
            for (int k = 0; k < count && x < layout.width; ++k)
                plot(four ? (k % 2 ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (pos + 2 > size)
                break;
            // A jump moves right and up from the current position; the pixels it passes over keep
            // what the bitmap held.
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
        } else {
            // Five four-bit values take three bytes, and with padding four.
            size_t bytes = four ? (value + 1u) / 2 : value;
            size_t padded = bytes + (bytes % 2);
            // The padding isn't counted here, so a last stretch without its pad byte is still
            // drawn. The position may then pass the end by one, which the loop's condition
            // tolerates.
            if (pos + bytes > size)
                break;
            for (int k = 0; k < value; ++k) {
                uint8_t byte = data[pos + (four ? k / 2 : k)];
                plot(four ? (k % 2 ? byte & 0x0F : byte >> 4) : byte);
            }
            pos += padded;
        }
    }
    return layout.height;
}

} // namespace gdi
