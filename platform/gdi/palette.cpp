// Logical palettes. The display is true colour, so realising a palette maps nothing.
#include "gdi.h"

using namespace gdi;

HPALETTE WINAPI CreatePalette(const LOGPALETTE* log) {
    // The version must be 0x300, and a palette without entries is refused.
    if (log == nullptr || log->palVersion != 0x300 || log->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto palette = std::make_unique<Palette>();
    // Copied, so the caller may free its LOGPALETTE afterwards.
    palette->entries.assign(log->palPalEntry, log->palPalEntry + log->palNumEntries);
    return static_cast<HPALETTE>(Register(std::move(palette)));
}

// Works as Swap does but without its test for the same object: reselecting the current palette
// takes its count from 1 to 2 and back. Holding first keeps the count from touching zero, which
// would destroy a palette whose deletion is pending. The last argument is ignored.
HPALETTE WINAPI SelectPalette(HDC dcHandle, HPALETTE paletteHandle, BOOL) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    Palette* palette = Lookup<Palette>(paletteHandle);
    if (dc == nullptr || palette == nullptr)
        return nullptr;
    Palette* previous = dc->palette;
    Hold(palette);
    dc->palette = palette;
    HPALETTE handle = previous != nullptr ? static_cast<HPALETTE>(previous->handle) : nullptr;
    LetGo(previous);
    return handle;
}

// Zero is the number of entries mapped, not a failure; a bad DC gives GDI_ERROR.
UINT WINAPI RealizePalette(HDC dcHandle) {
    Guard guard(EngineLock());
    if (FindDc(dcHandle) == nullptr)
        return GDI_ERROR;
    return 0;
}

UINT WINAPI GetPaletteEntries(HPALETTE handle, UINT start, UINT count, LPPALETTEENTRY entries) {
    Guard guard(EngineLock());
    Palette* palette = Lookup<Palette>(handle);
    if (palette == nullptr)
        return 0;
    UINT size = static_cast<UINT>(palette->entries.size());
    // Without a buffer the answer is the palette's size, whatever start and count say.
    if (entries == nullptr)
        return size;
    if (start >= size)
        return 0;
    // Subtracting avoids the overflow that start + count could have. With 20 entries, start 18 and
    // count 5, two are copied.
    if (count > size - start)
        count = size - start;
    for (UINT i = 0; i < count; ++i)
        entries[i] = palette->entries[start + i];
    return count;
}

UINT WINAPI SetPaletteEntries(HPALETTE handle, UINT start, UINT count,
                              const PALETTEENTRY* entries) {
    Guard guard(EngineLock());
    Palette* palette = Lookup<Palette>(handle);
    if (palette == nullptr)
        return 0;
    // A stock palette is shared by all who ask for it, so its entries cannot be changed.
    if (palette->stock || entries == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT size = static_cast<UINT>(palette->entries.size());
    if (start >= size)
        return 0;
    if (count > size - start)
        count = size - start;
    for (UINT i = 0; i < count; ++i)
        palette->entries[start + i] = entries[i];
    return count;
}

// Compares squared distances in red, green and blue.
UINT WINAPI GetNearestPaletteIndex(HPALETTE handle, COLORREF colour) {
    Guard guard(EngineLock());
    Palette* palette = Lookup<Palette>(handle);
    if (palette == nullptr)
        return CLR_INVALID;
    UINT best = 0;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry is always
    // taken.
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < palette->entries.size(); ++i) {
        const PALETTEENTRY& e = palette->entries[i];
        int dr = e.peRed - GetRValue(colour), dg = e.peGreen - GetGValue(colour),
            db = e.peBlue - GetBValue(colour);
        int distance = dr * dr + dg * dg + db * db;
        // Strictly less, so the lowest index wins a tie.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}
