#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>
#include "errors.h"
#include "paths.h"
#include "text.h"

using namespace platform;

namespace {

// Looks at the names after the drive of a full Windows path ("C:\a\b").
bool HasInvalidName(const std::u16string& full) {
    for (WCHAR c : std::u16string_view(full).substr(3))
        if (c != u'\\' && HasInvalidNameCharacter(std::u16string_view(&c, 1)))
            return true;
    return false;
}

} // namespace

BOOL WINAPI CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
    std::optional<HostPath> target = ToHostPath(path);
    if (!target)
        return FALSE;
    if (target->windows.size() <= 3)
        return Fail(ERROR_ACCESS_DENIED); // a drive root always exists and cannot be made
    if (HasInvalidName(target->windows))
        return Fail(ERROR_INVALID_NAME);
    if (mkdir(target->host.c_str(), 0777) == 0)
        return TRUE;
    switch (errno) {
    case EEXIST:
        return Fail(ERROR_ALREADY_EXISTS);
    case ENOENT:
    case ENOTDIR:
        return Fail(ERROR_PATH_NOT_FOUND);
    default:
        return FailWithErrno();
    }
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR path) {
    std::optional<HostPath> target = ToHostPath(path);
    if (!target)
        return FALSE;
    if (rmdir(target->host.c_str()) == 0)
        return TRUE;
    struct stat info;
    switch (errno) {
    case ENOENT:
        return Fail(MissingPathError(target->host));
    case ENOTDIR:
        return Fail(lstat(target->host.c_str(), &info) == 0 ? ERROR_DIRECTORY
                                                            : ERROR_PATH_NOT_FOUND);
    case ENOTEMPTY:
    case EEXIST:
        return Fail(ERROR_DIR_NOT_EMPTY);
    default:
        return FailWithErrno();
    }
}

DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer) {
    const char* configured = getenv("TMPDIR");
    std::string host = configured != nullptr && *configured == '/' ? configured : "/tmp";
    std::u16string windows = ToWindowsPath(host);
    if (windows.empty())
        return Fail(ERROR_PATH_NOT_FOUND);
    if (windows.back() != u'\\')
        windows += u'\\';
    return CopyToBuffer(windows, buffer, size);
}

DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
    char host[PATH_MAX];
    if (getcwd(host, sizeof host) == nullptr)
        return FailWithErrno();
    std::u16string windows = ToWindowsPath(host);
    if (windows.empty())
        return Fail(ERROR_PATH_NOT_FOUND);
    return CopyToBuffer(windows, buffer, size);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR path) {
    std::optional<HostPath> target = ToHostPath(path);
    if (!target)
        return FALSE;
    if (chdir(target->host.c_str()) == 0)
        return TRUE;
    switch (errno) {
    case ENOENT:
        return Fail(MissingPathError(target->host));
    case ENOTDIR:
        return Fail(ERROR_DIRECTORY);
    default:
        return FailWithErrno();
    }
}
