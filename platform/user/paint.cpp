// Painting. Each window keeps its own picture of its client area, a 32-bit top-down DIB
// section that its device contexts draw on, so a child's drawing never spills onto its
// parent or siblings. A top-level window is shown by laying its children's pictures over its
// own and putting the result on the display.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include "display.h"
#include "window.h"

namespace user {
namespace {

// Remembers which window each DC was handed out for. NewDc adds an entry and TakeDc removes it, so
// a release knows which window to show and can tell these DCs from others.
struct WindowDcs {
    std::mutex mutex;
    std::unordered_map<HDC, HWND> owners;
};

WindowDcs& DcTable() {
    static WindowDcs* table = new WindowDcs; // outlives static destruction
    return *table;
}

RECT ClientOf(HWND window) {
    RECT client = {};
    GetClientRect(window, &client);
    return client;
}

// Makes the window's picture match its client size; a new picture starts white.
bool EnsureSurface(Window& window) {
    RECT client = ClientOf(window.handle);
    // A bitmap can't have a side of zero, so an empty client area still gets one pixel: 0 by 30
    // becomes 1 by 30.
    LONG width = std::max<LONG>(client.right, 1);
    LONG height = std::max<LONG>(client.bottom, 1);
    if (window.surface != nullptr && window.surfaceSize.cx == width &&
        window.surfaceSize.cy == height)
        return true;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run from the top down, which Compose relies on when it
    // finds a pixel at row * width + column.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP surface = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (surface == nullptr)
        return false;
    std::fill_n(static_cast<uint32_t*>(bits), size_t(width) * size_t(height), 0x00FFFFFFu);
    // The old picture goes only once the new one exists, so a failed allocation leaves the window
    // as it was. The old contents are not carried over.
    ReleaseSurface(window);
    window.surface = surface;
    window.bits = static_cast<uint32_t*>(bits);
    window.surfaceSize = SIZE{width, height};
    return true;
}

// Returns a memory DC with the window's picture selected, so drawing lands in the pixels that
// Compose reads. Nothing reaches the display until the DC is released.
HDC NewDc(Window& window) {
    if (!EnsureSurface(window))
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return nullptr;
    if (SelectObject(dc, window.surface) == nullptr) {
        DeleteDC(dc);
        return nullptr;
    }
    WindowDcs& table = DcTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.owners[dc] = window.handle;
    return dc;
}

// The window of one of our DCs, forgetting the DC; null for any other DC.
HWND TakeDc(HDC dc) {
    WindowDcs& table = DcTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.owners.find(dc);
    if (found == table.owners.end())
        return nullptr;
    HWND window = found->second;
    table.owners.erase(found);
    return window;
}

// Finds a window only if the calling thread owns it, as validating and BeginPaint require;
// otherwise sets the error and returns null.
std::shared_ptr<Window> OwnLocal(HWND handle) {
    std::shared_ptr<Window> window = FindLocal(handle);
    if (!window || window->thread != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return window;
}

// Lays `window`'s picture, and its visible children's over it, onto `target` at (x, y).
void Compose(HWND handle, std::vector<uint32_t>& target, SIZE size, LONG x, LONG y,
             const std::vector<WindowInfo>& all, int depth) {
    // A window without a picture is skipped together with its children. The depth limit ends the
    // recursion even if the parent links form a loop.
    std::shared_ptr<Window> window = FindLocal(handle);
    if (!window || window->surface == nullptr || depth > 64)
        return;
    SIZE own = window->surfaceSize;
    // Clips the copy to the target. With x = -10, a picture 50 wide and a target 30 wide, left is
    // 0 and right is min(40, 30) = 30, so source columns 10 to 39 are copied.
    LONG left = std::max<LONG>(x, 0);
    LONG right = std::min<LONG>(x + own.cx, size.cx);
    for (LONG row = std::max<LONG>(y, 0); row < std::min<LONG>(y + own.cy, size.cy); ++row)
        if (left < right)
            std::memcpy(&target[size_t(row) * size.cx + left],
                        &window->bits[size_t(row - y) * own.cx + (left - x)],
                        size_t(right - left) * sizeof(uint32_t));
    // The list is top first: lay the bottom child first.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((it->style & WS_CHILD) && it->parent == handle && (it->style & WS_VISIBLE))
            Compose(it->handle, target, size, x + it->rect.left, y + it->rect.top, all, depth + 1);
}

} // namespace

// Adds an area to what the window must repaint; the painting itself comes later, through
// NextToPaint or PaintNow. An area wholly outside the client area changes nothing.
void Invalidate(Window& window, const RECT* rect, bool erase) {
    RECT client = ClientOf(window.handle);
    RECT area = client;
    if (rect != nullptr && !IntersectRect(&area, rect, &client))
        return;
    // The update area is a single rectangle around all the parts: (0,0,10,10) and (20,20,30,30)
    // become (0,0,30,30).
    if (window.updatePending)
        UnionRect(&window.update, &window.update, &area);
    else
        window.update = area;
    window.updatePending = true;
    // Once asked for, erasing stays due until the window is painted or validated, even if later
    // calls don't ask for it.
    window.erasePending = window.erasePending || erase;
    // The owner may be asleep in its message loop, and it looks for windows to paint only when
    // woken.
    if (window.thread != GetCurrentThreadId())
        if (std::shared_ptr<ThreadQueue> queue = QueueOf(window.thread))
            queue->Wake();
}

// Finds a window of the thread that is due for painting. A hidden one is passed over but stays
// pending, so it is painted after it is shown.
std::optional<HWND> NextToPaint(DWORD thread) {
    for (const std::shared_ptr<Window>& window : LocalWindowsOf(thread))
        if (window->updatePending && !window->destroying && IsWindowVisible(window->handle))
            return window->handle;
    return std::nullopt;
}

// Paints at once by calling the procedure, without going through the queue. It works only on the
// window's own thread, and paints the parent before its children.
void PaintNow(HWND handle, bool children) {
    std::shared_ptr<Window> window = FindLocal(handle);
    if (!window || window->thread != GetCurrentThreadId())
        return;
    if (window->updatePending && IsWindowVisible(handle))
        CallProcedure(handle, WM_PAINT, 0, 0);
    if (!children)
        return;
    for (const WindowInfo& info : Station::Get()->List())
        if ((info.style & WS_CHILD) && info.parent == handle)
            PaintNow(info.handle, true);
}

// The pixels belong to the DIB section and go with it, so `bits` must be cleared too. The zero
// size makes EnsureSurface build a new picture.
void ReleaseSurface(Window& window) {
    if (window.surface != nullptr)
        DeleteObject(window.surface);
    window.surface = nullptr;
    window.bits = nullptr;
    window.surfaceSize = SIZE{};
}

// Shows the whole top-level window again, whichever of its descendants was drawn on. It does
// nothing when that window isn't local or has no window on the display.
void Present(HWND handle) {
    HWND top = TopLevelOf(handle);
    std::shared_ptr<Window> window = top != nullptr ? FindLocal(top) : nullptr;
    if (!window || window->xwindow == 0 || !EnsureSurface(*window))
        return;
    std::vector<WindowInfo> all = Station::Get()->List();
    SIZE size = window->surfaceSize;
    std::vector<uint32_t> picture(size_t(size.cx) * size_t(size.cy), 0x00FFFFFFu);
    Compose(top, picture, size, 0, 0, all, 0);
    PutDisplayPicture(window->xwindow, picture.data(), size.cx, size.cy);
}

// Unlike BeginPaint, this has no thread check and leaves the update area alone. The DC must go
// back through ReleaseWindowDc, which is what shows the drawing.
HDC WindowDc(HWND handle) {
    std::shared_ptr<Window> window = FindLocal(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return NewDc(*window);
}

bool ReleaseWindowDc(HDC dc) {
    // The entry is removed before the DC is deleted; afterwards the handle value could be given to
    // a new DC and be mistaken for this one.
    HWND window = TakeDc(dc);
    if (window == nullptr)
        return false;
    DeleteDC(dc);
    Present(window);
    return true;
}

} // namespace user

using namespace user;

BOOL WINAPI InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
    // A null handle marks all windows of the calling thread, each in full.
    if (handle == nullptr) {
        for (const std::shared_ptr<Window>& window : LocalWindowsOf(GetCurrentThreadId()))
            Invalidate(*window, nullptr, erase != FALSE);
        return TRUE;
    }
    std::optional<WindowInfo> info = Describe(handle);
    if (!info)
        return FALSE;
    if (std::shared_ptr<Window> window = FindLocal(handle)) {
        Invalidate(*window, rect, erase != FALSE);
        return TRUE;
    }
    // Another process's window: all of it, on its own thread.
    UINT flags = RDW_INVALIDATE | (erase ? RDW_ERASE : 0);
    // Only the flags travel: `rect` points into this process's memory, which the other one can't
    // read.
    return PostMessageW(handle, kInternalRedraw, flags, 0);
}

BOOL WINAPI ValidateRect(HWND handle, const RECT* rect) {
    std::shared_ptr<Window> window = OwnLocal(handle);
    if (!window)
        return FALSE;
    RECT client = ClientOf(handle);
    // Only a rectangle covering the whole client area clears the update. For a client of 100 by
    // 50, (0,0,100,50) does, while (0,0,100,40) leaves all of it pending, so more may be repainted
    // but nothing is missed.
    if (rect == nullptr || (rect->left <= 0 && rect->top <= 0 && rect->right >= client.right &&
                            rect->bottom >= client.bottom)) {
        window->updatePending = false;
        window->erasePending = false;
    }
    return TRUE;
}

BOOL WINAPI RedrawWindow(HWND handle, const RECT* rect, HRGN region, UINT flags) {
    std::optional<WindowInfo> info = Describe(handle);
    if (!info)
        return FALSE;
    // Sent, not posted, so the owner has acted on the flags before this returns. The rectangle and
    // region are not passed on.
    if (!IsOwnWindow(*info))
        return static_cast<BOOL>(SendMessageW(handle, kInternalRedraw, flags, 0));
    std::shared_ptr<Window> window = FindLocal(handle);
    if (!window)
        return FALSE;
    RECT area = {};
    const RECT* target = rect;
    // A region is reduced to its bounding box and takes the place of `rect`; if the box can't be
    // had, `rect` is used.
    if (region != nullptr && GetRgnBox(region, &area) != 0)
        target = &area;
    bool children = (flags & RDW_ALLCHILDREN) != 0;
    // Invalidating wins when both flags are given. Children are marked in full, and passing the
    // flags on carries this down to their own children.
    if (flags & RDW_INVALIDATE) {
        Invalidate(*window, target, (flags & RDW_ERASE) != 0);
        if (children)
            for (const WindowInfo& child : Station::Get()->List())
                if ((child.style & WS_CHILD) && child.parent == handle)
                    RedrawWindow(child.handle, nullptr, nullptr, flags);
    } else if (flags & RDW_VALIDATE) {
        ValidateRect(handle, target);
    }
    // Comes after the marking above, since PaintNow passes over windows with nothing pending.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        PaintNow(handle, children);
    return TRUE;
}

// Paints what is pending in the window and its children before returning. A window of another
// thread is left to its own message loop, and the result is still TRUE.
BOOL WINAPI UpdateWindow(HWND handle) {
    std::optional<WindowInfo> info = Describe(handle);
    if (!info)
        return FALSE;
    if (IsOwnWindow(*info))
        PaintNow(handle, true);
    return TRUE;
}

// Starts painting and takes the window off the pending list, which stops WM_PAINT from being
// offered again. EndPaint must follow, to delete the DC and show the result.
HDC WINAPI BeginPaint(HWND handle, LPPAINTSTRUCT paint) {
    std::shared_ptr<Window> window = OwnLocal(handle);
    if (!window || paint == nullptr)
        return nullptr;
    HDC dc = NewDc(*window);
    if (dc == nullptr)
        return nullptr;
    std::memset(paint, 0, sizeof *paint);
    paint->hdc = dc;
    paint->rcPaint = window->updatePending ? window->update : RECT{};
    bool erase = window->erasePending;
    // Cleared before WM_ERASEBKGND is sent, so that an area the procedure invalidates while
    // erasing stays pending. The update area was copied to rcPaint first.
    window->updatePending = false;
    window->erasePending = false;
    // TRUE tells the program to erase the background itself: erasing was due and the procedure
    // answered 0.
    paint->fErase = erase && !CallProcedure(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    return dc;
}

BOOL WINAPI EndPaint(HWND handle, const PAINTSTRUCT* paint) {
    if (paint == nullptr)
        return FALSE;
    // Releasing the DC already presents the window; a DC not in the table is left alone, and the
    // window is presented here instead.
    if (!ReleaseWindowDc(paint->hdc))
        Present(handle);
    return TRUE;
}
