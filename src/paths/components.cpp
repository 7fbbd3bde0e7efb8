#include <GlobalFunc.h>

CString CGlobalFunc::FindFilename(const CString& path, int withExtension) {
    int slash = path.ReverseFind(TEXT('\\'));
    if (withExtension)
        return path.Mid(slash + 1);
    // No full stop, or one before the last backslash, makes the count negative: empty.
    int dot = path.ReverseFind(TEXT('.'));
    return path.Mid(slash + 1, dot - slash - 1);
}

CString CGlobalFunc::FindExtension(const CString& path) {
    // The search does not stop at a backslash: the extension of 'a.b\c' is 'b\c'.
    int dot = path.ReverseFind(TEXT('.'));
    return dot < 0 ? CString() : path.Mid(dot + 1);
}

CString CGlobalFunc::FindFilesPath(const CString& path, int withBackslash) {
    int slash = path.ReverseFind(TEXT('\\'));
    return path.Left(withBackslash ? slash + 1 : slash);
}

CString CGlobalFunc::VerifyFilePathName(CString path, int maxLength) {
    if (path.GetLength() <= maxLength)
        return path;
    // The reserve of 4 is for a dot and a three-letter extension; without a dot nothing changes.
    int dot = path.ReverseFind(TEXT('.'));
    int stemLength = maxLength > 4 ? maxLength - 4 : 0; // Left would clamp it, but not INT_MIN - 4
    return path.Left(dot).Left(stemLength) + path.Right(path.GetLength() - dot);
}

void CGlobalFunc::GetParentPath(CString path, CString& parent, int withBackslash) {
    if (path.IsEmpty())
        return;
    parent = path.Left(path.ReverseFind(TEXT('\\')));
    if (parent.IsEmpty())
        return;
    if (withBackslash) {
        if (parent[parent.GetLength() - 1] != TEXT('\\'))
            parent += TEXT('\\');
    } else {
        parent.TrimRight(TEXT('\\')); // only doubled backslashes leave one at the end
    }
}

void CGlobalFunc::CreateParentPath(CString path, int levels) {
    CStringArray collected;
    collected.Add(path);
    // Cutting an empty path gives an empty path again, so the walk stops there.
    for (int level = 0; level < levels && !collected[collected.GetUpperBound()].IsEmpty();
         ++level) {
        const CString& last = collected[collected.GetUpperBound()];
        collected.Add(last.Left(last.ReverseFind(TEXT('\\'))));
    }
    // Outermost first; a folder that exists already or cannot be made is not an error here.
    for (INT_PTR i = collected.GetUpperBound(); i >= 0; --i)
        CreateDirectoryW(collected[i], nullptr);
}

int CGlobalFunc::TokenString(CString&, CStringArray&, CString) {
    return 0;
}
