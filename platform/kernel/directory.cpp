/*
 * Windows folder, path and disk-space calls carried out on the host's file system. A call turns
 * its Windows path into a host path, or a host path into a Windows one, makes the system call and
 * maps errno to a Windows error where the general mapping would be too coarse. Those that return a
 * path hand it to CopyToBuffer with the caller's size. RemoveDirectoryW also consults the folders
 * held open by CreateFileW, through ResolveHeld.
 */
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <windows.h>
#include "errors.h"
#include "files.h"
#include "hostpath.h"
#include "prefix.h"
#include "text.h"

using namespace platform;

namespace {

// Looks at the names after the drive of a full Windows path ("C:\a\b").
bool HasInvalidName(const std::u16string& full) {
    // substr throws on fewer than three units, so callers must turn away shorter paths first, as
    // CreateDirectoryW does with its root check.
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
    // Either an earlier folder in the path is missing or one of those names is a file.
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
    // The path becomes relative to the deepest held folder containing it, or stays whole if there
    // is none. `at` shares ownership of that folder, so its descriptor stays open through the
    // calls below.
    HostAt at = ResolveHeld(target->host);
    if (at.name == ".")
        return Fail(ERROR_SHARING_VIOLATION); // this process holds it open
    if (unlinkat(at.folder, at.name.c_str(), AT_REMOVEDIR) == 0)
        return TRUE;
    struct stat info;
    switch (errno) {
    case ENOENT:
        return Fail(MissingPathError(target->host));
    case ENOTDIR:
        // ENOTDIR has two causes: the last name is not a folder, or an earlier one is not. Only in
        // the second does this lookup fail as well.
        if (fstatat(at.folder, at.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return Fail(ERROR_PATH_NOT_FOUND);
        // A link to a folder is removed as the link, as Windows removes a folder link.
        if (S_ISLNK(info.st_mode) && fstatat(at.folder, at.name.c_str(), &info, 0) == 0 &&
            S_ISDIR(info.st_mode))
            return unlinkat(at.folder, at.name.c_str(), 0) == 0 ? TRUE : FailWithErrno();
        return Fail(ERROR_DIRECTORY);
    // POSIX allows either code for a folder that still has entries.
    case ENOTEMPTY:
    case EEXIST:
        return Fail(ERROR_DIR_NOT_EMPTY);
    default:
        return FailWithErrno();
    }
}

namespace platform {

// A time of 0 seconds, the start of 1970, gives 116444736000000000, the same offset SetFileTime
// subtracts. Times before 1970 wrap when cast but come out right after the addition, back to 1601.
FILETIME ToFileTime(const struct timespec& time) {
    // 100-ns units since 1601; 11644473600 seconds lie between 1601 and 1970.
    ULONGLONG units = (static_cast<ULONGLONG>(time.tv_sec) + 11644473600ULL) * 10000000ULL +
                      static_cast<ULONGLONG>(time.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(units & 0xFFFFFFFF), static_cast<DWORD>(units >> 32)};
}

} // namespace platform

DWORD WINAPI GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* filePart) {
    std::u16string full = FullWindowsPath(path);
    if (full.empty())
        return Fail(path == nullptr || *path == 0 ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND);
    // A trailing separator is kept, as Windows keeps it.
    std::u16string_view text(path);
    if ((text.back() == u'\\' || text.back() == u'/') && full.back() != u'\\')
        full += u'\\';
    DWORD result = CopyToBuffer(full, buffer, size);
    if (filePart != nullptr) {
        // The name part points into the caller's buffer, so it is set only when the text fitted
        // and something follows the last backslash: "C:\a\b" gives the address of "b", "C:\a\"
        // gives null.
        size_t slash = full.find_last_of(u'\\');
        *filePart = result < size && slash + 1 < full.size() ? buffer + slash + 1 : nullptr;
    }
    return result;
}

BOOL WINAPI GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER freeToCaller,
                                PULARGE_INTEGER totalBytes, PULARGE_INTEGER totalFreeBytes) {
    std::optional<HostPath> target = ToHostPath(path != nullptr ? path : u"\\");
    if (!target)
        return FALSE;
    struct statvfs info;
    if (statvfs(target->host.c_str(), &info) != 0)
        return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    // statvfs counts blocks in f_frsize units; f_bsize serves where a file system leaves that at
    // zero.
    ULONGLONG unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    // f_bavail leaves out blocks reserved for privileged users, which f_bfree below includes, so
    // this figure can be the smaller one.
    if (freeToCaller != nullptr)
        freeToCaller->QuadPart = static_cast<ULONGLONG>(info.f_bavail) * unit;
    if (totalBytes != nullptr)
        totalBytes->QuadPart = static_cast<ULONGLONG>(info.f_blocks) * unit;
    if (totalFreeBytes != nullptr)
        totalFreeBytes->QuadPart = static_cast<ULONGLONG>(info.f_bfree) * unit;
    return TRUE;
}

DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer) {
    const char* configured = getenv("TMPDIR");
    // A relative TMPDIR is ignored, since its meaning would shift with the current folder.
    std::string host = configured != nullptr && *configured == '/' ? configured : "/tmp";
    std::u16string windows = ToWindowsPath(host);
    if (windows.empty())
        return Fail(ERROR_PATH_NOT_FOUND);
    // Windows callers append a file name directly to this path, so it must end in a separator.
    if (windows.back() != u'\\')
        windows += u'\\';
    return CopyToBuffer(windows, buffer, size);
}

DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
    std::string host = CurrentHostFolder();
    if (host.empty())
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
    // The current folder belongs to the whole process, so this changes how relative paths resolve
    // on its other threads too.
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
