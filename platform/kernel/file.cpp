/*
 * Windows file handles on top of host descriptors. CreateFileW checks the request against what is
 * already at the path, opens a descriptor and registers a File that owns it; the other calls look
 * that File up by handle and keep a shared reference while they work. Opening a folder without
 * delete sharing also puts a HeldFolder in a mutex-guarded list, and ResolveHeld uses the list to
 * express paths relative to a held descriptor. Failures are reported through the last error plus
 * FALSE or the call's own error value.
 */
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>
#include "errors.h"
#include "files.h"
#include "handles.h"
#include "hostpath.h"

using namespace platform;

namespace {

// A folder held in its place: its own descriptor, and the host path it was opened by.
struct HeldFolder {
    // Takes ownership of `own`, which the destructor closes; copying is barred because a second
    // copy would close the same descriptor again.
    HeldFolder(int own, std::string path) : fd(own), host(std::move(path)) {}
    ~HeldFolder() { close(fd); }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    const int fd;
    const std::string host;
};

// Guards g_held, which Hold changes and ResolveHeld walks, possibly on different threads.
std::mutex g_heldMutex;
// Weak entries, so the list itself keeps no folder open: a hold ends when the last File or HostAt
// sharing it is gone.
std::vector<std::weak_ptr<HeldFolder>> g_held;

std::shared_ptr<HeldFolder> Hold(int fd, const std::string& host) {
    // A duplicate gives the hold a lifetime of its own: a HostAt may still be using it after the
    // File has closed the original. Close-on-exec keeps it out of programs this process starts.
    int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    auto held = std::make_shared<HeldFolder>(own, host);
    std::lock_guard<std::mutex> lock(g_heldMutex);
    // Expired entries are swept only here, so ResolveHeld has to expect some in the list.
    std::erase_if(g_held, [](const std::weak_ptr<HeldFolder>& entry) { return entry.expired(); });
    g_held.push_back(held);
    return held;
}

// Owns its descriptor and, for a held folder, a share of the hold. Cleanup runs when the last
// shared reference goes, which may be later than CloseHandle if another thread is inside a call.
class File : public KernelObjectOf<HandleKind::File> {
public:
    File(int fd, std::string host, bool deleteOnClose, std::shared_ptr<HeldFolder> held)
        : m_fd(fd), m_host(std::move(host)), m_deleteOnClose(deleteOnClose),
          m_held(std::move(held)) {}
    ~File() override {
        close(m_fd);
        if (m_deleteOnClose)
            unlink(m_host.c_str());
    }
    int fd() const { return m_fd; }
    const std::string& host() const { return m_host; }

private:
    int m_fd;
    std::string m_host;
    bool m_deleteOnClose;
    // Null except for a folder opened without FILE_SHARE_DELETE.
    std::shared_ptr<HeldFolder> m_held;
};

// Any one of these bits is enough to count as reading; the same goes for writing below.
constexpr DWORD kReadAccess = GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA;
constexpr DWORD kWriteAccess = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;

HANDLE FailOpen(DWORD code) {
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

// EBADF from read or write means the handle lacks that access.
BOOL FailTransfer() {
    return Fail(errno == EBADF ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
}

} // namespace

namespace platform {

// Picks the longest held path that equals `host` or contains it. With "/a" and "/a/b" held,
// "/a/b/c" becomes "c" under "/a/b"; "/ab" matches neither, because the comparison includes the
// slash. The result carries a share of the hold, so its descriptor is valid for as long as the
// caller keeps it.
HostAt ResolveHeld(const std::string& host) {
    std::lock_guard<std::mutex> lock(g_heldMutex);
    std::shared_ptr<HeldFolder> best;
    for (const std::weak_ptr<HeldFolder>& entry : g_held) {
        std::shared_ptr<HeldFolder> held = entry.lock();
        // Skips expired entries, and paths no longer than the best so far, which could not improve
        // on it.
        if (held == nullptr || (best != nullptr && held->host.size() <= best->host.size()))
            continue;
        if (host == held->host || host.rfind(held->host + "/", 0) == 0)
            best = held;
    }
    if (best == nullptr)
        return HostAt{nullptr, AT_FDCWD, host};
    // "." stands for the held folder itself, the sign by which RemoveDirectoryW refuses to remove
    // it. Otherwise the 1 skips the slash between folder and name.
    std::string name = host.size() == best->host.size() ? "." : host.substr(best->host.size() + 1);
    return HostAt{best, best->fd, name};
}

} // namespace platform

HANDLE WINAPI CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES,
                          DWORD disposition, DWORD flagsAndAttributes, HANDLE) {
    // The five dispositions are consecutive values, so a range test covers them.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
        return FailOpen(ERROR_INVALID_PARAMETER);
    bool reading = (access & kReadAccess) != 0;
    bool writing = (access & kWriteAccess) != 0;
    // Emptying a file changes it, so write access is required; on the host, O_TRUNC with O_RDONLY
    // has no defined result.
    if (disposition == TRUNCATE_EXISTING && !writing)
        return FailOpen(ERROR_INVALID_PARAMETER);
    std::optional<HostPath> target = ToHostPath(path);
    if (!target)
        return INVALID_HANDLE_VALUE;
    // Three units are a bare drive root such as "C:\", which cannot be opened as a file.
    if (target->windows.size() <= 3)
        return FailOpen(ERROR_ACCESS_DENIED);

    struct stat info;
    // stat follows links, so the checks below judge the target. The answer is kept for the last
    // error set at the end.
    bool existed = stat(target->host.c_str(), &info) == 0;
    if (existed && IsSpecialFile(info))
        return FailOpen(ERROR_ACCESS_DENIED);
    // A folder opens only for a caller that asks for backup semantics, wants no write access and
    // expects it to exist.
    if (existed && S_ISDIR(info.st_mode) &&
        (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || writing ||
         disposition != OPEN_EXISTING))
        return FailOpen(ERROR_ACCESS_DENIED);
    // The read-only attribute is the absence of write bits; root must not slip past it.
    if (existed && !S_ISDIR(info.st_mode) && IsReadOnly(info) &&
        (writing || disposition == CREATE_ALWAYS))
        return FailOpen(ERROR_ACCESS_DENIED);

    // An open with no access bits, used just to query a file, still needs a descriptor and gets a
    // read-only one.
    int flags = writing ? (reading ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW:
        // O_EXCL lets the host decide in one step: a file that appears after the stat above still
        // ends in EEXIST.
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    default:
        break;
    }
    // Counts only when the file is created, and the umask narrows it. With 0444 the new file is
    // read-only for later opens, while this descriptor can still write.
    mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd = OpenHostFile(target->host, flags, mode);
    if (fd < 0) {
        switch (errno) {
        case EEXIST:
            return FailOpen(ERROR_FILE_EXISTS);
        case ENOENT:
            return FailOpen(MissingPathError(target->host));
        case ENOTDIR:
            return FailOpen(ERROR_PATH_NOT_FOUND);
        default:
            return FailOpen(ErrorFromErrno(errno));
        }
    }
    std::shared_ptr<HeldFolder> held;
    // Asks the open descriptor, not the earlier stat, what was really opened. "/" is left out: it
    // cannot be removed, and with a slash added it would be "//", which is no prefix of ordinary
    // paths.
    if (!(share & FILE_SHARE_DELETE) && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) &&
        target->host != "/" && (held = Hold(fd, target->host)) == nullptr) {
        close(fd);
        return FailOpen(ErrorFromErrno(errno));
    }
    // From here the File owns `fd` and closes it.
    HANDLE handle = AddHandle(std::make_shared<File>(
        fd, target->host, (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0, held));
    // Opening an existing file with a creating disposition reports it, as Windows does.
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    return handle;
}

BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED) {
    if (read != nullptr)
        *read = 0;
    std::shared_ptr<File> file = LookupHandle<File>(handle);
    if (!file)
        return FALSE;
    if (buffer == nullptr && toRead != 0)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD done = 0;
    // read may deliver less than asked, so it is repeated until the buffer is full or it returns 0
    // at the end of the file. Asking 100 bytes of a 30-byte file gives TRUE and 30; at the end it
    // gives TRUE and 0.
    while (done < toRead) {
        ssize_t count = ::read(file->fd(), static_cast<char*>(buffer) + done, toRead - done);
        // EINTR means no byte was moved, so trying again neither loses nor repeats data.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return FailTransfer();
        if (count == 0)
            break;
        done += static_cast<DWORD>(count);
    }
    if (read != nullptr)
        *read = done;
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED) {
    if (written != nullptr)
        *written = 0;
    std::shared_ptr<File> file = LookupHandle<File>(handle);
    if (!file)
        return FALSE;
    if (buffer == nullptr && toWrite != 0)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD done = 0;
    // A short write is continued from `done`, so TRUE means all of the bytes were accepted.
    while (done < toWrite) {
        ssize_t count =
            ::write(file->fd(), static_cast<const char*>(buffer) + done, toWrite - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // Bytes written before the failure stay in the file, so their count is reported along
            // with the error.
            if (written != nullptr)
                *written = done;
            return FailTransfer();
        }
        done += static_cast<DWORD>(count);
    }
    if (written != nullptr)
        *written = done;
    return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size) {
    std::shared_ptr<File> file = LookupHandle<File>(handle);
    if (!file)
        return FALSE;
    struct stat info;
    if (fstat(file->fd(), &info) != 0)
        return FailWithErrno();
    if (size != nullptr)
        size->QuadPart = info.st_size;
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE handle, LPDWORD high) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size))
        return INVALID_FILE_SIZE;
    // A size of 5368709120 is 0x140000000: 1 goes here and 0x40000000 is returned.
    if (high != nullptr)
        *high = static_cast<DWORD>(size.QuadPart >> 32);
    // A size whose low part reads like the error value is told apart by the last error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size.QuadPart & 0xFFFFFFFF);
}

BOOL WINAPI SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER position,
                             DWORD method) {
    std::shared_ptr<File> file = LookupHandle<File>(handle);
    if (!file)
        return FALSE;
    if (method > FILE_END)
        return Fail(ERROR_INVALID_PARAMETER);
    // Indexed by `method`, so the order must follow FILE_BEGIN, FILE_CURRENT, FILE_END; the check
    // above keeps the index in range.
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t base = method == FILE_BEGIN ? 0 : lseek(file->fd(), 0, kWhence[method]);
    // From position 100, a move of -150 would land at -50 and is refused. With `base` at least 0,
    // adding a negative distance cannot overflow.
    if (base < 0 || (distance.QuadPart < 0 && base + distance.QuadPart < 0))
        return Fail(ERROR_NEGATIVE_SEEK);
    off_t result = lseek(file->fd(), base + distance.QuadPart, SEEK_SET);
    if (result < 0)
        return FailWithErrno();
    if (position != nullptr)
        position->QuadPart = result;
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method) {
    LARGE_INTEGER move;
    // With a high half given, the two are joined as raw bits: the low half goes through DWORD so
    // that its sign does not spill upwards, and -1 with -1 makes -1. Without one, `distance` alone
    // is a signed 32-bit move.
    move.QuadPart = distanceHigh != nullptr
                        ? static_cast<LONGLONG>(
                              (static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                              static_cast<DWORD>(distance))
                        : distance;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(handle, move, &position, method))
        return INVALID_SET_FILE_POINTER;
    if (distanceHigh != nullptr)
        *distanceHigh = static_cast<LONG>(position.QuadPart >> 32);
    // A valid position can have a low half equal to INVALID_SET_FILE_POINTER; the cleared error
    // tells the two apart.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position.QuadPart & 0xFFFFFFFF);
}

BOOL WINAPI SetEndOfFile(HANDLE handle) {
    std::shared_ptr<File> file = LookupHandle<File>(handle);
    if (!file)
        return FALSE;
    // The current position becomes the new size: data behind it is cut off, or the file grows with
    // zeros up to it.
    off_t position = lseek(file->fd(), 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->fd(), position) != 0)
        return FailTransfer();
    return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE handle) {
    std::shared_ptr<File> file = LookupHandle<File>(handle);
    if (!file)
        return FALSE;
    // fsync answers EINVAL for descriptors that do not support syncing, such as pipes; that counts
    // as success.
    if (fsync(file->fd()) != 0 && errno != EINVAL)
        return FailWithErrno();
    return TRUE;
}

BOOL WINAPI GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME access, LPFILETIME write) {
    std::shared_ptr<File> file = LookupHandle<File>(handle);
    if (!file)
        return FALSE;
    struct stat info;
    if (fstat(file->fd(), &info) != 0)
        return FailWithErrno();
    // Linux keeps no creation time in stat; the last status change stands in for it.
    if (creation != nullptr)
        *creation = ToFileTime(info.st_ctim);
    if (access != nullptr)
        *access = ToFileTime(info.st_atim);
    if (write != nullptr)
        *write = ToFileTime(info.st_mtim);
    return TRUE;
}

// The creation time is accepted but ignored, as the host offers no call here to set it.
BOOL WINAPI SetFileTime(HANDLE handle, const FILETIME*, const FILETIME* access,
                        const FILETIME* write) {
    std::shared_ptr<File> file = LookupHandle<File>(handle);
    if (!file)
        return FALSE;
    auto toHost = [](const FILETIME* time) {
        // UTIME_OMIT is the default, so futimens leaves a time alone unless a real value replaces
        // it below.
        struct timespec host = {0, UTIME_OMIT};
        ULONGLONG ticks =
            time == nullptr ? 0 : (ULONGLONG(time->dwHighDateTime) << 32) | time->dwLowDateTime;
        // 0 leaves the time alone; so does all ones, which on Windows stops later updates.
        if (ticks == 0 || ticks == ~0ULL)
            return host;
        LONGLONG since1970 = static_cast<LONGLONG>(ticks) - 116444736000000000LL;
        LONGLONG seconds = since1970 / 10000000, rest = since1970 % 10000000;
        // Division rounds toward zero, but tv_nsec must not be negative. One tick before 1970
        // gives seconds 0 and rest -1, corrected to -1 and 9999999, that is 999999900 ns.
        if (rest < 0)
            --seconds, rest += 10000000;
        host.tv_sec = static_cast<time_t>(seconds);
        host.tv_nsec = static_cast<long>(rest * 100);
        return host;
    };
    struct timespec times[2] = {toHost(access), toHost(write)};
    return futimens(file->fd(), times) == 0 ? TRUE : FailWithErrno();
}

BOOL WINAPI GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information) {
    std::shared_ptr<File> file = LookupHandle<File>(handle);
    if (!file)
        return FALSE;
    if (information == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    struct stat info;
    if (fstat(file->fd(), &info) != 0)
        return FailWithErrno();
    *information = BY_HANDLE_FILE_INFORMATION{};
    information->dwFileAttributes = FileAttributes(file->host(), info);
    information->ftCreationTime = ToFileTime(info.st_ctim);
    information->ftLastAccessTime = ToFileTime(info.st_atim);
    information->ftLastWriteTime = ToFileTime(info.st_mtim);
    auto device = static_cast<ULONGLONG>(info.st_dev);
    // Folds the 64-bit device number into 32 bits, so both halves count: 0x100000002 gives 3.
    // Different devices can in principle share a value.
    information->dwVolumeSerialNumber = static_cast<DWORD>(device ^ (device >> 32));
    // A folder's host size measures its own entry table, so 0 is reported instead.
    ULONGLONG size = S_ISDIR(info.st_mode) ? 0 : static_cast<ULONGLONG>(info.st_size);
    information->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    information->nFileSizeLow = static_cast<DWORD>(size);
    information->nNumberOfLinks = static_cast<DWORD>(info.st_nlink);
    // The inode number, split into halves, is the same for every link to a file, so two handles
    // can be compared by it together with the volume serial.
    auto index = static_cast<ULONGLONG>(info.st_ino);
    information->nFileIndexHigh = static_cast<DWORD>(index >> 32);
    information->nFileIndexLow = static_cast<DWORD>(index);
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    // The descriptor closes with the last reference to the File, so a ReadFile under way on
    // another thread can finish first.
    return RemoveKernelHandle(handle) ? TRUE : Fail(ERROR_INVALID_HANDLE);
}
