// Window classes and windows: making and destroying them, their fields, the tree of parents,
// owners and siblings, visibility, focus and the default procedure.
#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>
#include "display.h"
#include "window.h"

namespace user {
namespace {

// Works on its own copy, so the caller's string is untouched. Class names and titles are folded
// here before every comparison in this code, which is what makes those lookups ignore case.
std::u16string Upper(std::u16string text) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// An atom travels in the pointer itself as a value below 0x10000, so 0xC001 is an atom. Callers
// test this before reading the string, because such a pointer must not be dereferenced.
bool IsAtom(LPCWSTR name) {
    return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

// The mutex guards both fields. Entries are shared pointers to const, so a class taken from the
// map stays valid for its holders after it is unregistered.
struct Classes {
    std::mutex mutex;
    std::map<std::u16string, std::shared_ptr<const WindowClass>> byName; // upper case
    // The first class registered gets 0xC000, the next 0xC001. Unregistering a class does not give
    // its number back.
    ATOM nextAtom = 0xC000;
};

// The table is made once even if threads race to be first, but nothing is locked on return:
// callers take its mutex themselves.
Classes& ClassTable() {
    static Classes* classes = new Classes; // outlives static destruction
    return *classes;
}

std::shared_ptr<const WindowClass> FindClass(LPCWSTR name) {
    // This has to come before the lock: AddClass takes the same non-recursive mutex, so a
    // registration made while holding it would deadlock.
    RegisterSystemClasses();
    Classes& classes = ClassTable();
    std::lock_guard<std::mutex> lock(classes.mutex);
    if (name == nullptr)
        return nullptr;
    // The map is keyed by name, so an atom is found by walking the entries and an unknown one
    // yields null.
    if (IsAtom(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        for (const auto& entry : classes.byName)
            if (entry.second->atom == atom)
                return entry.second;
        return nullptr;
    }
    auto found = classes.byName.find(Upper(name));
    return found != classes.byName.end() ? found->second : nullptr;
}

// Returns the new atom, or 0 with the last error set. A class name must be a real string of 1 to
// kClassNameLength units, a procedure is required, and the extra bytes per window must lie in 0 to
// 40000. Icon, cursor, menu name and class extra bytes are not kept.
ATOM AddClass(const WNDCLASSEXW& info) {
    if (info.lpszClassName == nullptr || IsAtom(info.lpszClassName) ||
        info.lpfnWndProc == nullptr || info.cbWndExtra < 0 || info.cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string name = info.lpszClassName;
    if (name.empty() || name.size() > kClassNameLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Classes& classes = ClassTable();
    std::lock_guard<std::mutex> lock(classes.mutex);
    // Only the key is folded; the class keeps the spelling it was registered with, which
    // GetClassNameW reports. "Panel" and "PANEL" therefore collide here and the second
    // registration fails.
    std::u16string key = Upper(name);
    if (classes.byName.count(key) != 0) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto windowClass = std::make_shared<WindowClass>();
    windowClass->name = name;
    windowClass->atom = classes.nextAtom++;
    windowClass->style = info.style;
    windowClass->procedure = info.lpfnWndProc;
    windowClass->windowExtra = info.cbWndExtra;
    windowClass->instance = info.hInstance;
    windowClass->background = info.hbrBackground;
    classes.byName.emplace(key, windowClass);
    return windowClass->atom;
}

// The windows this process made, with what only it can use, such as procedures and extra bytes.
// The station holds the record that other processes see. A window is in both tables from early in
// CreateWindowExW until the end of DestroyWindow.
struct Locals {
    std::mutex mutex;
    std::unordered_map<HWND, std::shared_ptr<Window>> windows;
};

Locals& LocalTable() {
    static Locals* locals = new Locals; // outlives static destruction
    return *locals;
}

void AddLocal(std::shared_ptr<Window> window) {
    Locals& locals = LocalTable();
    std::lock_guard<std::mutex> lock(locals.mutex);
    // The handle can be read in the same statement because std::move is only a cast; the pointer
    // is emptied by the assignment, after both sides are evaluated.
    locals.windows[window->handle] = std::move(window);
}

// Drops only the table's reference. DestroyWindow still holds its own pointer at this point, so
// the object outlives the call.
void RemoveLocal(HWND window) {
    Locals& locals = LocalTable();
    std::lock_guard<std::mutex> lock(locals.mutex);
    locals.windows.erase(window);
}

// Sets the error and yields FALSE, so that a caller can fail in a single return statement.
BOOL FailWindow() {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

// This bit decides which link of a window counts: `parent` when it is set, `owner` when it is
// clear. Changing it through GWL_STYLE therefore changes how the tree is walked.
bool IsChild(const WindowInfo& info) {
    return (info.style & WS_CHILD) != 0;
}

// Siblings are taken in the order in which the station lists them. For siblings A, B, C, the next
// of B is C, while the previous of A and the next of C are null. If the window has left the list
// in the meantime, next and previous give null, but first and last still answer.
HWND Sibling(const WindowInfo& info, UINT relation) {
    std::vector<WindowInfo> all = Station::Get()->List();
    std::vector<HWND> siblings;
    // Top-level windows all share a null parent here, so windows of every process on the station
    // count as siblings of one another.
    HWND parent = IsChild(info) ? info.parent : nullptr;
    for (const WindowInfo& other : all)
        if ((IsChild(other) ? other.parent : nullptr) == parent)
            siblings.push_back(other.handle);
    if (siblings.empty())
        return nullptr;
    auto at = std::find(siblings.begin(), siblings.end(), info.handle);
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        return at == siblings.end() || at + 1 == siblings.end() ? nullptr : *(at + 1);
    // GetWindow passes only the four sibling relations, so what is left for this branch is
    // GW_HWNDPREV.
    default: // GW_HWNDPREV
        return at == siblings.begin() || at == siblings.end() ? nullptr : *(at - 1);
    }
}

// Gives direct children only, as a separate list of handles. DestroyWindow depends on that: it can
// destroy the windows while it goes through the list.
std::vector<HWND> ChildrenOf(HWND window) {
    std::vector<HWND> children;
    for (const WindowInfo& info : Station::Get()->List())
        if (IsChild(info) && info.parent == window)
            children.push_back(info.handle);
    return children;
}

// The counterpart of ChildrenOf for top-level windows. It is a copy too, so the owned windows may
// be destroyed during the loop over it.
std::vector<HWND> OwnedBy(HWND window) {
    std::vector<HWND> owned;
    for (const WindowInfo& info : Station::Get()->List())
        if (!IsChild(info) && info.owner == window)
            owned.push_back(info.handle);
    return owned;
}

// A window counts as within itself. The climb follows parents but not owners, so a dialog is not
// within the window that owns it.
bool IsWithin(HWND window, HWND ancestor) {
    // The depth limit ends the climb even if the parent links were ever to form a loop.
    for (int depth = 0; window != nullptr && depth < 256; ++depth) {
        if (window == ancestor)
            return true;
        std::optional<WindowInfo> info = Station::Get()->Find(window);
        if (!info || !IsChild(*info))
            return false;
        window = info->parent;
    }
    return false;
}

// The full text stays in the local window; the station gets at most kStationTitleLength units of
// it. A null text is stored as an empty one.
void SetText(Window& window, LPCWSTR text) {
    window.text = text != nullptr ? std::u16string(text) : std::u16string();
    std::u16string title = window.text;
    unsigned long xwindow = 0;
    // `xwindow` is copied out so that the display is called after the change to the record has
    // finished. It stays 0 for a window without a display window, such as a child.
    Station::Get()->Change(window.handle, [&](WindowInfo& info) {
        info.title = title.substr(0, kStationTitleLength);
        xwindow = info.xwindow;
    });
    if (xwindow != 0)
        SetDisplayTitle(xwindow, title);
}

// Makes a top-level window of this thread the active and foreground one.
void Activate(HWND window) {
    // Raising and taking the foreground happen even when the window is already active; only the
    // activation messages below are skipped in that case.
    ThreadQueue& queue = CurrentQueue();
    Station::Get()->SetForeground(window);
    Station::Get()->Raise(window);
    if (std::optional<WindowInfo> info = Station::Get()->Find(window))
        if (info->xwindow != 0)
            RaiseDisplayWindow(info->xwindow);
    HWND previous = queue.active;
    if (previous == window)
        return;
    // The new state is stored before any message goes out. Handling WM_ACTIVATE can lead to
    // SetFocus, which calls Activate again if `queue.active` is not yet this window; storing it
    // late would make the two call each other.
    queue.active = window;
    // The previous window may be gone by now, so it is checked first. Each side is told the other
    // window's handle in lParam.
    if (previous != nullptr && IsWindow(previous))
        CallProcedure(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
    CallProcedure(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
}

// Commands that show a window without activating it, such as SW_SHOWNA and SW_SHOWNOACTIVATE, end
// in the default branch.
bool Activates(int command) {
    switch (command) {
    case SW_SHOWNORMAL:
    case SW_SHOWMAXIMIZED:
    case SW_SHOW:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWMINIMIZED:
        return true;
    default:
        return false;
    }
}

// Returns whether the window was visible before, not whether the call succeeded. It must run on
// the window's own thread, since it calls the procedure and changes that thread's focus and active
// window; ShowWindow sees to that. Every command but SW_HIDE shows the window as it is, without a
// change of size.
BOOL Show(HWND window, int command) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info)
        return FALSE;
    bool wasVisible = (info->style & WS_VISIBLE) != 0;
    bool show = command != SW_HIDE;
    if (show != wasVisible) {
        // Sent before the style changes, so the procedure still finds the old visibility if it
        // asks.
        CallProcedure(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        Station::Get()->Change(window, [&](WindowInfo& changed) {
            // Starts from the style as it is now, not from the earlier copy in `info`, so that
            // changes the procedure made during WM_SHOWWINDOW survive.
            changed.style = show ? changed.style | WS_VISIBLE : changed.style & ~WS_VISIBLE;
        });
        if (info->xwindow != 0)
            MapDisplayWindow(info->xwindow, show);
        if (show) {
            if (std::shared_ptr<Window> local = FindLocal(window))
                Invalidate(*local, nullptr, true);
        } else {
            // Focus must not stay in a hidden window. If it is on the window or anywhere below it,
            // it passes to the parent of a child, and is cleared for a top-level window.
            ThreadQueue& queue = CurrentQueue();
            if (queue.focus != nullptr && IsWithin(queue.focus, window))
                SetFocus(IsChild(*info) ? info->parent : nullptr);
            if (queue.active == window)
                queue.active = nullptr;
            if (Station::Get()->Foreground() == window)
                Station::Get()->SetForeground(nullptr);
            // The area the child covered now belongs to the parent, which has to paint it.
            if (IsChild(*info))
                if (std::shared_ptr<Window> parent = FindLocal(info->parent))
                    Invalidate(*parent, nullptr, true);
        }
    }
    // Outside the test for a change on purpose of effect: showing an already visible top-level
    // window with SW_SHOW still brings it to the front and activates it.
    if (show && !IsChild(*info) && Activates(command))
        Activate(window);
    return wasVisible ? TRUE : FALSE;
}

// Carries a move to another thread of the same process. It is passed by address in lParam and
// lives on the sender's stack, so it is valid only while the sender waits for the result.
struct MoveRequest {
    RECT rect;
    BOOL repaint;
};

// Runs on the window's own thread. `info` keeps the old rectangle, and the record is changed
// before any message, so a handler that calls GetClientRect or GetWindowRect gets the new values.
BOOL Move(HWND window, const MoveRequest& request) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info)
        return FALSE;
    RECT rect = request.rect;
    Station::Get()->Change(window, [&](WindowInfo& changed) { changed.rect = rect; });
    if (info->xwindow != 0)
        MoveDisplayWindow(info->xwindow, rect);
    LONG width = rect.right - rect.left;
    LONG height = rect.bottom - rect.top;
    // Size and position are compared separately. Going from {10, 10, 110, 60} to {20, 10, 120, 60}
    // keeps the size at 100 by 50, so there is no WM_SIZE, but the left edge changed and WM_MOVE
    // is sent.
    if (width != info->rect.right - info->rect.left || height != info->rect.bottom - info->rect.top)
        CallProcedure(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    if (rect.left != info->rect.left || rect.top != info->rect.top)
        CallProcedure(window, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
    if (request.repaint) {
        if (std::shared_ptr<Window> local = FindLocal(window))
            Invalidate(*local, nullptr, true);
        // The parent repaints as well, because the child may have uncovered part of it.
        if (IsChild(*info))
            if (std::shared_ptr<Window> parent = FindLocal(info->parent))
                Invalidate(*parent, nullptr, true);
    }
    return TRUE;
}

// A class background may be a small number instead of a brush: a system colour index plus one.
// COLOR_WINDOW is 5, so the value 6 gives a brush of GetSysColor(5), which is white. The offset
// keeps index 0 apart from "no brush". When `temporary` comes back true, the caller owns the brush
// and must delete it.
HBRUSH SystemBrush(HBRUSH background, bool& temporary) {
    uintptr_t value = reinterpret_cast<uintptr_t>(background);
    temporary = value > 0 && value <= 31;
    return temporary ? CreateSolidBrush(GetSysColor(static_cast<int>(value) - 1)) : background;
}

// Reads the T at `index` of a window's extra bytes and, given `value`, replaces it.
template <typename T> T SwapExtra(HWND window, int index, const T* value) {
    std::shared_ptr<Window> local = FindLocal(window);
    // `index` is a byte offset, and the whole T must fit. With 8 extra bytes a LONG fits at 0 and
    // at 4 (4 + 4 = 8), but an 8-byte value fits only at 0. Negative values are rejected before
    // the cast to size_t would turn them into huge ones.
    if (!local || index < 0 || static_cast<size_t>(index) + sizeof(T) > local->extra.size()) {
        SetLastError(!local ? ERROR_ACCESS_DENIED : ERROR_INVALID_INDEX);
        return 0;
    }
    T previous{};
    // Copied as bytes because the offset need not be aligned for T.
    std::memcpy(&previous, local->extra.data() + index, sizeof previous);
    if (value != nullptr)
        std::memcpy(local->extra.data() + index, value, sizeof *value);
    return previous;
}

// Where a window of CW_USEDEFAULT goes: a cascade, as the system places new windows.
RECT DefaultPlacement(int x, int y, int width, int height) {
    // The counter moves on only for windows that leave x to the system. The first goes to (60,
    // 40), the second to (86, 66), the eighth to (242, 222), and the ninth is back at (60, 40).
    static int cascade = 0;
    // CW_USEDEFAULT in x decides for both coordinates, and the given y is ignored. Width does the
    // same for height below.
    if (x == CW_USEDEFAULT) {
        int step = (cascade++ % 8) * 26;
        x = 60 + step;
        y = 40 + step;
    }
    if (width == CW_USEDEFAULT) {
        width = 800;
        height = 600;
    }
    return RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
}

} // namespace

// Gives null for a window of another process or one already destroyed. The window may belong to
// another thread of this process, so a caller that needs its own must compare `thread`. The shared
// pointer keeps the object alive after the lock is released.
std::shared_ptr<Window> FindLocal(HWND window) {
    Locals& locals = LocalTable();
    std::lock_guard<std::mutex> lock(locals.mutex);
    auto found = locals.windows.find(window);
    return found != locals.windows.end() ? found->second : nullptr;
}

// Returns copies of the pointers, so the caller can work on the windows without holding the
// table's lock. The order is that of a hash map and means nothing.
std::vector<std::shared_ptr<Window>> LocalWindowsOf(DWORD thread) {
    Locals& locals = LocalTable();
    std::lock_guard<std::mutex> lock(locals.mutex);
    std::vector<std::shared_ptr<Window>> windows;
    for (const auto& entry : locals.windows)
        if (entry.second->thread == thread)
            windows.push_back(entry.second);
    return windows;
}

// Returns a copy of the station's record, which does not follow later changes; writing goes
// through Station::Change. On failure it sets the last error, so callers can simply return.
std::optional<WindowInfo> Describe(HWND window) {
    Station* station = Station::Get();
    std::optional<WindowInfo> info =
        station != nullptr && window != nullptr ? station->Find(window) : std::nullopt;
    if (!info)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return info;
}

// Both must match: a window of another thread in this process is not its own. Code that calls a
// procedure directly or touches the thread's queue relies on this distinction.
bool IsOwnWindow(const WindowInfo& info) {
    return info.process == GetCurrentProcessId() && info.thread == GetCurrentThreadId();
}

// Returns the window itself when it is not a child, and null when a link of the parent chain is
// missing. The station must exist, so call this after something like a successful Describe.
HWND TopLevelOf(HWND window) {
    for (int depth = 0; depth < 256; ++depth) {
        std::optional<WindowInfo> info = Station::Get()->Find(window);
        if (!info)
            return nullptr;
        if (!IsChild(*info))
            return window;
        window = info->parent;
    }
    return nullptr;
}

// The receiving end of ShowWindow and MoveWindow for a window of another thread: they send
// kInternalShow with the command in wParam, or kInternalMove with a MoveRequest in lParam. The
// result travels back as their return value.
LRESULT HandleInternal(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kInternalShow:
        return Show(window, static_cast<int>(wParam));
    case kInternalRedraw:
        return RedrawWindow(window, nullptr, nullptr, static_cast<UINT>(wParam));
    case kInternalMove:
        return Move(window, *reinterpret_cast<const MoveRequest*>(lParam));
    default:
        return 0;
    }
}

} // namespace user

using namespace user;

// The size must match exactly; it is checked before the rest of the structure is used.
ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* windowClass) {
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return AddClass(*windowClass);
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* windowClass) {
    if (windowClass == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Cleared first, so that the small icon, which the older structure lacks, is null.
    WNDCLASSEXW info = {};
    info.cbSize = sizeof info;
    info.style = windowClass->style;
    info.lpfnWndProc = windowClass->lpfnWndProc;
    info.cbClsExtra = windowClass->cbClsExtra;
    info.cbWndExtra = windowClass->cbWndExtra;
    info.hInstance = windowClass->hInstance;
    info.hIcon = windowClass->hIcon;
    info.hCursor = windowClass->hCursor;
    info.hbrBackground = windowClass->hbrBackground;
    info.lpszMenuName = windowClass->lpszMenuName;
    info.lpszClassName = windowClass->lpszClassName;
    return AddClass(info);
}

// Accepts a name or an atom. The instance is not considered: a process has one table of classes
// for all its modules.
BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE) {
    std::shared_ptr<const WindowClass> windowClass = FindClass(name);
    if (!windowClass) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Another process may have a class of the same name in its own table, so only windows of this
    // process block the removal.
    for (const WindowInfo& info : Station::Get()->List())
        if (info.process == GetCurrentProcessId() &&
            Upper(info.className) == Upper(windowClass->name)) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    Classes& classes = ClassTable();
    std::lock_guard<std::mutex> lock(classes.mutex);
    classes.byName.erase(Upper(windowClass->name));
    return TRUE;
}

int WINAPI GetClassNameW(HWND window, LPWSTR name, int size) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info || name == nullptr || size <= 0)
        return 0;
    // One unit is kept for the terminator, which the returned length leaves out. For "Button" and
    // a size of 4, the buffer gets "But" and the result is 3.
    int length = std::min(static_cast<int>(info->className.size()), size - 1);
    std::copy_n(info->className.data(), length, name);
    name[length] = 0;
    return length;
}

// Builds the station's record, then the local window, then the display window for a top-level one,
// and only then lets the procedure run: WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE and, if asked
// for, showing. The procedure can therefore use the handle from its first message on.
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID parameter) {
    std::shared_ptr<const WindowClass> windowClass = FindClass(className);
    if (!windowClass) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Station* station = Station::Get();
    if (station == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    WindowInfo info;
    // The window starts hidden whatever the caller asked for. Show at the end acts only on a
    // change of visibility, so with the bit already set it would neither send WM_SHOWWINDOW nor
    // map the display window.
    info.style = style & ~WS_VISIBLE;
    info.exStyle = exStyle;
    info.className = windowClass->name;
    bool child = (style & WS_CHILD) != 0;
    if (child) {
        if (parent == nullptr) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        std::optional<WindowInfo> parentInfo = Describe(parent);
        if (!parentInfo)
            return nullptr;
        if (parentInfo->process != GetCurrentProcessId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        info.parent = parent;
        // For a child, the menu argument carries its numeric identifier.
        info.id = reinterpret_cast<LONG_PTR>(menu);
        // Children take no part in the cascade: a default position or size becomes zero.
        if (x == CW_USEDEFAULT)
            x = y = 0;
        if (width == CW_USEDEFAULT)
            width = height = 0;
        info.rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    } else {
        if (parent != nullptr) {
            if (!Describe(parent))
                return nullptr;
            // An owner is always a top-level window. Passing a button as the parent makes the
            // window that contains the button the owner.
            info.owner = TopLevelOf(parent);
        }
        info.rect = DefaultPlacement(x, y, width, height);
    }

    ThreadQueue& queue = CurrentQueue();
    // Comes before Add: once the station lists the window, other processes can find it and connect
    // to this thread.
    queue.Listen();
    HWND handle = station->Add(info);
    if (handle == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto window = std::make_shared<Window>();
    window->handle = handle;
    window->thread = GetCurrentThreadId();
    window->procedure = windowClass->procedure;
    window->windowClass = windowClass;
    window->instance = instance;
    window->extra.assign(static_cast<size_t>(windowClass->windowExtra), 0);
    // Must precede the first message. DefWindowProcW answers 0 for a window it cannot find here,
    // which for WM_NCCREATE would mean that creation failed.
    AddLocal(window);
    // Only top-level windows get a display window. A child's `xwindow` stays 0, which is why that
    // value is tested before each display call.
    if (!child) {
        unsigned long owner = 0;
        if (info.owner != nullptr)
            if (std::optional<WindowInfo> ownerInfo = station->Find(info.owner))
                owner = ownerInfo->xwindow;
        window->xwindow = CreateDisplayWindow(handle, info, owner);
        // Show, Move and others work from the station's record, so the number has to be there as
        // well as in the local window.
        if (window->xwindow != 0)
            station->Change(handle,
                            [&](WindowInfo& changed) { changed.xwindow = window->xwindow; });
    }

    CREATESTRUCTW create = {};
    create.lpCreateParams = parameter;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    // Position and size come from the finished rectangle, so the procedure sees real numbers
    // instead of CW_USEDEFAULT. The style, in contrast, is the caller's own, with WS_VISIBLE if it
    // was given.
    create.x = info.rect.left;
    create.y = info.rect.top;
    create.cx = info.rect.right - info.rect.left;
    create.cy = info.rect.bottom - info.rect.top;
    create.style = static_cast<LONG>(style);
    create.lpszName = title;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    // The procedure can refuse the window with 0 for WM_NCCREATE or -1 for WM_CREATE. After the
    // first refusal WM_CREATE is not sent. DestroyWindow then undoes everything set up so far, and
    // the procedure gets WM_DESTROY and WM_NCDESTROY.
    if (!CallProcedure(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) ||
        CallProcedure(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // The procedure may have destroyed the window while handling the creation messages and still
    // have reported success.
    if (!IsWindow(handle))
        return nullptr;
    CallProcedure(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(create.cx, create.cy));
    CallProcedure(handle, WM_MOVE, 0, MAKELPARAM(create.x, create.y));
    Invalidate(*window, nullptr, true);
    if (style & WS_VISIBLE)
        Show(handle, SW_SHOW);
    return handle;
}

// Only the thread that made the window may destroy it. Owned windows go first, then the window is
// hidden and gets WM_DESTROY while its children still exist; the children follow, and WM_NCDESTROY
// comes last. The records are removed after that, so the handle is valid in all these messages.
BOOL WINAPI DestroyWindow(HWND handle) {
    std::optional<WindowInfo> info = Describe(handle);
    if (!info)
        return FALSE;
    if (!IsOwnWindow(*info)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::shared_ptr<Window> window = FindLocal(handle);
    if (!window)
        return FailWindow();
    // A procedure may call DestroyWindow again from WM_DESTROY or while being hidden. The inner
    // call reports success and leaves the work to the outer one, so no message is sent twice.
    if (window->destroying)
        return TRUE;
    window->destroying = true;

    for (HWND owned : OwnedBy(handle))
        DestroyWindow(owned);
    // Hiding first moves focus, activation and the foreground away from the window before it is
    // told of its end.
    if (info->style & WS_VISIBLE)
        Show(handle, SW_HIDE);
    CallProcedure(handle, WM_DESTROY, 0, 0);
    for (HWND child : ChildrenOf(handle))
        DestroyWindow(child);
    CallProcedure(handle, WM_NCDESTROY, 0, 0);

    ThreadQueue& queue = CurrentQueue();
    // Hiding has already cleared these for a visible window, but the procedures that ran since may
    // have set them again, and a hidden window skipped that step.
    if (queue.focus == handle)
        queue.focus = nullptr;
    if (queue.active == handle)
        queue.active = nullptr;
    if (window->xwindow != 0)
        DestroyDisplayWindow(window->xwindow);
    ReleaseSurface(*window);
    Station::Get()->Remove(handle);
    RemoveLocal(handle);
    {
        // Messages still waiting for the window are dropped so that none is dispatched to a dead
        // handle. The others keep their order. The lock is held only here, after the last call
        // into the window's own procedure.
        std::lock_guard<std::mutex> lock(queue.mutex);
        auto removed =
            std::remove_if(queue.posted.begin(), queue.posted.end(),
                           [&](const Posted& posted) { return posted.msg.hwnd == handle; });
        queue.posted.erase(removed, queue.posted.end());
    }
    if (IsChild(*info))
        if (std::shared_ptr<Window> parent = FindLocal(info->parent))
            Invalidate(*parent, nullptr, true);
    return TRUE;
}

// Lets a replacement procedure pass messages on to the one that SetWindowLongPtrW returned when it
// was replaced.
LRESULT WINAPI CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam) {
    return procedure != nullptr ? procedure(window, message, wParam, lParam) : 0;
}

// Works only on windows of this process, as it needs the local object; for others it answers 0.
LRESULT WINAPI DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Window> window = FindLocal(handle);
    if (!window)
        return 0;
    switch (message) {
    // The initial title is stored here, so a procedure that keeps WM_NCCREATE to itself creates a
    // window without text. The TRUE is what lets CreateWindowExW go on.
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (create != nullptr && create->lpszName != nullptr && !IsAtom(create->lpszName))
            SetText(*window, create->lpszName);
        return TRUE;
    }
    case WM_SETTEXT:
        SetText(*window, reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
    // wParam counts units including the terminator, while the result leaves it out: for "Hello"
    // and 4, the buffer gets "Hel" and the answer is 3. The result must be the number of units
    // really copied, because a reply to another process is sized by it.
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (buffer == nullptr || wParam == 0)
            return 0;
        size_t length = std::min(window->text.size(), static_cast<size_t>(wParam) - 1);
        std::copy_n(window->text.data(), length, buffer);
        buffer[length] = 0;
        return static_cast<LRESULT>(length);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(window->text.size());
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    // Begins and ends painting without drawing, so that the pending update counts as handled
    // although the procedure ignored it.
    case WM_PAINT: {
        PAINTSTRUCT paint;
        if (BeginPaint(handle, &paint) != nullptr)
            EndPaint(handle, &paint);
        return 0;
    }
    // The answer says whether the background was filled: 0 for a class without a brush, 1
    // otherwise.
    case WM_ERASEBKGND: {
        if (window->windowClass->background == nullptr)
            return 0;
        bool temporary = false;
        HBRUSH brush = SystemBrush(window->windowClass->background, temporary);
        RECT client = {};
        GetClientRect(handle, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        // Only a brush made for this call is deleted; a brush given with the class belongs to
        // whoever registered it.
        if (temporary)
            DeleteObject(brush);
        return 1;
    }
    // An activated window takes the focus unless it is already inside. When SetFocus on a child
    // caused the activation, the child is in `queue.focus` by now and keeps it.
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            HWND focus = CurrentQueue().focus;
            if (focus == nullptr || !IsWithin(focus, handle))
                SetFocus(handle);
        }
        return 0;
    default:
        return 0;
    }
}

// True for windows of any process on the station. Unlike Describe, it leaves the last error alone,
// so it suits mere checks.
BOOL WINAPI IsWindow(HWND window) {
    Station* station = Station::Get();
    return station != nullptr && window != nullptr && station->Find(window).has_value();
}

// A window is visible only if every parent up to the top-level window is visible too. Owners do
// not matter, and nor does being covered by other windows.
BOOL WINAPI IsWindowVisible(HWND window) {
    for (int depth = 0; depth < 256; ++depth) {
        std::optional<WindowInfo> info = Describe(window);
        if (!info || !(info->style & WS_VISIBLE))
            return FALSE;
        if (!IsChild(*info))
            return TRUE;
        window = info->parent;
    }
    return FALSE;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info)
        return FALSE;
    // The work has to happen on the window's own thread, where its queue and procedure belong. The
    // answer is the earlier visibility in both cases.
    if (!IsOwnWindow(*info))
        return static_cast<BOOL>(SendMessageW(window, kInternalShow, command, 0));
    return Show(window, command);
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info)
        return FALSE;
    MoveRequest request = {RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)}, repaint};
    if (IsOwnWindow(*info))
        return Move(window, request);
    // The request is sent as a plain address, which means something only within this process.
    // Another thread can read it, and `request` stays alive because SendMessageW returns after the
    // window has handled it.
    if (info->process != GetCurrentProcessId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return static_cast<BOOL>(
        SendMessageW(window, kInternalMove, 0, reinterpret_cast<LPARAM>(&request)));
}

// Windows have no frame of their own here: the client area is the whole rectangle, moved to the
// origin.
BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info || rect == nullptr)
        return FALSE;
    *rect = RECT{0, 0, info->rect.right - info->rect.left, info->rect.bottom - info->rect.top};
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info || rect == nullptr)
        return FALSE;
    *rect = info->rect;
    // A child's rectangle is relative to its parent, so the offset of each ancestor is added, the
    // top-level one included. A child at {10, 20, 60, 50} in a window whose corner is at (100,
    // 200) comes out as {110, 220, 160, 250}.
    HWND parent = IsChild(*info) ? info->parent : nullptr;
    for (int depth = 0; parent != nullptr && depth < 256; ++depth) {
        std::optional<WindowInfo> above = Station::Get()->Find(parent);
        if (!above)
            break;
        OffsetRect(rect, above->rect.left, above->rect.top);
        parent = IsChild(*above) ? above->parent : nullptr;
    }
    return TRUE;
}

// A child has no owner, so GW_OWNER gives null for it. GW_CHILD gives the first direct child in
// the station's order.
HWND WINAPI GetWindow(HWND window, UINT relation) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info)
        return nullptr;
    switch (relation) {
    case GW_OWNER:
        return IsChild(*info) ? nullptr : info->owner;
    case GW_CHILD: {
        std::vector<HWND> children = ChildrenOf(window);
        return children.empty() ? nullptr : children.front();
    }
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV:
        return Sibling(*info, relation);
    default:
        SetLastError(ERROR_INVALID_GW_COMMAND);
        return nullptr;
    }
}

HWND WINAPI GetParent(HWND window) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info)
        return nullptr;
    if (IsChild(*info))
        return info->parent;
    // The owner is reported only for a popup. For any other owned top-level window this is null,
    // although GetWindow with GW_OWNER still finds the owner.
    return (info->style & WS_POPUP) ? info->owner : nullptr;
}

DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD process) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info)
        return 0;
    if (process != nullptr)
        *process = info->process;
    return info->thread;
}

BOOL WINAPI EnumWindows(WNDENUMPROC procedure, LPARAM data) {
    if (procedure == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Station* station = Station::Get();
    // Without a station there is nothing to list, which counts as a complete enumeration.
    if (station == nullptr)
        return TRUE;
    // The list is taken first, so that the procedure may make and destroy windows.
    std::vector<HWND> windows;
    for (const WindowInfo& info : station->List())
        if (!IsChild(info))
            windows.push_back(info.handle);
    // FALSE from the procedure ends the enumeration and becomes the result. A window destroyed by
    // an earlier call is still passed on, since the list is not refreshed.
    for (HWND window : windows)
        if (!procedure(window, data))
            return FALSE;
    return TRUE;
}

// A null class or title matches everything. Only top-level windows are considered, and the first
// match in the station's order wins.
HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR title) {
    Station* station = Station::Get();
    if (station == nullptr)
        return nullptr;
    std::u16string wantedClass;
    if (className != nullptr) {
        // Atoms are numbered per process, so one is turned into its name through this process's
        // table; the name can then be compared with windows of any process.
        if (IsAtom(className)) {
            std::shared_ptr<const WindowClass> windowClass = FindClass(className);
            if (!windowClass)
                return nullptr;
            wantedClass = Upper(windowClass->name);
        } else {
            wantedClass = Upper(className);
        }
    }
    std::u16string wantedTitle = title != nullptr ? Upper(title) : std::u16string();
    for (const WindowInfo& info : station->List()) {
        if (IsChild(info))
            continue;
        if (className != nullptr && Upper(info.className) != wantedClass)
            continue;
        if (title != nullptr) {
            // The station may hold a shortened title, so a window of this process is compared by
            // its full text.
            std::shared_ptr<Window> local = FindLocal(info.handle);
            if (Upper(local ? local->text : info.title) != wantedTitle)
                continue;
        }
        return info.handle;
    }
    return nullptr;
}

HWND WINAPI GetForegroundWindow() {
    Station* station = Station::Get();
    return station != nullptr ? station->Foreground() : nullptr;
}

BOOL WINAPI SetForegroundWindow(HWND window) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info)
        return FALSE;
    // A child cannot be in the foreground itself; the request goes to the top-level window that
    // contains it.
    HWND top = TopLevelOf(window);
    if (top == nullptr)
        return FALSE;
    if (std::optional<WindowInfo> topInfo = Station::Get()->Find(top);
        topInfo && IsOwnWindow(*topInfo)) {
        Activate(top);
    } else {
        // The active window and focus of another thread live in that thread's queue, so only the
        // shared order and the display are changed here and no activation messages are sent.
        Station::Get()->SetForeground(top);
        Station::Get()->Raise(top);
        if (topInfo && topInfo->xwindow != 0)
            RaiseDisplayWindow(topInfo->xwindow);
    }
    return TRUE;
}

// Returns the window that had the focus, or null if there was none; null also stands for a refused
// call. Passing null takes the focus away from the thread's windows. A window of another thread is
// refused.
HWND WINAPI SetFocus(HWND window) {
    ThreadQueue& queue = CurrentQueue();
    HWND previous = queue.focus != nullptr && IsWindow(queue.focus) ? queue.focus : nullptr;
    if (window != nullptr) {
        std::optional<WindowInfo> info = Describe(window);
        if (!info)
            return nullptr;
        if (!IsOwnWindow(*info))
            return nullptr;
    }
    if (window == previous)
        return previous;
    // Stored before WM_KILLFOCUS, so a handler that calls GetFocus already gets the new window,
    // and one that calls SetFocus itself is not overwritten afterwards.
    queue.focus = window;
    if (previous != nullptr)
        CallProcedure(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (window != nullptr) {
        // Focus in an inactive but visible top-level window activates it. A hidden one is left
        // inactive.
        HWND top = TopLevelOf(window);
        if (top != nullptr && queue.active != top && IsWindowVisible(top))
            Activate(top);
        // The messages above may have moved the focus elsewhere. That nested call has then sent
        // its own WM_SETFOCUS, and this one would be false.
        if (queue.focus == window)
            CallProcedure(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND WINAPI GetFocus() {
    ThreadQueue& queue = CurrentQueue();
    return queue.focus != nullptr && IsWindow(queue.focus) ? queue.focus : nullptr;
}

// Knows only Shift, Control and Alt; other keys read as up. 0xFF80 as a SHORT is -128, so both a
// test for a negative value and one for bit 0x8000 see the key as down, while the toggle bit stays
// clear.
SHORT WINAPI GetKeyState(int key) {
    BYTE modifiers = CurrentQueue().modifiers;
    bool down = (key == VK_SHIFT && (modifiers & kShift)) ||
                (key == VK_CONTROL && (modifiers & kControl)) ||
                (key == VK_MENU && (modifiers & kAlt));
    return down ? static_cast<SHORT>(0xFF80) : 0;
}

// The fields held by the station can be read for a window of any process. Procedure, instance and
// extra bytes exist only in the process that made the window, so for others they fail with
// ERROR_ACCESS_DENIED.
LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info)
        return 0;
    switch (index) {
    case GWL_STYLE:
        // The cast to LONG extends the sign: a style with WS_POPUP, 0x80000000, comes back as a
        // negative value.
        return static_cast<LONG>(info->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(info->exStyle);
    case GWLP_USERDATA:
        return info->userData;
    case GWLP_ID:
        return info->id;
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(IsChild(*info) ? info->parent : info->owner);
    default:
        break;
    }
    std::shared_ptr<Window> local = FindLocal(window);
    if (!local) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    if (index == GWLP_WNDPROC)
        return reinterpret_cast<LONG_PTR>(local->procedure);
    if (index == GWLP_HINSTANCE)
        return reinterpret_cast<LONG_PTR>(local->instance);
    // Non-negative indexes are offsets into the extra bytes; an unknown negative one fails there
    // with ERROR_INVALID_INDEX.
    return SwapExtra<LONG_PTR>(window, index, nullptr);
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info)
        return 0;
    LONG_PTR previous = 0;
    bool removeOpacity = false;
    // Applies one field setter to the station's record and returns the old value that the setter
    // reports. If the record is no longer there to change, the result stays 0.
    auto change = [&](auto field) {
        Station::Get()->Change(window, [&](WindowInfo& changed) {
            previous = field(changed, value);
            // Once WS_EX_LAYERED is taken off, the stored attributes no longer count, and setting
            // the style again does not bring them back. The display is told after the change is
            // complete.
            if (!(changed.exStyle & WS_EX_LAYERED) && changed.layeredSet) {
                changed.layeredSet = false;
                removeOpacity = true;
            }
        });
        if (removeOpacity && info->xwindow != 0)
            SetDisplayOpacity(info->xwindow, std::nullopt);
        return previous;
    };
    switch (index) {
    case GWL_STYLE:
        return change([](WindowInfo& changed, LONG_PTR v) {
            LONG old = static_cast<LONG>(changed.style);
            changed.style = static_cast<DWORD>(v);
            return static_cast<LONG_PTR>(old);
        });
    case GWL_EXSTYLE:
        return change([](WindowInfo& changed, LONG_PTR v) {
            LONG old = static_cast<LONG>(changed.exStyle);
            changed.exStyle = static_cast<DWORD>(v);
            return static_cast<LONG_PTR>(old);
        });
    case GWLP_USERDATA:
        return change(
            [](WindowInfo& changed, LONG_PTR v) { return std::exchange(changed.userData, v); });
    case GWLP_ID:
        return change([](WindowInfo& changed, LONG_PTR v) { return std::exchange(changed.id, v); });
    default:
        break;
    }
    std::shared_ptr<Window> local = FindLocal(window);
    if (!local) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // The old procedure is returned so that the new one can hand messages on to it. Zero is
    // refused, which keeps the window callable.
    if (index == GWLP_WNDPROC) {
        if (value == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return reinterpret_cast<LONG_PTR>(
            std::exchange(local->procedure, reinterpret_cast<WNDPROC>(value)));
    }
    if (index == GWLP_HINSTANCE)
        return reinterpret_cast<LONG_PTR>(
            std::exchange(local->instance, reinterpret_cast<HINSTANCE>(value)));
    return SwapExtra<LONG_PTR>(window, index, &value);
}

// Extra bytes are read here as 4-byte values, so LONGs at offsets 0 and 4 stay independent.
// Negative indexes take the pointer-sized path, and its result is cut to 32 bits.
LONG WINAPI GetWindowLongW(HWND window, int index) {
    if (index >= 0)
        return SwapExtra<LONG>(window, index, nullptr);
    return static_cast<LONG>(GetWindowLongPtrW(window, index));
}

LONG WINAPI SetWindowLongW(HWND window, int index, LONG value) {
    // Must not go through the pointer-sized version, which would write 8 bytes on a 64-bit system
    // and overwrite the LONG next to this one.
    if (index >= 0)
        return SwapExtra<LONG>(window, index, &value);
    // Styles are DWORDs: keep the sign out of the pointer-sized value.
    LONG_PTR wide = (index == GWL_STYLE || index == GWL_EXSTYLE)
                        ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                        : static_cast<LONG_PTR>(value);
    return static_cast<LONG>(SetWindowLongPtrW(window, index, wide));
}

BOOL WINAPI SetLayeredWindowAttributes(HWND window, COLORREF key, BYTE alpha, DWORD flags) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info)
        return FALSE;
    // Needs the layered style set beforehand and applies to top-level windows only, the ones that
    // have a display window.
    if (!(info->exStyle & WS_EX_LAYERED) || (info->style & WS_CHILD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Station::Get()->Change(window, [&](WindowInfo& changed) {
        changed.layeredSet = true;
        changed.layeredKey = key;
        changed.layeredAlpha = alpha;
        changed.layeredFlags = flags;
    });
    // Without LWA_ALPHA any opacity set earlier is removed, even though the given alpha is still
    // recorded.
    if (info->xwindow != 0)
        SetDisplayOpacity(info->xwindow,
                          (flags & LWA_ALPHA) ? std::optional<BYTE>(alpha) : std::nullopt);
    return TRUE;
}

BOOL WINAPI GetLayeredWindowAttributes(HWND window, COLORREF* key, BYTE* alpha, DWORD* flags) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info)
        return FALSE;
    // The style alone is not enough: there is nothing to report until SetLayeredWindowAttributes
    // has succeeded.
    if (!(info->exStyle & WS_EX_LAYERED) || !info->layeredSet) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (key != nullptr)
        *key = info->layeredKey;
    if (alpha != nullptr)
        *alpha = info->layeredAlpha;
    if (flags != nullptr)
        *flags = info->layeredFlags;
    return TRUE;
}

int WINAPI GetWindowTextW(HWND window, LPWSTR text, int size) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info || text == nullptr || size <= 0)
        return 0;
    // Within the process the window is asked by message, so a procedure that keeps its own text
    // can answer.
    if (info->process == GetCurrentProcessId())
        return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                             reinterpret_cast<LPARAM>(text)));
    // Another process's window: its title as the station keeps it, without a message.
    int length = std::min(static_cast<int>(info->title.size()), size - 1);
    std::copy_n(info->title.data(), length, text);
    text[length] = 0;
    return length;
}

// Takes the length from the same source as GetWindowTextW: the window's own answer within the
// process, the station's possibly shortened title otherwise.
int WINAPI GetWindowTextLengthW(HWND window) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info)
        return 0;
    if (info->process == GetCurrentProcessId())
        return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    return static_cast<int>(info->title.size());
}

BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info)
        return FALSE;
    if (info->process != GetCurrentProcessId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The procedure's answer to WM_SETTEXT decides the result; DefWindowProcW stores the text and
    // answers TRUE.
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

// A fixed palette: any index without an entry gives the same light grey. SystemBrush relies on
// this to get a colour for every index from 0 to 30.
DWORD WINAPI GetSysColor(int index) {
    switch (index) {
    case COLOR_WINDOW:
        return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
        return RGB(0, 0, 0);
    case COLOR_BTNFACE:
        return RGB(240, 240, 240);
    default:
        return RGB(192, 192, 192);
    }
}
