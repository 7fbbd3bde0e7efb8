// Pens, brushes, lines, rectangles and single pixels.
#include <algorithm>
#include <cstdlib>
#include "gdi.h"

namespace gdi {

namespace {

// The DC's surface and the device pixel of a logical point, when the point is on it and
// inside the clipping region.
const Surface* PixelAt(HDC handle, int x, int y, POINT& device) {
    Dc* dc = FindDc(handle);
    if (dc == nullptr)
        return nullptr;
    const Surface& s = dc->Target();
    device = PointToDevice(*dc, x, y);
    if (device.x < 0 || device.y < 0 || device.x >= s.width || device.y >= s.height ||
        !dc->clip.Contains(device.x, device.y))
        return nullptr;
    return &s;
}

// Pens of every style but PS_NULL draw solid lines; wide pens square each pixel.
void Plot(Dc& dc, int x0, int y0, int x1, int y1) {
    const LOGPEN& pen = dc.pen->log;
    int width = std::max<int>(1, pen.lopnWidth.x);
    int before = (width - 1) / 2, after = width - before;
    FillDeviceRect(dc, x0 - before, y0 - before, x1 - 1 + after, y1 - 1 + after, pen.lopnColor,
                   dc.rop2);
}

// The pixels of a line from a to b, b left out; the minor axis is rounded to the nearest pixel.
void DrawLine(Dc& dc, POINT a, POINT b) {
    if (dc.pen == nullptr || dc.pen->log.lopnStyle == PS_NULL)
        return;
    int dx = b.x - a.x, dy = b.y - a.y;
    int n = std::max(std::abs(dx), std::abs(dy));
    if (n == 0)
        return;
    if (dy == 0) {
        int from = dx > 0 ? a.x : b.x + 1;
        Plot(dc, from, a.y, from + n, a.y + 1);
        return;
    }
    if (dx == 0) {
        int from = dy > 0 ? a.y : b.y + 1;
        Plot(dc, a.x, from, a.x + 1, from + n);
        return;
    }
    auto offset = [n](int k, int d) {
        int64_t twice = 2 * int64_t(k) * std::abs(d);
        int step = static_cast<int>((twice + n - 1) / (2 * int64_t(n)));
        return d < 0 ? -step : step;
    };
    for (int k = 0; k < n; ++k) {
        int x = std::abs(dx) == n ? a.x + (dx > 0 ? k : -k) : a.x + offset(k, dx);
        int y = std::abs(dy) == n ? a.y + (dy > 0 ? k : -k) : a.y + offset(k, dy);
        Plot(dc, x, y, x + 1, y + 1);
    }
}

} // namespace

} // namespace gdi

using namespace gdi;

HPEN WINAPI CreatePen(int style, int width, COLORREF colour) {
    LOGPEN log = {static_cast<UINT>(style), POINT{width < 0 ? -width : width, 0}, colour};
    return CreatePenIndirect(&log);
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* log) {
    if (log == nullptr || log->lopnStyle > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pen = std::make_unique<Pen>();
    pen->log = *log;
    return static_cast<HPEN>(Register(std::move(pen)));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
    LOGBRUSH log = {BS_SOLID, colour, 0};
    return CreateBrushIndirect(&log);
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* log) {
    // Hatched and pattern brushes are not offered by this platform.
    if (log == nullptr || (log->lbStyle != BS_SOLID && log->lbStyle != BS_NULL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Every hollow brush is the stock one.
    if (log->lbStyle == BS_NULL)
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    auto brush = std::make_unique<Brush>();
    brush->log = *log;
    return static_cast<HBRUSH>(Register(std::move(brush)));
}

BOOL WINAPI MoveToEx(HDC dcHandle, int x, int y, LPPOINT previous) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return FALSE;
    if (previous != nullptr)
        *previous = dc->position;
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC dcHandle, LPPOINT point) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr || point == nullptr)
        return FALSE;
    *point = dc->position;
    return TRUE;
}

BOOL WINAPI LineTo(HDC dcHandle, int x, int y) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return FALSE;
    DrawLine(*dc, PointToDevice(*dc, dc->position.x, dc->position.y), PointToDevice(*dc, x, y));
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL WINAPI Rectangle(HDC dcHandle, int left, int top, int right, int bottom) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return FALSE;
    POINT a = EdgeToDevice(*dc, left, top), b = EdgeToDevice(*dc, right, bottom);
    int x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    int y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    if (x1 - x0 < 1 || y1 - y0 < 1)
        return TRUE;
    bool outline = dc->pen != nullptr && dc->pen->log.lopnStyle != PS_NULL;
    // The outline takes the rectangle's last column and row; without one the fill stops a
    // pixel short of them.
    int inset = outline ? 1 : 0;
    if (dc->brush != nullptr && dc->brush->log.lbStyle != BS_NULL)
        FillDeviceRect(*dc, x0 + inset, y0 + inset, x1 - 1, y1 - 1, dc->brush->log.lbColor,
                       dc->rop2);
    if (outline) {
        Plot(*dc, x0, y0, x1, y0 + 1);
        Plot(*dc, x0, y1 - 1, x1, y1);
        Plot(*dc, x0, y0 + 1, x0 + 1, y1 - 1);
        Plot(*dc, x1 - 1, y0 + 1, x1, y1 - 1);
    }
    return TRUE;
}

COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF colour) {
    Guard guard(EngineLock());
    POINT p;
    const Surface* s = PixelAt(dc, x, y, p);
    if (s == nullptr)
        return CLR_INVALID;
    DWORD value = PixelValue(*FindDc(dc), colour);
    s->Write(p.x, p.y, 1, &value);
    return s->format->toColor(*s, value);
}

COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
    Guard guard(EngineLock());
    POINT p;
    const Surface* s = PixelAt(dc, x, y, p);
    if (s == nullptr)
        return CLR_INVALID;
    DWORD value = 0;
    s->Read(p.x, p.y, 1, &value);
    return s->format->toColor(*s, value);
}
