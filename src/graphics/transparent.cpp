// Drawing a bitmap with one colour left out, through a monochrome mask made from that colour.
#include <GlobalFunc.h>

namespace {

// Paints a bitmap over a device context so that pixels of one colour leave the target as it was.
// Both functions blit the bitmap to a monochrome mask, black out the target under the kept pixels
// and the bitmap under the left-out ones, and OR the two halves. The result is composed off screen
// and reaches the target in one final copy. The first function blackens the caller's bitmap itself
// and restores it afterwards; the second works on a copy.
constexpr DWORD kTargetAndNotSource = 0x00220326;

} // namespace

void CGlobalFunc::DrawTransparentBitmap(HDC target, HBITMAP bitmap, short x, short y,
                                        DWORD transparentColour) {
    BITMAP info = {};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0)
        return;
    HDC picture = CreateCompatibleDC(target);
    // Selection fails, for instance, while the bitmap is selected into another DC; nothing is
    // drawn then.
    if (SelectObject(picture, bitmap) == nullptr) {
        DeleteDC(picture);
        return;
    }
    POINT size = {info.bmWidth, info.bmHeight};
    DPtoLP(picture, &size, 1);
    const int cx = size.x, cy = size.y;

    HDC back = CreateCompatibleDC(target);
    HDC object = CreateCompatibleDC(target);
    HDC mem = CreateCompatibleDC(target);
    HDC save = CreateCompatibleDC(target);
    HBITMAP backBitmap = CreateBitmap(cx, cy, 1, 1, nullptr);
    HBITMAP objectBitmap = CreateBitmap(cx, cy, 1, 1, nullptr);
    HBITMAP memBitmap = CreateCompatibleBitmap(target, cx, cy);
    // In the caller's bitmap's own format: a target of fewer colour bits would not hold it.
    HBITMAP saveBitmap = CreateCompatibleBitmap(picture, cx, cy);
    HGDIOBJ backPrevious = SelectObject(back, backBitmap);
    HGDIOBJ objectPrevious = SelectObject(object, objectBitmap);
    HGDIOBJ memPrevious = SelectObject(mem, memBitmap);
    HGDIOBJ savePrevious = SelectObject(save, saveBitmap);
    SetMapMode(picture, GetMapMode(target));

    // Must come before the AND into picture, which overwrites the caller's own pixels; the last
    // blit puts them back from here.
    BitBlt(save, 0, 0, cx, cy, picture, 0, 0, SRCCOPY);
    COLORREF background = SetBkColor(picture, transparentColour);
    // A colour to monochrome blit turns pixels equal to the source's background colour white (1)
    // and others black (0), so object is 1 where the target shows through.
    BitBlt(object, 0, 0, cx, cy, picture, 0, 0, SRCCOPY);
    // Needed before picture becomes a destination: a monochrome source's 1 bits take the
    // destination's background colour. Left at magenta, the AND below would strip green from every
    // kept pixel.
    SetBkColor(picture, background);
    BitBlt(back, 0, 0, cx, cy, object, 0, 0, NOTSRCCOPY);
    BitBlt(mem, 0, 0, cx, cy, target, x, y, SRCCOPY);
    BitBlt(mem, 0, 0, cx, cy, object, 0, 0, SRCAND);
    BitBlt(picture, 0, 0, cx, cy, back, 0, 0, SRCAND);
    // Where the mask is 1, mem holds the target and picture is 0; where it is 0, mem is 0 and
    // picture holds the bitmap, so OR merges them without mixing.
    BitBlt(mem, 0, 0, cx, cy, picture, 0, 0, SRCPAINT);
    BitBlt(target, x, y, cx, cy, mem, 0, 0, SRCCOPY);
    BitBlt(picture, 0, 0, cx, cy, save, 0, 0, SRCCOPY);

    // By their own handles: a DC that could not be made hands back no bitmap to delete.
    SelectObject(back, backPrevious);
    SelectObject(object, objectPrevious);
    SelectObject(mem, memPrevious);
    SelectObject(save, savePrevious);
    DeleteObject(backBitmap);
    DeleteObject(objectBitmap);
    DeleteObject(memBitmap);
    DeleteObject(saveBitmap);
    DeleteDC(mem);
    DeleteDC(back);
    DeleteDC(object);
    DeleteDC(save);
    DeleteDC(picture);
}

void CGlobalFunc::DrawMaskBitmap(int x, int y, HDC target, HBITMAP bitmap,
                                 DWORD transparentColour) {
    BITMAP info = {};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0)
        return;
    const int w = info.bmWidth, h = info.bmHeight;
    HDC source = CreateCompatibleDC(target);
    HGDIOBJ sourcePrevious = SelectObject(source, bitmap);
    if (sourcePrevious == nullptr) {
        DeleteDC(source);
        return;
    }
    HDC maskDc = CreateCompatibleDC(target);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ maskPrevious = SelectObject(maskDc, mask);
    SetBkColor(source, transparentColour);
    BitBlt(maskDc, 0, 0, w, h, source, 0, 0, SRCCOPY);

    HDC cutOutDc = CreateCompatibleDC(target);
    // Made from source, which holds the bitmap; a fresh memory DC would give a monochrome one.
    HBITMAP cutOut = CreateCompatibleBitmap(source, w, h);
    HGDIOBJ cutOutPrevious = SelectObject(cutOutDc, cutOut);
    BitBlt(cutOutDc, 0, 0, w, h, source, 0, 0, SRCCOPY);
    // Target AND NOT source: mask 1 clears the pixel to black, mask 0 keeps it, so no inverted
    // mask is needed.
    BitBlt(cutOutDc, 0, 0, w, h, maskDc, 0, 0, kTargetAndNotSource);

    HDC composeDc = CreateCompatibleDC(target);
    HBITMAP compose = CreateCompatibleBitmap(source, w, h);
    HGDIOBJ composePrevious = SelectObject(composeDc, compose);
    BitBlt(composeDc, 0, 0, w, h, target, x, y, SRCCOPY);
    BitBlt(composeDc, 0, 0, w, h, maskDc, 0, 0, SRCAND);
    BitBlt(composeDc, 0, 0, w, h, cutOutDc, 0, 0, SRCPAINT);
    BitBlt(target, x, y, w, h, composeDc, 0, 0, SRCCOPY);

    // Bitmaps are deselected first, since DeleteObject fails on one still selected into a DC.
    SelectObject(composeDc, composePrevious);
    SelectObject(cutOutDc, cutOutPrevious);
    SelectObject(maskDc, maskPrevious);
    SelectObject(source, sourcePrevious);
    DeleteObject(compose);
    DeleteObject(cutOut);
    DeleteObject(mask);
    DeleteDC(maskDc);
    DeleteDC(cutOutDc);
    DeleteDC(composeDc);
    DeleteDC(source);
}
