#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <windows.h>
#include <io.h>
#include "files.h"
#include "hostpath.h"

using namespace platform;

int _waccess(const WCHAR* path, int mode) {
    if (path == nullptr || (mode & ~6) != 0) {
        errno = EINVAL;
        return -1;
    }
    std::optional<HostPath> target = ToHostPath(path);
    struct stat info;
    // A dangling link still exists as a link, as Windows sees it.
    if (!target ||
        (stat(target->host.c_str(), &info) != 0 && lstat(target->host.c_str(), &info) != 0)) {
        errno = ENOENT;
        return -1;
    }
    // Windows only knows the read-only attribute: everything can be read, and a directory
    // can always be written.
    if ((mode & 2) && !S_ISDIR(info.st_mode) && IsReadOnly(info)) {
        errno = EACCES;
        return -1;
    }
    return 0;
}

int _access(const char* path, int mode) {
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    int units = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (units <= 0) {
        errno = ENOENT;
        return -1;
    }
    std::u16string wide(static_cast<size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), units);
    return _waccess(wide.c_str(), mode);
}
