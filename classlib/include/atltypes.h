// CPoint, CSize and CRect: the Win32 POINT, SIZE and RECT with value operations.
#pragma once

#include <utility>
#include <windows.h>

class CSize;
class CRect;

// Adds no data members or virtual functions to POINT, so it keeps that layout and its address can
// go straight to Win32 calls that take a POINT pointer. CSize and CRect below follow the same
// rule; a new member in one of them would break that.
class CPoint : public POINT {
public:
    CPoint() noexcept : POINT{0, 0} {}
    CPoint(int x0, int y0) noexcept : POINT{x0, y0} {}
    // Left implicit, so a plain POINT from an API call can be used where a CPoint is expected.
    CPoint(POINT p) noexcept : POINT(p) {}
    void Offset(int dx, int dy) noexcept { x += dx, y += dy; }
    bool operator==(const POINT& p) const noexcept { return x == p.x && y == p.y; }
    // Exact overloads keep a == b between two of these unambiguous under C++20's reversed
    // comparisons.
    bool operator==(const CPoint& p) const noexcept { return x == p.x && y == p.y; }
    bool operator!=(const POINT& p) const noexcept { return !(*this == p); }
    CPoint operator+(const POINT& p) const noexcept { return CPoint(x + p.x, y + p.y); }
    CPoint operator-(const POINT& p) const noexcept { return CPoint(x - p.x, y - p.y); }
    CPoint& operator+=(const POINT& p) noexcept { return Offset(p.x, p.y), *this; }
    // Offsets by the negated coordinates, so both compound operators share the arithmetic in
    // Offset.
    CPoint& operator-=(const POINT& p) noexcept { return Offset(-p.x, -p.y), *this; }
};

class CSize : public SIZE {
public:
    CSize() noexcept : SIZE{0, 0} {}
    CSize(int cx0, int cy0) noexcept : SIZE{cx0, cy0} {}
    CSize(SIZE s) noexcept : SIZE(s) {}
    bool operator==(const SIZE& s) const noexcept { return cx == s.cx && cy == s.cy; }
    bool operator==(const CSize& s) const noexcept { return cx == s.cx && cy == s.cy; }
    bool operator!=(const SIZE& s) const noexcept { return !(*this == s); }
    CSize operator+(const SIZE& s) const noexcept { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(const SIZE& s) const noexcept { return CSize(cx - s.cx, cy - s.cy); }
};

// right and bottom are exclusive.
class CRect : public RECT {
public:
    // Starts as the null rectangle, which IsRectNull and IsRectEmpty both accept.
    CRect() noexcept : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) noexcept : RECT{l, t, r, b} {}
    CRect(const RECT& r) noexcept : RECT(r) {}
    // Reads through the pointer at once, so it must not be null.
    CRect(const RECT* r) noexcept : RECT(*r) {}
    // The size is added to the corner: (10, 20) with size 30 by 40 gives right 40 and bottom 60.
    CRect(POINT topLeft, SIZE size) noexcept
        : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    // The corners are stored as given. If they may be in the wrong order, call NormalizeRect
    // before relying on the sizes or on PtInRect.
    CRect(POINT topLeft, POINT bottomRight) noexcept
        : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Negative while left is greater than right; Height and Size carry the sign through in the
    // same way.
    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    CSize Size() const noexcept { return CSize(Width(), Height()); }
    CPoint TopLeft() const noexcept { return CPoint(left, top); }
    CPoint BottomRight() const noexcept { return CPoint(right, bottom); }
    // Integer division drops the half: left 1 and right 4 give 2.
    CPoint CenterPoint() const noexcept { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // An inverted rectangle counts as empty too, not just one with zero width or height.
    bool IsRectEmpty() const noexcept { return left >= right || top >= bottom; }
    // Stricter than IsRectEmpty: (5, 5, 5, 5) is empty but not null.
    bool IsRectNull() const noexcept { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // A point on the left or top edge is inside and one on the right or bottom edge is outside, so
    // two rectangles sharing an edge do not both claim it.
    bool PtInRect(POINT p) const noexcept {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }

    void SetRect(int l, int t, int r, int b) noexcept { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() noexcept { SetRect(0, 0, 0, 0); }
    void CopyRect(const RECT* r) noexcept { *static_cast<RECT*>(this) = *r; }
    bool EqualRect(const RECT* r) const noexcept { return *this == *r; }
    void OffsetRect(int dx, int dy) noexcept { left += dx, right += dx, top += dy, bottom += dy; }
    void OffsetRect(POINT p) noexcept { OffsetRect(p.x, p.y); }
    void InflateRect(int dx, int dy) noexcept { left -= dx, right += dx, top -= dy, bottom += dy; }
    // Can turn a small rectangle inside out: (0, 0, 10, 10) deflated by 6 becomes (6, 6, 4, 4),
    // which IsRectEmpty reports as empty.
    void DeflateRect(int dx, int dy) noexcept { InflateRect(-dx, -dy); }
    // Shifts by the distance from the present corner, so width and height stay as they were.
    void MoveToXY(int x, int y) noexcept { OffsetRect(x - left, y - top); }
    // Orders each axis on its own, so a rectangle dragged out from any corner ends with width and
    // height of zero or more.
    void NormalizeRect() noexcept {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    // Empty when the rectangles do not overlap, as IntersectRect gives.
    bool IntersectRect(const RECT* a, const RECT* b) noexcept {
        // Takes the larger of the left and top edges and the smaller of the right and bottom ones.
        // (0, 0, 10, 10) and (5, 5, 20, 20) give (5, 5, 10, 10).
        SetRect(a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
                a->right < b->right ? a->right : b->right,
                a->bottom < b->bottom ? a->bottom : b->bottom);
        // Rectangles that are apart or merely touch leave inverted or zero-width edges here, which
        // are replaced by zeros.
        if (IsRectEmpty()) {
            SetRectEmpty();
            return false;
        }
        return true;
    }
    bool UnionRect(const RECT* a, const RECT* b) noexcept {
        // Copies both inputs first, so either pointer may refer to this rectangle.
        CRect ra(a), rb(b);
        // An empty input adds nothing: the other one is taken whole, so an empty rectangle at the
        // origin does not stretch the union to (0, 0).
        if (ra.IsRectEmpty())
            *this = rb;
        else if (rb.IsRectEmpty())
            *this = ra;
        else
            SetRect(a->left < b->left ? a->left : b->left, a->top < b->top ? a->top : b->top,
                    a->right > b->right ? a->right : b->right,
                    a->bottom > b->bottom ? a->bottom : b->bottom);
        // Reached with an empty result when both inputs were empty; it is then reset to zeros.
        if (IsRectEmpty()) {
            SetRectEmpty();
            return false;
        }
        return true;
    }

    operator LPRECT() noexcept { return this; }
    operator LPCRECT() const noexcept { return this; }
    bool operator==(const RECT& r) const noexcept {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
    // The cast selects the RECT overload; without it this operator would call itself without end.
    bool operator==(const CRect& r) const noexcept { return *this == static_cast<const RECT&>(r); }
    bool operator!=(const RECT& r) const noexcept { return !(*this == r); }
    CRect& operator&=(const RECT& r) noexcept {
        CRect a(*this);
        IntersectRect(&a, &r);
        return *this;
    }
    CRect& operator|=(const RECT& r) noexcept {
        CRect a(*this);
        UnionRect(&a, &r);
        return *this;
    }
};
