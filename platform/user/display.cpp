// The X11 side of windows. One connection per process, opened when the first top-level window
// is made, and one reader thread that hands each event to the thread owning its window, which
// turns it into messages when it next looks at its queue. Xlib is used from several threads,
// so it is initialised for threads before the connection opens.
#include "display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include "text.h"
#include "window.h"

namespace user {
namespace {

// Shared state of the process's single X connection. Open fills in every field before the reader
// thread starts, and afterwards only `lost` and the map change. Window functions called from any
// thread reach it through Usable, while ReadEvents uses the map to turn X window ids back into
// handles.
struct Connection {
    ::Display* display = nullptr;
    GC gc = nullptr;
    int depth = 0;
    // Interned once when the connection opens, since looking up an atom by name costs a round trip
    // to the server.
    Atom deleteWindow = 0, protocols = 0, pid = 0, name = 0, utf8 = 0, opacity = 0;
    // Set on whichever thread meets the broken connection and read by the others, hence atomic. It
    // is never cleared: once the display is lost it stays lost for the life of the process.
    std::atomic<bool> lost{false};
    std::mutex mutex; // the map below
    std::unordered_map<unsigned long, HWND> windows;
};

// Replaces Xlib's default handler, which would print the error and end the process. The return
// value is ignored by Xlib.
int IgnoreError(::Display*, XErrorEvent*) {
    return 0; // a window of another process may be gone by the time we touch it
}

Connection* Open();

// Called by Xlib when the connection breaks. Returning from here is not enough to survive, because
// Xlib then runs its exit handler; KeepRunning takes that handler's place so the process goes on
// with `lost` set.
int LoseDisplay(::Display*) {
    if (Connection* connection = Open())
        connection->lost = true;
    return 0;
}

void KeepRunning(::Display*, void*) {} // the program outlives its display

void ReadEvents(Connection* connection);

// Opens the connection on the first call and returns the same result ever after. The static
// initialiser runs once even when several threads arrive together, and a failure is remembered
// too: after a null result, setting DISPLAY later has no effect.
Connection* Open() {
    static Connection* connection = []() -> Connection* {
        const char* name = std::getenv("DISPLAY");
        // XInitThreads has to come before XOpenDisplay, because a display opened earlier has no
        // locking for the reader thread and the window threads to share.
        if (name == nullptr || *name == '\0' || !XInitThreads())
            return nullptr;
        ::Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return nullptr;
        auto* made = new Connection; // lives as long as the process
        made->display = display;
        made->depth = DefaultDepth(display, DefaultScreen(display));
        made->gc = DefaultGC(display, DefaultScreen(display));
        made->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        made->protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        made->pid = XInternAtom(display, "_NET_WM_PID", False);
        made->name = XInternAtom(display, "_NET_WM_NAME", False);
        made->utf8 = XInternAtom(display, "UTF8_STRING", False);
        made->opacity = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
        // The error handlers go in before the reader starts, so its first XNextEvent is already
        // covered by them.
        XSetErrorHandler(IgnoreError);
        XSetIOErrorHandler(LoseDisplay);
        XSetIOErrorExitHandler(display, KeepRunning, nullptr);
        // Started last, when the structure is complete. The thread is detached and keeps a raw
        // pointer, which works because the connection is never freed.
        std::thread(ReadEvents, made).detach();
        return made;
    }();
    return connection;
}

// The guard the window functions below start with. A lost display gives null just as one that
// never opened does, so callers need a single check.
Connection* Usable() {
    Connection* connection = Open();
    return connection != nullptr && !connection->lost ? connection : nullptr;
}

// Null for an X window that is not registered, which includes one that DestroyDisplayWindow has
// just erased while its last events were still queued.
HWND WindowOf(Connection& connection, unsigned long xwindow) {
    std::lock_guard<std::mutex> lock(connection.mutex);
    auto found = connection.windows.find(xwindow);
    return found != connection.windows.end() ? found->second : nullptr;
}

void SetUtf8Property(Connection& connection, ::Window xwindow, Atom property,
                     const std::string& text) {
    // With format 8 the element count is in bytes, so the length passed is that of the UTF-8 text
    // and not its number of characters.
    XChangeProperty(connection.display, xwindow, property, connection.utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
}

std::string ProgramName() {
    char path[4096];
    // readlink does not terminate what it writes, so one byte is kept back for the terminator
    // added below. For "/usr/bin/tool" the result is "tool".
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "program";
    path[length] = '\0';
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// Windows' virtual keys for the keys that are not letters or digits.
struct KeyMapping {
    KeySym symbol;
    // The virtual key reported in wParam; several symbols may share one, as both Shift keys give
    // VK_SHIFT.
    BYTE key;
};
constexpr KeyMapping kKeys[] = {
    {XK_BackSpace, VK_BACK},    {XK_Tab, VK_TAB},           {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},   {XK_Escape, VK_ESCAPE},     {XK_space, VK_SPACE},
    {XK_Prior, VK_PRIOR},       {XK_Next, VK_NEXT},         {XK_End, VK_END},
    {XK_Home, VK_HOME},         {XK_Left, VK_LEFT},         {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},       {XK_Down, VK_DOWN},         {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},     {XK_Shift_L, VK_SHIFT},     {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
};

// Letters of either case give the capital's code, since a virtual key names the key and not the
// character: XK_a and XK_A both give 'A' (0x41). Returns 0 for a symbol with no mapping, and
// PostKey still posts the message then.
BYTE VirtualKey(KeySym symbol) {
    if (symbol >= XK_a && symbol <= XK_z)
        return static_cast<BYTE>('A' + (symbol - XK_a));
    if (symbol >= XK_A && symbol <= XK_Z)
        return static_cast<BYTE>('A' + (symbol - XK_A));
    if (symbol >= XK_0 && symbol <= XK_9)
        return static_cast<BYTE>('0' + (symbol - XK_0));
    if (symbol >= XK_F1 && symbol <= XK_F12)
        return static_cast<BYTE>(VK_F1 + (symbol - XK_F1));
    for (const KeyMapping& mapping : kKeys)
        if (mapping.symbol == symbol)
            return mapping.key;
    return 0;
}

// The UTF-16 unit a key types: Latin-1 from Xlib's lookup, else the keysym's own code point.
WCHAR TypedCharacter(XKeyEvent& event, KeySym& symbol) {
    char text[8] = {};
    int length = XLookupString(&event, text, sizeof text, &symbol, nullptr);
    // The byte goes through unsigned char first; otherwise a Latin-1 letter such as 0xE9 would be
    // sign-extended to 0xFFE9 where char is signed.
    if (length == 1)
        return static_cast<WCHAR>(static_cast<unsigned char>(text[0]));
    // Keysyms for Unicode characters are the code point plus 0x01000000, so 0x01000416 gives
    // 0x0416. The upper bound keeps the result within one UTF-16 unit.
    if (symbol >= 0x01000100 && symbol <= 0x0100FFFF)
        return static_cast<WCHAR>(symbol - 0x01000000);
    return 0;
}

BYTE ModifiersOf(unsigned int state) {
    return static_cast<BYTE>(((state & ShiftMask) ? kShift : 0) |
                             ((state & ControlMask) ? kControl : 0) |
                             ((state & Mod1Mask) ? kAlt : 0));
}

// The deepest visible child of `top` under a point of its client area, and the point in it.
HWND ChildAt(HWND top, POINT& point) {
    HWND current = top;
    // The bound ends the descent even if the parent links form a loop.
    for (int depth = 0; depth < 64; ++depth) {
        HWND next = nullptr;
        for (const WindowInfo& info : Station::Get()->List()) {
            // Both style bits must be set, so a hidden child is passed over together with
            // everything inside it.
            if ((info.style & (WS_CHILD | WS_VISIBLE)) != (WS_CHILD | WS_VISIBLE) ||
                info.parent != current)
                continue;
            if (PtInRect(&info.rect, point)) {
                point.x -= info.rect.left;
                point.y -= info.rect.top;
                next = info.handle;
                break;
            }
        }
        if (next == nullptr)
            return current;
        current = next;
    }
    return current;
}

// Turns an X key event into a posted keyboard message. It reads CurrentQueue and its focus, so it
// has to run on the thread owning `top`. The event is taken by value because XLookupString wants a
// modifiable one.
void PostKey(HWND top, XKeyEvent event) {
    ThreadQueue& queue = CurrentQueue();
    KeySym symbol = 0;
    WCHAR character = TypedCharacter(event, symbol);
    BYTE modifiers = ModifiersOf(event.state);
    bool down = event.type == KeyPress;
    bool alt = (modifiers & kAlt) != 0;
    // Keys go to the focused window only if it lies within the top-level window that X reported;
    // otherwise the top-level window gets them itself.
    HWND target = queue.focus != nullptr && TopLevelOf(queue.focus) == top ? queue.focus : top;
    Posted posted;
    posted.msg.hwnd = target;
    posted.msg.message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    posted.msg.wParam = VirtualKey(symbol);
    // X keycodes start at 8, so subtracting 8 gives the scan code for bits 16 to 23: keycode 38
    // becomes 30, that is 0x1E0000.
    LPARAM scan = static_cast<LPARAM>((event.keycode - 8) & 0xFF) << 16;
    // The low word is the repeat count, fixed at 1. A release also sets bits 30 and 31, the
    // previous-state and transition flags.
    posted.msg.lParam = 1 | scan | (down ? 0 : static_cast<LPARAM>(0xC0000000u));
    posted.msg.time = GetTickCount();
    // The character travels with the key press only, so a release does not type it again.
    posted.character = down ? character : 0;
    posted.modifiers = modifiers;
    queue.Post(posted);
}

// Only the left button makes messages; other buttons, the wheel's among them, are dropped.
void PostButton(HWND top, const XButtonEvent& event) {
    if (event.button != Button1)
        return;
    POINT point = {event.x, event.y};
    // ChildAt rewrites `point`, so lParam must be built after this call to hold coordinates
    // relative to the target. A click at (50, 40) on a child placed at (10, 30) is reported as
    // (40, 10).
    HWND target = ChildAt(top, point);
    Posted posted;
    posted.msg.hwnd = target;
    posted.msg.message = event.type == ButtonPress ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    posted.msg.wParam = event.type == ButtonPress ? MK_LBUTTON : 0;
    posted.msg.lParam = MAKELPARAM(point.x, point.y);
    posted.msg.time = GetTickCount();
    posted.modifiers = ModifiersOf(event.state);
    CurrentQueue().Post(posted);
}

// Runs on the thread that owns the window.
void HandleEvent(Connection& connection, HWND window, XEvent event) {
    std::optional<WindowInfo> info = Station::Get()->Find(window);
    if (!info)
        return;
    switch (event.type) {
    case Expose:
        // The server sends exposed areas as a series counting down to 0. Since Present is given
        // the whole window, doing it once at the end of the series is enough.
        if (event.xexpose.count == 0)
            Present(window);
        break;
    case ConfigureNotify: {
        LONG width = event.xconfigure.width;
        LONG height = event.xconfigure.height;
        // A plain move, or a notice of a size the station already has, stops here, so WM_SIZE is
        // sent only for a real change of size.
        if (width == info->rect.right - info->rect.left &&
            height == info->rect.bottom - info->rect.top)
            break;
        // The station gets the new size before WM_SIZE is sent, so its record is current while the
        // window procedure runs. The left and top edges stay as they were.
        Station::Get()->Change(window, [&](WindowInfo& changed) {
            changed.rect.right = changed.rect.left + width;
            changed.rect.bottom = changed.rect.top + height;
        });
        CallProcedure(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
        if (std::shared_ptr<Window> local = FindLocal(window))
            Invalidate(*local, nullptr, true);
        break;
    }
    case MapNotify:
        // X refuses focus to a window that is not viewable, so a window made foreground before it
        // was mapped receives the focus here.
        if (Station::Get()->Foreground() == window)
            XSetInputFocus(connection.display, event.xmap.window, RevertToParent, CurrentTime);
        break;
    case FocusIn:
        // The comparison avoids activating a window again when it is already in the foreground.
        if (Station::Get()->Foreground() != window && IsWindowVisible(window))
            SetForegroundWindow(window);
        break;
    case KeyPress:
    case KeyRelease:
        PostKey(window, event.xkey);
        break;
    case ButtonPress:
    case ButtonRelease:
        PostButton(window, event.xbutton);
        break;
    case ClientMessage:
        // Closing by the window manager arrives as a protocol message, because CreateDisplayWindow
        // registered for it. WM_CLOSE leaves the decision to the window procedure; the X window is
        // not destroyed here.
        if (event.xclient.message_type == connection.protocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == connection.deleteWindow)
            CallProcedure(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

// Runs on the reader thread for as long as the display lasts. It calls no window procedure itself:
// each event is passed to the owning thread's queue, and events without a known window, local
// owner or queue are dropped.
void ReadEvents(Connection* connection) {
    while (!connection->lost) {
        XEvent event;
        XNextEvent(connection->display, &event);
        // Checked again because XNextEvent also comes back when the connection breaks, and then
        // `event` holds nothing usable.
        if (connection->lost)
            break;
        HWND window = WindowOf(*connection, event.xany.window);
        if (window == nullptr)
            continue;
        std::optional<WindowInfo> info = Station::Get()->Find(window);
        if (!info || info->process != GetCurrentProcessId())
            continue;
        // The event is captured by value, since the local one is gone by the time the owning
        // thread runs this. The connection pointer stays valid for the life of the process.
        if (std::shared_ptr<ThreadQueue> queue = QueueOf(info->thread))
            queue->Run([connection, window, event] { HandleEvent(*connection, window, event); });
    }
}

} // namespace

unsigned long CreateDisplayWindow(HWND window, const WindowInfo& info, unsigned long owner) {
    Connection* connection = Usable();
    if (connection == nullptr)
        return 0;
    ::Display* display = connection->display;
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    // StructureNotifyMask brings the ConfigureNotify and MapNotify events and FocusChangeMask the
    // FocusIn events that HandleEvent relies on. WM_DELETE_WINDOW messages need no mask.
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | StructureNotifyMask | FocusChangeMask;
    // X rejects a window of zero width or height, so an empty rectangle becomes 1 by 1.
    unsigned width = static_cast<unsigned>(std::max<LONG>(info.rect.right - info.rect.left, 1));
    unsigned height = static_cast<unsigned>(std::max<LONG>(info.rect.bottom - info.rect.top, 1));
    ::Window xwindow = XCreateWindow(display, DefaultRootWindow(display), info.rect.left,
                                     info.rect.top, width, height, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    if (xwindow == 0)
        return 0;
    XSetWMProtocols(display, xwindow, &connection->deleteWindow, 1);
    // Format 32 properties are passed to Xlib as an array of long, even where long has 64 bits, so
    // the pid has to be widened from pid_t first.
    long pid = getpid();
    XChangeProperty(display, xwindow, connection->pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    // The last byte stays zero, so the name is terminated even if gethostname cuts it short. The
    // pid above means something only together with this machine name.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    char* hosts[] = {host};
    XTextProperty machine = {};
    if (XStringListToTextProperty(hosts, 1, &machine)) {
        XSetWMClientMachine(display, xwindow, &machine);
        XFree(machine.value);
    }
    std::string instance = ProgramName();
    std::string className = platform::ToUtf8(info.className);
    // The hint only points into the two strings, so both must stay alive until XSetClassHint has
    // run.
    XClassHint hint = {instance.data(), className.data()};
    XSetClassHint(display, xwindow, &hint);
    XSizeHints* size = XAllocSizeHints();
    if (size != nullptr) {
        // Marks position and size as chosen by the user, which asks the window manager to keep
        // them instead of placing the window itself.
        size->flags = USPosition | USSize;
        size->x = info.rect.left;
        size->y = info.rect.top;
        size->width = static_cast<int>(width);
        size->height = static_cast<int>(height);
        XSetWMNormalHints(display, xwindow, size);
        XFree(size);
    }
    if (owner != 0)
        XSetTransientForHint(display, xwindow, owner);
    {
        // Registered before the id is returned, and so before the caller can map the window; the
        // events that follow mapping will find their handle.
        std::lock_guard<std::mutex> lock(connection->mutex);
        connection->windows[xwindow] = window;
    }
    // Requests wait in Xlib's buffer until something sends them. The functions here flush at the
    // end so that changes show without waiting for another call.
    XFlush(display);
    return xwindow;
}

void DestroyDisplayWindow(unsigned long xwindow) {
    Connection* connection = Usable();
    if (connection == nullptr || xwindow == 0)
        return;
    {
        // The entry goes first, so events still on their way for this window find no handle and
        // are dropped.
        std::lock_guard<std::mutex> lock(connection->mutex);
        connection->windows.erase(xwindow);
    }
    XDestroyWindow(connection->display, xwindow);
    XFlush(connection->display);
}

void MapDisplayWindow(unsigned long xwindow, bool visible) {
    Connection* connection = Usable();
    if (connection == nullptr || xwindow == 0)
        return;
    if (visible)
        XMapRaised(connection->display, xwindow);
    else
        XUnmapWindow(connection->display, xwindow);
    XFlush(connection->display);
}

void MoveDisplayWindow(unsigned long xwindow, const RECT& rect) {
    Connection* connection = Usable();
    if (connection == nullptr || xwindow == 0)
        return;
    // The sides are kept at 1 or more, as when the window was created, because X rejects an empty
    // size.
    XMoveResizeWindow(connection->display, xwindow, rect.left, rect.top,
                      static_cast<unsigned>(std::max<LONG>(rect.right - rect.left, 1)),
                      static_cast<unsigned>(std::max<LONG>(rect.bottom - rect.top, 1)));
    XFlush(connection->display);
}

void RaiseDisplayWindow(unsigned long xwindow) {
    Connection* connection = Usable();
    if (connection == nullptr || xwindow == 0)
        return;
    XRaiseWindow(connection->display, xwindow);
    XWindowAttributes attributes = {};
    // Setting the focus on a window that is not viewable is an error in X. If it is not mapped
    // yet, the MapNotify case in HandleEvent sets the focus later.
    if (XGetWindowAttributes(connection->display, xwindow, &attributes) &&
        attributes.map_state == IsViewable)
        XSetInputFocus(connection->display, xwindow, RevertToParent, CurrentTime);
    XFlush(connection->display);
}

void SetDisplayTitle(unsigned long xwindow, const std::u16string& title) {
    Connection* connection = Usable();
    if (connection == nullptr || xwindow == 0)
        return;
    std::string text = platform::ToUtf8(title);
    // Written twice: window managers that know _NET_WM_NAME read the first, older ones fall back
    // on WM_NAME.
    SetUtf8Property(*connection, xwindow, connection->name, text);
    SetUtf8Property(*connection, xwindow, XA_WM_NAME, text);
    XFlush(connection->display);
}

// Alpha 128, for example, is stored as 0x80808080 and 255 as 0xFFFFFFFF. As with the pid, the
// value must be an unsigned long because the property has format 32.
void SetDisplayOpacity(unsigned long xwindow, std::optional<BYTE> alpha) {
    Connection* connection = Usable();
    if (connection == nullptr || xwindow == 0)
        return;
    if (alpha) {
        // 0 is transparent and 0xFFFFFFFF opaque: each step of alpha is 0x01010101.
        unsigned long value = static_cast<unsigned long>(*alpha) * 0x01010101ul;
        XChangeProperty(connection->display, xwindow, connection->opacity, XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
    } else {
        XDeleteProperty(connection->display, xwindow, connection->opacity);
    }
    XFlush(connection->display);
}

void PutDisplayPicture(unsigned long xwindow, const uint32_t* pixels, int width, int height) {
    Connection* connection = Usable();
    // Our pixels are the 24-bit TrueColor layout; other visuals are not drawn on.
    if (connection == nullptr || xwindow == 0 ||
        (connection->depth != 24 && connection->depth != 32))
        return;
    ::Display* display = connection->display;
    // The image wraps the caller's pixels without copying them. A row takes width * 4 bytes, so
    // rows must follow each other with no gap.
    XImage* image =
        XCreateImage(display, DefaultVisual(display, DefaultScreen(display)),
                     static_cast<unsigned>(connection->depth), ZPixmap, 0,
                     reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)),
                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    if (image == nullptr)
        return;
    XPutImage(display, xwindow, connection->gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    // XDestroyImage frees the data along with the image, so the pointer has to be cleared before
    // it is called.
    image->data = nullptr; // the pixels are the caller's
    XDestroyImage(image);
    XFlush(display);
}

} // namespace user
