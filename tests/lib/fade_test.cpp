// SetTransparentWindow: the window becomes layered and ends at the fade's last opacity; the
// fades that would divide by zero, never end or wrap past 255 end at their target at once.
#include <gtest/gtest.h>
#include "test_support.h"

namespace {

HWND LayeredCandidate() {
    static const ATOM atom = [] {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = TEXT("GfFadeWindow");
        return RegisterClassW(&windowClass);
    }();
    EXPECT_NE(atom, 0);
    return CreateWindowExW(0, TEXT("GfFadeWindow"), TEXT("fade"), WS_OVERLAPPEDWINDOW, 0, 0, 120,
                           80, nullptr, nullptr, nullptr, nullptr);
}

TEST(SetTransparentWindow, EndsLayeredAtTheLastOpacity) {
    struct {
        DWORD duration;
        BYTE target;
        BYTE step;
        BYTE final;
    } cases[] = {
        {0, 255, 15, 255}, // the multiples of 15 reach 255 itself
        {0, 200, 30, 210}, // the first multiple at or above the target
        {0, 5, 2, 6},          {0, 1, 255, 255},
        {100000, 0, 30, 0},    // a target of 0 divides by nothing
        {100000, 100, 0, 100}, // a step of 0 would never get there
        {0, 255, 30, 255},     // 270 would wrap to 14 and go round again
        {0, 250, 100, 250},    // 300 would wrap to 44
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.duration << " ms to " << int(c.target) << " by " << int(c.step));
        HWND window = LayeredCandidate();
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
        CGlobalFunc::SetTransparentWindow(window, c.duration, c.target, c.step);
        EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
        BYTE alpha = 0;
        DWORD flags = 0;
        ASSERT_TRUE(GetLayeredWindowAttributes(window, nullptr, &alpha, &flags));
        EXPECT_EQ(alpha, c.final);
        EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
        DestroyWindow(window);
    }
}

} // namespace
