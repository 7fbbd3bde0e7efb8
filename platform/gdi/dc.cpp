// Device contexts: memory DCs over a selected bitmap, screen DCs over the virtual display, their
// attributes and the transform from logical to device coordinates.
#include <cmath>
#include <cstring>
#include "gdi.h"

namespace gdi {

// NewDc takes a DC's first pen, brush, font and palette from here by stock index. Take casts the
// result without checking its type, so each index must match the slot it fills.
Object* StockObject(int index);

namespace {

constexpr int kDpi = 96;

// Fills a DC's slot and counts the DC as a holder of the object. DeleteDC gives each of these
// holds back with LetGo, so a slot filled without Hold would be released once too often.
template <class T> void Take(T*& slot, Object* object) {
    slot = static_cast<T*>(object);
    Hold(object);
}

// The caller must hold the engine lock. All five slots are filled before Register makes the DC
// reachable by handle, so a lookup can't find one half set up.
Dc* NewDc(bool memory) {
    auto dc = std::make_unique<Dc>();
    dc->memory = memory;
    Take(dc->pen, StockObject(BLACK_PEN));
    Take(dc->brush, StockObject(WHITE_BRUSH));
    Take(dc->font, StockObject(SYSTEM_FONT));
    Take(dc->palette, StockObject(DEFAULT_PALETTE));
    Take(dc->bitmap, memory ? DefaultBitmap() : ScreenBitmap());
    // The plain pointer is read first because the move into Register empties dc. It is handed out
    // only if registration succeeded.
    Dc* raw = dc.get();
    return Register(std::move(dc)) != nullptr ? raw : nullptr;
}

// Rounds to the nearest integer with halves going up, also below zero: 2.5 gives 3 and -2.5 gives
// -2. A bare cast would truncate towards zero and make the pixels around the origin uneven.
int Round(double value) {
    return static_cast<int>(std::floor(value + 0.5));
}

// World to page, then window to viewport.
void ToDevice(const Dc& dc, int x, int y, double& dx, double& dy) {
    // The result stays unrounded so that the callers round once, at the end. With a window extent
    // of 254, a viewport extent of 96, zero origins and an identity world, x = 254 gives 96. The
    // window extents are divisors here, which is why SetExtent and ScaleExtent refuse zero.
    const XFORM& w = dc.world;
    const double px = x * static_cast<double>(w.eM11) + y * static_cast<double>(w.eM21) + w.eDx;
    const double py = x * static_cast<double>(w.eM12) + y * static_cast<double>(w.eM22) + w.eDy;
    dx = (px - dc.windowOrg.x) * dc.viewportExt.cx / dc.windowExt.cx + dc.viewportOrg.x;
    dy = (py - dc.windowOrg.y) * dc.viewportExt.cy / dc.windowExt.cy + dc.viewportOrg.y;
}

// Points are row vectors, so the offset of a passes through the matrix of b. If a moves by 10 and
// b doubles, the product moves by 20; with the operands swapped it moves by 10.
XFORM Multiply(const XFORM& a, const XFORM& b) { // a, then b
    return XFORM{a.eM11 * b.eM11 + a.eM12 * b.eM21,       a.eM11 * b.eM12 + a.eM12 * b.eM22,
                 a.eM21 * b.eM11 + a.eM22 * b.eM21,       a.eM21 * b.eM12 + a.eM22 * b.eM22,
                 a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
}

// False for a transform that has no inverse.
bool Invert(const XFORM& m, XFORM& inverse) {
    // The inverse is left untouched on failure, which PointToLogical relies on for its identity
    // default. It must be a different object from m, since m is still read while inverse is being
    // filled. Doubling with a shift of 10 has the determinant 4 and inverts to a factor of 0.5
    // with a shift of -5.
    const double det = static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21;
    if (det == 0)
        return false;
    inverse.eM11 = static_cast<FLOAT>(m.eM22 / det);
    inverse.eM12 = static_cast<FLOAT>(-m.eM12 / det);
    inverse.eM21 = static_cast<FLOAT>(-m.eM21 / det);
    inverse.eM22 = static_cast<FLOAT>(m.eM11 / det);
    inverse.eDx = static_cast<FLOAT>((m.eM21 * m.eDy - m.eM22 * m.eDx) / det);
    inverse.eDy = static_cast<FLOAT>((m.eM12 * m.eDx - m.eM11 * m.eDy) / det);
    return true;
}

bool Mirrored(const Dc& dc) {
    return (dc.layout & LAYOUT_RTL) != 0;
}

// Units per 96 pixels of the fixed mapping modes; y grows upwards in all of them.
bool FixedExtents(int mode, SIZE& window, SIZE& viewport) {
    // For a mode outside the table the function returns before writing either size. SetMapMode
    // counts on that: its 1:1 extents then stand for MM_TEXT.
    int units = 0;
    switch (mode) {
    case MM_LOMETRIC:
        units = 254;
        break;
    case MM_HIMETRIC:
        units = 2540;
        break;
    case MM_LOENGLISH:
        units = 100;
        break;
    case MM_HIENGLISH:
        units = 1000;
        break;
    case MM_TWIPS:
        units = 1440;
        break;
    default:
        return false;
    }
    window = SIZE{units, units};
    // The negative height turns the y axis over: in MM_LOMETRIC, y = 254 lands 96 pixels above the
    // origin.
    viewport = SIZE{kDpi, -kDpi};
    return true;
}

// Brings both axes to the smaller of the two scales by shrinking one viewport extent; the window
// extents stay as set. A window of 100 x 100 with a viewport of 200 x 50 has the scales 2 and 0.5,
// so the viewport width becomes 100 * 0.5 = 50. The sign is put back afterwards because it holds
// the direction of the axis.
void KeepIsotropic(Dc& dc) {
    if (dc.mapMode != MM_ISOTROPIC)
        return;
    double xs = std::fabs(static_cast<double>(dc.viewportExt.cx) / dc.windowExt.cx);
    double ys = std::fabs(static_cast<double>(dc.viewportExt.cy) / dc.windowExt.cy);
    if (xs > ys)
        dc.viewportExt.cx =
            (dc.viewportExt.cx < 0 ? -1 : 1) * Round(std::abs(dc.windowExt.cx) * ys);
    else if (ys > xs)
        dc.viewportExt.cy =
            (dc.viewportExt.cy < 0 ? -1 : 1) * Round(std::abs(dc.windowExt.cy) * xs);
}

// Sets an attribute and gives its previous value, or the failure value without a DC.
template <class T> T Exchange(HDC handle, T Dc::*attribute, T value, T failure) {
    // The lock spans both the lookup and the swap, so the DC can't be deleted between them and the
    // value returned is the one that was replaced.
    Guard guard(EngineLock());
    Dc* dc = FindDc(handle);
    if (dc == nullptr)
        return failure;
    T previous = dc->*attribute;
    dc->*attribute = value;
    return previous;
}

// The failure value should be one the attribute can't hold, or callers can't tell an invalid
// handle from a real answer.
template <class T> T Read(HDC handle, T Dc::*attribute, T failure) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(handle);
    return dc != nullptr ? dc->*attribute : failure;
}

} // namespace

// Sets the last error itself, so callers need only return their own failure value. The pointer is
// good only while the engine lock is held.
Dc* FindDc(HDC handle) {
    Dc* dc = Lookup<Dc>(handle);
    if (dc == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

DWORD PixelValue(const Dc& dc, COLORREF colour) {
    const Surface& s = dc.Target();
    // The high byte of a COLORREF says how to read the rest: as a colour table index, a palette
    // index or red, green and blue.
    switch (colour >> 24) {
    case 0x10: // DIBINDEX; surfaces without a colour table take 0
        return s.colors.empty() ? 0 : (colour & 0xFFFF) & s.ColorBits();
    case 0x01: { // PALETTEINDEX
        const std::vector<PALETTEENTRY>& entries = dc.palette->entries;
        const size_t index = colour & 0xFFFF;
        // An index past the end of the palette reads as a zeroed entry, which is black.
        const PALETTEENTRY e = index < entries.size() ? entries[index] : PALETTEENTRY{};
        return s.format->fromColor(s, RGB(e.peRed, e.peGreen, e.peBlue));
    }
    default:
        // Dropping the high byte lets PALETTERGB values, marked 0x02, pass as plain colours.
        return s.format->fromColor(s, colour & 0x00FFFFFF);
    }
}

Dc* NewScreenDc() {
    Guard guard(EngineLock());
    return NewDc(false);
}

// Maps a pixel, not an edge. In a mirrored DC 100 pixels wide, pixel 0 becomes pixel 99, hence the
// extra 1.
POINT PointToDevice(const Dc& dc, int x, int y) {
    double dx, dy;
    ToDevice(dc, x, y, dx, dy);
    POINT p = {Round(dx), Round(dy)};
    if (Mirrored(dc))
        p.x = dc.Target().width - 1 - p.x;
    return p;
}

// Maps a boundary between pixels, so mirroring subtracts from the full width. At a width of 100
// the edges 0 and 10 become 100 and 90, which enclose the pixels 90 to 99. Left and right trade
// places, so callers have to sort the results.
POINT EdgeToDevice(const Dc& dc, int x, int y) {
    double dx, dy;
    ToDevice(dc, x, y, dx, dy);
    POINT p = {Round(dx), Round(dy)};
    if (Mirrored(dc))
        p.x = dc.Target().width - p.x;
    return p;
}

// Undoes PointToDevice step by step in reverse: mirroring, viewport to window, then the world
// transform. Rounding makes the round trip inexact; in MM_LOMETRIC device x = 1 is 2.65 units and
// comes back as 3.
POINT PointToLogical(const Dc& dc, int x, int y) {
    if (Mirrored(dc))
        x = dc.Target().width - 1 - x;
    double px = static_cast<double>(x - dc.viewportOrg.x) * dc.windowExt.cx / dc.viewportExt.cx +
                dc.windowOrg.x;
    double py = static_cast<double>(y - dc.viewportOrg.y) * dc.windowExt.cy / dc.viewportExt.cy +
                dc.windowOrg.y;
    // Invert leaves this identity in place if the world transform has no inverse. The two
    // functions that set a world transform refuse such a one.
    XFORM inverse = {1, 0, 0, 1, 0, 0};
    Invert(dc.world, inverse);
    return POINT{Round(px * inverse.eM11 + py * inverse.eM21 + inverse.eDx),
                 Round(px * inverse.eM12 + py * inverse.eM22 + inverse.eDy)};
}

} // namespace gdi

using namespace gdi;

HDC WINAPI CreateCompatibleDC(HDC dcHandle) {
    Guard guard(EngineLock());
    // The handle is only validated; the new DC takes no attributes from it. Null is accepted and
    // skips the check.
    if (dcHandle != nullptr && FindDc(dcHandle) == nullptr)
        return nullptr;
    Dc* dc = NewDc(true);
    return dc != nullptr ? static_cast<HDC>(dc->handle) : nullptr;
}

BOOL WINAPI DeleteDC(HDC dcHandle) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return FALSE;
    // A bitmap that names this DC as its owner would keep a pointer to a destroyed object. This
    // comes before LetGo, while the DC's hold on the bitmap still stands.
    if (dc->bitmap != nullptr && dc->bitmap->owner == dc)
        dc->bitmap->owner = nullptr;
    LetGo(dc->bitmap);
    LetGo(dc->pen);
    LetGo(dc->brush);
    LetGo(dc->font);
    LetGo(dc->palette);
    // Comes last because the lines above still read the DC's slots.
    Destroy(dc);
    return TRUE;
}

int WINAPI GetDeviceCaps(HDC dcHandle, int index) {
    Guard guard(EngineLock());
    // The DC is looked up only to reject bad handles; memory and screen DCs get the same answers.
    if (FindDc(dcHandle) == nullptr)
        return 0;
    switch (index) {
    case HORZRES:
        return kScreenWidth;
    case VERTRES:
        return kScreenHeight;
    case HORZSIZE:
        // Pixels to millimetres at 25.4 per inch, kept in integers by scaling with ten; adding
        // half the divisor rounds. A width of 1920 gives (487680 + 480) / 960 = 508.
        return (kScreenWidth * 254 + 5 * kDpi) / (10 * kDpi);
    case VERTSIZE:
        return (kScreenHeight * 254 + 5 * kDpi) / (10 * kDpi);
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return kDpi;
    case NUMCOLORS:
        return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT;
    default:
        return 0;
    }
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour) {
    // Zero is black and a valid previous colour, so failure needs CLR_INVALID.
    return Exchange(dc, &Dc::background, colour, CLR_INVALID);
}

COLORREF WINAPI GetBkColor(HDC dc) {
    return Read(dc, &Dc::background, CLR_INVALID);
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour) {
    return Exchange(dc, &Dc::text, colour, CLR_INVALID);
}

COLORREF WINAPI GetTextColor(HDC dc) {
    return Read(dc, &Dc::text, CLR_INVALID);
}

int WINAPI SetBkMode(HDC dc, int mode) {
    // Tested before the handle, so a bad mode returns 0 without touching the last error. Zero is
    // neither of the two modes and can't be mistaken for a previous one.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return Exchange(dc, &Dc::backgroundMode, mode, 0);
}

int WINAPI SetStretchBltMode(HDC dc, int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return Exchange(dc, &Dc::stretchMode, mode, 0);
}

int WINAPI GetStretchBltMode(HDC dc) {
    return Read(dc, &Dc::stretchMode, 0);
}

int WINAPI GetBkMode(HDC dc) {
    return Read(dc, &Dc::backgroundMode, 0);
}

int WINAPI SetROP2(HDC dc, int mode) {
    if (mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    return Exchange(dc, &Dc::rop2, mode, 0);
}

int WINAPI GetROP2(HDC dc) {
    return Read(dc, &Dc::rop2, 0);
}

DWORD WINAPI SetLayout(HDC dc, DWORD layout) {
    // The value is stored unchecked, and Mirrored looks only at its LAYOUT_RTL bit. The cast gives
    // both value arguments the type DWORD, as the template's deduction requires.
    return Exchange(dc, &Dc::layout, layout, DWORD(GDI_ERROR));
}

DWORD WINAPI GetLayout(HDC dc) {
    return Read(dc, &Dc::layout, DWORD(GDI_ERROR));
}

int WINAPI SetMapMode(HDC dcHandle, int mode) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    int previous = dc->mapMode;
    SIZE window = {1, 1}, viewport = {1, 1};
    // The current extents carry over, so a program can enter a fixed mode, switch to this one and
    // adjust the scale from there.
    if (mode == MM_ANISOTROPIC) {
        window = dc->windowExt;
        viewport = dc->viewportExt;
    } else if (mode == MM_ISOTROPIC) {
        FixedExtents(MM_LOMETRIC, window, viewport);
    } else {
        FixedExtents(mode, window, viewport);
    }
    // The mode must be stored before KeepIsotropic runs, since that function reads it from the DC.
    // Origins and the world transform are left as they were.
    dc->mapMode = mode;
    dc->windowExt = window;
    dc->viewportExt = viewport;
    KeepIsotropic(*dc);
    return previous;
}

int WINAPI GetMapMode(HDC dc) {
    return Read(dc, &Dc::mapMode, 0);
}

namespace {

BOOL SetExtent(HDC dcHandle, int x, int y, LPSIZE previous, SIZE Dc::*extent) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return FALSE;
    // Filled before the checks below, so the caller gets the old extents even when the new ones
    // are ignored or refused.
    if (previous != nullptr)
        *previous = dc->*extent;
    // Only the scalable modes have extents of their own.
    if (dc->mapMode != MM_ISOTROPIC && dc->mapMode != MM_ANISOTROPIC)
        return TRUE;
    // Zero would become a divisor in one of the two directions of mapping.
    if (x == 0 || y == 0)
        return FALSE;
    dc->*extent = SIZE{x, y};
    // In MM_ISOTROPIC, setting the window extents can change the viewport extents too. A window of
    // 1000 x 1000 with a viewport of 300 x 200 ends with a viewport of 200 x 200.
    KeepIsotropic(*dc);
    return TRUE;
}

BOOL SetOrigin(HDC dcHandle, int x, int y, LPPOINT previous, POINT Dc::*origin) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return FALSE;
    if (previous != nullptr)
        *previous = dc->*origin;
    dc->*origin = POINT{x, y};
    return TRUE;
}

template <class T> BOOL Get(HDC dcHandle, T* out, T Dc::*member) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr || out == nullptr)
        return FALSE;
    *out = dc->*member;
    return TRUE;
}

} // namespace

BOOL WINAPI SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous) {
    return SetExtent(dc, x, y, previous, &Dc::windowExt);
}

BOOL WINAPI SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous) {
    return SetExtent(dc, x, y, previous, &Dc::viewportExt);
}

BOOL WINAPI GetWindowExtEx(HDC dc, LPSIZE size) {
    return Get(dc, size, &Dc::windowExt);
}

BOOL WINAPI GetViewportExtEx(HDC dc, LPSIZE size) {
    return Get(dc, size, &Dc::viewportExt);
}

BOOL WINAPI SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    return SetOrigin(dc, x, y, previous, &Dc::windowOrg);
}

BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    return SetOrigin(dc, x, y, previous, &Dc::viewportOrg);
}

BOOL WINAPI GetWindowOrgEx(HDC dc, LPPOINT point) {
    return Get(dc, point, &Dc::windowOrg);
}

BOOL WINAPI GetViewportOrgEx(HDC dc, LPPOINT point) {
    return Get(dc, point, &Dc::viewportOrg);
}

BOOL WINAPI DPtoLP(HDC dcHandle, LPPOINT points, int count) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    // A null array is accepted when there is nothing to convert. The points are converted in
    // place.
    if (dc == nullptr || (points == nullptr && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i)
        points[i] = PointToLogical(*dc, points[i].x, points[i].y);
    return TRUE;
}

BOOL WINAPI LPtoDP(HDC dcHandle, LPPOINT points, int count) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr || (points == nullptr && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i)
        points[i] = PointToDevice(*dc, points[i].x, points[i].y);
    return TRUE;
}

namespace {

BOOL ScaleExtent(HDC dcHandle, int xNumerator, int xDenominator, int yNumerator, int yDenominator,
                 LPSIZE previous, SIZE Dc::*extent) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return FALSE;
    if (previous != nullptr)
        *previous = dc->*extent;
    if (dc->mapMode != MM_ISOTROPIC && dc->mapMode != MM_ANISOTROPIC)
        return TRUE;
    if (xNumerator == 0 || xDenominator == 0 || yNumerator == 0 || yDenominator == 0)
        return FALSE;
    const SIZE old = dc->*extent;
    // Multiplying first keeps the fraction: 100 * 3 / 2 is 150, while 3 / 2 taken first would give
    // 1. The 64-bit product can't overflow, and the quotient is cut towards zero.
    const SIZE scaled = {static_cast<LONG>(int64_t(old.cx) * xNumerator / xDenominator),
                         static_cast<LONG>(int64_t(old.cy) * yNumerator / yDenominator)};
    // Scaling can truncate to nothing, as 1 * 1 / 2 does; the old extents are then kept.
    if (scaled.cx == 0 || scaled.cy == 0)
        return FALSE;
    dc->*extent = scaled;
    KeepIsotropic(*dc);
    return TRUE;
}

} // namespace

BOOL WINAPI ScaleWindowExtEx(HDC dc, int xNumerator, int xDenominator, int yNumerator,
                             int yDenominator, LPSIZE previous) {
    return ScaleExtent(dc, xNumerator, xDenominator, yNumerator, yDenominator, previous,
                       &Dc::windowExt);
}

BOOL WINAPI ScaleViewportExtEx(HDC dc, int xNumerator, int xDenominator, int yNumerator,
                               int yDenominator, LPSIZE previous) {
    return ScaleExtent(dc, xNumerator, xDenominator, yNumerator, yDenominator, previous,
                       &Dc::viewportExt);
}

int WINAPI SetGraphicsMode(HDC dcHandle, int mode) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return 0;
    if (mode != GM_COMPATIBLE && mode != GM_ADVANCED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Back in the compatible mode only an identity world transform is allowed.
    const XFORM identity = {1, 0, 0, 1, 0, 0};
    // The order matters to callers: they reset the transform with MWT_IDENTITY while still in
    // GM_ADVANCED, as ModifyWorldTransform refuses to work in the other mode.
    if (mode == GM_COMPATIBLE && memcmp(&dc->world, &identity, sizeof identity) != 0)
        return 0;
    const int previous = dc->graphicsMode;
    dc->graphicsMode = mode;
    return previous;
}

int WINAPI GetGraphicsMode(HDC dcHandle) {
    return Read(dcHandle, &Dc::graphicsMode, 0);
}

BOOL WINAPI GetWorldTransform(HDC dcHandle, LPXFORM transform) {
    return Get(dcHandle, transform, &Dc::world);
}

BOOL WINAPI SetWorldTransform(HDC dcHandle, const XFORM* transform) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    // Used only to test that the transform can be undone, which DPtoLP needs; its value is
    // dropped.
    XFORM inverse;
    if (dc == nullptr || transform == nullptr || dc->graphicsMode != GM_ADVANCED ||
        !Invert(*transform, inverse))
        return FALSE;
    dc->world = *transform;
    return TRUE;
}

BOOL WINAPI ModifyWorldTransform(HDC dcHandle, const XFORM* transform, DWORD mode) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr || dc->graphicsMode != GM_ADVANCED)
        return FALSE;
    XFORM result, inverse;
    switch (mode) {
    case MWT_IDENTITY:
        // This case never looks at the transform argument, so it may be null.
        dc->world = XFORM{1, 0, 0, 1, 0, 0};
        return TRUE;
    case MWT_LEFTMULTIPLY:
    case MWT_RIGHTMULTIPLY:
        if (transform == nullptr)
            return FALSE;
        // Left puts the new transform before the current one, right puts it after. With a world
        // that doubles and a transform that moves by 10, left moves by 20 device units and right
        // by 10.
        result = mode == MWT_LEFTMULTIPLY ? Multiply(*transform, dc->world)
                                          : Multiply(dc->world, *transform);
        // The product is tested rather than the factor, and the DC keeps its old transform if the
        // test fails.
        if (!Invert(result, inverse))
            return FALSE;
        dc->world = result;
        return TRUE;
    default:
        return FALSE;
    }
}

COLORREF WINAPI GetNearestColor(HDC dcHandle, COLORREF colour) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return CLR_INVALID;
    const Surface& s = dc->Target();
    // Converting to a pixel value and back shows what the surface's format makes of the colour.
    return s.format->toColor(s, PixelValue(*dc, colour));
}

BOOL WINAPI GdiFlush() {
    // Nothing is batched: every call has drawn when it returns.
    return TRUE;
}

BOOL WINAPI SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    return SetOrigin(dc, x, y, previous, &Dc::brushOrigin);
}

BOOL WINAPI GetBrushOrgEx(HDC dc, LPPOINT origin) {
    return Get(dc, origin, &Dc::brushOrigin);
}
