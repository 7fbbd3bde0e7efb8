// Pens, brushes, lines, rectangles and single pixels.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "dib.h"
#include "gdi.h"

namespace gdi {

namespace {

// The DC's surface and the device pixel of a logical point, when the point is on it and
// inside the clipping region.
const Surface* PixelAt(HDC handle, int x, int y, POINT& device) {
    // The caller must hold the engine lock for as long as it uses the surface returned.
    Dc* dc = FindDc(handle);
    if (dc == nullptr)
        return nullptr;
    const Surface& s = dc->Target();
    // Written before the tests below, so device can hold a point outside the surface when the
    // result is null.
    device = PointToDevice(*dc, x, y);
    if (device.x < 0 || device.y < 0 || device.x >= s.width || device.y >= s.height ||
        !dc->clip.Contains(device.x, device.y))
        return nullptr;
    return &s;
}

// Wide pens draw the polygon a line sweeps; narrow ones its pixels, dash by dash.
constexpr double kPi = 3.14159265358979323846;

// Each span takes the pen's colour through the DC's raster operation. The mode decides what
// overlapping outlines do: WideRectangle needs ALTERNATE to leave its middle open.
void FillPolygons(Dc& dc, const std::vector<std::vector<Vertex>>& polygons, int mode) {
    for (const RECT& r : PolygonRows(polygons, mode))
        FillDeviceRect(dc, r.left, r.top, r.right, r.bottom, dc.pen->log.lopnColor, dc.rop2);
}

// A circle's outline from angle `from` to `to`, appended to a polygon.
void Arc(std::vector<Vertex>& polygon, Vertex centre, double radius, double from, double to) {
    // Eight steps give nine points with both ends included, so arcs that follow one another share
    // their joints. A half circle turns 22.5 degrees a step, a quarter circle 11.25.
    constexpr int kSteps = 8;
    for (int k = 0; k <= kSteps; ++k) {
        const double angle = from + (to - from) * k / kSteps;
        polygon.push_back(
            Vertex{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
}

// The shape a geometric pen sweeps along a line from a to b, with the pen's ends.
void WideLine(Dc& dc, POINT a, POINT b) {
    const Pen& pen = *dc.pen;
    // The width counts in device pixels, half of it on either side of the line.
    const double half = pen.log.lopnWidth.x / 2.0;
    // The length is a divisor below, so the ends must differ; DrawLine returns early when they are
    // the same.
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    // A unit vector along the line and the same vector turned by a quarter. From (0, 0) to (10, 0)
    // they are (1, 0) and (0, 1).
    const Vertex ux = {dx / length, dy / length}, normal = {-ux.y, ux.x};
    const DWORD end = pen.style & PS_ENDCAP_MASK;
    // Square ends project by half the width. At width 4 the line from 0 to 10 then covers -2 to
    // 12, and with flat ends 0 to 10.
    const double reach = end == PS_ENDCAP_SQUARE ? half : 0;
    const Vertex from = {a.x - ux.x * reach, a.y - ux.y * reach};
    const Vertex to = {b.x + ux.x * reach, b.y + ux.y * reach};
    std::vector<Vertex> shape;
    if (end == PS_ENDCAP_ROUND) {
        const double angle = std::atan2(normal.y, normal.x);
        // The half circle round a starts at the normal and passes behind the line to the opposite
        // side; the one round b starts on that side and passes in front. The straight flanks come
        // from the polygon joining the two arcs.
        Arc(shape, Vertex{double(a.x), double(a.y)}, half, angle, angle + kPi);
        Arc(shape, Vertex{double(b.x), double(b.y)}, half, angle + kPi, angle + 2 * kPi);
    } else {
        shape = {{from.x + normal.x * half, from.y + normal.y * half},
                 {to.x + normal.x * half, to.y + normal.y * half},
                 {to.x - normal.x * half, to.y - normal.y * half},
                 {from.x - normal.x * half, from.y - normal.y * half}};
    }
    FillPolygons(dc, {shape}, WINDING);
}

// The pixels of a line from a to b, b left out; the minor axis is rounded to the nearest pixel.
// Dashes start afresh with each line; the gaps of CreatePen's styles take the background colour
// in OPAQUE mode, those of ExtCreatePen's none.
void DrawLine(Dc& dc, POINT a, POINT b) {
    if (dc.pen == nullptr || dc.pen->log.lopnStyle == PS_NULL)
        return;
    int dx = b.x - a.x, dy = b.y - a.y;
    // The longer axis decides the number of pixels. The loop takes one step along it per pixel and
    // stops before b.
    int n = std::max(std::abs(dx), std::abs(dy));
    if (n == 0)
        return;
    // Leaves before the dashes are looked at, so they apply only to lines one pixel wide.
    if (dc.pen->Geometric() && dc.pen->log.lopnWidth.x > 1)
        return WideLine(dc, a, b);
    const std::vector<DWORD>& dashes = dc.pen->dashes;
    DWORD period = 0;
    for (DWORD d : dashes)
        period += d;
    // Whether the k-th pixel of the line falls in a drawn dash.
    auto drawn = [&](int k) {
        // No dashes, or dashes that sum to zero, mean a solid line; this also keeps zero out of
        // the remainder below.
        if (period == 0)
            return true;
        DWORD at = static_cast<DWORD>(k) % period;
        // Walks the dashes by taking off each length in turn; even positions are drawn, odd ones
        // are gaps. With {3, 3} and k = 4 the first dash leaves 1, which falls in the second, so
        // the pixel belongs to a gap.
        for (size_t i = 0; i < dashes.size(); at -= dashes[i], ++i)
            if (at < dashes[i])
                return i % 2 == 0;
        return true;
    };
    auto offset = [n](int k, int d) {
        int64_t twice = 2 * int64_t(k) * std::abs(d);
        // Rounds k * |d| / n to the nearest integer, halves towards the start. For n = 4 and d = 2
        // the steps are 0, 0, 1, 1. The sign is put back afterwards so that lines in opposite
        // directions away from a bend alike.
        int step = static_cast<int>((twice + n - 1) / (2 * int64_t(n)));
        return d < 0 ? -step : step;
    };
    for (int k = 0; k < n; ++k) {
        // An axis as long as n moves one pixel each time, and the other follows the rounded
        // offset. On an exact diagonal both move.
        int x = std::abs(dx) == n ? a.x + (dx > 0 ? k : -k) : a.x + offset(k, dx);
        int y = std::abs(dy) == n ? a.y + (dy > 0 ? k : -k) : a.y + offset(k, dy);
        if (drawn(k))
            FillDeviceRect(dc, x, y, x + 1, y + 1, dc.pen->log.lopnColor, dc.rop2);
        else if (dc.backgroundMode == OPAQUE && !dc.pen->extended)
            FillDeviceRect(dc, x, y, x + 1, y + 1, dc.background, dc.rop2);
    }
}

// The outline of a rectangle whose edges run through pixels x0..x1 - 1 and y0..y1 - 1, as a
// wide pen draws it: the ring between its outer and inner edges, with the pen's joins.
void WideRectangle(Dc& dc, int x0, int y0, int x1, int y1) {
    const double half = dc.pen->log.lopnWidth.x / 2.0;
    // The 0.5 puts the outline on pixel centres. For x0 = 10, x1 = 20 and width 3 the outer edges
    // are 9 and 21, the inner ones 12 and 18, so each side is three pixels thick.
    const double left = x0 + 0.5 - half, top = y0 + 0.5 - half;
    const double right = x1 - 0.5 + half, bottom = y1 - 0.5 + half;
    std::vector<Vertex> outer;
    const DWORD join = dc.pen->style & PS_JOIN_MASK;
    if (join == PS_JOIN_MITER) {
        outer = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    } else if (join == PS_JOIN_BEVEL) {
        // Each corner is cut from half a width along one side to half a width along the next.
        outer = {{left + half, top},     {right - half, top},    {right, top + half},
                 {right, bottom - half}, {right - half, bottom}, {left + half, bottom},
                 {left, bottom - half},  {left, top + half}};
    } else {
        // The corners start at the top right because the first arc runs from -90 to 0 degrees,
        // which is from up to right when y grows downwards. Another order would attach arcs to the
        // wrong corners.
        const Vertex corners[4] = {
            {x1 - 0.5, y0 + 0.5}, {x1 - 0.5, y1 - 0.5}, {x0 + 0.5, y1 - 0.5}, {x0 + 0.5, y0 + 0.5}};
        for (int k = 0; k < 4; ++k)
            Arc(outer, corners[k], half, (k - 1) * kPi / 2, k * kPi / 2);
    }
    // The inner edge lies one full pen width inside the outer one and has square corners for every
    // join.
    std::vector<Vertex> inner = {{left + 2 * half, top + 2 * half},
                                 {right - 2 * half, top + 2 * half},
                                 {right - 2 * half, bottom - 2 * half},
                                 {left + 2 * half, bottom - 2 * half}};
    // A pen this wide leaves no middle. With x0 = 10, x1 = 20 and width 9 both inner edges meet at
    // 15; the hole is dropped and the shape filled whole.
    if (inner[0].x >= inner[1].x || inner[0].y >= inner[2].y)
        inner.clear();
    FillPolygons(dc,
                 inner.empty() ? std::vector<std::vector<Vertex>>{outer}
                               : std::vector<std::vector<Vertex>>{outer, inner},
                 ALTERNATE);
}

} // namespace

} // namespace gdi

using namespace gdi;

namespace {

// The dashes of the cosmetic styles, in pixels.
std::vector<DWORD> DashesOf(DWORD style) {
    // Lengths alternate between drawn and gap, beginning with drawn. PS_DASHDOT draws 9, skips 6,
    // draws 3, skips 6 and repeats after 24 pixels. An empty list means no gaps.
    switch (style & PS_STYLE_MASK) {
    case PS_DASH:
        return {18, 6};
    case PS_DOT:
        return {3, 3};
    case PS_DASHDOT:
        return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
        return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE:
        return {1, 1};
    default:
        return {};
    }
}

// Keeps two lists: dashes in pixels for DrawLine, and userStyle as the caller gave it. The flag
// extended decides whether gaps may take the background colour.
HPEN NewPen(const LOGPEN& log, DWORD style, bool extended, std::vector<DWORD> dashes,
            std::vector<DWORD> userStyle) {
    auto pen = std::make_unique<Pen>();
    pen->log = log;
    pen->style = style;
    pen->extended = extended;
    pen->dashes = std::move(dashes);
    pen->userStyle = std::move(userStyle);
    return static_cast<HPEN>(Register(std::move(pen)));
}

} // namespace

HPEN WINAPI CreatePen(int style, int width, COLORREF colour) {
    // A negative width counts by its size. A negative style becomes a large unsigned number, which
    // CreatePenIndirect rejects.
    LOGPEN log = {static_cast<UINT>(style), POINT{width < 0 ? -width : width, 0}, colour};
    return CreatePenIndirect(&log);
}

HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD count,
                         const DWORD* styles) {
    const DWORD type = style & PS_TYPE_MASK, kind = style & PS_STYLE_MASK;
    const bool geometric = type == PS_GEOMETRIC;
    // Cosmetic pens are one pixel wide and solid-coloured; only they alternate, and only user
    // styles come with dashes of their own.
    if (brush == nullptr || (type != PS_COSMETIC && !geometric) || kind > PS_ALTERNATE ||
        (!geometric && (width != 1 || brush->lbStyle != BS_SOLID)) ||
        (geometric && kind == PS_ALTERNATE) || (kind == PS_USERSTYLE) != (count > 0) ||
        count > 16 || (count > 0 && styles == nullptr) || width > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The count was limited to 16 above, and a null array can reach this line only with a count of
    // 0, which gives an empty list. A style {2, 1} becomes {6, 3} pixels for a cosmetic pen and
    // {10, 5} for a geometric one of width 5.
    std::vector<DWORD> userStyle(styles, styles + count);
    std::vector<DWORD> dashes = kind == PS_USERSTYLE ? userStyle : DashesOf(kind);
    // A user style counts in units of the pen's width, or of three pixels for cosmetic pens.
    if (kind == PS_USERSTYLE)
        for (DWORD& d : dashes)
            d *= geometric ? std::max<DWORD>(width, 1) : 3;
    // A LOGPEN can't express user or alternating styles, so these are recorded as solid and their
    // pattern lives in dashes. PS_NULL is kept, as DrawLine and Rectangle test for it here.
    LOGPEN log = {kind == PS_USERSTYLE || kind == PS_ALTERNATE ? PS_SOLID : kind,
                  POINT{static_cast<LONG>(width), 0}, brush->lbColor};
    return NewPen(log, style, true, std::move(dashes), std::move(userStyle));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* log) {
    if (log == nullptr || log->lopnStyle > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Wider than a pixel, a pen is geometric with round ends and joins, and draws solid.
    const bool wide = log->lopnWidth.x > 1;
    // No cap or join bits are needed, since the round ones have the value zero. A width of 0 or 1
    // gives a cosmetic pen.
    const DWORD style = log->lopnStyle | (wide ? PS_GEOMETRIC : PS_COSMETIC);
    return NewPen(*log, style, false, wide ? std::vector<DWORD>{} : DashesOf(log->lopnStyle), {});
}

// The brush owns its pattern bitmap, so a pattern must not be shared between brushes.
Brush::~Brush() {
    if (pattern != nullptr)
        Destroy(pattern);
}

namespace {

// Which of a hatch's 8 x 8 pixels its lines cover.
bool HatchCovers(ULONG_PTR style, int x, int y) {
    // Rows count downwards, so x == y runs from the top left to the bottom right, and x == 7 - y
    // is its mirror image.
    switch (style) {
    case HS_HORIZONTAL:
        return y == 3;
    case HS_VERTICAL:
        return x == 4;
    case HS_FDIAGONAL:
        return x == y;
    case HS_BDIAGONAL:
        return x == 7 - y;
    case HS_CROSS:
        return y == 3 || x == 4;
    default: // HS_DIAGCROSS
        return x == y || x == 7 - y;
    }
}

// A copy of a bitmap that the brush keeps, whatever becomes of the bitmap.
Bitmap* PatternOf(const Bitmap& from) {
    const Surface& s = from.surface;
    Bitmap* copy = NewBitmap(s.width, s.height, s.bpp, &s);
    if (copy == nullptr)
        return nullptr;
    copy->dib = from.dib; // a section's colours stay its own, even at one bit
    CopyPixels(s, 0, copy->surface, 0, s.width, s.height);
    return copy;
}

// The picture of a packed DIB: a header, its masks and colours, then its rows.
Bitmap* PatternOf(const void* packed, UINT usage) {
    const auto* info = static_cast<const BITMAPINFO*>(packed);
    DibLayout layout;
    // There is no DC here, so palette indices resolve through the default palette. Compressed
    // pictures are refused because TransferRows reads plain rows.
    if (!ParseDib(info, usage, nullptr, layout) || layout.compressed)
        return nullptr;
    // Finds the first row behind the header and colours. Eight bits with 256 colours gives 40 +
    // 1024 = 1064 bytes, or 40 + 512 = 552 with two-byte palette indices.
    size_t offset =
        info->bmiHeader.biSize +
        layout.colors.size() * (usage == DIB_PAL_COLORS ? sizeof(WORD) : sizeof(RGBQUAD));
    // Longer headers already contain the masks, so only the short one has them as an extra block.
    if (layout.masked && info->bmiHeader.biSize == sizeof(BITMAPINFOHEADER))
        offset += 3 * sizeof(DWORD);
    Bitmap* picture = NewBitmap(layout.width, layout.height, 32, nullptr);
    if (picture == nullptr)
        return nullptr;
    // TransferRows takes a writable pointer because it works both ways; with toDib false it only
    // reads, so the caller's data stays unchanged.
    auto* bits = const_cast<uint8_t*>(static_cast<const uint8_t*>(packed) + offset);
    TransferRows(*picture, layout, 0, static_cast<UINT>(layout.height), bits, false);
    return picture;
}

// The new brush takes ownership of the pattern, which its destructor destroys. Solid brushes pass
// null.
HBRUSH NewBrush(const LOGBRUSH& log, Bitmap* pattern) {
    auto brush = std::make_unique<Brush>();
    brush->log = log;
    brush->pattern = pattern;
    return static_cast<HBRUSH>(Register(std::move(brush)));
}

} // namespace

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
    LOGBRUSH log = {BS_SOLID, colour, 0};
    return CreateBrushIndirect(&log);
}

HBRUSH WINAPI CreateHatchBrush(int style, COLORREF colour) {
    // A negative style turns into a huge unsigned value, which the range check in
    // CreateBrushIndirect refuses.
    LOGBRUSH log = {BS_HATCHED, colour, static_cast<ULONG_PTR>(style)};
    return CreateBrushIndirect(&log);
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap) {
    LOGBRUSH log = {BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap)};
    return CreateBrushIndirect(&log);
}

HBRUSH WINAPI CreateDIBPatternBrushPt(const void* packed, UINT usage) {
    // For this style the colour field carries the usage and the hatch field the address of the
    // packed picture; CreateBrushIndirect unpacks them the same way.
    LOGBRUSH log = {BS_DIBPATTERNPT, usage, reinterpret_cast<ULONG_PTR>(packed)};
    return CreateBrushIndirect(&log);
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* log) {
    // The lock covers the lookup of the source bitmap and the copying of its pixels. Cases that
    // leave the switch by break share the invalid-parameter error at the end.
    Guard guard(EngineLock());
    if (log == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    switch (log->lbStyle) {
    case BS_NULL: // every hollow brush is the stock one
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_SOLID:
        return NewBrush(*log, nullptr);
    case BS_HATCHED: {
        if (log->lbHatch > HS_DIAGCROSS)
            break;
        // A one-bit tile holding only the shape: 1 on the hatch lines and 0 between them. The
        // colour stays in the brush's log.
        Bitmap* hatch = NewBitmap(8, 8, 1, nullptr);
        if (hatch == nullptr)
            return nullptr;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                DWORD bit = HatchCovers(log->lbHatch, x, y) ? 1 : 0;
                hatch->surface.Write(x, y, 1, &bit);
            }
        return NewBrush(*log, hatch);
    }
    case BS_PATTERN: {
        // For this style lbHatch is a bitmap handle; one that can't be found counts as an invalid
        // parameter.
        Bitmap* bitmap = Lookup<Bitmap>(reinterpret_cast<HGDIOBJ>(log->lbHatch));
        if (bitmap == nullptr)
            break;
        Bitmap* pattern = PatternOf(*bitmap);
        return pattern != nullptr ? NewBrush(*log, pattern) : nullptr;
    }
    case BS_DIBPATTERNPT: {
        if (log->lbHatch == 0)
            break;
        Bitmap* pattern = PatternOf(reinterpret_cast<const void*>(log->lbHatch), log->lbColor);
        if (pattern == nullptr)
            break;
        // A brush of a packed picture reports itself as one.
        return NewBrush(LOGBRUSH{BS_DIBPATTERN, log->lbColor, log->lbHatch}, pattern);
    }
    default:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

BOOL WINAPI MoveToEx(HDC dcHandle, int x, int y, LPPOINT previous) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return FALSE;
    if (previous != nullptr)
        *previous = dc->position;
    // The position is kept in logical coordinates. A transform changed before the next LineTo
    // therefore moves the start of that line too.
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
    // Both ends are converted now, with the DC's present transform. The end pixel is left out, so
    // in a chain of LineTo calls each joint is drawn once, by the line that starts there.
    DrawLine(*dc, PointToDevice(*dc, dc->position.x, dc->position.y), PointToDevice(*dc, x, y));
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL WINAPI Rectangle(HDC dcHandle, int left, int top, int right, int bottom) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return FALSE;
    // The corners are edges, not pixels, so that a mirrored rectangle covers the same number of
    // columns.
    POINT a = EdgeToDevice(*dc, left, top), b = EdgeToDevice(*dc, right, bottom);
    // Mirroring or an upward y axis can reverse the edges, and callers may pass them in any order.
    int x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    int y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    if (x1 - x0 < 1 || y1 - y0 < 1)
        return TRUE;
    bool outline = dc->pen != nullptr && dc->pen->log.lopnStyle != PS_NULL;
    // The outline takes the rectangle's last column and row; without one the fill stops a
    // pixel short of them.
    int inset = outline ? 1 : 0;
    // For edges 0 and 10 the fill covers pixels 1 to 8 inside an outline at 0 and 9, and pixels 0
    // to 8 without one. It comes before the outline, so a wide pen's inner half lies on top of it.
    if (dc->brush != nullptr && dc->brush->log.lbStyle != BS_NULL)
        FillDeviceRect(*dc, x0 + inset, y0 + inset, x1 - 1, y1 - 1, *dc->brush, dc->rop2);
    if (outline && dc->pen->Geometric() && dc->pen->log.lopnWidth.x > 1) {
        WideRectangle(*dc, x0, y0, x1, y1);
    } else if (outline) {
        // Each side leaves out its last pixel and the next side starts with it. In a rectangle of
        // at least two pixels each way every outline pixel is thus painted once, which matters for
        // operations such as R2_XORPEN.
        DrawLine(*dc, POINT{x0, y0}, POINT{x1 - 1, y0});
        DrawLine(*dc, POINT{x1 - 1, y0}, POINT{x1 - 1, y1 - 1});
        DrawLine(*dc, POINT{x1 - 1, y1 - 1}, POINT{x0, y1 - 1});
        DrawLine(*dc, POINT{x0, y1 - 1}, POINT{x0, y0});
    }
    return TRUE;
}

COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF colour) {
    Guard guard(EngineLock());
    POINT p;
    const Surface* s = PixelAt(dc, x, y, p);
    if (s == nullptr)
        return CLR_INVALID;
    // PixelAt has just found this DC and the lock is still held, so the second lookup can't fail.
    DWORD value = PixelValue(*FindDc(dc), colour);
    // Written directly, so the DC's raster operation has no part in it.
    s->Write(p.x, p.y, 1, &value);
    // The answer is read back from the pixel value, and may differ from the colour asked for where
    // the surface's format can't hold it exactly.
    return s->format->toColor(*s, value);
}

COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
    Guard guard(EngineLock());
    POINT p;
    const Surface* s = PixelAt(dc, x, y, p);
    // Points outside the surface or the clipping region give CLR_INVALID for reading as well.
    if (s == nullptr)
        return CLR_INVALID;
    DWORD value = 0;
    s->Read(p.x, p.y, 1, &value);
    return s->format->toColor(*s, value);
}

namespace {

// A colour of 16-bit channels at a point; channels are kept to their high byte when drawn.
struct Shade {
    // Channels run from 0 to 65535 and stay fractional, so that blending loses nothing before the
    // final cut to a byte.
    double red, green, blue;
};

Shade ShadeOf(const TRIVERTEX& v) {
    return Shade{double(v.Red), double(v.Green), double(v.Blue)};
}

// Writes target row y's pixels [x0, x1) inside the clipping region, the colour of each given.
template <class ColourAt> void ShadeRow(Dc& dc, int y, int x0, int x1, ColourAt colourAt) {
    const Surface& s = dc.Target();
    // Only the range is cut; colourAt still gets true target columns, so a gradient partly off the
    // surface keeps its slope.
    x0 = std::max(x0, 0);
    x1 = std::min(x1, s.width);
    if (y < 0 || y >= s.height || x0 >= x1)
        return;
    std::vector<DWORD> values(static_cast<size_t>(x1 - x0));
    for (int x = x0; x < x1; ++x) {
        const Shade c = colourAt(x);
        // Keeps the high byte: 0x8000 gives 128 and 0xFF00 gives 255.
        auto channel = [](double v) { return static_cast<int>(v) >> 8; };
        values[static_cast<size_t>(x - x0)] =
            s.format->fromColor(s, RGB(channel(c.red), channel(c.green), channel(c.blue)));
    }
    // The whole row is computed once and the clipping region picks the pieces to write. Since
    // values begins at x0, a piece starting at a is found at a - x0.
    dc.clip.Row(y, x0, x1, [&](int a, int b) { s.Write(a, y, b - a, values.data() + (a - x0)); });
}

void ShadeRectangle(Dc& dc, const TRIVERTEX& first, const TRIVERTEX& second, bool vertical) {
    POINT a = PointToDevice(dc, first.x, first.y), b = PointToDevice(dc, second.x, second.y);
    // In horizontal mode these are the colours at the left and right edges on the device. They are
    // exchanged when the mapping puts the second vertex on the left, as mirroring does.
    const Shade from = ShadeOf(a.x <= b.x || vertical ? first : second);
    const Shade to = ShadeOf(a.x <= b.x || vertical ? second : first);
    // The same for vertical mode, where an upward y axis can put the second vertex on top.
    const Shade top = ShadeOf(a.y <= b.y || !vertical ? first : second);
    const Shade bottom = ShadeOf(a.y <= b.y || !vertical ? second : first);
    const int x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    const int y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    auto mix = [](const Shade& p, const Shade& q, double t) {
        return Shade{p.red + (q.red - p.red) * t, p.green + (q.green - p.green) * t,
                     p.blue + (q.blue - p.blue) * t};
    };
    for (int y = y0; y < y1; ++y)
        ShadeRow(dc, y, x0, x1, [&](int x) {
            // The fraction starts at 0 and stops short of 1, because the far edge isn't drawn:
            // four columns get 0, 0.25, 0.5 and 0.75. Neither divisor can be zero, as an empty
            // range never gets this far.
            return vertical ? mix(top, bottom, double(y - y0) / (y1 - y0))
                            : mix(from, to, double(x - x0) / (x1 - x0));
        });
}

// Each pixel of the triangle, as polygons are filled, takes the colours of the corners
// weighted by how near it is to each.
void ShadeTriangle(Dc& dc, const TRIVERTEX& v0, const TRIVERTEX& v1, const TRIVERTEX& v2) {
    const POINT p[3] = {PointToDevice(dc, v0.x, v0.y), PointToDevice(dc, v1.x, v1.y),
                        PointToDevice(dc, v2.x, v2.y)};
    const Shade c[3] = {ShadeOf(v0), ShadeOf(v1), ShadeOf(v2)};
    // Twice the triangle's area, negative for one of the two directions of its corners. The
    // weights below are divided by it with its sign, so both directions give the same colours.
    const double area =
        double(p[1].x - p[0].x) * (p[2].y - p[0].y) - double(p[2].x - p[0].x) * (p[1].y - p[0].y);
    // Corners on one line enclose nothing, and the weights would divide by zero.
    if (area == 0)
        return;
    std::vector<std::vector<Vertex>> triangle = {{{double(p[0].x), double(p[0].y)},
                                                  {double(p[1].x), double(p[1].y)},
                                                  {double(p[2].x), double(p[2].y)}}};
    for (const RECT& r : PolygonRows(triangle, ALTERNATE))
        ShadeRow(dc, r.top, r.left, r.right, [&](int x) {
            const double y = r.top;
            // Weight of the second corner: 1 at that corner and 0 along the opposite side. For
            // corners (0, 0), (10, 0) and (0, 10) the area value is 100, and at (2, 3) the weights
            // are w1 = 0.2, w2 = 0.3 and w0 = 0.5.
            const double w1 =
                ((x - p[0].x) * double(p[2].y - p[0].y) - (y - p[0].y) * double(p[2].x - p[0].x)) /
                area;
            const double w2 =
                ((y - p[0].y) * double(p[1].x - p[0].x) - (x - p[0].x) * double(p[1].y - p[0].y)) /
                area;
            // The three weights sum to 1, so corners of equal colour give an even fill.
            const double w0 = 1 - w1 - w2;
            return Shade{w0 * c[0].red + w1 * c[1].red + w2 * c[2].red,
                         w0 * c[0].green + w1 * c[1].green + w2 * c[2].green,
                         w0 * c[0].blue + w1 * c[1].blue + w2 * c[2].blue};
        });
}

} // namespace

BOOL WINAPI GradientFill(HDC dcHandle, PTRIVERTEX vertices, ULONG count, PVOID mesh, ULONG meshes,
                         ULONG mode) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return FALSE;
    if (vertices == nullptr || mesh == nullptr || mode > GRADIENT_FILL_TRIANGLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Elements are drawn in order, each checked just before its turn. A bad index therefore ends
    // the call with the earlier elements already on the surface.
    for (ULONG m = 0; m < meshes; ++m) {
        if (mode == GRADIENT_FILL_TRIANGLE) {
            // The mode alone decides how the mesh array is read, so it must match the structure
            // the caller passed.
            const GRADIENT_TRIANGLE& t = static_cast<const GRADIENT_TRIANGLE*>(mesh)[m];
            // Indices refer to the vertex array and must be below count, or the calls after this
            // check would read past its end.
            if (t.Vertex1 >= count || t.Vertex2 >= count || t.Vertex3 >= count) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            ShadeTriangle(*dc, vertices[t.Vertex1], vertices[t.Vertex2], vertices[t.Vertex3]);
        } else {
            const GRADIENT_RECT& r = static_cast<const GRADIENT_RECT*>(mesh)[m];
            if (r.UpperLeft >= count || r.LowerRight >= count) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            ShadeRectangle(*dc, vertices[r.UpperLeft], vertices[r.LowerRight],
                           mode == GRADIENT_FILL_RECT_V);
        }
    }
    return TRUE;
}
