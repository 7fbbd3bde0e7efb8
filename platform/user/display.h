// The X11 display: top-level windows shown as real X windows when DISPLAY names a display
// that opens. Without one every call here does nothing and windows live in the station alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <windows.h>
#include "station.h"

namespace user {

// A new, unmapped X window for a top-level window, transient for `owner` (an X window, or 0);
// 0 without a display.
unsigned long CreateDisplayWindow(HWND window, const WindowInfo& info, unsigned long owner);
void DestroyDisplayWindow(unsigned long xwindow);
void MapDisplayWindow(unsigned long xwindow, bool visible);
void MoveDisplayWindow(unsigned long xwindow, const RECT& rect);
void RaiseDisplayWindow(unsigned long xwindow);
void SetDisplayTitle(unsigned long xwindow, const std::u16string& title);
// The opacity a compositor gives the window; none removes it (opaque).
void SetDisplayOpacity(unsigned long xwindow, std::optional<BYTE> alpha);
// Puts a picture of 0x00RRGGBB pixels, top row first, on the window.
void PutDisplayPicture(unsigned long xwindow, const uint32_t* pixels, int width, int height);

} // namespace user
