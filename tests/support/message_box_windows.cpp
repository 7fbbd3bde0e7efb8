// A thread looks for the message boxes of this process ("#32770" windows with the text in
// control 0xFFFF), notes caption, text and icon, and presses OK.
#include "message_box.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

const int kTextControl = 0xFFFF;
// Windows gives the icon the control 0x14, Wine 0x440.
const int kIconControls[] = {0x14, 0x440};

} // namespace

// Shared between the watcher thread and the test's thread: the mutex guards boxes and answered,
// while stop is atomic and needs no lock.
struct MessageBoxWatch::State {
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    std::vector<ShownMessageBox> boxes;
    std::vector<HWND> answered;
    std::thread watcher;

    // Called by EnumWindows for each top-level window. It returns TRUE throughout, since FALSE
    // would end the enumeration before the remaining windows were seen.
    static BOOL CALLBACK Visit(HWND window, LPARAM data) {
        auto* state = reinterpret_cast<State*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        WCHAR name[16] = {};
        GetClassNameW(window, name, 16);
        if (process != GetCurrentProcessId() || CString(name) != TEXT("#32770") ||
            !IsWindowVisible(window) || GetDlgItem(window, kTextControl) == nullptr)
            return TRUE;
        std::lock_guard<std::mutex> lock(state->mutex);
        // A box may still be on screen when the next pass comes 20 ms later; without this list it
        // would be recorded twice.
        for (HWND known : state->answered)
            if (known == window)
                return TRUE;
        WCHAR caption[512] = {}, text[4096] = {};
        GetWindowTextW(window, caption, 512);
        GetDlgItemTextW(window, kTextControl, text, 4096);
        HICON icon = nullptr;
        for (int control : kIconControls)
            if (icon == nullptr)
                icon = reinterpret_cast<HICON>(
                    SendDlgItemMessageW(window, control, STM_GETICON, 0, 0));
        // LoadIconW returns a shared handle for a stock icon, so comparing handles is enough to
        // recognise the stop sign.
        state->boxes.push_back({CString(caption), CString(text),
                                icon != nullptr && icon == LoadIconW(nullptr, IDI_HAND)});
        state->answered.push_back(window);
        // Posting returns at once, so the watcher does not wait, with the mutex held, for the box
        // to close.
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
};

MessageBoxWatch::MessageBoxWatch() : m_state(std::make_unique<State>()) {
    // The thread keeps this plain pointer, which stays valid because the destructor joins the
    // thread before m_state is released.
    State* state = m_state.get();
    state->watcher = std::thread([state] {
        while (!state->stop) {
            EnumWindows(&State::Visit, reinterpret_cast<LPARAM>(state));
            Sleep(20);
        }
    });
}

MessageBoxWatch::~MessageBoxWatch() {
    // stop has to be set before the join, or the loop would never end.
    m_state->stop = true;
    m_state->watcher.join();
}

std::vector<ShownMessageBox> MessageBoxWatch::Boxes() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->boxes;
}
