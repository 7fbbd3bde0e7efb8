// Regions are pixman regions: boxes in bands, with their extents kept beside them. A band is a
// run of boxes with the same top and bottom, ordered left to right and never touching; bands
// follow each other from top to bottom without overlapping, and two bands that meet with the
// same boxes are merged into one, so that each area has exactly one representation. The boxes
// live in a data block (a capacity and a count, then the boxes) that pixman allocates with
// malloc; a region of one box has no block and a region of none points to pixman's shared empty
// block, whose capacity is zero.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <pixman.h>
#include "gdi.h"

namespace gdi {

namespace {

struct Region : Object {
    static constexpr Kind kKind = Kind::Region;
    Region() : Object(kKind) { pixman_region32_init(&region); }
    ~Region() override { pixman_region32_fini(&region); }
    pixman_region32_t region;
};

Region* Find(HRGN handle) {
    Region* region = Lookup<Region>(handle);
    if (region == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    return region;
}

int TypeOf(const pixman_region32_t& region) {
    int count = pixman_region32_n_rects(const_cast<pixman_region32_t*>(&region));
    return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

Region* NewRegion() {
    auto region = std::make_unique<Region>();
    Region* raw = region.get();
    return Register(std::move(region)) != nullptr ? raw : nullptr;
}

// Gives the region a block of its own that holds at least count boxes, keeping its boxes.
bool Reserve(pixman_region32_t& region, long count) {
    pixman_region32_data_t* data = region.data;
    if (data != nullptr && data->size >= count)
        return true;
    int have = 0;
    pixman_box32_t* boxes = pixman_region32_rectangles(&region, &have);
    long capacity = std::max<long>(count, data != nullptr && data->size > 0 ? 2 * data->size : 16);
    size_t bytes =
        sizeof(pixman_region32_data_t) + static_cast<size_t>(capacity) * sizeof(pixman_box32_t);
    pixman_region32_data_t* grown;
    if (data != nullptr && data->size > 0) {
        grown = static_cast<pixman_region32_data_t*>(realloc(data, bytes));
        if (grown == nullptr)
            return false;
    } else {
        grown = static_cast<pixman_region32_data_t*>(malloc(bytes));
        if (grown == nullptr)
            return false;
        memcpy(reinterpret_cast<pixman_box32_t*>(grown + 1), boxes, have * sizeof(pixman_box32_t));
    }
    grown->size = capacity;
    grown->numRects = have;
    region.data = grown;
    return true;
}

bool SameSpans(const pixman_box32_t* a, const pixman_box32_t* b, int count) {
    for (int i = 0; i < count; ++i)
        if (a[i].x1 != b[i].x1 || a[i].x2 != b[i].x2)
            return false;
    return true;
}

int BandLength(const pixman_box32_t* boxes, int count) {
    int n = 1;
    while (n < count && boxes[n].y1 == boxes[0].y1)
        ++n;
    return n;
}

// Union of a region with one that adds below it or beside its last bands. The bands above
// the added part stay where they are; only the tail that the added part can touch is joined,
// so that a shape built band after band costs time in proportion to its size.
bool Append(pixman_region32_t& target, const pixman_region32_t& add) {
    int count = 0;
    pixman_box32_t* boxes = pixman_region32_rectangles(&target, &count);
    int keep = count;
    while (keep > 0 && boxes[keep - 1].y2 > add.extents.y1)
        --keep;
    if (keep == 0)
        return false;
    pixman_region32_t tail, joined;
    pixman_region32_init_rects(&tail, boxes + keep, count - keep);
    pixman_region32_init(&joined);
    bool done = pixman_region32_union(&joined, &tail, const_cast<pixman_region32_t*>(&add));
    int added = 0;
    pixman_box32_t* more = pixman_region32_rectangles(&joined, &added);
    if (done)
        done = Reserve(target, keep + added);
    if (done) {
        pixman_box32_t* out = reinterpret_cast<pixman_box32_t*>(target.data + 1);
        int skip = 0;
        int lastBand = keep - 1;
        while (lastBand > 0 && out[lastBand - 1].y1 == out[keep - 1].y1)
            --lastBand;
        int lastLength = keep - lastBand;
        if (added > 0 && out[keep - 1].y2 == more[0].y1 && BandLength(more, added) == lastLength &&
            SameSpans(out + lastBand, more, lastLength)) {
            for (int i = lastBand; i < keep; ++i)
                out[i].y2 = more[0].y2;
            skip = lastLength;
        }
        memcpy(out + keep, more + skip, static_cast<size_t>(added - skip) * sizeof(pixman_box32_t));
        target.data->numRects = keep + added - skip;
        target.extents.x1 = std::min(target.extents.x1, add.extents.x1);
        target.extents.x2 = std::max(target.extents.x2, add.extents.x2);
        target.extents.y2 = std::max(target.extents.y2, joined.extents.y2);
        if (target.data->numRects == 1) {
            free(target.data);
            target.data = nullptr;
        }
    }
    pixman_region32_fini(&tail);
    pixman_region32_fini(&joined);
    return done;
}

bool Union(pixman_region32_t& target, const pixman_region32_t& first,
           const pixman_region32_t& second) {
    auto* a = const_cast<pixman_region32_t*>(&first);
    auto* b = const_cast<pixman_region32_t*>(&second);
    if (&target == &first && pixman_region32_not_empty(a) && pixman_region32_not_empty(b) &&
        Append(target, second))
        return true;
    return pixman_region32_union(&target, a, b);
}

bool Combine(pixman_region32_t& target, const pixman_region32_t& first,
             const pixman_region32_t& second, int mode) {
    auto* a = const_cast<pixman_region32_t*>(&first);
    auto* b = const_cast<pixman_region32_t*>(&second);
    switch (mode) {
    case RGN_AND:
        return pixman_region32_intersect(&target, a, b);
    case RGN_OR:
        return Union(target, first, second);
    case RGN_DIFF:
        return pixman_region32_subtract(&target, a, b);
    case RGN_XOR: {
        pixman_region32_t left, right;
        pixman_region32_init(&left);
        pixman_region32_init(&right);
        bool done = pixman_region32_subtract(&left, a, b) &&
                    pixman_region32_subtract(&right, b, a) &&
                    pixman_region32_union(&target, &left, &right);
        pixman_region32_fini(&left);
        pixman_region32_fini(&right);
        return done;
    }
    case RGN_COPY:
        return pixman_region32_copy(&target, a);
    default:
        return false;
    }
}

} // namespace

} // namespace gdi

using namespace gdi;

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
    Guard guard(EngineLock());
    Region* region = NewRegion();
    if (region == nullptr)
        return nullptr;
    HRGN handle = static_cast<HRGN>(region->handle);
    SetRectRgn(handle, left, top, right, bottom);
    return handle;
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) {
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL WINAPI SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
    Guard guard(EngineLock());
    Region* region = Find(handle);
    if (region == nullptr)
        return FALSE;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    pixman_region32_fini(&region->region);
    if (left == right || top == bottom)
        pixman_region32_init(&region->region);
    else
        pixman_region32_init_rect(&region->region, left, top, static_cast<unsigned>(right - left),
                                  static_cast<unsigned>(bottom - top));
    return TRUE;
}

HRGN WINAPI ExtCreateRegion(const XFORM* transform, DWORD size, const RGNDATA* data) {
    Guard guard(EngineLock());
    if (data == nullptr || size < sizeof(RGNDATAHEADER) ||
        data->rdh.dwSize < sizeof(RGNDATAHEADER) || data->rdh.iType != RDH_RECTANGLES ||
        static_cast<uint64_t>(data->rdh.dwSize) + uint64_t(data->rdh.nCount) * sizeof(RECT) >
            size ||
        (transform != nullptr && (transform->eM12 != 0 || transform->eM21 != 0))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const RECT* rects =
        reinterpret_cast<const RECT*>(reinterpret_cast<const char*>(data) + data->rdh.dwSize);
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(data->rdh.nCount);
    for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        RECT r = rects[i];
        if (transform != nullptr) {
            auto map = [](LONG v, FLOAT scale, FLOAT offset) {
                return static_cast<LONG>(std::lround(v * scale + offset));
            };
            r = RECT{map(r.left, transform->eM11, transform->eDx),
                     map(r.top, transform->eM22, transform->eDy),
                     map(r.right, transform->eM11, transform->eDx),
                     map(r.bottom, transform->eM22, transform->eDy)};
            if (r.left > r.right)
                std::swap(r.left, r.right);
            if (r.top > r.bottom)
                std::swap(r.top, r.bottom);
        }
        if (r.left < r.right && r.top < r.bottom)
            boxes.push_back(pixman_box32_t{r.left, r.top, r.right, r.bottom});
    }
    Region* region = NewRegion();
    if (region == nullptr)
        return nullptr;
    pixman_region32_fini(&region->region);
    pixman_region32_init_rects(&region->region, boxes.data(), static_cast<int>(boxes.size()));
    return static_cast<HRGN>(region->handle);
}

int WINAPI CombineRgn(HRGN targetHandle, HRGN firstHandle, HRGN secondHandle, int mode) {
    Guard guard(EngineLock());
    Region* target = Find(targetHandle);
    Region* first = Find(firstHandle);
    Region* second = mode == RGN_COPY ? first : Find(secondHandle);
    if (target == nullptr || first == nullptr || second == nullptr ||
        !Combine(target->region, first->region, second->region, mode))
        return ERROR;
    return TypeOf(target->region);
}

DWORD WINAPI GetRegionData(HRGN handle, DWORD size, LPRGNDATA data) {
    Guard guard(EngineLock());
    Region* region = Find(handle);
    if (region == nullptr)
        return 0;
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&region->region, &count);
    DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + count * sizeof(RECT));
    if (data == nullptr)
        return needed;
    if (size < needed) {
        SetLastError(ERROR_MORE_DATA);
        return 0;
    }
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(count);
    data->rdh.nRgnSize = static_cast<DWORD>(count * sizeof(RECT));
    const pixman_box32_t& e = region->region.extents;
    data->rdh.rcBound = count == 0 ? RECT{0, 0, 0, 0} : RECT{e.x1, e.y1, e.x2, e.y2};
    RECT* rects = reinterpret_cast<RECT*>(data->Buffer);
    for (int i = 0; i < count; ++i)
        rects[i] = RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2};
    return needed;
}

int WINAPI GetRgnBox(HRGN handle, LPRECT box) {
    Guard guard(EngineLock());
    Region* region = Find(handle);
    if (region == nullptr || box == nullptr)
        return ERROR;
    int type = TypeOf(region->region);
    const pixman_box32_t& e = region->region.extents;
    *box = type == NULLREGION ? RECT{0, 0, 0, 0} : RECT{e.x1, e.y1, e.x2, e.y2};
    return type;
}

BOOL WINAPI PtInRegion(HRGN handle, int x, int y) {
    Guard guard(EngineLock());
    Region* region = Find(handle);
    return region != nullptr && pixman_region32_contains_point(&region->region, x, y, nullptr);
}

BOOL WINAPI RectInRegion(HRGN handle, const RECT* rect) {
    Guard guard(EngineLock());
    Region* region = Find(handle);
    if (region == nullptr || rect == nullptr)
        return FALSE;
    pixman_box32_t box = {std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                          std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
    return pixman_region32_contains_rectangle(&region->region, &box) != PIXMAN_REGION_OUT;
}

BOOL WINAPI EqualRgn(HRGN firstHandle, HRGN secondHandle) {
    Guard guard(EngineLock());
    Region* first = Find(firstHandle);
    Region* second = Find(secondHandle);
    if (first == nullptr || second == nullptr)
        return ERROR;
    return pixman_region32_equal(&first->region, &second->region) ? TRUE : FALSE;
}

int WINAPI OffsetRgn(HRGN handle, int x, int y) {
    Guard guard(EngineLock());
    Region* region = Find(handle);
    if (region == nullptr)
        return ERROR;
    pixman_region32_translate(&region->region, x, y);
    return TypeOf(region->region);
}
