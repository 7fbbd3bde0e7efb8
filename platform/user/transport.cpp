// Messages between processes: one connection to the target thread's socket per message, a
// request frame and, for a sent message, a reply frame. Parameters that point to memory travel
// as copies for the messages that define them (text in, text out, a selection out); everything
// else travels as its value. The sender serves its own incoming messages while it waits, and a
// target that dies closes the connection, which ends the wait.
//
// The receiver trusts nothing: the peer must be the same user, a frame must be complete within
// a short time, and its sizes are bounded.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include "window.h"

namespace user {
namespace {

constexpr uint32_t kFrameMagic = 0x6d776667; // "gfwm"
constexpr uint32_t kMaxPayload = 64u << 20;
constexpr size_t kMaxTextOut = 16u << 20; // units a WM_GETTEXT answer may carry
constexpr int kFrameTimeout = 2000;       // ms for the rest of a frame once it has begun

enum class Kind : uint32_t { Send = 1, Post = 2 };

enum class Marshal : uint32_t {
    Value,     // wParam and lParam as they are
    TextIn,    // lParam: a string for the receiver (or null)
    TextOut,   // lParam: a buffer of wParam units the receiver fills
    TwoDwords, // wParam and lParam: DWORDs the receiver writes (each may be null)
};

struct Request {
    uint32_t magic;
    uint32_t kind;
    uint32_t window;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    uint32_t flags;   // TextIn: 1 when the text is null; TwoDwords: 1 and 2 for each pointer
    uint32_t payload; // bytes that follow
};

struct Reply {
    uint32_t magic;
    uint32_t delivered;
    int64_t result;
    uint32_t payload;
    uint32_t reserved;
};

Marshal MarshalOf(UINT message) {
    switch (message) {
    case WM_SETTEXT:
    case EM_REPLACESEL:
        return Marshal::TextIn;
    case WM_GETTEXT:
        return Marshal::TextOut;
    case EM_GETSEL:
        return Marshal::TwoDwords;
    default:
        return Marshal::Value;
    }
}

uint32_t HandleValue(HWND window) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
}

// Writes all of `data`, serving the thread's own queue while the socket is full.
bool WriteAll(int fd, const void* data, size_t size, ThreadQueue* queue) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            bytes += written;
            size -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (queue != nullptr) {
            queue->ServeIncoming();
            pollfd out = {fd, POLLOUT, 0};
            poll(&out, 1, 50);
        } else {
            pollfd out = {fd, POLLOUT, 0};
            if (poll(&out, 1, kFrameTimeout) <= 0)
                return false;
        }
    }
    return true;
}

// Reads exactly `size` bytes, giving up when the peer stops for kFrameTimeout.
bool ReadAll(int fd, void* data, size_t size) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        pollfd in = {fd, POLLIN, 0};
        int ready = poll(&in, 1, kFrameTimeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        ssize_t got = recv(fd, bytes, size, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

int Connect(const WindowInfo& target) {
    Station* station = Station::Get();
    if (station == nullptr)
        return -1;
    std::string path = Station::ThreadSocket(station->Folder(), target.process, target.thread);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

Request RequestOf(Kind kind, const WindowInfo& target, UINT message, WPARAM wParam, LPARAM lParam) {
    Request request = {};
    request.magic = kFrameMagic;
    request.kind = static_cast<uint32_t>(kind);
    request.window = HandleValue(target.handle);
    request.message = message;
    request.wParam = wParam;
    request.lParam = lParam;
    return request;
}

bool SamePeer(int fd) {
    ucred peer = {};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

} // namespace

bool CarriesPointer(UINT message) {
    return MarshalOf(message) != Marshal::Value;
}

LRESULT SendToProcess(const WindowInfo& target, UINT message, WPARAM wParam, LPARAM lParam,
                      bool& delivered) {
    delivered = false;
    int fd = Connect(target);
    if (fd < 0)
        return 0;
    Request request = RequestOf(Kind::Send, target, message, wParam, lParam);
    std::u16string text;
    Marshal marshal = MarshalOf(message);
    if (marshal == Marshal::TextIn) {
        if (lParam == 0)
            request.flags = 1;
        else
            text = reinterpret_cast<const WCHAR*>(lParam);
        request.payload =
            static_cast<uint32_t>(std::min<size_t>(text.size() * sizeof(char16_t), kMaxPayload));
    } else if (marshal == Marshal::TwoDwords) {
        request.flags = (wParam != 0 ? 1 : 0) | (lParam != 0 ? 2 : 0);
    }
    ThreadQueue& queue = CurrentQueue();
    bool sent = WriteAll(fd, &request, sizeof request, &queue) &&
                WriteAll(fd, text.data(), request.payload, &queue);
    LRESULT result = 0;
    while (sent) {
        queue.ServeIncoming();
        pollfd fds = {fd, POLLIN, 0};
        if (poll(&fds, 1, 0) <= 0) {
            queue.Wait(fd, -1);
            continue;
        }
        Reply reply = {};
        if (!ReadAll(fd, &reply, sizeof reply) || reply.magic != kFrameMagic ||
            reply.payload > kMaxPayload)
            break;
        std::vector<char> payload(reply.payload);
        if (!ReadAll(fd, payload.data(), payload.size()))
            break;
        delivered = reply.delivered != 0;
        result = static_cast<LRESULT>(reply.result);
        if (delivered && marshal == Marshal::TextOut && lParam != 0 && wParam > 0) {
            auto* buffer = reinterpret_cast<WCHAR*>(lParam);
            size_t units = std::min(payload.size() / sizeof(char16_t), size_t(wParam) - 1);
            std::copy_n(payload.data(), units * sizeof(char16_t), reinterpret_cast<char*>(buffer));
            buffer[units] = 0;
        } else if (delivered && marshal == Marshal::TwoDwords &&
                   payload.size() == 2 * sizeof(DWORD)) {
            if (wParam != 0)
                std::memcpy(reinterpret_cast<DWORD*>(wParam), payload.data(), sizeof(DWORD));
            if (lParam != 0)
                std::memcpy(reinterpret_cast<DWORD*>(lParam), payload.data() + sizeof(DWORD),
                            sizeof(DWORD));
        }
        break;
    }
    close(fd);
    return delivered ? result : 0;
}

bool PostToProcess(const WindowInfo& target, UINT message, WPARAM wParam, LPARAM lParam) {
    int fd = Connect(target);
    if (fd < 0)
        return false;
    Request request = RequestOf(Kind::Post, target, message, wParam, lParam);
    bool written = WriteAll(fd, &request, sizeof request, nullptr);
    close(fd);
    return written;
}

void ServeConnection(int fd) {
    if (!SamePeer(fd))
        return;
    Request request = {};
    if (!ReadAll(fd, &request, sizeof request) || request.magic != kFrameMagic ||
        request.payload > kMaxPayload)
        return;
    std::vector<char> payload(request.payload);
    if (!ReadAll(fd, payload.data(), payload.size()))
        return;
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window));
    std::shared_ptr<Window> local = FindLocal(window);
    bool ours = local && local->thread == GetCurrentThreadId() && IsWindow(window);
    UINT message = request.message;
    WPARAM wParam = static_cast<WPARAM>(request.wParam);
    LPARAM lParam = static_cast<LPARAM>(request.lParam);

    if (request.kind == static_cast<uint32_t>(Kind::Post)) {
        // A post carries values only: a message that points to memory cannot be posted.
        if (ours && !CarriesPointer(message)) {
            Posted posted;
            posted.msg = MSG{window, message, wParam, lParam, GetTickCount(), {}};
            CurrentQueue().Post(posted);
        }
        return;
    }
    if (request.kind != static_cast<uint32_t>(Kind::Send))
        return;

    Reply reply = {};
    reply.magic = kFrameMagic;
    std::vector<char> answer;
    if (ours) {
        reply.delivered = 1;
        switch (MarshalOf(message)) {
        case Marshal::Value:
            reply.result = CallProcedure(window, message, wParam, lParam);
            break;
        case Marshal::TextIn: {
            std::u16string text(payload.size() / sizeof(char16_t), u'\0');
            std::copy_n(payload.data(), text.size() * sizeof(char16_t),
                        reinterpret_cast<char*>(text.data()));
            LPARAM pointer = (request.flags & 1) ? 0 : reinterpret_cast<LPARAM>(text.c_str());
            reply.result = CallProcedure(window, message, wParam, pointer);
            break;
        }
        case Marshal::TextOut: {
            size_t capacity = std::min<size_t>(request.wParam, kMaxTextOut);
            std::u16string buffer(capacity, u'\0');
            LRESULT copied = capacity == 0 ? 0
                                           : CallProcedure(window, message, capacity,
                                                           reinterpret_cast<LPARAM>(buffer.data()));
            size_t units = std::min<size_t>(capacity, copied < 0 ? 0 : size_t(copied));
            answer.resize(units * sizeof(char16_t));
            std::copy_n(reinterpret_cast<const char*>(buffer.data()), answer.size(), answer.data());
            reply.result = copied;
            break;
        }
        case Marshal::TwoDwords: {
            DWORD values[2] = {};
            reply.result = CallProcedure(
                window, message, (request.flags & 1) ? reinterpret_cast<WPARAM>(&values[0]) : 0,
                (request.flags & 2) ? reinterpret_cast<LPARAM>(&values[1]) : 0);
            answer.resize(sizeof values);
            std::memcpy(answer.data(), values, sizeof values);
            break;
        }
        }
    }
    reply.payload = static_cast<uint32_t>(answer.size());
    WriteAll(fd, &reply, sizeof reply, nullptr) &&
        WriteAll(fd, answer.data(), answer.size(), nullptr);
}

} // namespace user
