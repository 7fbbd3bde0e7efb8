// The raster engine behind the gdi and user modules: objects behind handles, surfaces with one
// function table per pixel format, device contexts with their coordinate transforms, and the
// transfers between surfaces.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>
#include <windows.h>

namespace gdi {

// One lock for the whole engine: objects refer to each other (a DC to its bitmap and pen), so
// finer locks would only have to be taken together.
std::recursive_mutex& EngineLock();
using Guard = std::lock_guard<std::recursive_mutex>;

enum class Kind : uint8_t { Bitmap, Dc, Pen, Brush, Font, Palette, Region, Icon };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const Kind kind;
    HGDIOBJ handle = nullptr;
    bool stock = false;
    int selections = 0;         // device contexts holding it
    bool deletePending = false; // deleted while selected: destroyed when the last DC lets go
};

// The handle table. A value comes back only after 256 reuses of its slot, so a stale handle
// finds nothing.
HGDIOBJ Register(std::unique_ptr<Object> object);
Object* Lookup(HGDIOBJ handle);
template <class T> T* Lookup(HGDIOBJ handle) {
    Object* object = Lookup(handle);
    return object != nullptr && object->kind == T::kKind ? static_cast<T*>(object) : nullptr;
}
// What a call answers a handle of the wrong kind or of nothing, as Windows does: every call
// that needs a DC fails and sets ERROR_INVALID_HANDLE, so entry points find their DCs here;
// calls on bitmaps, regions, palettes and other objects fail and leave the last error alone,
// so they use Lookup.
struct Dc;
Dc* FindDc(HDC handle);
void Destroy(Object* object);
void Hold(Object* object);
void LetGo(Object* object);

struct Surface;

// What differs between pixel formats: the encoding of a pixel value and the operations on rows
// of pixels, as each format packs them. Pixel values travel as DWORDs in the surface's own
// encoding: a colour-table index, or the packed channels. A row operation takes the first byte
// of a row and counts columns from there; rows given to one operation do not overlap.
struct Format {
    DWORD (*fromColor)(const Surface& surface, COLORREF colour); // nearest representable
    COLORREF (*toColor)(const Surface& surface, DWORD value);
    void (*read)(const uint8_t* row, int x, int count, DWORD* values);
    void (*write)(uint8_t* row, int x, int count, const DWORD* values);
    // Pixels of the same format from another row.
    void (*copy)(uint8_t* row, int x, const uint8_t* from, int fromX, int count);
    // Pixels of the same format from the given columns of another row, as stretching picks them.
    void (*pick)(uint8_t* row, int x, int count, const uint8_t* from, const int* columns);
    void (*fill)(uint8_t* row, int x, int count, DWORD value);
    // Two-valued bits, one per pixel from bit column bitX on, as the values zero and one.
    void (*expand)(uint8_t* row, int x, int count, const uint8_t* bits, int bitX, DWORD zero,
                   DWORD one);
    // Sets bits to 1 where the pixel under the mask equals key, and to 0 elsewhere.
    void (*match)(uint8_t* bits, int bitX, int count, const uint8_t* row, int x, DWORD mask,
                  DWORD key);
    // Pixels as 0xAARRGGBB; the alpha is the spare byte of 32-bit pixels, 0 for the others.
    void (*toArgb)(const Surface& surface, const uint8_t* row, int x, int count, DWORD* argb);
    // Mixes 0xAARRGGBB pixels into the row by a constant alpha, or adds premultiplied ones.
    void (*blend)(const Surface& surface, uint8_t* row, int x, int count, const DWORD* argb,
                  BYTE constant, bool perPixel);
};

struct Channel {
    DWORD mask;
    int shift;
    int bits;
};

struct Surface {
    int width = 0;
    int height = 0;
    int bpp = 0;
    int stride = 0;         // bytes per row, a multiple of 4
    uint8_t* top = nullptr; // the image's top row
    ptrdiff_t step = 0;     // from a row to the one below it: negative for bottom-up DIBs
    const Format* format = nullptr;
    std::vector<RGBQUAD> colors; // 1, 4 and 8 bits per pixel
    Channel channels[3] = {};    // red, green, blue of 16 and 32 bits per pixel
    bool packed32 = false;       // 32 bits as blue, green, red and a spare byte
    // Reused memory that still has to read as zeros; cleared on first access unless the
    // first access overwrites every pixel.
    mutable bool pendingZero = false;

    uint8_t* Row(int y) const {
        if (pendingZero)
            ClearPending();
        return top + y * step;
    }
    void Read(int x, int y, int count, DWORD* values) const {
        format->read(Row(y), x, count, values);
    }
    void Write(int x, int y, int count, const DWORD* values) const {
        format->write(Row(y), x, count, values);
    }
    void ClearPending() const;
    DWORD ColorBits() const; // the bits of a pixel value that carry colour
};

// Lays out a surface over memory the caller provides (or null, to measure it). masks may be
// null for the default layout of the bit count; colors null for the default colour table.
bool DescribeSurface(Surface& surface, int width, int height, int bpp, const DWORD* masks,
                     const RGBQUAD* colors, int colorCount);
const RGBQUAD* DefaultColorTable(int bpp);
int StrideOf(int width, int bpp);
bool SameLayout(const Surface& a, const Surface& b);
// Whether the pixel values of the two surfaces mean the same colours.
bool SameValues(const Surface& a, const Surface& b);
bool OneBit(const Surface& surface);
// Whether a header describes the surface with channel masks (BI_BITFIELDS); device-dependent
// bitmaps of 32 bits describe themselves so too.
bool DescribedByMasks(const Surface& surface, bool deviceDependent);
bool ValidBitCount(int bpp);

struct Dc;

struct Bitmap : Object {
    static constexpr Kind kKind = Kind::Bitmap;
    Bitmap() : Object(kKind) {}
    ~Bitmap() override;

    Surface surface;
    uint8_t* storage = nullptr; // owned
    size_t storageBytes = 0;
    bool dib = false; // a DIB section, whose bits the caller reaches directly
    BITMAPINFOHEADER dibHeader = {};
    Dc* owner = nullptr; // the memory DC it is selected into

    // Device-dependent one-bit bitmaps are the monochrome bitmaps of the text and background
    // colour conversions; DIB sections of one bit are ordinary two-colour pictures.
    bool Monochrome() const { return !dib && OneBit(surface); }
};

// A new zeroed bitmap of the layout a device-dependent bitmap of that bit count has.
Bitmap* NewBitmap(int width, int height, int bpp, const Surface* like);
// The virtual display behind GetDC(NULL).
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
Bitmap* ScreenBitmap();
Bitmap* DefaultBitmap();
int DescribeBitmap(const Bitmap& bitmap, int size, void* buffer);

// A pen as CreatePen makes it (log) and as ExtCreatePen describes it: a cosmetic pen draws
// lines one pixel wide in its dashes, a geometric one draws them `width` wide with its ends and
// joins. Dashes alternate between drawn and skipped pixels, from a drawn one.
struct Pen : Object {
    static constexpr Kind kKind = Kind::Pen;
    Pen() : Object(kKind) {}
    LOGPEN log = {};
    DWORD style = PS_SOLID; // the whole style word: type, style, ends and joins
    bool extended = false;  // made by ExtCreatePen
    std::vector<DWORD> dashes;
    std::vector<DWORD> userStyle; // as the caller gave them

    bool Geometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC; }
};

struct Bitmap;

// A solid brush is its colour alone; a hatched or pattern brush also has a picture of its own,
// repeated from the DC's brush origin. A hatch is a one-bit picture whose 1 bits take the
// brush's colour and whose 0 bits the DC's background (none in TRANSPARENT mode); a monochrome
// pattern takes the DC's text colour for 0 bits and its background for 1 bits.
struct Brush : Object {
    static constexpr Kind kKind = Kind::Brush;
    Brush() : Object(kKind) {}
    ~Brush() override;
    LOGBRUSH log = {};
    Bitmap* pattern = nullptr; // owned
};

struct Palette : Object {
    static constexpr Kind kKind = Kind::Palette;
    Palette() : Object(kKind) {}
    std::vector<PALETTEENTRY> entries;
};

struct FontFace; // a resolved face at a size

struct Font : Object {
    static constexpr Kind kKind = Kind::Font;
    Font() : Object(kKind) {}
    LOGFONTW log = {};
    std::shared_ptr<FontFace> face; // resolved on first use
};
Font* NewStockFont(int index);

// A DC's clipping region in device pixels, as the banded boxes of a region: bands from top
// to bottom, the boxes of a band from left to right. Without one the whole surface is drawn.
struct Clip {
    bool on = false;
    std::vector<RECT> boxes;

    // Calls draw(a, b) for each piece [a, b) of row y's pixels [x0, x1) inside the region.
    template <class Draw> void Row(int y, int x0, int x1, Draw draw) const {
        if (!on) {
            if (x0 < x1)
                draw(x0, x1);
            return;
        }
        auto box = std::partition_point(boxes.begin(), boxes.end(),
                                        [y](const RECT& r) { return r.bottom <= y; });
        for (; box != boxes.end() && box->top <= y && box->left < x1; ++box) {
            const int a = std::max<int>(x0, box->left), b = std::min<int>(x1, box->right);
            if (a < b)
                draw(a, b);
        }
    }
    bool Contains(int x, int y) const {
        bool inside = false;
        Row(y, x, x + 1, [&](int, int) { inside = true; });
        return inside;
    }
};

struct Dc : Object {
    static constexpr Kind kKind = Kind::Dc;
    Dc() : Object(kKind) {}

    bool memory = true;
    Bitmap* bitmap = nullptr;
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    Palette* palette = nullptr;
    COLORREF background = RGB(255, 255, 255);
    COLORREF text = RGB(0, 0, 0);
    int backgroundMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    POINT position = {0, 0};
    int mapMode = MM_TEXT;
    POINT windowOrg = {0, 0};
    POINT viewportOrg = {0, 0};
    SIZE windowExt = {1, 1};
    SIZE viewportExt = {1, 1};
    DWORD layout = 0;
    int stretchMode = BLACKONWHITE;
    POINT brushOrigin = {0, 0}; // device pixels
    int graphicsMode = GM_COMPATIBLE;
    XFORM world = {1, 0, 0, 1, 0, 0}; // world to page coordinates, GM_ADVANCED only
    Clip clip;

    Surface& Target() const { return bitmap->surface; }
};

Dc* NewScreenDc();

// Logical to device coordinates. Pixels mirror onto width - 1 - x in a right-to-left DC, the
// edges of a block onto width - x, so that a block keeps its pixels.
POINT PointToDevice(const Dc& dc, int x, int y);
POINT EdgeToDevice(const Dc& dc, int x, int y);
POINT PointToLogical(const Dc& dc, int x, int y);

// Block transfers between surfaces with a ternary raster operation. The operation works on
// bytes: source and pattern are rows of the target's format, and null when it does not use them.
void ApplyRop3(uint8_t index, uint8_t* target, const uint8_t* source, const uint8_t* pattern,
               size_t bytes);
bool Rop3UsesSource(uint8_t index);
bool Rop3UsesPattern(uint8_t index);
bool Rop3UsesTarget(uint8_t index);

BOOL Transfer(Dc& target, int x, int y, int width, int height, Dc* source, int sourceX, int sourceY,
              int sourceWidth, int sourceHeight, DWORD rop);
// AlphaBlend between two DCs.
BOOL Blend(Dc& target, int x, int y, int width, int height, Dc& source, int sourceX, int sourceY,
           int sourceWidth, int sourceHeight, BLENDFUNCTION blend);
// The pixel value a colour stands for on the DC's surface: DIBINDEX(n) is entry n of the
// surface's own colour table, PALETTEINDEX(n) the colour of entry n of the DC's palette.
DWORD PixelValue(const Dc& dc, COLORREF colour);
// Copies rows between surfaces through their colours, as DIB transfers do (no DC colours).
void CopyPixels(const Surface& from, int fromY, const Surface& to, int toY, int width, int rows);
// Fills device rectangle [x0, x1) x [y0, y1) of the DC's surface with a colour and a ROP2 mode.
void FillDeviceRect(Dc& dc, int x0, int y0, int x1, int y1, COLORREF colour, int rop2);
void FillDeviceRect(Dc& dc, int x0, int y0, int x1, int y1, const Brush& brush, int rop2);
BOOL FillLogicalRect(Dc& dc, const RECT& rect, Brush* brush);

// The pixels inside polygons, as one-row rectangles from the top, as Windows fills polygons: row
// y is cut along the line y and takes the pixels from the first at or right of where it enters
// to the last left of where it leaves, in ALTERNATE or WINDING mode.
struct Vertex {
    double x, y;
};
std::vector<RECT> PolygonRows(const std::vector<std::vector<Vertex>>& polygons, int mode);

// pixman's own check of a region's boxes and extents, for the tests.
PLATFORM_CXX_API bool CheckRegion(HRGN region);

// Text measurement and drawing, for DrawTextW.
SIZE MeasureText(Dc& dc, const WCHAR* text, int length);
int LineHeight(Dc& dc, bool externalLeading);
// Draws a line of text with its cell's top left at logical (x, y), inside a device rectangle.
void DrawTextRun(Dc& dc, int x, int y, const WCHAR* text, int length, const RECT* clip);

} // namespace gdi
