#include <algorithm>
#include <io.h>
#include <optional>
#include <GlobalFunc.h>
#include <shellapi.h>

namespace {

// Each buffer holds a list of one path: the path, its zero and the zero that ends the list.
// Longer paths are refused.
constexpr size_t kDeleteBuffer = 1024;
constexpr size_t kRecycleBuffer = 262;

constexpr FILEOP_FLAGS kDeleteFlags = FOF_NOERRORUI | FOF_FILESONLY | FOF_NOCONFIRMATION;
constexpr FILEOP_FLAGS kRecycleFlags = FOF_NOERRORUI | FOF_NOCONFIRMATION | FOF_SILENT;

// What Windows knows a file or folder by: its volume and its index there.
struct Identity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> IdentityOf(HANDLE item) {
    BY_HANDLE_FILE_INFORMATION information;
    if (item == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(item, &information))
        return std::nullopt;
    return Identity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                    information.nFileIndexLow};
}

HANDLE OpenFolder(const CString& folder, DWORD share) {
    return CreateFileW(folder, FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Whether `folder` still leads to the folder of `identity`.
bool StillTheFolder(const CString& folder, const Identity& identity) {
    HANDLE now = OpenFolder(folder, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    bool same = IdentityOf(now) == identity;
    if (now != INVALID_HANDLE_VALUE)
        CloseHandle(now);
    return same;
}

int ShellDelete(const WCHAR* list, FILEOP_FLAGS flags) {
    SHFILEOPSTRUCTW operation = {};
    operation.hwnd = nullptr;
    operation.wFunc = FO_DELETE;
    operation.pFrom = list;
    operation.pTo = nullptr;
    operation.fFlags = flags;
    return SHFileOperationW(&operation);
}

} // namespace

int CGlobalFunc::DeleteFileW(CString path) {
    if (static_cast<size_t>(path.GetLength()) > kDeleteBuffer - 2)
        return 0;
    if (_waccess(path, 0) == -1)
        return 0;
    WCHAR list[kDeleteBuffer] = {};
    std::copy_n(path.GetString(), path.GetLength(), list);
    // A single named item, not a wildcard: FOF_FILESONLY does not keep a folder from going.
    ShellDelete(list, kDeleteFlags);
    return 1;
}

int CGlobalFunc::RecycleFile(WCHAR* path, bool permanently) {
    size_t length = 0;
    while (length < kRecycleBuffer - 1 && path[length] != 0)
        ++length;
    if (length > kRecycleBuffer - 2)
        return ERROR_FILENAME_EXCED_RANGE;
    WCHAR list[kRecycleBuffer] = {};
    std::copy_n(path, length, list);
    list[length] = 0;
    list[length + 1] = 0;
    FILEOP_FLAGS flags = kRecycleFlags;
    if (permanently)
        flags &= ~FOF_ALLOWUNDO;
    else
        flags |= FOF_ALLOWUNDO;
    return ShellDelete(list, flags);
}

int CGlobalFunc::DeleteDirectory(CString folder, int removeFolder) {
    if (_waccess(folder, 0) == -1)
        return 0;
    // Held open without FILE_SHARE_DELETE, the folder cannot be renamed or replaced while it is
    // emptied. Should it be replaced all the same (a platform may not keep it in place), every
    // removal first checks that the path still leads to it, and the emptying stops otherwise:
    // entries of a folder put in its place are never removed.
    HANDLE held = OpenFolder(folder, FILE_SHARE_READ | FILE_SHARE_WRITE);
    std::optional<Identity> identity = IdentityOf(held);
    CFileFind finder;
    BOOL more = finder.FindFile(folder + TEXT("\\*.*"));
    while (more) {
        more = finder.FindNextFile();
        CString entry = finder.GetFilePath();
        if (finder.IsDots())
            continue;
        if (identity && !StillTheFolder(folder, *identity))
            break;
        DeleteFileW(entry);
    }
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    // Fails harmlessly when something was left behind.
    if (removeFolder)
        RemoveDirectoryW(folder);
    finder.Close();
    return 1;
}
