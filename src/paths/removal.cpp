#include <algorithm>
#include <io.h>
#include <GlobalFunc.h>
#include <shellapi.h>

namespace {

// Each buffer holds a list of one path: the path, its zero and the zero that ends the list.
// Longer paths are refused.
constexpr size_t kDeleteBuffer = 1024;
constexpr size_t kRecycleBuffer = 262;

constexpr FILEOP_FLAGS kDeleteFlags = FOF_NOERRORUI | FOF_FILESONLY | FOF_NOCONFIRMATION;
constexpr FILEOP_FLAGS kRecycleFlags = FOF_NOERRORUI | FOF_NOCONFIRMATION | FOF_SILENT;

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
    CFileFind finder;
    BOOL more = finder.FindFile(folder + TEXT("\\*.*"));
    while (more) {
        more = finder.FindNextFile();
        CString entry = finder.GetFilePath();
        if (!finder.IsDots())
            DeleteFileW(entry);
    }
    // Fails harmlessly when something was left behind.
    if (removeFolder)
        RemoveDirectoryW(folder);
    finder.Close();
    return 1;
}
