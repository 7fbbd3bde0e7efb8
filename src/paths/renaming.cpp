#include <cstdio>
#include <io.h>
#include <GlobalFunc.h>

namespace {

// Only one file per folder carries it at a time.
constexpr WCHAR kFixedMarker[] = TEXT("_4151_mllr_193_.");

bool Exists(const CString& path) {
    return _waccess(path, 0) != -1;
}

} // namespace

int CGlobalFunc::MakeFixRenameFile(CString& path, CString& fixedPath) {
    if (!Exists(path))
        return 0;
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    int slash = path.ReverseFind(TEXT('\\'));
    if (slash < 0)
        return 0;
    // The extension of the name alone: a full stop in a folder name must not send the fixed
    // name into another folder.
    fixedPath = path.Left(slash + 1) + kFixedMarker + FindExtension(path.Mid(slash + 1));
    // A file that already carries the fixed name is that name's earlier holder, unless it is
    // the very file asked for: deleting that one would lose it.
    if (path.CompareNoCase(fixedPath) == 0)
        return Exists(fixedPath) ? 1 : 0;
    if (Exists(fixedPath)) {
        SetFileAttributesW(fixedPath, FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(fixedPath);
    }
    _wrename(path, fixedPath);
    return Exists(fixedPath) ? 1 : 0;
}

int CGlobalFunc::RestoreFixRenameFile(CString& earlierPath, CString& fixedPath) {
    if (!Exists(fixedPath))
        return 0;
    SetFileAttributesW(fixedPath, FILE_ATTRIBUTE_NORMAL);
    // An existing file under the earlier name makes the rename fail but still counts.
    _wrename(fixedPath, earlierPath);
    return Exists(earlierPath) ? 1 : 0;
}

int CGlobalFunc::GetOriginalFileName(CString tag, CString path, CString& derivedPath,
                                     int makeCopy) {
    tag.Remove(TEXT('!'));
    tag.Replace(TEXT('?'), TEXT('_'));
    derivedPath = path.Left(path.ReverseFind(TEXT('.'))) + tag;
    if (!Exists(path))
        return 0;
    if (!Exists(derivedPath)) {
        if (!makeCopy)
            return 0;
        CopyFileW(path, derivedPath, TRUE);
        SetFileAttributesW(derivedPath, FILE_ATTRIBUTE_HIDDEN);
        // A copy that could not be made is no success.
        return Exists(derivedPath) ? 1 : 0;
    }
    if (makeCopy)
        SetFileAttributesW(derivedPath, FILE_ATTRIBUTE_HIDDEN);
    return 1;
}
