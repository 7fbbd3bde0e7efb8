// The raster engine behind the gdi and user modules: objects behind handles, surfaces with one
// function table per pixel format, device contexts with their coordinate transforms, and the
// transfers between surfaces.
#pragma once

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
// Lookup for an API entry: a missing object sets ERROR_INVALID_HANDLE.
template <class T> T* Find(HGDIOBJ handle) {
    T* object = Lookup<T>(handle);
    if (object == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}
void Destroy(Object* object);
void Hold(Object* object);
void LetGo(Object* object);

struct Surface;

// What differs between pixel formats. Pixel values travel as DWORDs in the surface's own
// encoding: a colour-table index, or the packed channels.
struct Format {
    DWORD (*fromColor)(const Surface& surface, COLORREF colour); // nearest representable
    COLORREF (*toColor)(const Surface& surface, DWORD value);
    void (*read)(const Surface& surface, int x, int y, int count, DWORD* values);
    void (*write)(const Surface& surface, int x, int y, int count, const DWORD* values);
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
    bool Monochrome() const { return !dib && surface.bpp == 1; }
};

// A new zeroed bitmap of the layout a device-dependent bitmap of that bit count has.
Bitmap* NewBitmap(int width, int height, int bpp, const Surface* like);
// The virtual display behind GetDC(NULL).
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
Bitmap* ScreenBitmap();
Bitmap* DefaultBitmap();
int DescribeBitmap(const Bitmap& bitmap, int size, void* buffer);

struct Pen : Object {
    static constexpr Kind kKind = Kind::Pen;
    Pen() : Object(kKind) {}
    LOGPEN log = {};
};

struct Brush : Object {
    static constexpr Kind kKind = Kind::Brush;
    Brush() : Object(kKind) {}
    LOGBRUSH log = {};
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

    Surface& Target() const { return bitmap->surface; }
};

Dc* NewScreenDc();

// Logical to device coordinates. Pixels mirror onto width - 1 - x in a right-to-left DC, the
// edges of a block onto width - x, so that a block keeps its pixels.
POINT PointToDevice(const Dc& dc, int x, int y);
POINT EdgeToDevice(const Dc& dc, int x, int y);
POINT PointToLogical(const Dc& dc, int x, int y);

// Block transfers between surfaces with a ternary raster operation.
void ApplyRop3(uint8_t index, DWORD* target, const DWORD* source, DWORD pattern, int count);
bool Rop3UsesSource(uint8_t index);
bool Rop3UsesPattern(uint8_t index);
bool Rop3UsesTarget(uint8_t index);

BOOL Transfer(Dc& target, int x, int y, int width, int height, Dc* source, int sourceX, int sourceY,
              int sourceWidth, int sourceHeight, DWORD rop);
// Copies rows between surfaces through their colours, as DIB transfers do (no DC colours).
void CopyPixels(const Surface& from, int fromY, const Surface& to, int toY, int width, int rows);
// Fills device rectangle [x0, x1) x [y0, y1) of the DC's surface with a colour and a ROP2 mode.
void FillDeviceRect(Dc& dc, int x0, int y0, int x1, int y1, COLORREF colour, int rop2);
BOOL FillLogicalRect(Dc& dc, const RECT& rect, Brush* brush);

// Text measurement and drawing, for DrawTextW.
SIZE MeasureText(Dc& dc, const WCHAR* text, int length);
int LineHeight(Dc& dc, bool externalLeading);
// Draws a line of text with its cell's top left at logical (x, y), inside a device rectangle.
void DrawTextRun(Dc& dc, int x, int y, const WCHAR* text, int length, const RECT* clip);

} // namespace gdi
