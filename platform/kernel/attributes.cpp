// File attributes. Read-only is the absence of every write permission bit. Hidden, system and
// archive live in the "user.DOSATTRIB" extended attribute as the text "0x" and lower-case hex
// digits without a terminating zero, as Samba and Wine write it. Without that attribute a file
// is archive and a folder nothing, which is what Windows gives new items, so the attribute is
// only written when it says something else. A file system without user attributes keeps
// working: only read-only and the kind of item are reported there.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <windows.h>
#include "files.h"
#include "errors.h"
#include "hostpath.h"

using namespace platform;

namespace {

constexpr char kDosAttribute[] = "user.DOSATTRIB";
constexpr DWORD kStored = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

DWORD DefaultStored(bool folder) {
    return folder ? 0 : FILE_ATTRIBUTE_ARCHIVE;
}

// Wine's reading: "0x", hex digits, then the end or a zero; anything else counts as absent.
std::optional<DWORD> ReadStored(const std::string& host) {
    char buffer[64];
    ssize_t length = getxattr(host.c_str(), kDosAttribute, buffer, sizeof buffer);
    if (length <= 0)
        return std::nullopt;
    std::string_view text(buffer, static_cast<size_t>(length));
    if (text.back() == '\0')
        text.remove_suffix(1);
    if (text.size() < 3 || text.size() > 10 || text.substr(0, 2) != "0x")
        return std::nullopt;
    DWORD value = 0;
    for (char c : text.substr(2)) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            return std::nullopt;
        value = value << 4 | static_cast<DWORD>(digit);
    }
    return value & kStored;
}

// Writing a user attribute needs write permission, so a read-only item is opened up for the
// moment; `finalMode` is the mode the item ends with either way.
bool WriteStored(const std::string& host, DWORD stored, bool folder, mode_t mode,
                 mode_t finalMode) {
    bool opened = (mode & S_IWUSR) == 0 && chmod(host.c_str(), mode | S_IWUSR) == 0;
    int result;
    if (stored == DefaultStored(folder)) {
        result = removexattr(host.c_str(), kDosAttribute);
        if (result != 0 && errno == ENODATA)
            result = 0;
    } else {
        char text[16];
        int length = snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(stored));
        result = setxattr(host.c_str(), kDosAttribute, text, static_cast<size_t>(length), 0);
    }
    int error = errno;
    bool unsupported = result != 0 && (error == ENOTSUP || error == EOPNOTSUPP);
    if ((opened || finalMode != mode) && chmod(host.c_str(), finalMode) != 0)
        return false;
    errno = error;
    return result == 0 || unsupported;
}

} // namespace

namespace platform {

bool IsSpecialFile(const struct stat& info) {
    return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

int OpenHostFile(const std::string& host, int flags, mode_t mode) {
    struct stat info;
    if (stat(host.c_str(), &info) == 0 && IsSpecialFile(info)) {
        errno = EACCES;
        return -1;
    }
    int fd = open(host.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == ENXIO) // a FIFO without a reader that came meanwhile
            errno = EACCES;
        return -1;
    }
    if (fstat(fd, &info) != 0 || IsSpecialFile(info)) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool IsReadOnly(const struct stat& info) {
    return (info.st_mode & kWriteBits) == 0;
}

DWORD FileAttributes(const std::string& host, const struct stat& info) {
    // Told apart from files, as nothing a file's content is wanted for opens them.
    if (IsSpecialFile(info))
        return FILE_ATTRIBUTE_DEVICE | (IsReadOnly(info) ? FILE_ATTRIBUTE_READONLY : 0);
    bool folder = S_ISDIR(info.st_mode);
    DWORD attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : 0;
    if (IsReadOnly(info))
        attributes |= FILE_ATTRIBUTE_READONLY;
    attributes |= ReadStored(host).value_or(DefaultStored(folder));
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

DWORD HostAttributes(const std::string& host) {
    struct stat info;
    if (lstat(host.c_str(), &info) != 0) {
        FailOnPath(host);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (!S_ISLNK(info.st_mode))
        return FileAttributes(host, info);
    // The link itself, as Windows reports it; what it points to gives the rest.
    if (stat(host.c_str(), &info) != 0)
        return FILE_ATTRIBUTE_REPARSE_POINT;
    return FILE_ATTRIBUTE_REPARSE_POINT | (FileAttributes(host, info) & ~FILE_ATTRIBUTE_NORMAL);
}

} // namespace platform

DWORD WINAPI GetFileAttributesW(LPCWSTR path) {
    std::optional<HostPath> target = ToHostPath(path);
    return target ? HostAttributes(target->host) : INVALID_FILE_ATTRIBUTES;
}

BOOL WINAPI SetFileAttributesW(LPCWSTR path, DWORD attributes) {
    std::optional<HostPath> target = ToHostPath(path);
    if (!target)
        return FALSE;
    const std::string& host = target->host;
    struct stat info;
    if (stat(host.c_str(), &info) != 0)
        return FailOnPath(host);
    bool folder = S_ISDIR(info.st_mode);
    mode_t mode = info.st_mode & 07777;
    // A read-only folder still lets its content be changed on Windows, so folders keep their
    // permissions. Clearing read-only gives the owner read and write, as Wine does.
    mode_t finalMode = mode;
    if (!folder)
        finalMode = (attributes & FILE_ATTRIBUTE_READONLY) ? mode & ~kWriteBits : mode | 0600;
    DWORD stored = attributes & kStored;
    bool storedChanges = ReadStored(host).value_or(DefaultStored(folder)) != stored;
    if (storedChanges ? !WriteStored(host, stored, folder, mode, finalMode)
                      : finalMode != mode && chmod(host.c_str(), finalMode) != 0)
        return FailWithErrno();
    return TRUE;
}
