// A sunken two-pixel frame, and the size a text needs in a font.
#include <afxwin.h>
#include <GlobalFunc.h>

namespace {

constexpr COLORREF kShadow = 0x00808080;
constexpr COLORREF kDarkShadow = 0x00404040;
constexpr COLORREF kHighlight = 0x00FFFFFF;
constexpr COLORREF kLight = 0x00C8D0D4;

// Two lines from one corner, in the order given; each includes its start and leaves out its
// end, and the second one's end is where the caller's current position is left.
void DrawCorner(CDC* dc, CPen& pen, CPoint corner, CPoint firstEnd, CPoint secondEnd) {
    CPen* previous = dc->SelectObject(&pen);
    dc->MoveTo(corner);
    dc->LineTo(firstEnd);
    dc->MoveTo(corner);
    dc->LineTo(secondEnd);
    dc->SelectObject(previous);
}

} // namespace

void CGlobalFunc::DrawNoraml3DOutLine(CDC* dc, CRect& rect) {
    const LONG l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    CPen shadow(PS_SOLID, 1, kShadow);
    CPen darkShadow(PS_SOLID, 1, kDarkShadow);
    CPen light(PS_SOLID, 1, kLight);
    CPen highlight(PS_SOLID, 1, kHighlight);
    DrawCorner(dc, shadow, CPoint(l, t), CPoint(r, t), CPoint(l, b));
    DrawCorner(dc, darkShadow, CPoint(l + 1, t + 1), CPoint(r - 1, t + 1), CPoint(l + 1, b - 1));
    DrawCorner(dc, highlight, CPoint(r, b), CPoint(r, t - 1), CPoint(l - 1, b));
    DrawCorner(dc, light, CPoint(r - 1, b - 1), CPoint(r - 1, t), CPoint(l, b - 1));
}

void CGlobalFunc::GetStringRect(CDC* dc, CFont* font, CString& text, CRect& rect) {
    rect.SetRectEmpty();
    CDC measuring;
    if (!measuring.CreateCompatibleDC(dc))
        return;
    CFont* previous = font != nullptr ? measuring.SelectObject(font) : nullptr;
    measuring.DrawText(text, &rect, DT_CALCRECT | DT_NOPREFIX);
    if (previous != nullptr)
        measuring.SelectObject(previous);
    measuring.DeleteDC();
}
