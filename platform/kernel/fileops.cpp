// Copying, moving and deleting single files with Win32's rules: an existing target is never
// replaced by a move, read-only files resist deletion, and a copy carries content, times and
// attributes.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>
#include "files.h"
#include "errors.h"
#include "hostpath.h"
#include "text.h"

using namespace platform;

namespace {

// Owns one descriptor and closes it on scope exit, so early returns of CopyFileExW leave nothing
// open. Copying is deleted because two owners would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    bool Close() {
        int fd = m_fd;
        // Cleared first so that the destructor cannot close the number again, when it may already
        // belong to another file.
        m_fd = -1;
        return close(fd) == 0;
    }

private:
    int m_fd;
};

// Tells a copy's progress routine of the start and of each chunk; false when it asks to stop.
class CopyProgress {
public:
    CopyProgress(LPPROGRESS_ROUTINE routine, LPVOID data, LPBOOL cancel, ULONGLONG total)
        : m_routine(routine), m_data(data), m_cancel(cancel), m_total(total) {}

    bool Start() { return Report(0, CALLBACK_STREAM_SWITCH); }
    bool Copied(ULONGLONG done) { return Report(done, CALLBACK_CHUNK_FINISHED); }

private:
    bool Report(ULONGLONG done, DWORD reason) {
        if (m_cancel != nullptr && *m_cancel)
            return false;
        if (m_routine == nullptr)
            return true;
        LARGE_INTEGER total, copied;
        total.QuadPart = static_cast<LONGLONG>(m_total);
        copied.QuadPart = static_cast<LONGLONG>(done);
        DWORD answer = m_routine(total, copied, total, copied, 1, reason, nullptr, nullptr, m_data);
        if (answer == PROGRESS_QUIET)
            m_routine = nullptr;
        return answer != PROGRESS_CANCEL && answer != PROGRESS_STOP;
    }

    LPPROGRESS_ROUTINE m_routine;
    LPVOID m_data;
    LPBOOL m_cancel;
    ULONGLONG m_total;
};

// 0, or the errno that stopped the copy; ECANCELED when the progress routine stopped it.
int CopyContent(int in, int out, CopyProgress& progress) {
    char buffer[65536];
    ULONGLONG done = 0;
    for (;;) {
        ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0 ? 0 : errno;
        for (ssize_t written = 0; written < got;) {
            ssize_t put = write(out, buffer + written, static_cast<size_t>(got - written));
            if (put < 0 && errno != EINTR)
                return errno;
            written += put > 0 ? put : 0;
        }
        // Counted per buffer and not per write, so a file of 150000 bytes read in full buffers
        // reports 65536, 131072 and 150000. An empty file gets no chunk report, only the one from
        // Start.
        done += static_cast<ULONGLONG>(got);
        if (!progress.Copied(done))
            return ECANCELED;
    }
}

} // namespace

namespace platform {

// File systems without RENAME_NOREPLACE get a test
// before the rename, which leaves a short race that Linux offers no way to close there.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL and ENOSYS are the answers of a file system or kernel that lacks the flag. Others,
    // such as EEXIST or EXDEV, are final and stay in errno, where MoveFileW reads them.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    struct stat info;
    if (lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from.c_str(), to.c_str());
}

} // namespace platform

// The checks come before the target is opened, since opening may already truncate it. Content,
// times and attributes then follow in that order, and a failure while copying or setting times
// deletes the target, even one that was there before.
BOOL WINAPI CopyFileExW(LPCWSTR existing, LPCWSTR newName, LPPROGRESS_ROUTINE routine, LPVOID data,
                        LPBOOL cancel, DWORD copyFlags) {
    bool failIfExists = (copyFlags & COPY_FILE_FAIL_IF_EXISTS) != 0;
    std::optional<HostPath> source = ToHostPath(existing);
    std::optional<HostPath> target = source ? ToHostPath(newName) : std::nullopt;
    if (!target)
        return FALSE;
    FileDescriptor in(OpenHostFile(source->host, O_RDONLY));
    if (in.Get() < 0)
        return FailOnPath(source->host);
    struct stat from;
    if (fstat(in.Get(), &from) != 0)
        return FailWithErrno();
    if (S_ISDIR(from.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    DWORD attributes = HostAttributes(source->host);
    struct stat to;
    if (stat(target->host.c_str(), &to) == 0) {
        // Device and inode together identify a file, so a second hard link or a symbolic link to
        // the source is caught as well. Without this test O_TRUNC would empty the source before it
        // was read.
        if (to.st_dev == from.st_dev && to.st_ino == from.st_ino)
            return Fail(ERROR_SHARING_VIOLATION);
        if (failIfExists)
            return Fail(ERROR_FILE_EXISTS);
        // Windows refuses to overwrite folders and hidden or read-only files.
        DWORD present = HostAttributes(target->host);
        // INVALID_FILE_ATTRIBUTES has all bits set, so a target whose attributes cannot be read is
        // refused here too.
        if (present & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY))
            return Fail(ERROR_ACCESS_DENIED);
    }
    CopyProgress progress(routine, data, cancel, static_cast<ULONGLONG>(from.st_size));
    // Reported before the target is opened, so a copy cancelled here leaves an existing target as
    // it was.
    if (!progress.Start())
        return Fail(ERROR_REQUEST_ABORTED);
    int flags = O_WRONLY | O_CREAT | (failIfExists ? O_EXCL : O_TRUNC);
    FileDescriptor out(OpenHostFile(target->host, flags, from.st_mode & 0777));
    if (out.Get() < 0)
        return errno == EEXIST ? Fail(ERROR_FILE_EXISTS) : FailOnPath(target->host);
    struct timespec times[2] = {from.st_atim, from.st_mtim};
    int error = CopyContent(in.Get(), out.Get(), progress);
    // Times go on after the last write, which would otherwise move the modification time again.
    // Close is part of the test because some file systems report a failed write only there.
    if (error == 0 && (futimens(out.Get(), times) != 0 || !out.Close()))
        error = errno;
    if (error != 0) {
        unlink(target->host.c_str());
        return Fail(error == ECANCELED ? ERROR_REQUEST_ABORTED : ErrorFromErrno(error));
    }
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(newName, attributes);
    return TRUE;
}

BOOL WINAPI CopyFileW(LPCWSTR existing, LPCWSTR newName, BOOL failIfExists) {
    return CopyFileExW(existing, newName, nullptr, nullptr, nullptr,
                       failIfExists ? COPY_FILE_FAIL_IF_EXISTS : 0);
}

// With a nonzero unique only a name is composed, and no file is made or looked for. With zero,
// numbers are tried until CreateFileW makes a new empty file, which stays behind to keep the name
// taken.
UINT WINAPI GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR name) {
    if (path == nullptr || name == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD folder = GetFileAttributesW(path);
    if (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(ERROR_DIRECTORY);
    std::u16string start = path;
    if (start.empty() || (start.back() != u'\\' && start.back() != u'/'))
        start += u'\\';
    if (prefix != nullptr)
        start += std::u16string_view(prefix).substr(0, 3);
    auto compose = [&](UINT number) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%x", number);
        std::u16string full = start + FromUtf8(hex) + u".tmp";
        if (full.size() >= MAX_PATH)
            return false;
        full.copy(name, full.size());
        name[full.size()] = 0;
        return true;
    };
    if (unique != 0)
        return compose(unique & 0xFFFF) ? unique & 0xFFFF : Fail(ERROR_BUFFER_OVERFLOW);
    // Numbers are tried from one that differs between calls, as Windows starts from the clock.
    static std::atomic<UINT> next{static_cast<UINT>(time(nullptr)) ^ static_cast<UINT>(getpid())};
    for (UINT tries = 0; tries < 0xFFFF; ++tries) {
        // Keeps the number within 1 to 0xFFFF, as 0 is the failure result: a counter of 65534
        // gives 65535 and one of 65535 gives 1.
        UINT number = next++ % 0xFFFF + 1;
        if (!compose(number))
            return Fail(ERROR_BUFFER_OVERFLOW);
        // CREATE_NEW makes test and creation one step, so two processes trying the same number
        // cannot both get it.
        HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return number;
        }
        // Only a taken name is worth another number. After other failures the last error stays as
        // CreateFileW set it.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return 0;
    }
    return Fail(ERROR_FILE_EXISTS);
}

BOOL WINAPI MoveFileW(LPCWSTR existing, LPCWSTR newName) {
    std::optional<HostPath> source = ToHostPath(existing);
    std::optional<HostPath> target = source ? ToHostPath(newName) : std::nullopt;
    if (!target)
        return FALSE;
    struct stat info;
    // Tested first so that a missing source is reported against its own path, while a failed
    // rename is reported against the target's. With lstat a dangling link can be renamed too.
    if (lstat(source->host.c_str(), &info) != 0)
        return FailOnPath(source->host);
    // Without this, a rename to the same path would fail with EEXIST.
    if (source->host == target->host)
        return TRUE;
    if (RenameWithoutReplacing(source->host, target->host) == 0)
        return TRUE;
    if (errno != EXDEV || S_ISDIR(info.st_mode))
        return FailOnPath(target->host);
    // Another volume: files are copied and the original removed, folders are refused.
    if (!CopyFileW(existing, newName, TRUE))
        return FALSE;
    if (unlink(source->host.c_str()) != 0) {
        // Both names exist now, so the copy is taken back. The errno is saved first because the
        // second unlink may overwrite it.
        int error = errno;
        unlink(target->host.c_str());
        return Fail(ErrorFromErrno(error));
    }
    return TRUE;
}

BOOL WINAPI DeleteFileW(LPCWSTR path) {
    std::optional<HostPath> target = ToHostPath(path);
    if (!target)
        return FALSE;
    HostAt at = ResolveHeld(target->host);
    struct stat info;
    if (fstatat(at.folder, at.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return FailOnPath(target->host);
    if (S_ISDIR(info.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    // A link's own permission bits say nothing about the file behind it, and only the link is
    // removed, so the read-only test is for other items.
    if (!S_ISLNK(info.st_mode) && IsReadOnly(info))
        return Fail(ERROR_ACCESS_DENIED); // read-only
    if (unlinkat(at.folder, at.name.c_str(), 0) != 0)
        return FailOnPath(target->host);
    return TRUE;
}

// The C runtime renames with MoveFileEx and the copy allowed, so the two agree.
int _wrename(const WCHAR* oldName, const WCHAR* newName) {
    if (MoveFileW(oldName, newName))
        return 0;
    errno = ErrnoFromError(GetLastError());
    return -1;
}
