#include "replace.h"
#include <atomic>
#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>
#include "source.h"

namespace media {
namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

Status CopyContent(int from, int to) {
    off_t offset = 0;
    for (;;) {
        ssize_t count = copy_file_range(from, &offset, to, nullptr, 1 << 30, 0);
        if (count == 0)
            return Status::Ok;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
                break;
            return Status::IoError;
        }
    }
    // A plain copy where the kernel cannot copy between these files.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t count = pread(from, buffer.data(), buffer.size(), offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return Status::IoError;
        if (count == 0)
            return Status::Ok;
        for (ssize_t done = 0; done < count;) {
            ssize_t written = write(to, buffer.data() + done, static_cast<size_t>(count - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                return Status::IoError;
            done += written;
        }
        offset += count;
    }
}

// Every extended attribute the original has. Those of the user namespace (the platform keeps
// the hidden, system and archive attributes there) must come along; the others (security
// labels, trusted data) only where the kernel lets us set them.
Status CopyAttributes(int from, int to) {
    ssize_t size = flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP ? Status::Ok : Status::IoError;
    std::vector<char> names(static_cast<size_t>(size));
    size = flistxattr(from, names.data(), names.size());
    if (size < 0)
        return Status::IoError;
    std::vector<char> value;
    for (const char* name = names.data(); name < names.data() + size; name += strlen(name) + 1) {
        ssize_t length = fgetxattr(from, name, nullptr, 0);
        if (length < 0)
            return Status::IoError;
        value.resize(static_cast<size_t>(length));
        length = fgetxattr(from, name, value.data(), value.size());
        if (length < 0)
            return Status::IoError;
        bool required = strncmp(name, "user.", 5) == 0;
        if (fsetxattr(to, name, value.data(), static_cast<size_t>(length), 0) != 0 && required)
            return Status::IoError;
    }
    return Status::Ok;
}

// The original's owner (where we may set it), mode and access time; the modification time is
// now, for this is a modification.
Status CopyMetadata(int from, int to, const struct stat& info) {
    // Before the mode: changing the owner clears set-user-ID bits.
    if (fchown(to, info.st_uid, info.st_gid) != 0 && errno != EPERM)
        return Status::IoError;
    if (fchmod(to, info.st_mode & 07777) != 0)
        return Status::IoError;
    Status status = CopyAttributes(from, to);
    if (status != Status::Ok)
        return status;
    struct timespec times[2] = {info.st_atim, {0, UTIME_NOW}};
    return futimens(to, times) == 0 ? Status::Ok : Status::IoError;
}

// A temporary file in `folder`: unnamed where the file system allows it (a kill then leaves
// nothing behind), else a hidden name beside the original.
struct TemporaryFile {
    Descriptor fd;
    std::string name; // empty while unnamed

    ~TemporaryFile() {
        if (!name.empty())
            unlink(name.c_str());
    }

    Status Create(const std::string& folder, const std::string& base) {
        fd = Descriptor(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (fd.get() >= 0)
            return Status::Ok;
        std::string pattern = folder + "/." + base + ".qel~XXXXXX";
        fd = Descriptor(mkostemp(pattern.data(), O_CLOEXEC));
        if (fd.get() < 0)
            return StatusFromErrno(errno);
        name = pattern;
        return Status::Ok;
    }

    // Puts the flushed file in place of `target`, atomically.
    Status Replace(const std::string& target, const std::string& folder, const std::string& base) {
        if (fsync(fd.get()) != 0)
            return Status::IoError;
        if (name.empty()) {
            // An unnamed file gets a name first; rename then replaces the target in one step.
            static std::atomic<unsigned> serial;
            std::string linked = folder + "/." + base + ".qel~" + std::to_string(getpid()) + "-" +
                                 std::to_string(serial++);
            std::string self = "/proc/self/fd/" + std::to_string(fd.get());
            unlink(linked.c_str());
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, linked.c_str(), AT_SYMLINK_FOLLOW) != 0)
                return StatusFromErrno(errno);
            name = linked;
        }
        if (rename(name.c_str(), target.c_str()) != 0)
            return StatusFromErrno(errno);
        name.clear();
        Descriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (directory.get() >= 0)
            fsync(directory.get());
        return Status::Ok;
    }
};

} // namespace

Status ReplaceThroughCopy(const std::string& path,
                          const std::function<Status(int original)>& inspect,
                          const std::function<Status(int copy)>& edit) {
    // Through a link, the file it names changes and the link stays.
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr)
        return StatusFromErrno(errno);
    std::string target = resolved;
    Descriptor original;
    struct stat info;
    Status status = OpenRegularFile(target, original, info);
    if (status != Status::Ok)
        return status;
    if ((info.st_mode & kWriteBits) == 0)
        return Status::AccessDenied;
    status = inspect(original.get());
    if (status != Status::Ok)
        return status;

    std::string folder = FolderOf(target);
    std::string base = target.substr(target.rfind('/') + 1);
    TemporaryFile copy;
    status = copy.Create(folder, base);
    if (status == Status::Ok)
        status = CopyContent(original.get(), copy.fd.get());
    if (status == Status::Ok)
        status = edit(copy.fd.get());
    if (status == Status::Ok)
        status = CopyMetadata(original.get(), copy.fd.get(), info);
    if (status == Status::Ok)
        status = copy.Replace(target, folder, base);
    return status;
}

} // namespace media
