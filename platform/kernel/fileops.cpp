// Copying, moving and deleting single files with Win32's rules: an existing target is never
// replaced by a move, read-only files resist deletion, and a copy carries content, times and
// attributes.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>
#include "files.h"
#include "errors.h"
#include "hostpath.h"

using namespace platform;

namespace {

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
        m_fd = -1;
        return close(fd) == 0;
    }

private:
    int m_fd;
};

bool CopyContent(int in, int out) {
    char buffer[65536];
    for (;;) {
        ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno != EINTR)
                return false;
            done += put > 0 ? put : 0;
        }
    }
}

} // namespace

namespace platform {

// File systems without RENAME_NOREPLACE get a test
// before the rename, which leaves a short race that Linux offers no way to close there.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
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

BOOL WINAPI CopyFileW(LPCWSTR existing, LPCWSTR newName, BOOL failIfExists) {
    std::optional<HostPath> source = ToHostPath(existing);
    std::optional<HostPath> target = source ? ToHostPath(newName) : std::nullopt;
    if (!target)
        return FALSE;
    FileDescriptor in(open(source->host.c_str(), O_RDONLY | O_CLOEXEC));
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
        if (to.st_dev == from.st_dev && to.st_ino == from.st_ino)
            return Fail(ERROR_SHARING_VIOLATION);
        if (failIfExists)
            return Fail(ERROR_FILE_EXISTS);
        // Windows refuses to overwrite folders and hidden or read-only files.
        DWORD present = HostAttributes(target->host);
        if (present & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY))
            return Fail(ERROR_ACCESS_DENIED);
    }
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    FileDescriptor out(open(target->host.c_str(), flags, from.st_mode & 0777));
    if (out.Get() < 0)
        return errno == EEXIST ? Fail(ERROR_FILE_EXISTS) : FailOnPath(target->host);
    struct timespec times[2] = {from.st_atim, from.st_mtim};
    if (!CopyContent(in.Get(), out.Get()) || futimens(out.Get(), times) != 0 || !out.Close()) {
        int error = errno;
        unlink(target->host.c_str());
        return Fail(ErrorFromErrno(error));
    }
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(newName, attributes);
    return TRUE;
}

BOOL WINAPI MoveFileW(LPCWSTR existing, LPCWSTR newName) {
    std::optional<HostPath> source = ToHostPath(existing);
    std::optional<HostPath> target = source ? ToHostPath(newName) : std::nullopt;
    if (!target)
        return FALSE;
    struct stat info;
    if (lstat(source->host.c_str(), &info) != 0)
        return FailOnPath(source->host);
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
    struct stat info;
    if (lstat(target->host.c_str(), &info) != 0)
        return FailOnPath(target->host);
    if (S_ISDIR(info.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    if (!S_ISLNK(info.st_mode) && IsReadOnly(info))
        return Fail(ERROR_ACCESS_DENIED); // read-only
    if (unlink(target->host.c_str()) != 0)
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
