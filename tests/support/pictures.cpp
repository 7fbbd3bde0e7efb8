/*
 * Makes bitmaps from lists of colours and reads them back through GDI, so that tests can compare
 * pictures pixel by pixel. The Make functions differ in the bitmap they create and share Paint to
 * fill it; PixelsOf and Canvas::All return lists in the same row order, which SamePixels compares.
 * Bitmaps returned by the Make functions belong to the caller, while a Canvas frees its own.
 */
#include "pictures.h"

#include <cstdio>
#include <cstring>

void PrintTo(const CRect& rect, std::ostream* out) {
    *out << '(' << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom
         << ')';
}

namespace {

// Expects at least width * height colours and a bitmap that is not selected into another DC, as
// GDI allows only one at a time. SetPixel stores the nearest colour the format has.
void Paint(HBITMAP bitmap, int width, int height, const Pixels& pixels) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(dc, x, y, pixels[static_cast<size_t>(y * width + x)]);
    // The bitmap is taken out before the DC goes, which leaves it free to be selected elsewhere.
    SelectObject(dc, previous);
    DeleteDC(dc);
}

} // namespace

HBITMAP MakeBitmap(int width, int height, const Pixels& pixels) {
    // The screen's DC sets the format. A fresh memory DC holds a monochrome bitmap, and one made
    // compatible with it would be monochrome too.
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    Paint(bitmap, width, height, pixels);
    return bitmap;
}

HBITMAP MakeDib(int width, int height, int bpp, const Pixels& pixels, bool topDown) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info = {};
    // A negative height is how the header asks for rows stored from the top down.
    info.header = {sizeof(BITMAPINFOHEADER),
                   width,
                   topDown ? -height : height,
                   1,
                   static_cast<WORD>(bpp),
                   BI_RGB,
                   0,
                   0,
                   0,
                   0,
                   0};
    if (bpp <= 8) {
        // Spreads the greys evenly from black to white. With 4 bits there are 16 entries and entry
        // 5 gets 5 * 255 / 15 = 85; with 1 bit the two entries are 0 and 255.
        int count = 1 << bpp;
        for (int i = 0; i < count; ++i) {
            BYTE level = static_cast<BYTE>(i * 255 / (count - 1));
            info.colours[i] = RGBQUAD{level, level, level, 0};
        }
    }
    void* bits = nullptr;
    // The pixels are written through a DC, so the address returned in bits goes unused.
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    Paint(bitmap, width, height, pixels);
    return bitmap;
}

HBITMAP MakeMonochrome(int width, int height, const Pixels& pixels) {
    HBITMAP bitmap = CreateBitmap(width, height, 1, 1, nullptr);
    Paint(bitmap, width, height, pixels);
    return bitmap;
}

SIZE SizeOf(HBITMAP bitmap) {
    BITMAP info = {};
    GetObjectW(bitmap, sizeof info, &info);
    return SIZE{info.bmWidth, info.bmHeight};
}

Pixels PixelsOf(HBITMAP bitmap) {
    SIZE size = SizeOf(bitmap);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    Pixels pixels;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, previous);
    DeleteDC(dc);
    return pixels;
}

std::vector<CRect> RectsOf(HRGN region) {
    // The first call only asks for the size in bytes of the header and rectangles together. Zero
    // means failure and gives an empty list, as does an empty region, whose header counts no
    // rectangles.
    DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    std::vector<CRect> rects;
    if (size == 0 || GetRegionData(region, size, data) != size)
        return rects;
    const RECT* first = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i)
        rects.push_back(CRect(first[i]));
    return rects;
}

Canvas::Canvas(int width, int height, COLORREF fill) : m_width(width), m_height(height) {
    HDC screen = GetDC(nullptr);
    m_dc = CreateCompatibleDC(screen);
    m_bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    // The DC's original bitmap is kept because the destructor has to put it back.
    m_previous = SelectObject(m_dc, m_bitmap);
    Fill(fill);
}

Canvas::~Canvas() {
    // GDI does not delete a bitmap that is still selected into a DC, so the old one returns first.
    SelectObject(m_dc, m_previous);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
}

void Canvas::Fill(COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all = {0, 0, m_width, m_height};
    FillRect(m_dc, &all, brush);
    DeleteObject(brush);
}

Pixels Canvas::All() const {
    Pixels pixels;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            pixels.push_back(Get(x, y));
    return pixels;
}

// Lists of different length fail at once, without a comparison. Otherwise the first difference
// turns the result into a failure, and later ones add lines to it.
testing::AssertionResult SamePixels(const Pixels& actual, const Pixels& expected, int width) {
    if (actual.size() != expected.size())
        return testing::AssertionFailure()
               << actual.size() << " pixels where " << expected.size() << " were expected";
    testing::AssertionResult result = testing::AssertionSuccess();
    int differences = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] == expected[i])
            continue;
        if (differences++ == 0)
            result = testing::AssertionFailure();
        // Only the first 20 differences are listed, but counting goes on for the total below. With
        // a width of 4, index 6 is reported as (2, 1). A COLORREF prints as blue, green, red, so
        // pure red reads 0000FF.
        if (differences <= 20) {
            char line[96];
            snprintf(line, sizeof line, "\n  (%d, %d): %06lX, expected %06lX",
                     static_cast<int>(i % static_cast<size_t>(width)),
                     static_cast<int>(i / static_cast<size_t>(width)),
                     static_cast<unsigned long>(actual[i]),
                     static_cast<unsigned long>(expected[i]));
            result << line;
        }
    }
    if (differences > 20)
        result << "\n  ... " << differences << " pixels differ";
    return result;
}

bool RunningOnWine() {
    HMODULE ntdll = GetModuleHandleW(TEXT("ntdll.dll"));
    // GetModuleHandleW does not add a reference, so there is nothing to free.
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
