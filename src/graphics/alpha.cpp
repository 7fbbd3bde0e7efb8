// Translucent highlights, fading windows in, and lighter colours.
#include <afxwin.h>
#include <GlobalFunc.h>

namespace {

// Pixels in the buffer read 0x00RRGGBB, so this is red B4, green A5 and blue FC; a COLORREF keeps
// red in its lowest byte instead.
constexpr DWORD kHighlightPixel = 0x00B4A5FC;
constexpr COLORREF kOutline = 0x00111111;
constexpr BYTE kHighlightAlpha = 76;
constexpr DWORD kOpaqueBlue = 0xFF0000FF;
constexpr DWORD kClearRed = 0x00FF0000;

// A memory DC holding a 32-bit bottom-up buffer, released on every path.
class PixelBuffer {
public:
    // A positive height makes the rows run bottom up, and 32-bit pixels need no row padding, so At
    // can index by width alone. If either handle cannot be made, m_pixels stays null and Ready
    // returns false.
    PixelBuffer(HDC target, LONG width, LONG height) : m_width(width) {
        m_dc = CreateCompatibleDC(target);
        BITMAPINFOHEADER header = {sizeof(BITMAPINFOHEADER),
                                   width,
                                   height,
                                   1,
                                   32,
                                   BI_RGB,
                                   static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4,
                                   0,
                                   0,
                                   0,
                                   0};
        void* bits = nullptr;
        if (m_dc != nullptr)
            m_bitmap = CreateDIBSection(m_dc, reinterpret_cast<BITMAPINFO*>(&header),
                                        DIB_RGB_COLORS, &bits, nullptr, 0);
        if (m_bitmap != nullptr) {
            m_previous = SelectObject(m_dc, m_bitmap);
            m_pixels = static_cast<DWORD*>(bits);
        }
    }
    ~PixelBuffer() {
        if (m_bitmap != nullptr) {
            // A bitmap has to leave the DC before it is deleted, so the previous one goes back
            // first.
            SelectObject(m_dc, m_previous);
            DeleteObject(m_bitmap);
        }
        if (m_dc != nullptr)
            DeleteDC(m_dc);
    }
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    bool Ready() const { return m_pixels != nullptr; }
    HDC Dc() const { return m_dc; }
    // Row 0 is the bottom row of the picture.
    DWORD& At(LONG x, LONG row) { return m_pixels[row * m_width + x]; }

private:
    LONG m_width;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
    // Belongs to m_bitmap and goes away when the destructor deletes it.
    DWORD* m_pixels = nullptr;
};

} // namespace

void CGlobalFunc::DrawAlphaBlend(HWND, HDC target, CRect* area) {
    if (area == nullptr)
        return;
    const LONG w = area->Width(), h = area->Height();
    if (w <= 0 || h <= 0)
        return;
    PixelBuffer buffer(target, w, h);
    if (!buffer.Ready())
        return;
    for (LONG row = 0; row < h; ++row)
        for (LONG x = 0; x < w; ++x)
            buffer.At(x, row) = kHighlightPixel;
    CPen outline(PS_SOLID, 1, kOutline);
    HGDIOBJ previousPen = SelectObject(target, outline.GetSafeHandle());
    // Rectangle leaves out its right and bottom edges: with left 0 and right 10 it covers columns
    // 1 to 8, one pixel in on both sides. It fills the inside with the brush selected in target,
    // and the blend below then tints outline and filling alike.
    Rectangle(target, area->left + 1, area->top + 1, area->right - 1, area->bottom - 1);
    SelectObject(target, previousPen);
    outline.DeleteObject();
    // No per-pixel alpha is requested, so the zero top byte of the pixels does not matter; 76 of
    // 255 mixes in about 30 percent of the colour.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, kHighlightAlpha, 0};
    AlphaBlend(target, area->left, area->top, w, h, buffer.Dc(), 0, 0, w, h, blend);
}

void CGlobalFunc::DrawAlphaBlendCenter(HWND, HDC target, CRect* placement, CRect* block) {
    if (placement == nullptr)
        return;
    const LONG placementWidth = placement->Width(), placementHeight = placement->Height();
    const LONG w = block->Width(), h = block->Height();
    if (placementWidth <= 0 || placementHeight <= 0 || w <= 0 || h <= 0)
        return;
    PixelBuffer buffer(target, w, h);
    if (!buffer.Ready())
        return;
    const DWORD width = static_cast<DWORD>(w), height = static_cast<DWORD>(h);
    for (DWORD row = 0; row < height; ++row)
        for (DWORD x = 0; x < width; ++x) {
            // A width of 100 makes columns 21 to 79 inner, since width / 5 is 20 and both
            // comparisons are strict.
            bool inner = width / 5 < x && x < width - width / 5 && height / 5 < row &&
                         row < height - height / 5;
            buffer.At(static_cast<LONG>(x), static_cast<LONG>(row)) =
                inner ? kOpaqueBlue : kClearRed;
        }
    const DWORD pw = static_cast<DWORD>(placementWidth), ph = static_cast<DWORD>(placementHeight);
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(target, static_cast<int>(pw / 5), static_cast<int>(ph + ph / 5), w, h, buffer.Dc(),
               0, 0, w, h, blend);
}

void CGlobalFunc::SetTransparentWindow(HWND window, DWORD duration, BYTE targetAlpha, BYTE step) {
    // A target of 0 would divide by zero: that fade has no stages and no delay.
    DWORD delay = targetAlpha != 0 ? duration * step / targetAlpha : 0;
    // The layered style must be set before an opacity can be, and opacity 0 comes before the
    // repaint so that the window does not show at full strength first.
    SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(window, 0, 0, LWA_ALPHA);
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW);
    // The opacity is counted wider than a byte, so that it cannot wrap past 255 and start
    // again; a step of 0 would never reach the target, so it goes there at once. A fade whose
    // next multiple of the step lies beyond 255 ends at the target.
    unsigned alpha = step != 0 ? 0u : targetAlpha;
    // The fade blocks the calling thread. With a duration of 1000, a target of 200 and a step of
    // 20 there are ten stages of 100 ms, at 0 to 180.
    while (alpha < targetAlpha) {
        SetLayeredWindowAttributes(window, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
        Sleep(delay);
        alpha += step;
    }
    // Target 200 with step 30 ends at 210, the first multiple to reach it; target 250 with step
    // 100 gets to 300 and so ends at 250.
    SetLayeredWindowAttributes(window, 0, static_cast<BYTE>(alpha > 255 ? targetAlpha : alpha),
                               LWA_ALPHA);
}

COLORREF CGlobalFunc::MakeXPColor(COLORREF colour, double factor) {
    // Written as a negation so that a NaN factor also returns the colour unchanged.
    if (!(factor > 0 && factor <= 1))
        return colour;
    // Moves a channel the given part of its way to 255: 100 with factor 0.5 gives 177.5, cut to
    // 177. The sum cannot pass 255, so it fits a byte.
    auto lighten = [factor](BYTE value) {
        double raised = factor * (255 - value);
        double sum = value + raised;
        return static_cast<BYTE>(sum);
    };
    return RGB(lighten(GetRValue(colour)), lighten(GetGValue(colour)), lighten(GetBValue(colour)));
}

COLORREF CGlobalFunc::GetColorBack() {
    m_crBackground = 0x00FFFFFF;
    return m_crBackground;
}
