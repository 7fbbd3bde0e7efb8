// Regions are pixman regions: boxes in bands, with their extents kept beside them. A band is a
// run of boxes with the same top and bottom, ordered left to right and never touching; bands
// follow each other from top to bottom without overlapping, and two bands that meet with the
// same boxes are merged into one, so that each area has exactly one representation. The boxes
// live in a data block (a capacity and a count, then the boxes) that pixman allocates with
// malloc; a region of one box has no block and a region of none points to pixman's shared empty
// block, whose capacity is zero.
#include <algorithm>
#include <climits>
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

int TypeOf(const pixman_region32_t& region) {
    int count = pixman_region32_n_rects(const_cast<pixman_region32_t*>(&region));
    return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

Region* NewRegion() {
    auto region = std::make_unique<Region>();
    Region* raw = region.get();
    return Register(std::move(region)) != nullptr ? raw : nullptr;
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

// Boxes that already come band after band without overlapping, as the rows of a bitmap give
// them, are made canonical in one pass: touching boxes of a band merge, and equal bands that
// meet merge. Anything else is left to pixman's general validation.
bool BandsFromOrdered(const RECT* rects, size_t count, std::vector<pixman_box32_t>& out) {
    out.clear();
    out.reserve(count);
    size_t band = 0, previousBand = 0;
    auto closeBand = [&] {
        size_t length = out.size() - band, previousLength = band - previousBand;
        if (band > 0 && length == previousLength && out[previousBand].y2 == out[band].y1 &&
            SameSpans(&out[previousBand], &out[band], static_cast<int>(length))) {
            for (size_t i = previousBand; i < band; ++i)
                out[i].y2 = out[band].y2;
            out.resize(band);
            band = previousBand;
        }
    };
    for (size_t i = 0; i < count; ++i) {
        const pixman_box32_t box = {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
        if (box.x1 >= box.x2 || box.y1 >= box.y2)
            continue;
        if (!out.empty() && box.y1 == out[band].y1 && box.y2 == out[band].y2) {
            if (box.x1 < out.back().x2)
                return false;
            if (box.x1 == out.back().x2)
                out.back().x2 = box.x2;
            else
                out.push_back(box);
        } else if (out.empty() || box.y1 >= out[band].y2) {
            if (!out.empty())
                closeBand();
            previousBand = band;
            band = out.size();
            out.push_back(box);
        } else {
            return false;
        }
    }
    if (!out.empty())
        closeBand();
    return true;
}

// Regions that grow at their bottom.
//
// pixman's public calls copy and validate both regions of every union, so a region of millions
// of rows built a batch at a time, as BitmapToRegion builds one, would cost the square of its
// size. A region that only grows downwards, or along its last band, is extended in place here:
// this is the one place that writes pixman's block (its capacity, count and boxes) and a
// region's extents. The platform tests check every region it makes with pixman's self-check.
namespace grow {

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

pixman_box32_t* Boxes(pixman_region32_t& region) {
    return reinterpret_cast<pixman_box32_t*>(region.data + 1);
}

// A region of one box keeps it in its extents alone.
void Settle(pixman_region32_t& region) {
    if (region.data != nullptr && region.data->size > 0 && region.data->numRects == 1) {
        region.extents = Boxes(region)[0];
        free(region.data);
        region.data = nullptr;
    }
}

// Appends canonical bands that start at or below the bottom of the region's last band; the
// first of them merges into that band when the two meet with equal boxes.
bool AppendBands(pixman_region32_t& target, const pixman_box32_t* boxes, int count) {
    if (count == 0)
        return true;
    int have = pixman_region32_n_rects(&target);
    if (!Reserve(target, have + count))
        return false;
    pixman_box32_t* out = Boxes(target);
    int skip = 0;
    if (have > 0) {
        int lastBand = have - 1;
        while (lastBand > 0 && out[lastBand - 1].y1 == out[have - 1].y1)
            --lastBand;
        int lastLength = have - lastBand;
        if (out[have - 1].y2 == boxes[0].y1 && BandLength(boxes, count) == lastLength &&
            SameSpans(out + lastBand, boxes, lastLength)) {
            for (int i = lastBand; i < have; ++i)
                out[i].y2 = boxes[0].y2;
            skip = lastLength;
        }
    }
    memcpy(out + have, boxes + skip, static_cast<size_t>(count - skip) * sizeof(pixman_box32_t));
    target.data->numRects = have + count - skip;
    pixman_box32_t e = have > 0 ? target.extents : boxes[0];
    for (int i = 0; i < count; ++i) {
        e.x1 = std::min(e.x1, boxes[i].x1);
        e.x2 = std::max(e.x2, boxes[i].x2);
    }
    e.y2 = boxes[count - 1].y2;
    target.extents = e;
    return true;
}

// Whether the added head is one band level with the tail, itself one band, and to the right
// of all of it: then the union only continues the band.
bool Beside(const pixman_box32_t* tail, int tailCount, const pixman_box32_t* head, int headCount) {
    return headCount > 0 && BandLength(tail, tailCount) == tailCount &&
           BandLength(head, headCount) == headCount && head[0].y1 == tail[0].y1 &&
           head[0].y2 == tail[0].y2 && head[0].x1 >= tail[tailCount - 1].x2;
}

// A band that grew may now equal the band above it, which it then joins.
void MergeLastBand(pixman_region32_t& region) {
    int count = static_cast<int>(region.data->numRects);
    pixman_box32_t* boxes = Boxes(region);
    int last = count - 1;
    while (last > 0 && boxes[last - 1].y1 == boxes[count - 1].y1)
        --last;
    int length = count - last;
    if (last < length)
        return;
    int previous = last - length;
    if (boxes[last - 1].y1 != boxes[previous].y1 ||
        (previous > 0 && boxes[previous - 1].y1 == boxes[previous].y1) ||
        boxes[previous].y2 != boxes[last].y1 || !SameSpans(boxes + previous, boxes + last, length))
        return;
    for (int i = previous; i < last; ++i)
        boxes[i].y2 = boxes[last].y2;
    region.data->numRects = last;
}

// Union of a region with one that adds below it or beside its last bands. The bands above
// the added part stay where they are, and so do the added bands below the region: only the
// bands where the two overlap in height are joined, so that a shape built band after band
// costs time in proportion to its size.
bool Append(pixman_region32_t& target, const pixman_region32_t& add) {
    int count = 0;
    pixman_box32_t* boxes = pixman_region32_rectangles(&target, &count);
    int keep = count;
    while (keep > 0 && boxes[keep - 1].y2 > add.extents.y1)
        --keep;
    if (keep == 0)
        return false;
    const pixman_box32_t before = target.extents;
    int added = 0;
    const pixman_box32_t* more =
        pixman_region32_rectangles(const_cast<pixman_region32_t*>(&add), &added);
    bool done;
    if (keep == count) {
        done = AppendBands(target, more, added);
    } else {
        // The added bands that start above the region's bottom are joined with its tail.
        const int bottom = boxes[count - 1].y2;
        int head = 0;
        while (head < added && more[head].y1 < bottom)
            ++head;
        if (Beside(boxes + keep, count - keep, more, head)) {
            done = Reserve(target, count + added);
            if (done) {
                int skip = 0;
                pixman_box32_t* out = Boxes(target);
                if (more[0].x1 == out[count - 1].x2) {
                    out[count - 1].x2 = more[0].x2;
                    skip = 1;
                }
                memcpy(out + count, more + skip,
                       static_cast<size_t>(head - skip) * sizeof(pixman_box32_t));
                target.data->numRects = count + head - skip;
                MergeLastBand(target);
                AppendBands(target, more + head, added - head);
            }
        } else {
            pixman_region32_t tail, top, joined;
            pixman_region32_init_rects(&tail, boxes + keep, count - keep);
            pixman_region32_init_rects(&top, more, head);
            pixman_region32_init(&joined);
            done = pixman_region32_union(&joined, &tail, &top);
            int joinedCount = 0;
            const pixman_box32_t* joinedBoxes = pixman_region32_rectangles(&joined, &joinedCount);
            // Room first, so that the region is cut back only when the rest cannot fail.
            if (done && (done = Reserve(target, keep + joinedCount + added - head))) {
                target.data->numRects = keep;
                AppendBands(target, joinedBoxes, joinedCount);
                AppendBands(target, more + head, added - head);
            }
            pixman_region32_fini(&tail);
            pixman_region32_fini(&top);
            pixman_region32_fini(&joined);
        }
    }
    if (!done)
        return false;
    target.extents =
        pixman_box32_t{std::min(before.x1, add.extents.x1), before.y1,
                       std::max(before.x2, add.extents.x2), std::max(before.y2, add.extents.y2)};
    Settle(target);
    return true;
}

// A region of boxes in canonical bands.
bool FromBands(pixman_region32_t& region, const pixman_box32_t* boxes, size_t count) {
    pixman_region32_fini(&region);
    pixman_region32_init(&region);
    if (!AppendBands(region, boxes, static_cast<int>(count)))
        return false;
    Settle(region);
    return true;
}

} // namespace grow

bool Union(pixman_region32_t& target, const pixman_region32_t& first,
           const pixman_region32_t& second) {
    auto* a = const_cast<pixman_region32_t*>(&first);
    auto* b = const_cast<pixman_region32_t*>(&second);
    if (&target == &first && pixman_region32_not_empty(a) && pixman_region32_not_empty(b) &&
        grow::Append(target, second))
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

bool CheckRegion(HRGN handle) {
    Guard guard(EngineLock());
    Region* region = Lookup<Region>(handle);
    return region != nullptr && pixman_region32_selfcheck(&region->region);
}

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
    Region* region = Lookup<Region>(handle);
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
        // Windows fails these without a word in the last error.
        return nullptr;
    }
    const RECT* rects =
        reinterpret_cast<const RECT*>(reinterpret_cast<const char*>(data) + data->rdh.dwSize);
    const size_t count = data->rdh.nCount;
    std::vector<RECT> mapped;
    if (transform != nullptr) {
        auto map = [](LONG v, FLOAT scale, FLOAT offset) {
            return static_cast<LONG>(std::lround(v * scale + offset));
        };
        for (size_t i = 0; i < count; ++i) {
            RECT r = {map(rects[i].left, transform->eM11, transform->eDx),
                      map(rects[i].top, transform->eM22, transform->eDy),
                      map(rects[i].right, transform->eM11, transform->eDx),
                      map(rects[i].bottom, transform->eM22, transform->eDy)};
            if (r.left > r.right)
                std::swap(r.left, r.right);
            if (r.top > r.bottom)
                std::swap(r.top, r.bottom);
            mapped.push_back(r);
        }
        rects = mapped.data();
    }
    Region* region = NewRegion();
    if (region == nullptr)
        return nullptr;
    std::vector<pixman_box32_t> boxes;
    if (BandsFromOrdered(rects, count, boxes) &&
        grow::FromBands(region->region, boxes.data(), boxes.size()))
        return static_cast<HRGN>(region->handle);
    boxes.clear();
    for (size_t i = 0; i < count; ++i)
        if (rects[i].left < rects[i].right && rects[i].top < rects[i].bottom)
            boxes.push_back(
                pixman_box32_t{rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
    pixman_region32_fini(&region->region);
    pixman_region32_init_rects(&region->region, boxes.data(), static_cast<int>(boxes.size()));
    return static_cast<HRGN>(region->handle);
}

int WINAPI CombineRgn(HRGN targetHandle, HRGN firstHandle, HRGN secondHandle, int mode) {
    Guard guard(EngineLock());
    Region* target = Lookup<Region>(targetHandle);
    Region* first = Lookup<Region>(firstHandle);
    Region* second = mode == RGN_COPY ? first : Lookup<Region>(secondHandle);
    if (target == nullptr || first == nullptr || second == nullptr ||
        !Combine(target->region, first->region, second->region, mode))
        return ERROR;
    return TypeOf(target->region);
}

DWORD WINAPI GetRegionData(HRGN handle, DWORD size, LPRGNDATA data) {
    Guard guard(EngineLock());
    Region* region = Lookup<Region>(handle);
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
    Region* region = Lookup<Region>(handle);
    if (region == nullptr || box == nullptr)
        return ERROR;
    int type = TypeOf(region->region);
    const pixman_box32_t& e = region->region.extents;
    *box = type == NULLREGION ? RECT{0, 0, 0, 0} : RECT{e.x1, e.y1, e.x2, e.y2};
    return type;
}

BOOL WINAPI PtInRegion(HRGN handle, int x, int y) {
    Guard guard(EngineLock());
    Region* region = Lookup<Region>(handle);
    return region != nullptr && pixman_region32_contains_point(&region->region, x, y, nullptr);
}

BOOL WINAPI RectInRegion(HRGN handle, const RECT* rect) {
    Guard guard(EngineLock());
    Region* region = Lookup<Region>(handle);
    if (region == nullptr || rect == nullptr)
        return FALSE;
    pixman_box32_t box = {std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                          std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
    return pixman_region32_contains_rectangle(&region->region, &box) != PIXMAN_REGION_OUT;
}

BOOL WINAPI EqualRgn(HRGN firstHandle, HRGN secondHandle) {
    Guard guard(EngineLock());
    Region* first = Lookup<Region>(firstHandle);
    Region* second = Lookup<Region>(secondHandle);
    if (first == nullptr || second == nullptr)
        return ERROR;
    return pixman_region32_equal(&first->region, &second->region) ? TRUE : FALSE;
}

int WINAPI OffsetRgn(HRGN handle, int x, int y) {
    Guard guard(EngineLock());
    Region* region = Lookup<Region>(handle);
    if (region == nullptr)
        return ERROR;
    pixman_region32_translate(&region->region, x, y);
    return TypeOf(region->region);
}

namespace gdi {

namespace {

// The DC's clipping region, or the whole surface when it has none.
void ClipOf(const Dc& dc, pixman_region32_t& out) {
    if (!dc.clip.on) {
        const Surface& s = dc.Target();
        pixman_region32_init_rect(&out, 0, 0, static_cast<unsigned>(s.width),
                                  static_cast<unsigned>(s.height));
        return;
    }
    std::vector<pixman_box32_t> boxes;
    for (const RECT& r : dc.clip.boxes)
        boxes.push_back(pixman_box32_t{r.left, r.top, r.right, r.bottom});
    pixman_region32_init_rects(&out, boxes.data(), static_cast<int>(boxes.size()));
}

int SetClip(Dc& dc, pixman_region32_t& region) {
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&region, &count);
    dc.clip.on = true;
    dc.clip.boxes.clear();
    for (int i = 0; i < count; ++i)
        dc.clip.boxes.push_back(RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
    return TypeOf(region);
}

// Combines the DC's clipping region with a region in device pixels.
int CombineClip(Dc& dc, const pixman_region32_t& with, int mode) {
    pixman_region32_t current, result;
    ClipOf(dc, current);
    pixman_region32_init(&result);
    int type = ERROR;
    if (Combine(result, current, with, mode))
        type = SetClip(dc, result);
    pixman_region32_fini(&current);
    pixman_region32_fini(&result);
    return type;
}

// A logical rectangle in device pixels.
void DeviceRect(const Dc& dc, int left, int top, int right, int bottom, pixman_region32_t& out) {
    POINT a = EdgeToDevice(dc, left, top), b = EdgeToDevice(dc, right, bottom);
    const int x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    const int y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    pixman_region32_init_rect(&out, x0, y0, static_cast<unsigned>(x1 - x0),
                              static_cast<unsigned>(y1 - y0));
}

int ClipRect(HDC dcHandle, int left, int top, int right, int bottom, int mode) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return ERROR;
    pixman_region32_t rect;
    DeviceRect(*dc, left, top, right, bottom, rect);
    int type = CombineClip(*dc, rect, mode);
    pixman_region32_fini(&rect);
    return type;
}

} // namespace

} // namespace gdi

int WINAPI SelectClipRgn(HDC dc, HRGN region) {
    return ExtSelectClipRgn(dc, region, RGN_COPY);
}

int WINAPI ExtSelectClipRgn(HDC dcHandle, HRGN regionHandle, int mode) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return ERROR;
    if (regionHandle == nullptr) {
        // Only a copy of no region is allowed: it removes the clipping region.
        if (mode != RGN_COPY) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return ERROR;
        }
        dc->clip = Clip{};
        return SIMPLEREGION;
    }
    Region* region = Lookup<Region>(regionHandle);
    if (region == nullptr || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    if (mode == RGN_COPY)
        return SetClip(*dc, region->region);
    return CombineClip(*dc, region->region, mode);
}

int WINAPI GetClipRgn(HDC dcHandle, HRGN regionHandle) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    Region* region = dc != nullptr ? Lookup<Region>(regionHandle) : nullptr;
    if (region == nullptr)
        return -1;
    if (!dc->clip.on)
        return 0;
    pixman_region32_t clip;
    ClipOf(*dc, clip);
    pixman_region32_copy(&region->region, &clip);
    pixman_region32_fini(&clip);
    return 1;
}

int WINAPI GetClipBox(HDC dcHandle, LPRECT box) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr || box == nullptr)
        return ERROR;
    // What can be drawn on: the clipping region within the surface.
    pixman_region32_t clip, surface, visible;
    ClipOf(*dc, clip);
    const Surface& s = dc->Target();
    pixman_region32_init_rect(&surface, 0, 0, static_cast<unsigned>(s.width),
                              static_cast<unsigned>(s.height));
    pixman_region32_init(&visible);
    pixman_region32_intersect(&visible, &clip, &surface);
    const int type = TypeOf(visible);
    const pixman_box32_t& e = visible.extents;
    POINT corners[2] = {{e.x1, e.y1}, {e.x2, e.y2}};
    if (type == NULLREGION)
        corners[0] = corners[1] = POINT{0, 0};
    // Edges rather than pixels, so that a box keeps its width in a right-to-left DC.
    const bool mirrored = (dc->layout & LAYOUT_RTL) != 0;
    for (POINT& p : corners) {
        if (mirrored)
            p.x -= 1;
        p = PointToLogical(*dc, p.x, p.y);
        if (mirrored)
            p.x += 1;
    }
    *box = RECT{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
    pixman_region32_fini(&clip);
    pixman_region32_fini(&surface);
    pixman_region32_fini(&visible);
    return type;
}

int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    return ClipRect(dc, left, top, right, bottom, RGN_AND);
}

int WINAPI ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    return ClipRect(dc, left, top, right, bottom, RGN_DIFF);
}

int WINAPI OffsetClipRgn(HDC dcHandle, int x, int y) {
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return ERROR;
    if (!dc->clip.on)
        return SIMPLEREGION;
    // The offset is logical: it moves the region by as many device pixels as it spans.
    POINT a = EdgeToDevice(*dc, 0, 0), b = EdgeToDevice(*dc, x, y);
    pixman_region32_t clip;
    ClipOf(*dc, clip);
    pixman_region32_translate(&clip, b.x - a.x, b.y - a.y);
    const int type = SetClip(*dc, clip);
    pixman_region32_fini(&clip);
    return type;
}

namespace gdi {

std::vector<RECT> PolygonRows(const std::vector<std::vector<Vertex>>& polygons, int mode) {
    struct Edge {
        double x0, y0, x1, y1;
        int direction; // +1 downwards, -1 upwards
    };
    std::vector<Edge> edges;
    double top = INFINITY, bottom = -INFINITY;
    for (const auto& polygon : polygons)
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Vertex a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            top = std::min(top, a.y);
            bottom = std::max(bottom, a.y);
            if (a.y != b.y)
                edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1}
                                          : Edge{b.x, b.y, a.x, a.y, -1});
        }
    std::vector<RECT> spans;
    if (edges.empty())
        return spans;
    std::vector<std::pair<double, int>> crossings;
    for (LONG y = static_cast<LONG>(std::ceil(top)); y < bottom; ++y) {
        crossings.clear();
        for (const Edge& e : edges)
            if (e.y0 <= y && y < e.y1)
                crossings.push_back(
                    {e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.direction});
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += mode == WINDING ? crossings[i].second : 1;
            const bool inside = mode == WINDING ? winding != 0 : (winding & 1) != 0;
            if (!inside)
                continue;
            const LONG left = static_cast<LONG>(std::ceil(crossings[i].first));
            const LONG right = static_cast<LONG>(std::ceil(crossings[i + 1].first));
            if (left < right) {
                if (!spans.empty() && spans.back().top == y && spans.back().right >= left)
                    spans.back().right = std::max(spans.back().right, right);
                else
                    spans.push_back(RECT{left, y, right, y + 1});
            }
        }
    }
    return spans;
}

} // namespace gdi

HRGN WINAPI CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int mode) {
    Guard guard(EngineLock());
    if (points == nullptr || counts == nullptr || polygons <= 0 ||
        (mode != ALTERNATE && mode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    for (int k = 0; k < polygons; ++k)
        if (counts[k] < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    std::vector<std::vector<Vertex>> shapes(static_cast<size_t>(polygons));
    const POINT* point = points;
    for (int k = 0; k < polygons; ++k)
        for (int i = 0; i < counts[k]; ++i, ++point)
            shapes[static_cast<size_t>(k)].push_back(Vertex{double(point->x), double(point->y)});
    std::vector<RECT> spans = PolygonRows(shapes, mode);
    Region* region = NewRegion();
    if (region == nullptr)
        return nullptr;
    std::vector<pixman_box32_t> boxes;
    if (!BandsFromOrdered(spans.data(), spans.size(), boxes) ||
        !grow::FromBands(region->region, boxes.data(), boxes.size())) {
        Destroy(region);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<HRGN>(region->handle);
}

HRGN WINAPI CreatePolygonRgn(const POINT* points, int count, int mode) {
    return CreatePolyPolygonRgn(points, &count, 1, mode);
}
