// The process's own half of its windows (procedure, class, text, extra bytes, what is painted)
// and the message queue of each thread that has windows. What other processes see of a window
// is in station.h.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>
#include "station.h"

namespace user {

struct WindowClass {
    std::u16string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HBRUSH background = nullptr;
};

struct Window {
    HWND handle = nullptr;
    DWORD thread = 0;
    WNDPROC procedure = nullptr;
    std::shared_ptr<const WindowClass> windowClass;
    HINSTANCE instance = nullptr;
    std::u16string text;
    std::vector<uint8_t> extra;
    bool destroying = false;

    // Painting: the part waiting to be painted, and the window's own picture of its client
    // area (a top-down 32-bit DIB section), onto which its children are laid when shown.
    bool updatePending = false;
    bool erasePending = false;
    RECT update = {};
    HBITMAP surface = nullptr;
    uint32_t* bits = nullptr;
    SIZE surfaceSize = {};
    unsigned long xwindow = 0;
};

// The process's windows.
std::shared_ptr<Window> FindLocal(HWND window);
std::vector<std::shared_ptr<Window>> LocalWindowsOf(DWORD thread);

// A window's fields as every process sees them, or nothing (ERROR_INVALID_WINDOW_HANDLE).
std::optional<WindowInfo> Describe(HWND window);
// True when the window is the calling thread's.
bool IsOwnWindow(const WindowInfo& info);

// One posted message and what TranslateMessage and GetKeyState need to know of a key.
struct Posted {
    MSG msg = {};
    WCHAR character = 0;
    BYTE modifiers = 0;
};
enum Modifier : BYTE { kShift = 1, kControl = 2, kAlt = 4 };

class ThreadQueue {
public:
    explicit ThreadQueue(DWORD thread);
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    const DWORD thread;

    void Post(const Posted& posted);
    // Runs `task` on the queue's thread when it next looks at its messages.
    void Run(std::function<void()> task);
    void Wake();

    // Serves what other threads and processes asked of this thread: tasks, sent messages.
    void ServeIncoming();
    // Waits until something arrives, `fd` (when not -1) is readable, or `timeout` ms pass
    // (-1 forever); false on a time-out.
    bool Wait(int fd, int timeout);
    // Listens for messages from other processes (once the thread has windows).
    bool Listen();

    std::mutex mutex;
    std::deque<Posted> posted;
    bool quit = false;
    int quitCode = 0;
    HWND focus = nullptr;
    HWND active = nullptr;
    BYTE modifiers = 0; // of the last key message retrieved
    Posted lastKey;     // for TranslateMessage
    bool insideSend = false;

private:
    std::deque<std::function<void()>> tasks_;
    int wake_ = -1;
    int listen_ = -1;
    std::string socket_;
};

ThreadQueue& CurrentQueue();
// The queue of a thread of this process that has one.
std::shared_ptr<ThreadQueue> QueueOf(DWORD thread);

// Waits, as a modal loop does, until `fd` is readable (or hung up): the thread's messages are
// dispatched meanwhile. False when WM_QUIT arrived, which is posted again for the caller's
// loop.
bool ModalWait(int fd);

// Calls a window's procedure on the calling thread, which must own it.
LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Messages the platform sends itself, above the 16 bits Windows leaves to programs, so that
// work on a window of another thread or process runs on that window's thread.
enum Internal : UINT {
    kInternalShow = 0x10000, // ShowWindow; wParam the command
    kInternalRedraw,         // RedrawWindow; wParam the flags
    kInternalMove,           // MoveWindow; lParam points to a RECT (same process only)
};
LRESULT HandleInternal(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Carries a sent or posted message to a thread of another process.
LRESULT SendToProcess(const WindowInfo& target, UINT message, WPARAM wParam, LPARAM lParam,
                      bool& delivered);
bool PostToProcess(const WindowInfo& target, UINT message, WPARAM wParam, LPARAM lParam);
// Serves one connection on a thread's listening socket.
void ServeConnection(int fd);
// Messages whose parameters point to memory, which a post cannot carry.
bool CarriesPointer(UINT message);

// Painting.
void Invalidate(Window& window, const RECT* rect, bool erase);
void PaintNow(HWND window, bool children);
std::optional<HWND> NextToPaint(DWORD thread);
void ReleaseSurface(Window& window);
// Shows a top-level window's picture, with its children laid on it, on the display.
void Present(HWND window);
HWND TopLevelOf(HWND window);
// GetDC's device contexts of a window, and their release.
HDC WindowDc(HWND window);
bool ReleaseWindowDc(HDC dc);

// System classes.
void RegisterSystemClasses();
LRESULT CALLBACK EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace user
