// The screen: device contexts over the virtual display, its metrics, and brush fills.
#include "gdi.h"
#include "window.h"

using namespace gdi;

HDC WINAPI GetDC(HWND window) {
    if (window != nullptr)
        return user::WindowDc(window);
    Dc* dc = NewScreenDc();
    return dc != nullptr ? static_cast<HDC>(dc->handle) : nullptr;
}

int WINAPI ReleaseDC(HWND, HDC dcHandle) {
    if (user::ReleaseWindowDc(dcHandle))
        return 1;
    // Reached only when the handle was not released as a window's DC. The lock spans the lookup
    // and the deletion, so the DC that was checked is the one deleted; a memory DC is refused with
    // 0 and left alone.
    Guard guard(EngineLock());
    Dc* dc = Lookup<Dc>(dcHandle);
    if (dc == nullptr || dc->memory)
        return 0;
    return DeleteDC(dcHandle);
}

int WINAPI GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return kScreenWidth;
    case SM_CYSCREEN:
        return kScreenHeight;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    // An index not listed gives 0 and sets no error here.
    default:
        return 0;
    }
}

int WINAPI FillRect(HDC dcHandle, const RECT* rect, HBRUSH brushHandle) {
    // Held until the fill returns, since dc and brush are plain pointers found from handles.
    Guard guard(EngineLock());
    Dc* dc = FindDc(dcHandle);
    if (dc == nullptr)
        return 0;
    Brush* brush = Lookup<Brush>(brushHandle);
    if (rect == nullptr || brush == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return FillLogicalRect(*dc, *rect, brush);
}
