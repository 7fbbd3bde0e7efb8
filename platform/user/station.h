// The window station: the table of every window of the user's processes on one display, kept
// in a file that each process maps, so that any process can list, inspect and address another's
// windows. What lives only in the owning process (the procedure, the extra bytes, the surface)
// is in window.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace user {

// What every process sees of a window.
struct WindowInfo {
    HWND handle = nullptr;
    DWORD process = 0;
    DWORD thread = 0;
    HWND parent = nullptr; // for child windows
    HWND owner = nullptr;  // for top-level windows
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    RECT rect = {}; // in the parent's client coordinates, or the screen's
    bool layeredSet = false;
    COLORREF layeredKey = 0;
    BYTE layeredAlpha = 255;
    DWORD layeredFlags = 0;
    unsigned long xwindow = 0; // the X11 window of a top-level window on the display
    std::u16string className;
    std::u16string title;
};

// Titles are kept whole by the owning process; other processes see this much of them.
constexpr size_t kStationTitleLength = 511;
constexpr size_t kClassNameLength = 255;

class PLATFORM_CXX_API Station {
public:
    // The station of this process's display; null when no station can be kept (no private
    // runtime folder), in which case windows cannot be made.
    static Station* Get();

    // A new window with `info`'s fields; its handle, or null when the table is full.
    HWND Add(WindowInfo info);
    void Remove(HWND window);
    // A live window's fields; nothing for a handle that names no window or one whose process
    // has died.
    std::optional<WindowInfo> Find(HWND window);
    // Changes a live window's fields under the station's lock; false when it is gone.
    bool Change(HWND window, const std::function<void(WindowInfo&)>& change);
    // Every live window, the top of the Z order first.
    std::vector<WindowInfo> List();
    // Puts a window at the top of its siblings.
    void Raise(HWND window);

    HWND Foreground();
    void SetForeground(HWND window);

    // The folder of the station, where each thread that has windows listens for messages.
    const std::string& Folder() const { return folder_; }
    static std::string ThreadSocket(const std::string& folder, DWORD process, DWORD thread);

private:
    Station(std::string folder, int fd, void* map);
    struct Lock;

    std::string folder_;
    int fd_;
    void* map_;
};

// True while process `id` runs; a zombie counts as dead.
bool ProcessAlive(DWORD id);

} // namespace user
