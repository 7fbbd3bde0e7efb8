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
// A rectangle is empty when right <= left or bottom <= top, so inverted ones count as empty too,
// not just those of all zeros.
PLATFORM_API BOOL WINAPI IsRectEmpty(const RECT* rect);
PLATFORM_API BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
// Each side moves by the amount, so dx = 2 widens the rectangle by 4. Negative values shrink it
// and can turn it inside out.
PLATFORM_API BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
// Rectangles that merely touch do not intersect: {0, 0, 10, 10} and {10, 0, 20, 10} share an edge
// but no pixel, so the result is FALSE and an empty target.
PLATFORM_API BOOL WINAPI IntersectRect(LPRECT target, const RECT* first, const RECT* second);
PLATFORM_API BOOL WINAPI UnionRect(LPRECT target, const RECT* first, const RECT* second);
PLATFORM_API BOOL WINAPI EqualRect(const RECT* first, const RECT* second);
// The left and top edges are inside, the right and bottom ones outside. In {0, 0, 10, 10} the
// point (9, 9) hits and (10, 5) misses, so neighbouring rectangles never both claim a point.
PLATFORM_API BOOL WINAPI PtInRect(const RECT* rect, POINT point);

// The screen's device context: a virtual 32-bit display.
PLATFORM_API HDC WINAPI GetDC(HWND window);
// Pairs with GetDC and takes the same window; DeleteDC is for contexts that were created, not for
// this one.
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
// DT_LEFT and DT_TOP are zero and cannot be found with a bit test; they hold when the other
// alignment flags are absent.
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Vertical alignment, here and in DT_BOTTOM, applies together with DT_SINGLELINE; text that wraps
// starts at the top.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Measures instead of drawing: DrawTextW then writes the needed size back into `rect`, the reason
// that parameter is not const. Measure with the same font and flags as the later drawing call.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
PLATFORM_API int WINAPI DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format);
#define DrawText DrawTextW

// Icons and cursors: a colour image with an AND mask, or a monochrome mask twice as high.
typedef struct _ICONINFO {
    // TRUE means an icon and FALSE a cursor, for which the two hotspot fields matter. When
    // hbmColor is null, hbmMask has the AND mask in its upper half and the XOR mask in its lower
    // one, so a 32 by 32 image uses a 32 by 64 bitmap.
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
// The two bitmaps placed in `info` are new ones that belong to the caller, who must free both with
// DeleteObject; destroying the icon does not release them.
PLATFORM_API BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info);
PLATFORM_API BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height,
                                    UINT step, HBRUSH background, UINT flags);
PLATFORM_API BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon);
PLATFORM_API BOOL WINAPI DestroyIcon(HICON icon);

// Windows and their messages. A window belongs to the thread that made it; windows of all of
// the user's processes on one display are listed together, and messages sent to a window of
// another thread or process are carried to its thread.
typedef LRESULT(CALLBACK* WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Returning FALSE ends the enumeration early; a callback that wants to see the remaining windows
// must return TRUE.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND window, LPARAM data);

typedef struct tagWNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
} WNDCLASSW, *LPWNDCLASSW;

// Same fields as WNDCLASSW between an added cbSize at the front and hIconSm at the end. The caller
// sets cbSize to sizeof(WNDCLASSEXW) before registering, and the extra first field means the two
// structs cannot be cast to each other.
typedef struct tagWNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXW, *LPWNDCLASSEXW;

// The fields are the parameters of CreateWindowExW in reverse order, so cy precedes cx and y
// precedes x; positional initialisation is easy to get wrong. lpCreateParams brings the caller's
// `parameter` to WM_NCCREATE and WM_CREATE.
typedef struct tagCREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

// BeginPaint fills this and EndPaint needs the same contents, so keep it unchanged in between. A
// nonzero fErase means the background is still to be drawn by the window itself.
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

// The atom becomes a pointer value below 0x10000, which tells it apart from a real class name.
// Code that receives a class name has to check for this before reading it as a string.
#define MAKEINTATOM(atom) ((LPCWSTR)((ULONG_PTR)((WORD)(atom))))
// The DWORD step stops sign extension in a 64-bit result: MAKEWPARAM(0, 0x8000) is 0x80000000,
// with the upper half zero rather than all ones.
#define MAKEWPARAM(low, high) ((WPARAM)(DWORD)MAKELONG(low, high))
#define MAKELPARAM(low, high) ((LPARAM)(DWORD)MAKELONG(low, high))
#define MAKELRESULT(low, high) ((LRESULT)(DWORD)MAKELONG(low, high))
// The short cast restores the sign: a low word of 0xFFFF is -1, not 65535. Coordinates do go
// negative, for example when the mouse is captured and moves left of the window.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_TABSTOP 0x00010000L
// Shares its bit with WS_TABSTOP; the meaning depends on whether the style belongs to a control in
// a dialog or to a window with a caption.
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_THICKFRAME 0x00040000L
#define WS_SYSMENU 0x00080000L
#define WS_HSCROLL 0x00100000L
#define WS_VSCROLL 0x00200000L
#define WS_DLGFRAME 0x00400000L
#define WS_BORDER 0x00800000L
// Contains both WS_BORDER and WS_DLGFRAME, so test (style & WS_CAPTION) == WS_CAPTION; a nonzero
// test would also accept a window with a mere border.
#define WS_CAPTION 0x00C00000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_DISABLED 0x08000000L
#define WS_VISIBLE 0x10000000L
#define WS_MINIMIZE 0x20000000L
#define WS_CHILD 0x40000000L
#define WS_POPUP 0x80000000L
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_LAYERED 0x00080000L

// Edit control styles.
#define ES_LEFT 0x0000L
// Control styles occupy the low 16 bits and the WS_ styles the high 16, so both combine in one
// style value without clashing.
#define ES_MULTILINE 0x0004L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L

// The most negative int, used as a marker and not as a position. Compare against it before any
// arithmetic, because adding a width or negating it gives nonsense or overflows.
#define CW_USEDEFAULT ((int)0x80000000)

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
// Ends the loop rather than reaching a window procedure: GetMessageW returns 0 when it takes this
// message out of the queue.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NCCREATE 0x0081
// The last message a window receives, after WM_DESTROY, so state kept in GWLP_USERDATA can be
// freed here without a later message finding a dangling pointer.
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
// The system variants lie 4 above the ordinary ones: WM_KEYDOWN 0x0100 and 0x0104, WM_CHAR 0x0102
// and 0x0106.
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_USER 0x0400
#define WM_APP 0x8000

#define SIZE_RESTORED 0
#define WA_INACTIVE 0
#define WA_ACTIVE 1

// Edit control messages.
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2
#define EM_LINEFROMCHAR 0x00C9
#define EM_GETFIRSTVISIBLELINE 0x00CE

// Command identifiers of dialog answers.
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

// Virtual keys.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70

#define MK_LBUTTON 0x0001

// The predefined slots are negative because indices from 0 upwards are byte offsets into the extra
// memory reserved by cbWndExtra.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWL_ID GWLP_ID
#define GWL_USERDATA GWLP_USERDATA

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

#define LWA_COLORKEY 0x00000001
#define LWA_ALPHA 0x00000002

// The first three actions have opposites three bits higher: invalidate 0x0001 and validate 0x0008,
// internal paint 0x0002 and 0x0010, erase 0x0004 and 0x0020.
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15
PLATFORM_API DWORD WINAPI GetSysColor(int index);

PLATFORM_API ATOM WINAPI RegisterClassW(const WNDCLASSW* windowClass);
PLATFORM_API ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* windowClass);
PLATFORM_API BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance);
PLATFORM_API int WINAPI GetClassNameW(HWND window, LPWSTR name, int size);

PLATFORM_API HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title,
                                         DWORD style, int x, int y, int width, int height,
                                         HWND parent, HMENU menu, HINSTANCE instance,
                                         LPVOID parameter);
// Supplies 0 for the extended style. This is a macro, so its address cannot be taken; use
// CreateWindowExW where a function pointer is needed.
#define CreateWindowW(className, title, style, x, y, width, height, parent, menu, instance,        \
                      parameter)                                                                   \
    CreateWindowExW(0, className, title, style, x, y, width, height, parent, menu, instance,       \
                    parameter)
PLATFORM_API BOOL WINAPI DestroyWindow(HWND window);
PLATFORM_API LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// For a replaced window procedure: keep the value SetWindowLongPtrW returns for GWLP_WNDPROC and
// pass unhandled messages to it through this call.
PLATFORM_API LRESULT WINAPI CallWindowProcW(WNDPROC procedure, HWND window, UINT message,
                                            WPARAM wParam, LPARAM lParam);

PLATFORM_API BOOL WINAPI IsWindow(HWND window);
PLATFORM_API BOOL WINAPI IsWindowVisible(HWND window);
PLATFORM_API BOOL WINAPI ShowWindow(HWND window, int command);
PLATFORM_API BOOL WINAPI UpdateWindow(HWND window);
PLATFORM_API BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
PLATFORM_API BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
PLATFORM_API BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
PLATFORM_API HWND WINAPI GetWindow(HWND window, UINT relation);
PLATFORM_API HWND WINAPI GetParent(HWND window);
PLATFORM_API DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD process);
PLATFORM_API BOOL WINAPI EnumWindows(WNDENUMPROC procedure, LPARAM data);
PLATFORM_API HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR title);
PLATFORM_API HWND WINAPI GetForegroundWindow(void);
PLATFORM_API BOOL WINAPI SetForegroundWindow(HWND window);
PLATFORM_API HWND WINAPI SetFocus(HWND window);
PLATFORM_API HWND WINAPI GetFocus(void);
// The top bit says the key is down, so test for a negative result; the lowest bit is the toggle
// state of keys such as Caps Lock. A nonzero test confuses the two.
PLATFORM_API SHORT WINAPI GetKeyState(int key);

PLATFORM_API LONG WINAPI GetWindowLongW(HWND window, int index);
// A LONG holds 32 bits, so pointers and handles must go through the LongPtr pair below, or their
// upper half is lost in a 64-bit process.
PLATFORM_API LONG WINAPI SetWindowLongW(HWND window, int index, LONG value);
PLATFORM_API LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
PLATFORM_API LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
PLATFORM_API BOOL WINAPI SetLayeredWindowAttributes(HWND window, COLORREF key, BYTE alpha,
                                                    DWORD flags);
PLATFORM_API BOOL WINAPI GetLayeredWindowAttributes(HWND window, COLORREF* key, BYTE* alpha,
                                                    DWORD* flags);

// `size` includes the terminator, whereas GetWindowTextLengthW leaves it out: a title of 5 units
// needs a buffer of 6.
PLATFORM_API int WINAPI GetWindowTextW(HWND window, LPWSTR text, int size);
PLATFORM_API int WINAPI GetWindowTextLengthW(HWND window);
PLATFORM_API BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);

PLATFORM_API BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
PLATFORM_API BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
PLATFORM_API BOOL WINAPI RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
PLATFORM_API HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
PLATFORM_API BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);

// Despite the BOOL the result can be -1 on failure, so a loop should continue while it is greater
// than 0.
PLATFORM_API BOOL WINAPI GetMessageW(LPMSG message, HWND window, UINT first, UINT last);
PLATFORM_API BOOL WINAPI PeekMessageW(LPMSG message, HWND window, UINT first, UINT last,
                                      UINT remove);
// Call this before DispatchMessageW: it posts the WM_CHAR messages that belong to key presses and
// leaves the message itself unchanged.
PLATFORM_API BOOL WINAPI TranslateMessage(const MSG* message);
PLATFORM_API LRESULT WINAPI DispatchMessageW(const MSG* message);
PLATFORM_API BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API void WINAPI PostQuitMessage(int exitCode);

#define RegisterClass RegisterClassW
#define RegisterClassEx RegisterClassExW
#define UnregisterClass UnregisterClassW
#define GetClassName GetClassNameW
#define CreateWindowEx CreateWindowExW
#define CreateWindow CreateWindowW
#define DefWindowProc DefWindowProcW
#define CallWindowProc CallWindowProcW
#define FindWindow FindWindowW
#define GetWindowLong GetWindowLongW
#define SetWindowLong SetWindowLongW
#define GetWindowLongPtr GetWindowLongPtrW
#define SetWindowLongPtr SetWindowLongPtrW
#define GetWindowText GetWindowTextW
#define GetWindowTextLength GetWindowTextLengthW
#define SetWindowText SetWindowTextW
#define GetMessage GetMessageW
#define PeekMessage PeekMessageW
#define DispatchMessage DispatchMessageW
#define PostMessage PostMessageW
#define SendMessage SendMessageW
#define WNDCLASS WNDCLASSW
#define WNDCLASSEX WNDCLASSEXW
#define CREATESTRUCT CREATESTRUCTW
// Message boxes. With a display (DISPLAY set) the box is a zenity dialog with the icon and the
// buttons the type asks for; without one, or without zenity, the caption and the text go to
// standard error and the answer is the default button. Closing the dialog answers Cancel when
// the box has that button, OK for a box with OK alone, and the default button otherwise.
#define MB_OK 0x00000000
// A box type packs its fields by nibble. MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 is 0x134:
// buttons 4, icon 0x30, and 0x100 for the second button. The icons are numbers, not bits, since
// 0x30 also covers 0x10 and 0x20, so apply the mask and compare.
#define MB_OKCANCEL 0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_RETRYCANCEL 0x00000005
#define MB_CANCELTRYCONTINUE 0x00000006
#define MB_ICONHAND 0x00000010
#define MB_ICONQUESTION 0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONASTERISK 0x00000040
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000
#define MB_DEFBUTTON2 0x00000100
#define MB_DEFBUTTON3 0x00000200
#define MB_DEFBUTTON4 0x00000300
#define MB_APPLMODAL 0x00000000
#define MB_SYSTEMMODAL 0x00001000
#define MB_TASKMODAL 0x00002000
#define MB_TYPEMASK 0x0000000F
#define MB_ICONMASK 0x000000F0
#define MB_DEFMASK 0x00000F00

// The answers continue the IDOK group. None of them is 0, which leaves 0 free to report failure.
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// 0 with ERROR_INVALID_MSGBOX_STYLE for an unknown set of buttons.
PLATFORM_API int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
