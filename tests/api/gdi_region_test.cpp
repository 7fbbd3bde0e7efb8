// Regions: construction from rectangles, every way of combining them, and what they report.
#include <cstring>
#include <vector>
#include <gtest/gtest.h>
#include "pictures.h"

namespace {

// A region of rectangles, through ExtCreateRegion.
HRGN RegionOf(const std::vector<RECT>& rects) {
    // One block holds the header and, right behind it, the rectangles. For two rectangles that is
    // 32 + 2 * 16 = 64 bytes, and the same size is passed to ExtCreateRegion.
    std::vector<char> buffer(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    // The bounds are left at zero. The region has to work out its own from the rectangles, which
    // the tests confirm through GetRgnBox.
    data->rdh = {
        sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(rects.size()), 0, {0, 0, 0, 0}};
    memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), data);
}

TEST(ExtCreateRegion, MergesRectanglesIntoBands) {
    // The first two join into (0, 0, 4, 1), which then joins the equal row below into (0, 0, 4,
    // 2). The last one has no width, as left and right are both 3.
    HRGN region = RegionOf({{0, 0, 2, 1}, {2, 0, 4, 1}, {0, 1, 4, 2}, {6, 5, 7, 6}, {3, 3, 3, 9}});
    ASSERT_NE(region, nullptr);
    // Touching rectangles of a row join; equal rows below each other join; empty ones vanish.
    EXPECT_EQ(RectsOf(region), std::vector<CRect>({CRect(0, 0, 4, 2), CRect(6, 5, 7, 6)}));
    RECT box;
    EXPECT_EQ(GetRgnBox(region, &box), COMPLEXREGION);
    // The dropped rectangle reached down to 9, yet the box ends at 6: it must not count towards
    // the bounds either.
    EXPECT_EQ(CRect(box), CRect(0, 0, 7, 6));
    DeleteObject(region);
}

TEST(ExtCreateRegion, MakesAnEmptyRegionOfNoRectangles) {
    RGNDATAHEADER none = {sizeof none, RDH_RECTANGLES, 0, 0, {0, 0, 0, 0}};
    // The header alone is passed, with no rectangle behind it. The result is a real region that
    // covers nothing, not a null handle, so it still has to be deleted.
    HRGN empty = ExtCreateRegion(nullptr, sizeof none, reinterpret_cast<const RGNDATA*>(&none));
    ASSERT_NE(empty, nullptr);
    RECT box;
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    DeleteObject(empty);
}

// The squares cut the rows into three bands: 0 to 2 has A alone, 2 to 4 has both, 4 to 6 has B
// alone. In the middle band RGN_OR spans 0 to 6, RGN_AND keeps 2 to 4, RGN_XOR leaves 0 to 2 and 4
// to 6, and RGN_DIFF just 0 to 2.
TEST(CombineRgn, CombinesInEveryMode) {
    // Two overlapping squares: A = (0, 0, 4, 4), B = (2, 2, 6, 6).
    struct {
        int mode;
        int type;
        // Listed by band from top to bottom and from left to right within a band. The lists are
        // compared element by element, so the order counts.
        std::vector<CRect> rects;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {CRect(2, 2, 4, 4)}},
        {RGN_OR, COMPLEXREGION, {CRect(0, 0, 4, 2), CRect(0, 2, 6, 4), CRect(2, 4, 6, 6)}},
        {RGN_XOR,
         COMPLEXREGION,
         {CRect(0, 0, 4, 2), CRect(0, 2, 2, 4), CRect(4, 2, 6, 4), CRect(2, 4, 6, 6)}},
        {RGN_DIFF, COMPLEXREGION, {CRect(0, 0, 4, 2), CRect(0, 2, 2, 4)}},
        {RGN_COPY, SIMPLEREGION, {CRect(0, 0, 4, 4)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // CombineRgn needs a target region that already exists; what it held before is replaced.
        HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6),
             result = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(result, a, b, c.mode), c.type);
        EXPECT_EQ(RectsOf(result), c.rects);
        DeleteObject(a);
        DeleteObject(b);
        DeleteObject(result);
    }
    HRGN a = CreateRectRgn(0, 0, 1, 1), b = CreateRectRgn(5, 5, 6, 6);
    // The target is also the first source here. The squares do not meet, so nothing is left of it.
    EXPECT_EQ(CombineRgn(a, a, b, RGN_AND), NULLREGION);
    DeleteObject(a);
    DeleteObject(b);
}

// Each case adds a region to one that is both source and target. In the touching case (2, 1, 5, 2)
// completes row 1 to the span 0 to 5, which equals row 0, so both become (0, 0, 5, 2). When the
// added part reaches into an earlier band, (0, 0, 1, 4) is cut at rows 2 and 3, because the row
// between them now has a second span.
TEST(CombineRgn, JoinsARegionBelowOrBesideTheLastRow) {
    struct {
        std::vector<RECT> first;
        std::vector<RECT> second;
        std::vector<CRect> expected;
    } cases[] = {
        // below, equal spans: one band
        {{{0, 0, 2, 1}, {3, 0, 4, 1}},
         {{0, 1, 2, 2}, {3, 1, 4, 2}},
         {CRect(0, 0, 2, 2), CRect(3, 0, 4, 2)}},
        // below with a gap
        {{{0, 0, 2, 1}}, {{0, 3, 2, 4}}, {CRect(0, 0, 2, 1), CRect(0, 3, 2, 4)}},
        // beside in the last row, touching
        {{{0, 0, 5, 1}, {0, 1, 2, 2}}, {{2, 1, 5, 2}}, {CRect(0, 0, 5, 2)}},
        // beside in the last row, apart, then more rows
        {{{0, 0, 1, 1}, {0, 1, 1, 2}},
         {{3, 1, 4, 2}, {0, 2, 4, 3}},
         {CRect(0, 0, 1, 1), CRect(0, 1, 1, 2), CRect(3, 1, 4, 2), CRect(0, 2, 4, 3)}},
        // beside in the last row, which then equals the row above it
        {{{0, 0, 1, 1}, {3, 0, 4, 1}, {0, 1, 1, 2}},
         {{3, 1, 4, 2}},
         {CRect(0, 0, 1, 2), CRect(3, 0, 4, 2)}},
        // reaching into an earlier band
        {{{0, 0, 1, 4}},
         {{2, 2, 3, 3}},
         {CRect(0, 0, 1, 2), CRect(0, 2, 1, 3), CRect(2, 2, 3, 3), CRect(0, 3, 1, 4)}},
        // above
        {{{0, 5, 1, 6}}, {{0, 0, 1, 1}}, {CRect(0, 0, 1, 1), CRect(0, 5, 1, 6)}},
    };
    for (const auto& c : cases) {
        HRGN target = RegionOf(c.first), added = RegionOf(c.second);
        CombineRgn(target, target, added, RGN_OR);
        EXPECT_EQ(RectsOf(target), c.expected);
        DeleteObject(target);
        DeleteObject(added);
    }
}

TEST(GetRegionData, GivesTheHeaderBoundsAndRectangles) {
    HRGN region = RegionOf({{1, 1, 3, 2}, {5, 4, 6, 8}});
    // A null buffer asks for the size needed, here 32 + 2 * 16 = 64 bytes.
    EXPECT_EQ(GetRegionData(region, 0, nullptr), sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));
    char small[sizeof(RGNDATAHEADER)];
    // Room for the header but not for the rectangles: the call answers 0 rather than a part of the
    // data.
    EXPECT_EQ(GetRegionData(region, sizeof small, reinterpret_cast<RGNDATA*>(small)), 0u);
    std::vector<char> buffer(sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    EXPECT_EQ(GetRegionData(region, static_cast<DWORD>(buffer.size()), data), buffer.size());
    EXPECT_EQ(data->rdh.dwSize, sizeof(RGNDATAHEADER));
    EXPECT_EQ(data->rdh.iType, static_cast<DWORD>(RDH_RECTANGLES));
    EXPECT_EQ(data->rdh.nCount, 2u);
    // Counts the bytes of the rectangles alone, without the header.
    EXPECT_EQ(data->rdh.nRgnSize, 2 * sizeof(RECT));
    EXPECT_EQ(CRect(data->rdh.rcBound), CRect(1, 1, 6, 8));
    DeleteObject(region);
    HRGN empty = CreateRectRgn(0, 0, 0, 0);
    // RGNDATA has a little room behind its header, so it can hold an empty region. The answer is
    // the size of the header, not that of the buffer passed in.
    RGNDATA header;
    EXPECT_EQ(GetRegionData(empty, sizeof header, &header), sizeof(RGNDATAHEADER));
    EXPECT_EQ(header.rdh.nCount, 0u);
    EXPECT_EQ(CRect(header.rdh.rcBound), CRect(0, 0, 0, 0));
    DeleteObject(empty);
}

TEST(Regions, AnswerPointsEqualityAndOffsets) {
    HRGN region = RegionOf({{0, 0, 2, 2}, {4, 0, 5, 1}});
    EXPECT_TRUE(PtInRegion(region, 1, 1));
    EXPECT_FALSE(PtInRegion(region, 2, 1)); // right and bottom are outside
    EXPECT_TRUE(PtInRegion(region, 4, 0));
    // The same area cut differently and given in another order. Both become the same bands, row 0
    // with 0 to 2 and 4 to 5 and row 1 with 0 to 2, so they compare as equal.
    HRGN same = RegionOf({{4, 0, 5, 1}, {0, 0, 2, 1}, {0, 1, 2, 2}});
    EXPECT_TRUE(EqualRgn(region, same));
    EXPECT_EQ(OffsetRgn(same, 10, -1), COMPLEXREGION);
    // Position counts as well as shape: once moved, the region no longer equals the first.
    EXPECT_FALSE(EqualRgn(region, same));
    RECT box;
    GetRgnBox(same, &box);
    EXPECT_EQ(CRect(box), CRect(10, -1, 15, 1));
    HRGN flipped = CreateRectRgn(5, 6, 1, 2); // corners in either order
    GetRgnBox(flipped, &box);
    EXPECT_EQ(CRect(box), CRect(1, 2, 5, 6));
    DeleteObject(region);
    DeleteObject(same);
    DeleteObject(flipped);
}

TEST(CreatePolyPolygonRgn, FillsRowsAsWindowsFillsPolygons) {
    // Row y is cut along the line y: from the first pixel at or right of where it enters to the
    // last one left of where it leaves.
    const POINT rectangle[] = {{0, 0}, {10, 0}, {10, 4}, {0, 4}};
    // In row 3 the left edge is at 4 - 4 * 3 / 6 = 2 and the right one at 6, which gives pixels 2
    // to 5. In row 0 both edges meet at 4, so the row is empty and the region starts at row 1.
    const POINT triangle[] = {{4, 0}, {8, 6}, {0, 6}};
    // The edges cross one another, so the middle is enclosed twice. In row 4 ALTERNATE leaves a
    // gap from 4 to 7, while WINDING fills 2 to 9 throughout.
    const POINT star[] = {{5, 0}, {8, 9}, {0, 3}, {10, 3}, {2, 9}};
    // Two polygons in one array, both running in the same direction. Their overlap has a winding
    // number of 2, so WINDING fills it and ALTERNATE leaves it out, with the same rectangles as
    // RGN_OR and RGN_XOR give for these squares.
    const POINT squares[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}, {6, 2}, {6, 6}, {2, 6}};
    struct {
        const char* shape;
        const POINT* points;
        // Points in each polygon, taken one after another from the array: {4, 4} makes the first
        // four points one square and the next four the other.
        std::vector<INT> counts;
        int mode;
        std::vector<CRect> expected;
    } cases[] = {
        {"rectangle", rectangle, {4}, ALTERNATE, {CRect(0, 0, 10, 4)}},
        {"triangle",
         triangle,
         {3},
         ALTERNATE,
         {CRect(4, 1, 5, 2), CRect(3, 2, 6, 3), CRect(2, 3, 6, 4), CRect(2, 4, 7, 5),
          CRect(1, 5, 8, 6)}},
        {"star, alternate",
         star,
         {5},
         ALTERNATE,
         {CRect(5, 1, 6, 3), CRect(0, 3, 4, 4), CRect(6, 3, 10, 4), CRect(2, 4, 4, 5),
          CRect(7, 4, 9, 5), CRect(3, 5, 4, 6), CRect(7, 5, 8, 6), CRect(3, 6, 4, 7),
          CRect(6, 6, 7, 7), CRect(3, 7, 5, 8), CRect(6, 7, 8, 8), CRect(3, 8, 4, 9),
          CRect(7, 8, 8, 9)}},
        {"star, winding",
         star,
         {5},
         WINDING,
         {CRect(5, 1, 6, 3), CRect(0, 3, 10, 4), CRect(2, 4, 9, 5), CRect(3, 5, 8, 6),
          CRect(3, 6, 7, 7), CRect(3, 7, 5, 8), CRect(6, 7, 8, 8), CRect(3, 8, 4, 9),
          CRect(7, 8, 8, 9)}},
        {"two squares, alternate",
         squares,
         {4, 4},
         ALTERNATE,
         {CRect(0, 0, 4, 2), CRect(0, 2, 2, 4), CRect(4, 2, 6, 4), CRect(2, 4, 6, 6)}},
        {"two squares, winding",
         squares,
         {4, 4},
         WINDING,
         {CRect(0, 0, 4, 2), CRect(0, 2, 6, 4), CRect(2, 4, 6, 6)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        HRGN region = CreatePolyPolygonRgn(c.points, c.counts.data(),
                                           static_cast<int>(c.counts.size()), c.mode);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(RectsOf(region), c.expected);
        DeleteObject(region);
    }
}

} // namespace
