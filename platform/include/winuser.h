// Windows, messages and the user-interface helpers of user32.
#pragma once

#include "windef.h"

// Case mapping of UTF-16 units, the same in every locale.
PLATFORM_API DWORD WINAPI CharLowerBuffW(LPWSTR text, DWORD length);
PLATFORM_API DWORD WINAPI CharUpperBuffW(LPWSTR text, DWORD length);

// Rectangles.
PLATFORM_API BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
PLATFORM_API BOOL WINAPI SetRectEmpty(LPRECT rect);
PLATFORM_API BOOL WINAPI CopyRect(LPRECT target, const RECT* source);
PLATFORM_API BOOL WINAPI IsRectEmpty(const RECT* rect);
PLATFORM_API BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
PLATFORM_API BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
PLATFORM_API BOOL WINAPI IntersectRect(LPRECT target, const RECT* first, const RECT* second);
PLATFORM_API BOOL WINAPI UnionRect(LPRECT target, const RECT* first, const RECT* second);
PLATFORM_API BOOL WINAPI EqualRect(const RECT* first, const RECT* second);
PLATFORM_API BOOL WINAPI PtInRect(const RECT* rect, POINT point);

// The screen's device context: a virtual 32-bit display.
PLATFORM_API HDC WINAPI GetDC(HWND window);
PLATFORM_API int WINAPI ReleaseDC(HWND window, HDC dc);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CXSMICON 49
#define SM_CYSMICON 50
PLATFORM_API int WINAPI GetSystemMetrics(int index);

PLATFORM_API int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// Text layout.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
PLATFORM_API int WINAPI DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format);
#define DrawText DrawTextW

// Icons and cursors: a colour image with an AND mask, or a monochrome mask twice as high.
typedef struct _ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008
#define DI_NOMIRROR 0x0010

PLATFORM_API HICON WINAPI CreateIconIndirect(PICONINFO info);
PLATFORM_API BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info);
PLATFORM_API BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height,
                                    UINT step, HBRUSH background, UINT flags);
PLATFORM_API BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon);
PLATFORM_API BOOL WINAPI DestroyIcon(HICON icon);
