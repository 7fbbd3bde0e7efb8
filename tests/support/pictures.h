// Pictures for the graphics tests, made and read with the API only.
#pragma once

#include <ostream>
#include <vector>
#include <gtest/gtest.h>
#include <GlobalFunc.h>

using Pixels = std::vector<COLORREF>; // row by row, top row first

void PrintTo(const CRect& rect, std::ostream* out);

// A bitmap compatible with the screen (32 bits per pixel) holding the pixels.
HBITMAP MakeBitmap(int width, int height, const Pixels& pixels);
// A DIB section of the bit count, bottom-up unless asked otherwise, holding the pixels as near
// as its format allows. Bit counts of 8 and below get a grey ramp as their colour table.
HBITMAP MakeDib(int width, int height, int bpp, const Pixels& pixels, bool topDown = false);
// A monochrome bitmap: pixels equal to white are 1, all others 0.
HBITMAP MakeMonochrome(int width, int height, const Pixels& pixels);
// The pixels of a bitmap that is not selected into a DC.
Pixels PixelsOf(HBITMAP bitmap);
SIZE SizeOf(HBITMAP bitmap);

// The rectangles of a region, as GetRegionData gives them.
std::vector<CRect> RectsOf(HRGN region);

// A memory DC holding a bitmap compatible with the screen, filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = RGB(0, 0, 0));
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return m_dc; }
    COLORREF Get(int x, int y) const { return GetPixel(m_dc, x, y); }
    void Set(int x, int y, COLORREF colour) { SetPixel(m_dc, x, y, colour); }
    void Fill(COLORREF colour);
    Pixels All() const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width;
    int m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_previous;
};

// True under Wine, whose GDI departs from Windows in a few places the tests name: Wine's
// ntdll tells its version, Windows' has no such function.
bool RunningOnWine();

// Compares pixel lists of a picture of the width, naming every differing pixel.
testing::AssertionResult SamePixels(const Pixels& actual, const Pixels& expected, int width);
