// What the drawing calls answer a handle that names nothing or an object of another kind: calls
// that need a DC fail with ERROR_INVALID_HANDLE, calls on other objects fail and leave the last
// error alone.
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include "pictures.h"

namespace {

// Planted as the last error before each call, so that finding it afterwards means the call left
// the error alone. The tests are tables of calls, each wrapped to take the bad handle and paired
// with the answer that means failure. Check runs one row with one bad handle and compares both the
// answer and the last error.
constexpr DWORD kUntouched = 0xDEADBEEF;

// Handles, BOOLs, colours and counts are all turned into intptr_t so that one table can hold every
// call. The lambdas capture locals of their test by reference, so a row must not outlive the test
// that built it.
struct Row {
    const char* call;
    std::function<intptr_t(HGDIOBJ)> run; // given the bad handle
    // Has to be converted the same way as the call's own result, or equal values could compare as
    // different.
    intptr_t failure;
};

// Gives a handle that was real a moment ago and now names nothing. Call it anew for each check: an
// object created in between might be given the same value, and the handle would be good again.
HGDIOBJ Stale() {
    HRGN region = CreateRectRgn(0, 0, 1, 1);
    DeleteObject(region);
    return region;
}

void Check(const Row& row, HGDIOBJ bad, const char* kind, DWORD error) {
    SCOPED_TRACE(testing::Message() << row.call << " with " << kind);
    // Comes right before the call under test. The bad handle was made while the arguments were
    // evaluated, so creating and deleting that region cannot disturb the planted value.
    SetLastError(kUntouched);
    EXPECT_EQ(row.run(bad), row.failure);
    EXPECT_EQ(GetLastError(), error);
}

TEST(BadHandles, FailDcCallsWithInvalidHandle) {
    Canvas canvas(2, 2);
    // The valid partner in calls that take two DCs, so that a failure can come from the handle
    // under test alone.
    HDC good = canvas.Dc();
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    // HGDIOBJ is an untyped pointer, so the cast lets a region or a brush pass as a DC without
    // changing its value.
    auto dc = [](HGDIOBJ h) { return static_cast<HDC>(h); };
    POINT point = {};
    SIZE size = {};
    RECT rect = {0, 0, 1, 1};
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 128, 0};
    // Both constants are unsigned 32-bit values. Where intptr_t has 64 bits they become
    // 4294967295, not -1, and the COLORREF and DWORD results in the rows widen the same way, so
    // the two sides match.
    const intptr_t invalid = static_cast<intptr_t>(CLR_INVALID);
    const intptr_t gdiError = static_cast<intptr_t>(GDI_ERROR);
    // Calls that Windows answers the same for a handle of nothing and one of another kind.
    const Row everyBadHandle[] = {
        {"SetBkColor", [&](HGDIOBJ h) { return intptr_t(SetBkColor(dc(h), 0)); }, invalid},
        {"GetBkColor", [&](HGDIOBJ h) { return intptr_t(GetBkColor(dc(h))); }, invalid},
        {"SetTextColor", [&](HGDIOBJ h) { return intptr_t(SetTextColor(dc(h), 0)); }, invalid},
        {"SetBkMode", [&](HGDIOBJ h) { return intptr_t(SetBkMode(dc(h), OPAQUE)); }, 0},
        {"GetBkMode", [&](HGDIOBJ h) { return intptr_t(GetBkMode(dc(h))); }, 0},
        {"SetROP2", [&](HGDIOBJ h) { return intptr_t(SetROP2(dc(h), R2_COPYPEN)); }, 0},
        {"SetMapMode", [&](HGDIOBJ h) { return intptr_t(SetMapMode(dc(h), MM_TEXT)); }, 0},
        {"GetMapMode", [&](HGDIOBJ h) { return intptr_t(GetMapMode(dc(h))); }, 0},
        {"SetWindowExtEx",
         [&](HGDIOBJ h) { return intptr_t(SetWindowExtEx(dc(h), 1, 1, nullptr)); }, 0},
        {"GetWindowExtEx", [&](HGDIOBJ h) { return intptr_t(GetWindowExtEx(dc(h), &size)); }, 0},
        {"SetViewportOrgEx",
         [&](HGDIOBJ h) { return intptr_t(SetViewportOrgEx(dc(h), 1, 1, nullptr)); }, 0},
        {"SetLayout", [&](HGDIOBJ h) { return intptr_t(SetLayout(dc(h), 0)); }, gdiError},
        {"GetLayout", [&](HGDIOBJ h) { return intptr_t(GetLayout(dc(h))); }, gdiError},
        {"GetDeviceCaps", [&](HGDIOBJ h) { return intptr_t(GetDeviceCaps(dc(h), BITSPIXEL)); }, 0},
        {"SelectObject",
         [&](HGDIOBJ h) { return reinterpret_cast<intptr_t>(SelectObject(dc(h), brush)); }, 0},
        {"SelectPalette",
         [&](HGDIOBJ h) {
             // A valid stock palette, so that the DC is the one bad argument.
             HGDIOBJ palette = GetStockObject(DEFAULT_PALETTE);
             return reinterpret_cast<intptr_t>(
                 SelectPalette(dc(h), static_cast<HPALETTE>(palette), FALSE));
         },
         0},
        {"BitBlt to it",
         [&](HGDIOBJ h) { return intptr_t(BitBlt(dc(h), 0, 0, 1, 1, good, 0, 0, SRCCOPY)); }, 0},
        {"StretchBlt to it",
         [&](HGDIOBJ h) {
             return intptr_t(StretchBlt(dc(h), 0, 0, 1, 1, good, 0, 0, 1, 1, SRCCOPY));
         },
         0},
        {"PatBlt", [&](HGDIOBJ h) { return intptr_t(PatBlt(dc(h), 0, 0, 1, 1, PATCOPY)); }, 0},
        {"AlphaBlend to it",
         [&](HGDIOBJ h) {
             return intptr_t(AlphaBlend(dc(h), 0, 0, 1, 1, good, 0, 0, 1, 1, blend));
         },
         0},
        {"MoveToEx", [&](HGDIOBJ h) { return intptr_t(MoveToEx(dc(h), 1, 1, nullptr)); }, 0},
        {"GetCurrentPositionEx",
         [&](HGDIOBJ h) { return intptr_t(GetCurrentPositionEx(dc(h), &point)); }, 0},
        {"LineTo", [&](HGDIOBJ h) { return intptr_t(LineTo(dc(h), 1, 1)); }, 0},
        {"Rectangle", [&](HGDIOBJ h) { return intptr_t(Rectangle(dc(h), 0, 0, 2, 2)); }, 0},
        {"SetPixel", [&](HGDIOBJ h) { return intptr_t(SetPixel(dc(h), 0, 0, 0)); }, invalid},
        {"DrawTextW", [&](HGDIOBJ h) { return intptr_t(DrawTextW(dc(h), TEXT("a"), 1, &rect, 0)); },
         0},
        {"DeleteDC", [&](HGDIOBJ h) { return intptr_t(DeleteDC(dc(h))); }, 0},
    };
    // Calls that Windows answers in its kernel part, which tells only a handle of another
    // kind, not one of nothing, by the last error.
    const Row otherKind[] = {
        {"LPtoDP", [&](HGDIOBJ h) { return intptr_t(LPtoDP(dc(h), &point, 1)); }, 0},
        {"DPtoLP", [&](HGDIOBJ h) { return intptr_t(DPtoLP(dc(h), &point, 1)); }, 0},
        {"GetPixel", [&](HGDIOBJ h) { return intptr_t(GetPixel(dc(h), 0, 0)); }, invalid},
        {"GetCurrentObject",
         [&](HGDIOBJ h) { return reinterpret_cast<intptr_t>(GetCurrentObject(dc(h), OBJ_PEN)); },
         0},
        {"CreateCompatibleDC",
         [&](HGDIOBJ h) { return reinterpret_cast<intptr_t>(CreateCompatibleDC(dc(h))); }, 0},
        {"GetTextExtentPoint32W",
         [&](HGDIOBJ h) { return intptr_t(GetTextExtentPoint32W(dc(h), TEXT("a"), 1, &size)); }, 0},
        {"BitBlt from it",
         [&](HGDIOBJ h) { return intptr_t(BitBlt(good, 0, 0, 1, 1, dc(h), 0, 0, SRCCOPY)); }, 0},
        {"AlphaBlend from it",
         [&](HGDIOBJ h) {
             // The reverse of the row in the first table: here the target is good and the source
             // is bad.
             return intptr_t(AlphaBlend(good, 0, 0, 1, 1, dc(h), 0, 0, 1, 1, blend));
         },
         0},
    };
    for (const Row& row : everyBadHandle) {
        // Two checks for each row: a handle whose object is gone, and a live object of the wrong
        // kind. Both must give the same answer and the same error.
        Check(row, Stale(), "a handle of nothing", ERROR_INVALID_HANDLE);
        Check(row, brush, "a brush", ERROR_INVALID_HANDLE);
    }
    for (const Row& row : otherKind)
        Check(row, brush, "a brush", ERROR_INVALID_HANDLE);
    // The brush has to stay alive through both loops, or it would turn from a wrong kind into a
    // handle of nothing. That includes the DeleteDC row, which must refuse it.
    DeleteObject(brush);
}

TEST(BadHandles, FailObjectCallsAndLeaveTheLastErrorAlone) {
    Canvas canvas(2, 2);
    // A valid region for the other arguments of CombineRgn, so that just the position under test
    // is bad.
    HRGN region = CreateRectRgn(0, 0, 1, 1);
    RECT rect = {};
    // Four bytes, the size that the bitmap rows ask to read or write.
    DWORD pixels = 0;
    PALETTEENTRY entry = {};
    auto rgn = [](HGDIOBJ h) { return static_cast<HRGN>(h); };
    auto bitmap = [](HGDIOBJ h) { return static_cast<HBITMAP>(h); };
    // The region calls that answer a region type fail with ERROR, the others with FALSE or 0. No
    // row may touch the last error, unlike the DC calls above.
    const Row rows[] = {
        {"CombineRgn",
         [&](HGDIOBJ h) { return intptr_t(CombineRgn(rgn(h), region, region, RGN_OR)); }, ERROR},
        {"CombineRgn of it",
         [&](HGDIOBJ h) { return intptr_t(CombineRgn(region, rgn(h), region, RGN_OR)); }, ERROR},
        {"GetRgnBox", [&](HGDIOBJ h) { return intptr_t(GetRgnBox(rgn(h), &rect)); }, ERROR},
        {"OffsetRgn", [&](HGDIOBJ h) { return intptr_t(OffsetRgn(rgn(h), 1, 1)); }, ERROR},
        {"PtInRegion", [&](HGDIOBJ h) { return intptr_t(PtInRegion(rgn(h), 0, 0)); }, FALSE},
        {"SetRectRgn", [&](HGDIOBJ h) { return intptr_t(SetRectRgn(rgn(h), 0, 0, 1, 1)); }, FALSE},
        {"GetRegionData", [&](HGDIOBJ h) { return intptr_t(GetRegionData(rgn(h), 0, nullptr)); },
         0},
        {"GetBitmapBits", [&](HGDIOBJ h) { return intptr_t(GetBitmapBits(bitmap(h), 4, &pixels)); },
         0},
        {"SetBitmapBits", [&](HGDIOBJ h) { return intptr_t(SetBitmapBits(bitmap(h), 4, &pixels)); },
         0},
        {"GetPaletteEntries",
         [&](HGDIOBJ h) {
             return intptr_t(GetPaletteEntries(static_cast<HPALETTE>(h), 0, 1, &entry));
         },
         0},
    };
    for (const Row& row : rows) {
        Check(row, Stale(), "a handle of nothing", kUntouched);
        // A live DC serves as the wrong kind here, since none of the rows takes one.
        Check(row, canvas.Dc(), "a DC", kUntouched);
    }
    // This call and the two after it are not tied to one kind of object, so they are given a
    // handle of nothing and no DC.
    Check({"GetObjectW", [&](HGDIOBJ h) { return intptr_t(GetObjectW(h, sizeof rect, &rect)); }, 0},
          Stale(), "a handle of nothing", kUntouched);
    Check({"DeleteObject", [&](HGDIOBJ h) { return intptr_t(DeleteObject(h)); }, 0}, Stale(),
          "a handle of nothing", kUntouched);
    // The one object call that tells a bad handle by the last error.
    Check({"GetObjectType", [&](HGDIOBJ h) { return intptr_t(GetObjectType(h)); }, 0}, Stale(),
          "a handle of nothing", ERROR_INVALID_HANDLE);
    DeleteObject(region);
}

} // namespace
