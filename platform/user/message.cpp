// Message queues. Each thread that uses windows has one: messages posted to it, work other
// threads of the process hand it (their sent messages among them), and a listening socket in
// the station's folder through which other processes send and post to its windows. A thread
// serves what others sent it whenever it looks at its queue or waits for an answer of its own,
// as Windows does, so that two threads sending to each other do not deadlock.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <unordered_map>
#include "window.h"

namespace user {
namespace {

// Maps a thread id to its queue. The references are weak: the owning one lives in the thread
// itself (see CurrentQueue), so a finished thread's entry locks to null instead of keeping the
// queue alive.
struct Queues {
    std::mutex mutex;
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> byThread;
};

Queues& QueueTable() {
    static Queues* queues = new Queues; // outlives static destruction
    return *queues;
}

bool IsKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP;
}

// Decides whether a message passes the caller's filter. A window of -1 admits just messages with
// no window, a null window admits them all, and otherwise the handle must be equal, so a child's
// messages don't pass for its parent. A range of 0 to 0 means no range; 0x200 to 0x200 admits that
// single message.
bool Matches(const MSG& msg, HWND window, UINT first, UINT last) {
    if (window == reinterpret_cast<HWND>(-1)) {
        if (msg.hwnd != nullptr)
            return false;
    } else if (window != nullptr && msg.hwnd != window) {
        return false;
    }
    return (first == 0 && last == 0) || (msg.message >= first && msg.message <= last);
}

// The character a key gives when the key message came from no keyboard (posted by a
// program): letters, digits and the keys that type control characters.
WCHAR CharacterOfKey(WPARAM key, BYTE modifiers) {
    if (key >= 'A' && key <= 'Z') {
        // Control is tested before Shift and wins over it: 'C' (67) with Control gives 3, with
        // Shift 67, and with neither 67 + 32 = 99, 'c'.
        if (modifiers & kControl)
            return static_cast<WCHAR>(key - 'A' + 1);
        return static_cast<WCHAR>((modifiers & kShift) ? key : key + ('a' - 'A'));
    }
    if (key >= '0' && key <= '9')
        return static_cast<WCHAR>(key);
    switch (key) {
    case VK_SPACE:
        return u' ';
    case VK_RETURN:
        return u'\r';
    case VK_BACK:
        return 0x08;
    case VK_TAB:
        return u'\t';
    case VK_ESCAPE:
        return 0x1B;
    default:
        // Zero means the key types nothing; TranslateMessage then queues no character.
        return 0;
    }
}

// Looks for the next message in a fixed order: work from other threads and processes, posted
// messages, the quit flag, then painting. With `wait` it sleeps and starts over until something
// matches, so it can then fail only for a null `out`.
BOOL Retrieve(MSG* out, HWND window, UINT first, UINT last, bool remove, bool wait) {
    if (out == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ThreadQueue& queue = CurrentQueue();
    for (;;) {
        queue.ServeIncoming();
        {
            std::unique_lock<std::mutex> lock(queue.mutex);
            auto found =
                std::find_if(queue.posted.begin(), queue.posted.end(), [&](const Posted& posted) {
                    return Matches(posted.msg, window, first, last);
                });
            if (found != queue.posted.end() && found->msg.message >= kInternalShow) {
                // Work posted by another process for one of our windows, not for the program.
                MSG internal = found->msg;
                // Internal work is taken off the queue even when the caller only peeks, and the
                // lock is dropped before it is handled: the mutex is not recursive, and a handler
                // that posts to this thread would deadlock.
                queue.posted.erase(found);
                lock.unlock();
                HandleInternal(internal.hwnd, internal.message, internal.wParam, internal.lParam);
                continue;
            }
            if (found != queue.posted.end()) {
                *out = found->msg;
                // Remembers the key and the modifiers held with it for TranslateMessage, which
                // gets only the MSG and could not recover them. This happens on a peek without
                // removal too.
                if (IsKeyMessage(found->msg.message)) {
                    queue.modifiers = found->modifiers;
                    queue.lastKey = *found;
                }
                if (remove)
                    queue.posted.erase(found);
                return TRUE;
            }
            // Quitting is a flag, not a queued message, so WM_QUIT appears only once no posted
            // message matches. The message range is not applied to it, but a filter on one
            // particular window holds it back.
            if (queue.quit && (window == nullptr || window == reinterpret_cast<HWND>(-1))) {
                *out = MSG{nullptr, WM_QUIT,        static_cast<WPARAM>(queue.quitCode),
                           0,       GetTickCount(), {}};
                if (remove)
                    queue.quit = false;
                return TRUE;
            }
        }
        // WM_PAINT is made up on the spot and never queued. Removing it therefore means nothing:
        // the window stays pending until BeginPaint or ValidateRect clears it, and a procedure
        // that does neither is offered the message again.
        if (std::optional<HWND> paint = NextToPaint(queue.thread)) {
            MSG msg = {*paint, WM_PAINT, 0, 0, GetTickCount(), {}};
            if (Matches(msg, window, first, last)) {
                *out = msg;
                return TRUE;
            }
        }
        if (!wait)
            return FALSE;
        // A message posted between the search above and this wait is not missed, because its wake
        // leaves the eventfd readable and the poll returns at once.
        queue.Wait(-1, -1);
    }
}

// The answer to one sent message, shared between the sender and the task on the other thread. Both
// hold it by shared_ptr, since the sender may see `done` and leave while the task is still
// releasing the mutex.
struct SentCall {
    std::mutex mutex;
    bool done = false;
    LRESULT result = 0;
};

// Sends within the process by queueing a task on the target thread and waiting for its result.
// While waiting, the sender keeps serving its own incoming work, so two threads sending to each
// other both get on.
LRESULT SendToThread(ThreadQueue& target, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ThreadQueue> sender = QueueOf(GetCurrentThreadId());
    auto call = std::make_shared<SentCall>();
    target.Run([=] {
        // The window may have been destroyed while the task was queued; the sender then gets 0
        // instead of waiting for ever.
        LRESULT result = IsWindow(window) ? CallProcedure(window, message, wParam, lParam) : 0;
        {
            std::lock_guard<std::mutex> lock(call->mutex);
            call->result = result;
            call->done = true;
        }
        sender->Wake();
    });
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(call->mutex);
            if (call->done)
                return call->result;
        }
        sender->ServeIncoming();
        {
            // This second look is needed. A task served just now may itself have sent a message
            // and waited, using up the wake meant for this call; without the check the thread
            // would sleep with its answer already there.
            std::lock_guard<std::mutex> lock(call->mutex);
            if (call->done)
                return call->result;
        }
        sender->Wait(-1, -1);
    }
}

} // namespace

ThreadQueue::ThreadQueue(DWORD id) : thread(id) {
    // Non-blocking, so that neither a wake nor the read that clears it can stall a thread.
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

ThreadQueue::~ThreadQueue() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The tasks are moved out and run without the lock, since a task may reach code that takes
        // this mutex.
        tasks.swap(tasks_);
    }
    for (auto& task : tasks) // their windows are gone: senders get their answer of 0
        task();
    if (listen_ >= 0) {
        close(listen_);
        unlink(socket_.c_str());
    }
    if (wake_ >= 0)
        close(wake_);
}

void ThreadQueue::Post(const Posted& posted) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        this->posted.push_back(posted);
    }
    Wake();
}

void ThreadQueue::Run(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        tasks_.push_back(std::move(task));
    }
    Wake();
}

// Adds one to the eventfd's counter. Several wakes before the next Wait merge into one, which is
// enough because the woken thread looks at everything. A failed write is ignored: a full counter
// is already readable.
void ThreadQueue::Wake() {
    uint64_t one = 1;
    if (wake_ >= 0)
        (void)!write(wake_, &one, sizeof one);
}

// Runs the queued tasks in order, then serves the connections waiting on the socket. Tasks are
// taken one at a time with the lock released, because a task may send a message and so enter this
// function again.
void ThreadQueue::ServeIncoming() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (tasks_.empty())
                break;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
    if (listen_ < 0)
        return;
    for (;;) {
        // The listening socket is non-blocking, so accept4 fails once no connection is left and
        // the loop ends instead of hanging.
        int connection = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            break;
        ServeConnection(connection);
        close(connection);
    }
}

// Sleeps until a wake, a connection or `fd` is ready, or the timeout passes. True doesn't say
// which it was, so callers check their own condition again. poll skips negative descriptors, which
// lets `fd` be -1 and `listen_` be unset.
bool ThreadQueue::Wait(int fd, int timeout) {
    pollfd fds[3] = {{wake_, POLLIN, 0}, {listen_, POLLIN, 0}, {fd, POLLIN, 0}};
    int ready = 0;
    do {
        ready = poll(fds, 3, timeout);
    } while (ready < 0 && errno == EINTR);
    uint64_t count = 0;
    // Reading resets the counter to zero; otherwise each later poll would return at once and the
    // thread would spin. Callers look at the queue after this, so a wake that arrives later still
    // counts.
    if (fds[0].revents & POLLIN)
        (void)!read(wake_, &count, sizeof count);
    return ready > 0;
}

// Opens the thread's socket on the first successful call; later calls find it open and return
// true.
bool ThreadQueue::Listen() {
    if (listen_ >= 0)
        return true;
    Station* station = Station::Get();
    if (station == nullptr)
        return false;
    std::string path = Station::ThreadSocket(station->Folder(), GetCurrentProcessId(), thread);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path must fit with its terminating zero. A longer one is refused, since a shortened name
    // would be one no sender looks for.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    unlink(path.c_str()); // a socket left by an earlier thread of the same id
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 64) != 0) {
        close(fd);
        return false;
    }
    // Set only after bind and listen have both succeeded, so the destructor removes a socket file
    // only if this queue was listening on it.
    listen_ = fd;
    socket_ = path;
    return true;
}

// A thread that ends takes its windows with it. Made after the thread's queue, so destroyed
// before it, while the windows can still be destroyed the ordinary way.
struct ThreadEnd {
    ~ThreadEnd() {
        for (const std::shared_ptr<Window>& window : LocalWindowsOf(GetCurrentThreadId()))
            DestroyWindow(window->handle);
    }
};

// The first call on a thread makes its queue and registers it, replacing any entry left by an
// earlier thread with the same id. The thread_local holds the lasting reference, so the queue
// normally ends with the thread.
ThreadQueue& CurrentQueue() {
    thread_local std::shared_ptr<ThreadQueue> queue = [] {
        auto made = std::make_shared<ThreadQueue>(GetCurrentThreadId());
        Queues& queues = QueueTable();
        std::lock_guard<std::mutex> lock(queues.mutex);
        queues.byThread[made->thread] = made;
        return made;
    }();
    thread_local ThreadEnd end;
    (void)end;
    return *queue;
}

std::shared_ptr<ThreadQueue> QueueOf(DWORD thread) {
    // Makes the calling thread's queue if needed, but never another thread's: for those the result
    // is null when they have none or have ended. It must come before the lock, because
    // CurrentQueue takes the same mutex.
    if (thread == GetCurrentThreadId())
        CurrentQueue();
    Queues& queues = QueueTable();
    std::lock_guard<std::mutex> lock(queues.mutex);
    auto found = queues.byThread.find(thread);
    return found != queues.byThread.end() ? found->second.lock() : nullptr;
}

// Keeps the thread's windows alive while it waits for `fd`, by running a message loop. True means
// the descriptor is ready, which includes a hang-up or error; false means the program is quitting.
bool ModalWait(int fd) {
    ThreadQueue& queue = CurrentQueue();
    for (;;) {
        pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, 0) > 0)
            return true;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The peek has cleared the quit flag, so it is set again for the outer message
                // loop to see.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return false;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        queue.Wait(fd, -1);
    }
}

// Calls the window's procedure directly, so it must run on the window's own thread; other callers
// get 0 and an error. The shared_ptr keeps the Window object alive even if the procedure destroys
// the window.
LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= kInternalShow)
        return HandleInternal(window, message, wParam, lParam);
    std::shared_ptr<Window> local = FindLocal(window);
    if (!local || local->thread != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return local->procedure(window, message, wParam, lParam);
}

} // namespace user

using namespace user;

// Has three outcomes: -1 for an unknown window or null pointer, 0 for WM_QUIT, and TRUE for other
// messages. A loop that tests only for nonzero also continues on -1.
BOOL WINAPI GetMessageW(LPMSG message, HWND window, UINT first, UINT last) {
    if (window != nullptr && window != reinterpret_cast<HWND>(-1) && !Describe(window))
        return -1;
    if (!Retrieve(message, window, first, last, true, true))
        return -1;
    return message->message != WM_QUIT ? TRUE : FALSE;
}

BOOL WINAPI PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
    return Retrieve(message, window, first, last, (remove & PM_REMOVE) != 0, false);
}

BOOL WINAPI TranslateMessage(const MSG* message) {
    if (message == nullptr || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
        return message != nullptr && IsKeyMessage(message->message);
    ThreadQueue& queue = CurrentQueue();
    const MSG& last = queue.lastKey.msg;
    bool fromDisplay = last.hwnd == message->hwnd && last.message == message->message &&
                       last.wParam == message->wParam && last.lParam == message->lParam &&
                       last.time == message->time;
    WCHAR character =
        fromDisplay ? queue.lastKey.character : CharacterOfKey(message->wParam, queue.modifiers);
    if (character != 0) {
        Posted posted;
        posted.msg = *message;
        posted.msg.message = message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        posted.msg.wParam = character;
        posted.modifiers = queue.modifiers;
        // Put at the front so that the character is retrieved before keys already waiting behind
        // this one. No wake is needed: the queue is the caller's own, and Retrieve searches it
        // before sleeping.
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.posted.push_front(posted);
    }
    return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* message) {
    if (message == nullptr || message->hwnd == nullptr)
        return 0;
    return CallProcedure(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A posted message is handled after this call has returned, when memory its parameters point
    // to may be gone.
    if (CarriesPointer(message)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    Posted posted;
    posted.msg = MSG{window, message, wParam, lParam, GetTickCount(), {}};
    if (window == nullptr) {
        CurrentQueue().Post(posted);
        return TRUE;
    }
    std::optional<WindowInfo> info = Describe(window);
    if (!info)
        return FALSE;
    if (info->process == GetCurrentProcessId()) {
        std::shared_ptr<ThreadQueue> queue = QueueOf(info->thread);
        // The thread may have ended since Describe found the window.
        if (!queue) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        queue->Post(posted);
        return TRUE;
    }
    if (!PostToProcess(*info, message, wParam, lParam)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Takes one of three routes: a direct call for the thread's own window, a task for another thread
// of this process, or the station for another process. Each returns only when there is an answer
// or delivery has failed.
LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::optional<WindowInfo> info = Describe(window);
    if (!info)
        return 0;
    if (IsOwnWindow(*info))
        return CallProcedure(window, message, wParam, lParam);
    if (info->process == GetCurrentProcessId()) {
        std::shared_ptr<ThreadQueue> queue = QueueOf(info->thread);
        if (!queue) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        return SendToThread(*queue, window, message, wParam, lParam);
    }
    // Kept apart from the result because 0 is also an ordinary answer.
    bool delivered = false;
    LRESULT result = SendToProcess(*info, message, wParam, lParam, delivered);
    if (!delivered)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return result;
}

// Only sets a flag and wakes the thread; Retrieve turns it into WM_QUIT. A second call before that
// just replaces the exit code.
void WINAPI PostQuitMessage(int exitCode) {
    ThreadQueue& queue = CurrentQueue();
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.quit = true;
        queue.quitCode = exitCode;
    }
    queue.Wake();
}
