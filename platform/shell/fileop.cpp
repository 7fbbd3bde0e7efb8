// The shell's file operations. Deleting, a folder goes with its whole tree; the tree is walked
// through open folders with the *at calls, so a symbolic link inside it is removed as a link and
// never followed, even when it is swapped in while the walk runs. Read-only and hidden items go
// too, as the Windows shell deletes them when it is told not to ask. Copying and moving answer
// every question the shell would ask with yes: a file in the way is replaced (into the trash
// under FOF_ALLOWUNDO), a folder in the way takes the content.
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <windows.h>
#include <shlobj.h>
#include "errors.h"
#include "files.h"
#include "hostpath.h"
#include "trash.h"

using namespace platform;

namespace {

constexpr int kRootFolder = 0x74;   // DE_ROOTDIR
constexpr int kInvalidFiles = 0x7C; // DE_INVALIDFILES
constexpr int kSameFile = 0x71;     // DE_SAMEFILE
constexpr int kIntoItself = 0x76;   // DE_DESTSUBTREE
// What the shell answers when a source to copy, move or rename is not there.
constexpr int kUnknownSource = 0x402;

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
    HostAt at = ResolveHeld(item->host);
    int error = RemoveBelow(at.folder, at.name.c_str());
    return error == 0 ? 0 : static_cast<int>(ErrorFromErrno(error));
}

// The items a list names, every one checked before anything is done: each path, or what the
// wildcard in its last element matches. `patterns` tells whether an entry held a wildcard.
int Collect(PCZZWSTR list, bool filesOnly, std::vector<std::u16string>& items, bool& patterns) {
    patterns = false;
    for (const WCHAR* entry = list; *entry != 0; entry += wcslen(entry) + 1) {
        std::u16string path = entry;
        bool pattern = HasWildcard(path);
        patterns = patterns || pattern;
        int error = pattern ? ExpandPattern(path, filesOnly, items) : CheckItem(path);
        if (error != 0)
            return error;
        if (!pattern)
            items.push_back(path);
    }
    return 0;
}

std::vector<std::u16string> Entries(PCZZWSTR list) {
    std::vector<std::u16string> entries;
    for (const WCHAR* entry = list; entry != nullptr && *entry != 0; entry += wcslen(entry) + 1)
        entries.emplace_back(entry);
    return entries;
}

int Delete(const SHFILEOPSTRUCTW& operation) {
    std::vector<std::u16string> items;
    bool patterns;
    if (int error =
            Collect(operation.pFrom, (operation.fFlags & FOF_FILESONLY) != 0, items, patterns);
        error != 0)
        return error;
    bool toTrash = (operation.fFlags & FOF_ALLOWUNDO) != 0;
    int first = 0;
    for (const std::u16string& item : items) {
        int result = RemoveItem(item, toTrash);
        if (first == 0)
            first = result;
    }
    return first;
}

DWORD AttributesOf(const std::u16string& path) {
    return GetFileAttributesW(path.c_str());
}

bool Exists(const std::u16string& path) {
    return AttributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::u16string& path) {
    DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::u16string LastElement(const std::u16string& path) {
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

int LastError() {
    return static_cast<int>(GetLastError());
}

// Runs `step` on the name of each item in `folder`; the first error it returns, or 0.
template <typename Step> int ForEachChild(const std::u16string& folder, Step step) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + u"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int first = 0;
    do {
        std::u16string name = found.cFileName;
        int error = name == u"." || name == u".." ? 0 : step(u'\\' + name);
        if (first == 0)
            first = error;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return first;
}

// Makes room for a file at `target`: a file there goes (into the trash under FOF_ALLOWUNDO);
// a folder there stays, and the file cannot be put in its place.
int ReplaceFile(const std::u16string& target, bool toTrash) {
    if (!Exists(target))
        return 0;
    return IsFolder(target) ? ERROR_ALREADY_EXISTS : RemoveItem(target, toTrash);
}

// Copies a file, a symbolic link (as a link) or a folder with its tree; a folder already at
// `target` takes the content.
int CopyTree(const std::u16string& source, const std::u16string& target, bool toTrash) {
    DWORD attributes = AttributesOf(source);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (int error = ReplaceFile(target, toTrash); error != 0)
            return error;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        std::optional<HostPath> from = ToHostPath(source.c_str()), to = ToHostPath(target.c_str());
        char link[4096];
        ssize_t length = from ? readlink(from->host.c_str(), link, sizeof link - 1) : -1;
        if (!to || length < 0)
            return kInvalidFiles;
        link[length] = 0;
        return symlink(link, to->host.c_str()) == 0 ? 0 : static_cast<int>(ErrorFromErrno(errno));
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return CopyFileW(source.c_str(), target.c_str(), FALSE) ? 0 : LastError();
    if (!IsFolder(target) && !CreateDirectoryW(target.c_str(), nullptr))
        return LastError();
    int first = ForEachChild(source, [&](const std::u16string& child) {
        return CopyTree(source + child, target + child, toTrash);
    });
    SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_DIRECTORY);
    return first;
}

// Moves an item; a folder already at `target` takes the content, and a folder that cannot be
// renamed there (another volume) is copied and removed.
int MoveTree(const std::u16string& source, const std::u16string& target, bool toTrash) {
    if (IsFolder(source) && IsFolder(target)) {
        int first = ForEachChild(source, [&](const std::u16string& child) {
            return MoveTree(source + child, target + child, toTrash);
        });
        return first != 0 ? first : RemoveDirectoryW(source.c_str()) ? 0 : LastError();
    }
    if (!IsFolder(source)) {
        if (int error = ReplaceFile(target, toTrash); error != 0)
            return error;
    }
    if (MoveFileW(source.c_str(), target.c_str()))
        return 0;
    if (GetLastError() != ERROR_NOT_SAME_DEVICE)
        return LastError();
    int error = CopyTree(source, target, toTrash);
    return error != 0 ? error : RemoveItem(source, false);
}

struct Transfer {
    std::u16string source;
    std::u16string target;
};

// Why a transfer cannot be made, or 0: an item onto itself, a folder into its own tree, a file
// and a folder in each other's way.
int CheckTransfer(const Transfer& transfer) {
    std::optional<HostPath> from = ToHostPath(transfer.source.c_str());
    std::optional<HostPath> to = ToHostPath(transfer.target.c_str());
    if (!from || !to)
        return kInvalidFiles;
    if (from->host == to->host)
        return kSameFile;
    if (IsFolder(transfer.source) &&
        to->host.compare(0, from->host.size() + 1, from->host + "/") == 0)
        return kIntoItself;
    if (Exists(transfer.target) && IsFolder(transfer.target) != IsFolder(transfer.source))
        return ERROR_ALREADY_EXISTS;
    return 0;
}

int CopyOrMove(const SHFILEOPSTRUCTW& operation, bool move) {
    std::vector<std::u16string> sources;
    bool patterns;
    int error =
        Collect(operation.pFrom, (operation.fFlags & FOF_FILESONLY) != 0, sources, patterns);
    if (error == ERROR_FILE_NOT_FOUND || error == kInvalidFiles)
        return kUnknownSource;
    if (error != 0)
        return error;
    std::vector<std::u16string> targets = Entries(operation.pTo);
    bool multiple = (operation.fFlags & FOF_MULTIDESTFILES) != 0 && targets.size() > 1;
    if (targets.empty() || (multiple && targets.size() != sources.size()))
        return ERROR_INVALID_PARAMETER;
    // One destination is a folder to put the items in when it is one, or when there are
    // several items; else it is the new name of the one item.
    bool intoFolder = !multiple && (IsFolder(targets[0]) || sources.size() > 1 || patterns);
    std::vector<Transfer> transfers;
    for (size_t i = 0; i < sources.size(); ++i) {
        std::u16string target = multiple ? targets[i] : targets[0];
        if (intoFolder)
            target += u'\\' + LastElement(sources[i]);
        transfers.push_back({sources[i], target});
        if (int refused = CheckTransfer(transfers.back()); refused != 0)
            return refused;
    }
    if (intoFolder && !IsFolder(targets[0])) {
        if (int made = SHCreateDirectoryExW(nullptr, targets[0].c_str(), nullptr); made != 0)
            return made;
    }
    bool toTrash = (operation.fFlags & FOF_ALLOWUNDO) != 0;
    int first = 0;
    for (const Transfer& transfer : transfers) {
        int result = move ? MoveTree(transfer.source, transfer.target, toTrash)
                          : CopyTree(transfer.source, transfer.target, toTrash);
        if (first == 0)
            first = result;
    }
    return first;
}

// One item gets a new name, in its own folder when the name has no folder; nothing is
// replaced.
int Rename(const SHFILEOPSTRUCTW& operation) {
    std::vector<std::u16string> sources = Entries(operation.pFrom);
    std::vector<std::u16string> targets = Entries(operation.pTo);
    if (sources.size() != 1 || HasWildcard(sources[0]))
        return ERROR_GEN_FAILURE;
    if (targets.empty())
        return ERROR_INVALID_PARAMETER;
    int error = CheckItem(sources[0]);
    if (error == ERROR_FILE_NOT_FOUND || error == kInvalidFiles)
        return kUnknownSource;
    if (error != 0)
        return error;
    std::u16string target = targets[0];
    if (target.find_first_of(u"\\/:") == std::u16string::npos) {
        size_t slash = sources[0].find_last_of(u"\\/");
        target = (slash == std::u16string::npos ? u"" : sources[0].substr(0, slash + 1)) + target;
    }
    if (Exists(target))
        return ERROR_ALREADY_EXISTS;
    return MoveFileW(sources[0].c_str(), target.c_str()) ? 0 : LastError();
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
        return CopyOrMove(*operation, true);
    case FO_COPY:
        return CopyOrMove(*operation, false);
    case FO_RENAME:
        return Rename(*operation);
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

int WINAPI SHCreateDirectoryExW(HWND, LPCWSTR path, const SECURITY_ATTRIBUTES* security) {
    // Only a full path: a drive's, a rooted one or a network one.
    bool full = path != nullptr &&
                ((path[0] != 0 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/')) ||
                 path[0] == u'\\' || path[0] == u'/');
    if (!full)
        return ERROR_BAD_PATHNAME;
    std::u16string text = path;
    if (Exists(text))
        return ERROR_ALREADY_EXISTS;
    for (size_t at = text.find_first_not_of(u"\\/", text[1] == u':' ? 3 : 0);
         at != std::u16string::npos && at < text.size();) {
        size_t end = text.find_first_of(u"\\/", at);
        std::u16string prefix = text.substr(0, end);
        if (!Exists(prefix) &&
            !CreateDirectoryW(prefix.c_str(), const_cast<LPSECURITY_ATTRIBUTES>(security)))
            return LastError();
        at = end == std::u16string::npos ? end : text.find_first_not_of(u"\\/", end);
    }
    return ERROR_SUCCESS;
}
