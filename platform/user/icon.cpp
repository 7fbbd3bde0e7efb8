// Icons and cursors: copies of a colour image and its AND mask, or of a monochrome mask twice
// the icon's height (AND half on top, XOR half below), with a hot spot.
#include <algorithm>
#include <vector>
#include "gdi.h"

namespace gdi {

namespace {

struct Icon : Object {
    static constexpr Kind kKind = Kind::Icon;
    Icon() : Object(kKind) {}
    ~Icon() override {
        for (Bitmap* bitmap : {mask, color, premultiplied})
            if (bitmap != nullptr)
                Destroy(bitmap);
    }
    BOOL isIcon = TRUE;
    DWORD hotX = 0;
    DWORD hotY = 0;
    Bitmap* mask = nullptr;
    Bitmap* color = nullptr;
    // The colour image with its colours scaled by their alpha, when any pixel has alpha: then
    // the image is blended and the mask plays no part.
    Bitmap* premultiplied = nullptr;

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

// The 32-bit colour image premultiplied by its alpha, or null when no pixel has any.
Bitmap* Premultiplied(const Bitmap& color) {
    const Surface& from = color.surface;
    Bitmap* copy = nullptr;
    std::vector<DWORD> row(static_cast<size_t>(from.width));
    for (int y = 0; y < from.height; ++y) {
        from.Read(0, y, from.width, row.data());
        if (copy == nullptr &&
            std::none_of(row.begin(), row.end(), [](DWORD p) { return (p >> 24) != 0; }))
            continue;
        if (copy == nullptr) {
            copy = NewBitmap(from.width, from.height, 32, nullptr);
            if (copy == nullptr)
                return nullptr;
            CopyPixels(from, 0, copy->surface, 0, from.width, y);
        }
        for (DWORD& p : row) {
            const DWORD alpha = p >> 24;
            DWORD out = p & 0xFF000000;
            for (int shift = 0; shift < 24; shift += 8)
                out |= (((p >> shift) & 0xFF) * alpha + 127) / 255 << shift;
            p = out;
        }
        copy->surface.Write(0, y, from.width, row.data());
    }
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
    if (icon->color != nullptr)
        icon->premultiplied = Premultiplied(*icon->color);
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
    if ((flags & DI_IMAGE) && icon->premultiplied != nullptr) {
        SourceDc imageDc(icon->premultiplied);
        Blend(*dc, x, y, width, height, imageDc, 0, 0, w, h,
              BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    } else {
        if (flags & DI_MASK)
            Transfer(*dc, x, y, width, height, &maskDc, 0, 0, w, h,
                     ((flags & DI_IMAGE) ? SRCAND : SRCCOPY) | mirror);
        if (flags & DI_IMAGE) {
            DWORD rop = ((flags & DI_MASK) ? SRCINVERT : SRCCOPY) | mirror;
            SourceDc imageDc(icon->color != nullptr ? icon->color : icon->mask);
            Transfer(*dc, x, y, width, height, &imageDc, 0, icon->color != nullptr ? 0 : h, w, h,
                     rop);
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
