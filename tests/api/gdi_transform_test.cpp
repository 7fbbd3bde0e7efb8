// Coordinate spaces beyond the mapping modes: world transforms, scaled extents, and the colour
// a surface can show.
#include <functional>
#include <gtest/gtest.h>
#include "pictures.h"

namespace {

TEST(WorldTransform, MapsPointsAndDrawingInTheAdvancedMode) {
    Canvas canvas(8, 8);
    HDC dc = canvas.Dc();
    // The fields are eM11, eM12, eM21, eM22, eDx and eDy, so this maps x to 2x + 1 and y to 3y +
    // 1.
    const XFORM scaled = {2, 0, 0, 3, 1, 1};
    EXPECT_FALSE(SetWorldTransform(dc, &scaled)); // only in the advanced mode
    EXPECT_EQ(SetGraphicsMode(dc, GM_ADVANCED), GM_COMPATIBLE);
    EXPECT_TRUE(SetWorldTransform(dc, &scaled));
    // (1, 1) becomes (2 + 1, 3 + 1) = (3, 4), and (2, 0) becomes (4 + 1, 0 + 1) = (5, 1).
    POINT points[2] = {{1, 1}, {2, 0}};
    EXPECT_TRUE(LPtoDP(dc, points, 2));
    EXPECT_EQ(points[0].x, 3);
    EXPECT_EQ(points[0].y, 4);
    EXPECT_EQ(points[1].x, 5);
    EXPECT_EQ(points[1].y, 1);
    // The points are converted in place, so this undoes the mapping above and must give the first
    // values again.
    EXPECT_TRUE(DPtoLP(dc, points, 2));
    EXPECT_EQ(points[0].x, 1);
    EXPECT_EQ(points[1].y, 0);
    // The logical corners (0, 0) and (2, 1) map to (1, 1) and (5, 4). The right and bottom edges
    // are left out, so the white block covers the columns 1 to 4 and the rows 1 to 3.
    PatBlt(dc, 0, 0, 2, 1, WHITENESS);
    // MWT_IDENTITY ignores the matrix argument, so null will do. Pixels already drawn stay where
    // they are.
    EXPECT_TRUE(ModifyWorldTransform(dc, nullptr, MWT_IDENTITY));
    Pixels expected(64, RGB(0, 0, 0));
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 5; ++x)
            expected[static_cast<size_t>(y * 8 + x)] = RGB(255, 255, 255);
    EXPECT_TRUE(SamePixels(canvas.All(), expected, 8));
    // A move applied before the transform, and after it.
    const XFORM moved = {1, 0, 0, 1, 3, 0};
    // With the move multiplied from the left it acts first: 2(x + 3) + 1 = 2x + 7. From the right
    // it acts on the result: (2x + 1) + 3 = 2x + 4. The move has no vertical part, so eDy stays 1
    // in both.
    struct {
        DWORD mode;
        XFORM expected;
    } cases[] = {{MWT_LEFTMULTIPLY, {2, 0, 0, 3, 7, 1}}, {MWT_RIGHTMULTIPLY, {2, 0, 0, 3, 4, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // ModifyWorldTransform changes the current transform, so each case has to start again from
        // the same one.
        SetWorldTransform(dc, &scaled);
        EXPECT_TRUE(ModifyWorldTransform(dc, &moved, c.mode));
        XFORM got = {};
        GetWorldTransform(dc, &got);
        // Exact comparison of floats works here because all the values are small whole numbers.
        EXPECT_EQ(got.eM11, c.expected.eM11);
        EXPECT_EQ(got.eM22, c.expected.eM22);
        EXPECT_EQ(got.eDx, c.expected.eDx);
        EXPECT_EQ(got.eDy, c.expected.eDy);
    }
    // The determinant is 0, so there is no way back from device to logical points, and the
    // transform is refused.
    const XFORM singular = {0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(SetWorldTransform(dc, &singular));
    // A DC can't return to the compatible mode while its world transform is anything but the
    // identity.
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), GM_ADVANCED);
}

TEST(ScaleExtents, MultiplyTheExtentsOfTheScalableModes) {
    HDC dc = CreateCompatibleDC(nullptr);
    // Both extents can be set freely, and independently for each axis, only in this mode.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 100, 200, nullptr);
    SetViewportExtEx(dc, 50, 40, nullptr);
    // The cases run in order on one DC. The window becomes 100 * 3 / 2 = 150 by 200 * 1 / 4 = 50,
    // the viewport 50 * -1 / 2 = -25 by 40 * 5 / 1 = 200. The third case starts from what the
    // second left, and its factor of 0 is refused for both axes, although the vertical one alone
    // would be valid.
    struct {
        const char* call;
        std::function<BOOL(LPSIZE)> scale;
        std::function<BOOL(LPSIZE)> read;
        BOOL result;
        SIZE previous;
        SIZE now;
    } cases[] = {
        {"window by 3/2 and 1/4",
         [&](LPSIZE previous) { return ScaleWindowExtEx(dc, 3, 2, 1, 4, previous); },
         [&](LPSIZE size) { return GetWindowExtEx(dc, size); },
         TRUE,
         {100, 200},
         {150, 50}},
        {"viewport by -1/2 and 5",
         [&](LPSIZE previous) { return ScaleViewportExtEx(dc, -1, 2, 5, 1, previous); },
         [&](LPSIZE size) { return GetViewportExtEx(dc, size); },
         TRUE,
         {50, 40},
         {-25, 200}},
        {"viewport by 0",
         [&](LPSIZE previous) { return ScaleViewportExtEx(dc, 0, 2, 5, 1, previous); },
         [&](LPSIZE size) { return GetViewportExtEx(dc, size); },
         FALSE,
         {-25, 200},
         {-25, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Zeroed for each case, so a match with c.previous shows that the call filled it in, even
        // when it fails.
        SIZE previous = {}, now = {};
        EXPECT_EQ(c.scale(&previous), c.result);
        c.read(&now);
        // SIZE has no comparison of its own; CSize brings one.
        EXPECT_EQ(CSize(previous), CSize(c.previous));
        EXPECT_EQ(CSize(now), CSize(c.now));
    }
    // The fixed modes have no extents of their own to scale.
    SetMapMode(dc, MM_TEXT);
    SIZE now = {};
    // The call succeeds although it changes nothing: the extents below are still 1 by 1.
    EXPECT_TRUE(ScaleViewportExtEx(dc, 2, 1, 2, 1, nullptr));
    GetViewportExtEx(dc, &now);
    EXPECT_EQ(CSize(now), CSize(1, 1));
    DeleteDC(dc);
}

TEST(GetNearestColor, GivesTheColourTheSurfaceShows) {
    // COLORREF holds blue in the high byte and red in the low one. At 16 bits each channel keeps 5
    // bits, whose top bits are repeated below them: 13 becomes 0x08, 200 becomes 0xCE and 77
    // becomes 0x4A, together 0x4ACE08. At 8 bits the nearest grey lies by the mean of the
    // channels, (13 + 200 + 77) / 3 or about 97, so 0x60 = 96 wins. At 32 bits the colour is kept.
    struct {
        int bpp;
        COLORREF asked;
        COLORREF nearest;
    } cases[] = {
        {16, RGB(13, 200, 77), 0x4ACE08},         {16, RGB(255, 255, 255), 0xFFFFFF},
        {8, RGB(13, 200, 77), 0x606060},          {8, RGB(255, 255, 255), 0xF0F0F0},
        {32, RGB(13, 200, 77), RGB(13, 200, 77)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits, " << std::hex << c.asked);
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[256];
        } info = {
            {sizeof(BITMAPINFOHEADER), 2, 2, 1, static_cast<WORD>(c.bpp), BI_RGB, 0, 0, 0, 0, 0},
            {}};
        // The table holds only the 16 greys 0x00, 0x10 and so on to 0xF0, each 16 times, so even
        // white has no exact match and gives 0xF0. Only the 8-bit section looks colours up in it.
        for (int k = 0; k < 256; ++k) {
            const BYTE level = static_cast<BYTE>(k & ~15);
            info.colours[k] = RGBQUAD{level, level, level, 0};
        }
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                           DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, section);
        EXPECT_EQ(GetNearestColor(dc, c.asked), c.nearest);
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(section);
    }
    EXPECT_TRUE(GdiFlush());
}

} // namespace
