// Icons and cursors: copies of a colour image and its AND mask, or of a monochrome mask twice
// the icon's height (AND half on top, XOR half below), with a hot spot.
#include "gdi.h"

namespace gdi {

namespace {

struct Icon : Object {
    static constexpr Kind kKind = Kind::Icon;
    Icon() : Object(kKind) {}
    ~Icon() override {
        if (mask != nullptr)
            Destroy(mask);
        if (color != nullptr)
            Destroy(color);
    }
    BOOL isIcon = TRUE;
    DWORD hotX = 0;
    DWORD hotY = 0;
    Bitmap* mask = nullptr;
    Bitmap* color = nullptr;

    int Width() const { return mask->surface.width; }
    int Height() const {
        return color != nullptr ? color->surface.height : mask->surface.height / 2;
    }
};

// A copy that belongs to the caller or the icon; colour images take the display's format.
Bitmap* CopyOf(const Bitmap& source, int bpp) {
    const Surface& from = source.surface;
    Bitmap* copy = NewBitmap(from.width, from.height, bpp, nullptr);
    if (copy != nullptr)
        CopyPixels(from, 0, copy->surface, 0, from.width, from.height);
    return copy;
}

// A DC of the engine's own for reading an icon's bitmaps, with the default colours.
struct SourceDc : Dc {
    explicit SourceDc(Bitmap* bits) { bitmap = bits; }
};

} // namespace

} // namespace gdi

using namespace gdi;

HICON WINAPI CreateIconIndirect(PICONINFO info) {
    Guard guard(EngineLock());
    Bitmap* mask = info != nullptr ? Lookup<Bitmap>(info->hbmMask) : nullptr;
    Bitmap* color =
        info != nullptr && info->hbmColor != nullptr ? Lookup<Bitmap>(info->hbmColor) : nullptr;
    if (mask == nullptr || (info->hbmColor != nullptr && color == nullptr) ||
        (color == nullptr && mask->surface.height < 2)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto icon = std::make_unique<Icon>();
    icon->isIcon = info->fIcon;
    icon->mask = CopyOf(*mask, 1);
    icon->color = color != nullptr ? CopyOf(*color, 32) : nullptr;
    if (icon->mask == nullptr || (color != nullptr && icon->color == nullptr)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // An icon's hot spot is always its centre.
    icon->hotX = info->fIcon ? static_cast<DWORD>(icon->Width() / 2) : info->xHotspot;
    icon->hotY = info->fIcon ? static_cast<DWORD>(icon->Height() / 2) : info->yHotspot;
    return static_cast<HICON>(Register(std::move(icon)));
}

BOOL WINAPI GetIconInfo(HICON handle, PICONINFO info) {
    Guard guard(EngineLock());
    Icon* icon = Lookup<Icon>(handle);
    if (icon == nullptr || info == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Bitmap* mask = CopyOf(*icon->mask, 1);
    Bitmap* color = icon->color != nullptr ? CopyOf(*icon->color, 32) : nullptr;
    if (mask == nullptr || (icon->color != nullptr && color == nullptr)) {
        if (mask != nullptr)
            Destroy(mask);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    info->fIcon = icon->isIcon;
    info->xHotspot = icon->hotX;
    info->yHotspot = icon->hotY;
    info->hbmMask = static_cast<HBITMAP>(mask->handle);
    info->hbmColor = color != nullptr ? static_cast<HBITMAP>(color->handle) : nullptr;
    return TRUE;
}

BOOL WINAPI DrawIconEx(HDC dcHandle, int x, int y, HICON handle, int width, int height, UINT,
                       HBRUSH background, UINT flags) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return FALSE;
    Icon* icon = Lookup<Icon>(handle);
    if (icon == nullptr || (flags & DI_NORMAL) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int w = icon->Width(), h = icon->Height();
    if (width == 0)
        width = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : w;
    if (height == 0)
        height = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : h;
    if (Brush* brush = Lookup<Brush>(background)) {
        RECT area = {x, y, x + width, y + height};
        FillLogicalRect(*dc, area, brush);
    }
    DWORD mirror = (flags & DI_NOMIRROR) ? NOMIRRORBITMAP : 0;
    // The monochrome parts expand to black and white whatever the DC's colours are.
    COLORREF text = dc->text, back = dc->background;
    dc->text = RGB(0, 0, 0);
    dc->background = RGB(255, 255, 255);
    SourceDc maskDc(icon->mask);
    if (flags & DI_MASK)
        Transfer(*dc, x, y, width, height, &maskDc, 0, 0, w, h,
                 ((flags & DI_IMAGE) ? SRCAND : SRCCOPY) | mirror);
    if (flags & DI_IMAGE) {
        DWORD rop = ((flags & DI_MASK) ? SRCINVERT : SRCCOPY) | mirror;
        if (icon->color != nullptr) {
            SourceDc colorDc(icon->color);
            Transfer(*dc, x, y, width, height, &colorDc, 0, 0, w, h, rop);
        } else {
            Transfer(*dc, x, y, width, height, &maskDc, 0, h, w, h, rop);
        }
    }
    dc->text = text;
    dc->background = back;
    return TRUE;
}

BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) {
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

BOOL WINAPI DestroyIcon(HICON handle) {
    Guard guard(EngineLock());
    Icon* icon = Lookup<Icon>(handle);
    if (icon == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Destroy(icon);
    return TRUE;
}
