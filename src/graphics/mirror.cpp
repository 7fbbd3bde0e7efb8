// Mirrored copies of bitmaps and icons, made by copying into a right-to-left memory DC.
#include <afxwin.h>
#include <GlobalFunc.h>

namespace {

// A memory DC compatible with the screen that maps logical x = 0 to its right edge.
bool MakeMirroringDc(CDC& dc) {
    if (!dc.Attach(CreateCompatibleDC(nullptr)))
        return false;
    dc.SetLayout(LAYOUT_RTL);
    return true;
}

} // namespace

HBITMAP CGlobalFunc::CreateMirroredBitmap(HBITMAP source) {
    BITMAP info = {};
    if (source == nullptr || GetObjectW(source, sizeof info, &info) == 0)
        return nullptr;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return nullptr;
    CDC sourceDc, mirrorDc;
    HBITMAP result = nullptr;
    if (sourceDc.Attach(CreateCompatibleDC(screen)) && mirrorDc.Attach(CreateCompatibleDC(screen)))
        result = CreateCompatibleBitmap(screen, info.bmWidth, info.bmHeight);
    if (result != nullptr) {
        HGDIOBJ sourcePrevious = SelectObject(sourceDc, source);
        HGDIOBJ mirrorPrevious = SelectObject(mirrorDc, result);
        mirrorDc.SetLayout(LAYOUT_RTL);
        mirrorDc.BitBlt(0, 0, info.bmWidth, info.bmHeight, &sourceDc, 0, 0, SRCCOPY);
        SelectObject(sourceDc, sourcePrevious);
        SelectObject(mirrorDc, mirrorPrevious);
    }
    sourceDc.DeleteDC();
    mirrorDc.DeleteDC();
    ReleaseDC(nullptr, screen);
    return result;
}

HICON CGlobalFunc::CreateMirroredIcon(HICON source) {
    CDC imageDc, maskDc;
    bool haveDcs = MakeMirroringDc(imageDc) && MakeMirroringDc(maskDc);
    if (!haveDcs)
        imageDc.DeleteDC();
    HICON result = nullptr;
    HDC screen = GetDC(nullptr);
    ICONINFO info = {};
    if (screen != nullptr && haveDcs && source != nullptr && GetIconInfo(source, &info)) {
        BITMAP colour = {};
        bool sized = info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof colour, &colour);
        if (info.hbmColor != nullptr)
            DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        if (sized) {
            const int w = colour.bmWidth, h = colour.bmHeight;
            HBITMAP image = CreateCompatibleBitmap(screen, w, h);
            HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
            HGDIOBJ imagePrevious = SelectObject(imageDc, image);
            HGDIOBJ maskPrevious = SelectObject(maskDc, mask);
            DrawIconEx(imageDc, 0, 0, source, w, h, 0, nullptr, DI_IMAGE);
            DrawIconEx(maskDc, 0, 0, source, w, h, 0, nullptr, DI_MASK);
            SelectObject(imageDc, imagePrevious);
            SelectObject(maskDc, maskPrevious);
            info.hbmMask = mask;
            info.hbmColor = image;
            result = CreateIconIndirect(&info);
            DeleteObject(image);
            DeleteObject(mask);
        }
    }
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    imageDc.DeleteDC();
    maskDc.DeleteDC();
    return result;
}

HBITMAP CGlobalFunc::StepByStepFlip(HBITMAP source, int cellCount) {
    BITMAP info = {};
    if (source == nullptr || GetObjectW(source, sizeof info, &info) == 0 || cellCount < 1 ||
        !IsRTLReading())
        return nullptr;
    const int width = info.bmWidth, height = info.bmHeight;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return nullptr;
    CDC sourceDc, resultDc, stripDc;
    HBITMAP result = nullptr;
    HBITMAP strip = nullptr;
    if (sourceDc.Attach(CreateCompatibleDC(screen)) &&
        resultDc.Attach(CreateCompatibleDC(screen)) && stripDc.Attach(CreateCompatibleDC(screen))) {
        // Cells are counted from the right edge; a cell count above the width gives cells of
        // width 0, which copy nothing.
        const int cell = width / cellCount;
        result = CreateCompatibleBitmap(screen, width, height);
        strip = CreateCompatibleBitmap(screen, cell, height);
        if (result == nullptr || strip == nullptr) {
            if (result != nullptr)
                DeleteObject(result);
            result = nullptr;
        } else {
            HGDIOBJ sourcePrevious = SelectObject(sourceDc, source);
            HGDIOBJ resultPrevious = SelectObject(resultDc, result);
            HGDIOBJ stripPrevious = SelectObject(stripDc, strip);
            stripDc.SetLayout(LAYOUT_RTL);
            // Columns no cell reaches stay cleared rather than whatever a new bitmap holds.
            resultDc.PatBlt(0, 0, width, height, BLACKNESS);
            // Each copy between the two layouts mirrors: into the strip and back again, so
            // every cell keeps its own orientation while the cells change places. Cells of
            // width 0 copy nothing, so their count (up to INT_MAX) is not walked through.
            for (int i = 0; cell > 0 && i < cellCount; ++i) {
                const int x = i * cell;
                stripDc.BitBlt(0, 0, cell, height, &sourceDc, width - x - cell, 0, SRCCOPY);
                resultDc.BitBlt(x, 0, cell, height, &stripDc, 0, 0, SRCCOPY);
            }
            SelectObject(sourceDc, sourcePrevious);
            SelectObject(resultDc, resultPrevious);
            SelectObject(stripDc, stripPrevious);
        }
    }
    if (strip != nullptr)
        DeleteObject(strip);
    sourceDc.DeleteDC();
    resultDc.DeleteDC();
    stripDc.DeleteDC();
    ReleaseDC(nullptr, screen);
    return result;
}
