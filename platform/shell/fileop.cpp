// The shell's delete operation. A folder goes with its whole tree; the tree is walked through
// open folders with the *at calls, so a symbolic link inside it is removed as a link and never
// followed, even when it is swapped in while the walk runs. Read-only and hidden items go
// too, as the Windows shell deletes them when it is told not to ask.
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <windows.h>
#include "errors.h"
#include "hostpath.h"
#include "trash.h"

using namespace platform;

namespace {

constexpr int kRootFolder = 0x74;   // DE_ROOTDIR
constexpr int kInvalidFiles = 0x7C; // DE_INVALIDFILES

int RemoveBelow(int folder, const char* name);

// Empties an open folder; takes the descriptor. Returns the first errno that stopped an item.
int RemoveContent(int fd, const struct stat& info) {
    if (fd < 0)
        return errno;
    // A read-only folder does not protect its content on Windows.
    if ((info.st_mode & S_IWUSR) == 0)
        fchmod(fd, (info.st_mode & 07777) | S_IWUSR);
    DIR* folder = fdopendir(fd);
    if (folder == nullptr) {
        int error = errno;
        close(fd);
        return error;
    }
    // Names are read first: removing entries while reading may make readdir skip some.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    int first = 0;
    for (const std::string& name : names) {
        int error = RemoveBelow(dirfd(folder), name.c_str());
        if (first == 0)
            first = error;
    }
    closedir(folder);
    return first;
}

// Removes `name` in `folder` with everything below it, going on past items that fail.
int RemoveBelow(int folder, const char* name) {
    struct stat info;
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode))
        return unlinkat(folder, name, 0) == 0 ? 0 : errno;
    int first =
        RemoveContent(openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), info);
    if (unlinkat(folder, name, AT_REMOVEDIR) != 0 && first == 0)
        first = errno;
    return first;
}

bool HasWildcard(const std::u16string& windows) {
    std::u16string name = windows.substr(windows.find_last_of(u'\\') + 1);
    return name.find_first_of(u"*?") != std::u16string::npos;
}

// Why `path` cannot be deleted, or 0. Nothing is deleted unless every item of the list passes.
int CheckItem(const std::u16string& path) {
    std::optional<HostPath> item = ToHostPath(path.c_str());
    if (!item)
        return kInvalidFiles;
    if (item->windows.size() <= 3)
        return kRootFolder;
    struct stat info;
    if (lstat(item->host.c_str(), &info) == 0)
        return 0;
    if (errno != ENOENT && errno != ENOTDIR)
        return static_cast<int>(ErrorFromErrno(errno));
    return MissingPathError(item->host) == ERROR_FILE_NOT_FOUND ? ERROR_FILE_NOT_FOUND
                                                                : kInvalidFiles;
}

// The items a pattern in the last element names, matched as FindFirstFileW matches; with
// FOF_FILESONLY the folders among them are left out. Its folder must exist.
int ExpandPattern(const std::u16string& pattern, bool filesOnly,
                  std::vector<std::u16string>& items) {
    size_t slash = pattern.find_last_of(u'\\');
    std::u16string folder = slash == std::u16string::npos ? u"" : pattern.substr(0, slash + 1);
    if (HasWildcard(folder))
        return kInvalidFiles;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : kInvalidFiles;
    do {
        std::u16string name = found.cFileName;
        bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (name != u"." && name != u".." && !(filesOnly && isFolder))
            items.push_back(folder + name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return 0;
}

int RemoveItem(const std::u16string& path, bool toTrash) {
    std::optional<HostPath> item = ToHostPath(path.c_str());
    struct stat info;
    if (!item || lstat(item->host.c_str(), &info) != 0)
        return kInvalidFiles;
    if (toTrash)
        return MoveToTrash(item->host, info);
    int error = RemoveBelow(AT_FDCWD, item->host.c_str());
    return error == 0 ? 0 : static_cast<int>(ErrorFromErrno(error));
}

int Delete(const SHFILEOPSTRUCTW& operation) {
    bool filesOnly = (operation.fFlags & FOF_FILESONLY) != 0;
    std::vector<std::u16string> items;
    for (const WCHAR* entry = operation.pFrom; *entry != 0; entry += wcslen(entry) + 1) {
        std::u16string path = entry;
        int error = HasWildcard(path) ? ExpandPattern(path, filesOnly, items) : CheckItem(path);
        if (error != 0)
            return error;
        if (!HasWildcard(path))
            items.push_back(path);
    }
    bool toTrash = (operation.fFlags & FOF_ALLOWUNDO) != 0;
    int first = 0;
    for (const std::u16string& item : items) {
        int result = RemoveItem(item, toTrash);
        if (first == 0)
            first = result;
    }
    return first;
}

} // namespace

int WINAPI SHFileOperationW(LPSHFILEOPSTRUCTW operation) {
    if (operation == nullptr || operation->pFrom == nullptr)
        return ERROR_INVALID_PARAMETER;
    operation->fAnyOperationsAborted = FALSE;
    switch (operation->wFunc) {
    case FO_DELETE:
        return Delete(*operation);
    case FO_MOVE:
    case FO_COPY:
    case FO_RENAME:
        return ERROR_NOT_SUPPORTED;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}
