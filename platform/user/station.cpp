// The station file: a header and a fixed array of window records, mapped shared by every
// process of the station and changed only under an exclusive flock (released by the kernel
// when a holder dies) and the process's own mutex (flock does not order threads).
//
// Nothing in the file is trusted: a header that does not match this layout makes a fresh
// table, every text is read within its field and ended there, a handle must name its own slot,
// and a record whose process has died (or whose process id now belongs to a later process) is
// freed when it is met.
#include "station.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace user {
namespace {

constexpr char kMagic[8] = {'g', 'f', 'w', 'i', 'n', 's', 't', '1'};
constexpr uint32_t kCapacity = 4096;
constexpr uint64_t kZBase = uint64_t(1) << 62;

struct Header {
    char magic[8];
    uint32_t capacity;
    uint32_t recordSize;
    uint32_t foreground;
    uint32_t reserved;
    uint64_t serial; // counts the Z values handed out
};

struct Record {
    uint32_t handle; // 0 while the slot is free
    uint32_t generation;
    int32_t process;
    int32_t thread;
    uint64_t processStart;
    uint64_t z;
    uint32_t parent;
    uint32_t owner;
    uint32_t style;
    uint32_t exStyle;
    int64_t id;
    int64_t userData;
    int32_t rect[4];
    uint32_t layeredSet;
    uint32_t layeredKey;
    uint32_t layeredFlags;
    uint32_t layeredAlpha;
    uint64_t xwindow;
    char16_t className[kClassNameLength + 1];
    char16_t title[kStationTitleLength + 1];
};

constexpr size_t kHeaderSize = 64;
static_assert(sizeof(Header) <= kHeaderSize);
constexpr size_t kFileSize = kHeaderSize + sizeof(Record) * kCapacity;

Header& HeaderOf(void* map) {
    return *static_cast<Header*>(map);
}

Record* Records(void* map) {
    return reinterpret_cast<Record*>(static_cast<char*>(map) + kHeaderSize);
}

uint32_t HandleValue(HWND window) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
}

HWND ToHandle(uint32_t value) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

// Handles are the slot's index (from 1) in the low 16 bits and the slot's generation above,
// so that a handle of a destroyed window stays invalid until its slot has served 65535 more.
Record* SlotOf(void* map, HWND window) {
    uint32_t value = HandleValue(window);
    uint32_t index = value & 0xFFFF;
    if (index == 0 || index > kCapacity || (value >> 16) == 0)
        return nullptr;
    return &Records(map)[index - 1];
}

// The start time of a process in clock ticks since boot (field 22 of its stat file), or 0 when
// it does not run; a zombie has died already.
uint64_t ProcessStart(int32_t id) {
    if (id <= 0)
        return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", id);
    FILE* file = std::fopen(path, "re");
    if (file == nullptr)
        return 0;
    char buffer[1024];
    size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[length] = '\0';
    // The command name may hold spaces and parentheses: the fields start after the last ')'.
    const char* rest = std::strrchr(buffer, ')');
    if (rest == nullptr)
        return 0;
    char state = 0;
    unsigned long long start = 0;
    int fields = std::sscanf(rest + 1,
                             " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d "
                             "%*d %*d %llu",
                             &state, &start);
    if (fields != 2 || state == 'Z' || state == 'X')
        return 0;
    return start;
}

uint64_t OwnStart() {
    static const uint64_t start = ProcessStart(getpid());
    return start;
}

template <size_t N> std::u16string ReadText(const char16_t (&field)[N]) {
    size_t length = 0;
    while (length < N && field[length] != 0)
        ++length;
    return std::u16string(field, length);
}

template <size_t N> void WriteText(char16_t (&field)[N], const std::u16string& text) {
    size_t length = std::min(text.size(), N - 1);
    std::copy_n(text.data(), length, field);
    std::fill(field + length, field + N, u'\0');
}

WindowInfo InfoOf(const Record& record) {
    WindowInfo info;
    info.handle = ToHandle(record.handle);
    info.process = static_cast<DWORD>(record.process);
    info.thread = static_cast<DWORD>(record.thread);
    info.parent = ToHandle(record.parent);
    info.owner = ToHandle(record.owner);
    info.style = record.style;
    info.exStyle = record.exStyle;
    info.id = static_cast<LONG_PTR>(record.id);
    info.userData = static_cast<LONG_PTR>(record.userData);
    info.rect = RECT{record.rect[0], record.rect[1], record.rect[2], record.rect[3]};
    info.layeredSet = record.layeredSet != 0;
    info.layeredKey = record.layeredKey;
    info.layeredAlpha = static_cast<BYTE>(record.layeredAlpha);
    info.layeredFlags = record.layeredFlags;
    info.xwindow = static_cast<unsigned long>(record.xwindow);
    info.className = ReadText(record.className);
    info.title = ReadText(record.title);
    return info;
}

// Everything but the identity of the window, which Add sets once.
void StoreInfo(Record& record, const WindowInfo& info) {
    record.parent = HandleValue(info.parent);
    record.owner = HandleValue(info.owner);
    record.style = info.style;
    record.exStyle = info.exStyle;
    record.id = info.id;
    record.userData = info.userData;
    record.rect[0] = info.rect.left;
    record.rect[1] = info.rect.top;
    record.rect[2] = info.rect.right;
    record.rect[3] = info.rect.bottom;
    record.layeredSet = info.layeredSet ? 1 : 0;
    record.layeredKey = info.layeredKey;
    record.layeredAlpha = info.layeredAlpha;
    record.layeredFlags = info.layeredFlags;
    record.xwindow = info.xwindow;
    WriteText(record.className, info.className);
    WriteText(record.title, info.title);
}

// Liveness of the records' processes, asked once per process within one locked operation.
class Liveness {
public:
    bool Alive(const Record& record) {
        if (record.process == getpid())
            return record.processStart == OwnStart();
        auto found = known_.find(record.process);
        if (found == known_.end())
            found = known_.emplace(record.process, ProcessStart(record.process)).first;
        return found->second != 0 && found->second == record.processStart;
    }

private:
    std::unordered_map<int32_t, uint64_t> known_;
};

// A live record under `window`'s handle, freeing the slot if its process has died.
Record* LiveRecord(void* map, HWND window, Liveness& liveness) {
    Record* record = SlotOf(map, window);
    if (record == nullptr || record->handle == 0 || record->handle != HandleValue(window))
        return nullptr;
    if (!liveness.Alive(*record)) {
        record->handle = 0;
        return nullptr;
    }
    return record;
}

bool PrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info = {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

// The display a station serves: DISPLAY without its screen number, made safe as a file name.
std::string StationName() {
    const char* display = std::getenv("DISPLAY");
    std::string name = display != nullptr && *display != '\0' ? display : "none";
    size_t colon = name.rfind(':');
    size_t dot = name.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos)
        name.resize(dot);
    for (char& c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '-' || c == ':';
        if (!plain)
            c = '_';
    }
    return "station-" + name;
}

// $XDG_RUNTIME_DIR/globalfunc, or a private folder in /tmp when the session has none.
std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        std::string folder = std::string(runtime) + "/globalfunc";
        if (PrivateFolder(folder))
            return folder;
    }
    std::string folder = "/tmp/globalfunc-" + std::to_string(getuid());
    return PrivateFolder(folder) ? folder : std::string();
}

bool ValidHeader(const Header& header) {
    return std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 && header.capacity == kCapacity &&
           header.recordSize == sizeof(Record);
}

// Sockets of threads whose process has gone.
void RemoveDeadSockets(const std::string& folder) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return;
    while (dirent* entry = readdir(listing)) {
        int process = 0;
        int thread = 0;
        char end = 0;
        if (std::sscanf(entry->d_name, "%d-%d%c", &process, &thread, &end) == 2 &&
            !ProcessAlive(static_cast<DWORD>(process)))
            unlinkat(dirfd(listing), entry->d_name, 0);
    }
    closedir(listing);
}

std::mutex& ProcessMutex() {
    static std::mutex* mutex = new std::mutex; // outlives static destruction
    return *mutex;
}

} // namespace

struct Station::Lock {
    explicit Lock(const Station& station) : guard(ProcessMutex()), fd(station.fd_) {
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~Lock() { flock(fd, LOCK_UN); }
    std::lock_guard<std::mutex> guard;
    int fd;
};

bool ProcessAlive(DWORD id) {
    return ProcessStart(static_cast<int32_t>(id)) != 0;
}

Station::Station(std::string folder, int fd, void* map)
    : folder_(std::move(folder)), fd_(fd), map_(map) {}

Station* Station::Get() {
    // Made once per process and never destroyed: windows may be used until the process ends.
    static Station* station = []() -> Station* {
        std::string runtime = RuntimeFolder();
        if (runtime.empty())
            return nullptr;
        std::string folder = runtime + "/" + StationName();
        if (!PrivateFolder(folder))
            return nullptr;
        std::string path = folder + "/windows";
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return nullptr;
        std::lock_guard<std::mutex> guard(ProcessMutex());
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat info = {};
        bool ready = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == getuid();
        if (ready && static_cast<size_t>(info.st_size) == kFileSize) {
            Header header = {};
            ready = pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
                    ValidHeader(header);
        } else if (ready) {
            ready = false;
        }
        if (!ready) {
            // A table this layout cannot read is nobody's: start afresh.
            Header header = {};
            std::memcpy(header.magic, kMagic, sizeof kMagic);
            header.capacity = kCapacity;
            header.recordSize = sizeof(Record);
            ready = fchmod(fd, 0600) == 0 && ftruncate(fd, 0) == 0 &&
                    ftruncate(fd, kFileSize) == 0 &&
                    pwrite(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
        }
        void* map =
            ready ? mmap(nullptr, kFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : nullptr;
        if (map == MAP_FAILED)
            map = nullptr;
        if (map != nullptr)
            RemoveDeadSockets(folder);
        flock(fd, LOCK_UN);
        if (map == nullptr) {
            close(fd);
            return nullptr;
        }
        return new Station(folder, fd, map);
    }();
    return station;
}

std::string Station::ThreadSocket(const std::string& folder, DWORD process, DWORD thread) {
    return folder + "/" + std::to_string(process) + "-" + std::to_string(thread);
}

HWND Station::Add(WindowInfo info) {
    Lock lock(*this);
    Header& header = HeaderOf(map_);
    Record* records = Records(map_);
    Liveness liveness;
    for (uint32_t index = 0; index < kCapacity; ++index) {
        Record& record = records[index];
        if (record.handle != 0 && liveness.Alive(record))
            continue;
        uint32_t generation = record.generation % 0xFFFF + 1;
        std::memset(&record, 0, sizeof record);
        record.generation = generation;
        record.process = getpid();
        record.thread = static_cast<int32_t>(GetCurrentThreadId());
        record.processStart = OwnStart();
        // New top-level windows go on top; new children under their siblings, so that the
        // first child made is the first child listed, as in a dialog's tab order.
        bool child = (info.style & WS_CHILD) != 0;
        record.z = child ? kZBase - ++header.serial : kZBase + ++header.serial;
        StoreInfo(record, info);
        record.handle = generation << 16 | (index + 1);
        return ToHandle(record.handle);
    }
    return nullptr;
}

void Station::Remove(HWND window) {
    Lock lock(*this);
    Record* record = SlotOf(map_, window);
    if (record != nullptr && record->handle == HandleValue(window)) {
        record->handle = 0;
        Header& header = HeaderOf(map_);
        if (header.foreground == HandleValue(window))
            header.foreground = 0;
    }
}

std::optional<WindowInfo> Station::Find(HWND window) {
    Lock lock(*this);
    Liveness liveness;
    Record* record = LiveRecord(map_, window, liveness);
    if (record == nullptr)
        return std::nullopt;
    return InfoOf(*record);
}

bool Station::Change(HWND window, const std::function<void(WindowInfo&)>& change) {
    Lock lock(*this);
    Liveness liveness;
    Record* record = LiveRecord(map_, window, liveness);
    if (record == nullptr)
        return false;
    WindowInfo info = InfoOf(*record);
    change(info);
    StoreInfo(*record, info);
    return true;
}

std::vector<WindowInfo> Station::List() {
    std::vector<std::pair<uint64_t, WindowInfo>> found;
    {
        Lock lock(*this);
        Record* records = Records(map_);
        Liveness liveness;
        for (uint32_t index = 0; index < kCapacity; ++index) {
            Record& record = records[index];
            if (record.handle == 0)
                continue;
            if (!liveness.Alive(record)) {
                record.handle = 0;
                continue;
            }
            found.emplace_back(record.z, InfoOf(record));
        }
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<WindowInfo> windows;
    windows.reserve(found.size());
    for (auto& entry : found)
        windows.push_back(std::move(entry.second));
    return windows;
}

void Station::Raise(HWND window) {
    Lock lock(*this);
    Liveness liveness;
    if (Record* record = LiveRecord(map_, window, liveness))
        record->z = kZBase + ++HeaderOf(map_).serial;
}

HWND Station::Foreground() {
    Lock lock(*this);
    Liveness liveness;
    HWND window = ToHandle(HeaderOf(map_).foreground);
    if (LiveRecord(map_, window, liveness) == nullptr) {
        HeaderOf(map_).foreground = 0;
        return nullptr;
    }
    return window;
}

void Station::SetForeground(HWND window) {
    Lock lock(*this);
    HeaderOf(map_).foreground = HandleValue(window);
}

} // namespace user
