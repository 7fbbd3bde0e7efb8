// Rectangle helpers: right and bottom are exclusive, and an empty rectangle covers nothing.
#include <algorithm>
#include <windows.h>

// The functions that write a rectangle check their pointers first and return FALSE on a null one,
// leaving the target untouched. IntersectRect and UnionRect ask IsRectEmpty whether a rectangle
// counts, and use SetRectEmpty so that an empty result has one form, all zeros. Edges are never
// reordered: an inverted rectangle is stored as given and counts as empty.
BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (rect == nullptr)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT rect) {
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL WINAPI CopyRect(LPRECT target, const RECT* source) {
    if (target == nullptr || source == nullptr)
        return FALSE;
    *target = *source;
    return TRUE;
}

BOOL WINAPI IsRectEmpty(const RECT* rect) {
    return rect == nullptr || rect->left >= rect->right || rect->top >= rect->bottom;
}

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
    if (rect == nullptr)
        return FALSE;
    *rect = RECT{rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
    return TRUE;
}

// Negative amounts shrink the rectangle and may invert it, still returning TRUE: {0, 0, 10, 10} by
// -6 becomes {6, 6, 4, 4}, which IsRectEmpty reports as empty.
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
    if (rect == nullptr)
        return FALSE;
    *rect = RECT{rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy};
    return TRUE;
}

BOOL WINAPI IntersectRect(LPRECT target, const RECT* first, const RECT* second) {
    if (target == nullptr || first == nullptr || second == nullptr)
        return FALSE;
    // Built in a local, so target may be the same rectangle as first or second. Rectangles that
    // only touch do not intersect: {0, 0, 10, 10} and {10, 0, 20, 10} give left 10 and right 10.
    RECT r = {std::max(first->left, second->left), std::max(first->top, second->top),
              std::min(first->right, second->right), std::min(first->bottom, second->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(target);
        return FALSE;
    }
    *target = r;
    return TRUE;
}

BOOL WINAPI UnionRect(LPRECT target, const RECT* first, const RECT* second) {
    if (target == nullptr || first == nullptr || second == nullptr)
        return FALSE;
    if (IsRectEmpty(first) && IsRectEmpty(second)) {
        SetRectEmpty(target);
        return FALSE;
    }
    // An empty rectangle must not take part in the min and max below: {0, 0, 0, 0} would stretch
    // {50, 50, 60, 60} to {0, 0, 60, 60}.
    if (IsRectEmpty(first)) {
        *target = *second;
        return TRUE;
    }
    if (IsRectEmpty(second)) {
        *target = *first;
        return TRUE;
    }
    *target = RECT{std::min(first->left, second->left), std::min(first->top, second->top),
                   std::max(first->right, second->right), std::max(first->bottom, second->bottom)};
    return TRUE;
}

BOOL WINAPI EqualRect(const RECT* first, const RECT* second) {
    return first != nullptr && second != nullptr && first->left == second->left &&
           first->top == second->top && first->right == second->right &&
           first->bottom == second->bottom;
}

BOOL WINAPI PtInRect(const RECT* rect, POINT point) {
    return rect != nullptr && point.x >= rect->left && point.x < rect->right &&
           point.y >= rect->top && point.y < rect->bottom;
}
