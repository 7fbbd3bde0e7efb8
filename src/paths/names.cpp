#include <climits>
#include <GlobalFunc.h>

namespace {

// A name is taken when a search for it finds anything, file or folder; wildcards in the name
// act as wildcards.
bool IsTaken(const CString& path) {
    CFileFind finder;
    BOOL found = finder.FindFile(path);
    finder.Close();
    return found != FALSE;
}

} // namespace

int CGlobalFunc::IsExistFileName(const CString& folder, const CString& name,
                                 const CString& extension) {
    CString path;
    path.Format(TEXT("%s%s.%s"), folder.GetString(), name.GetString(), extension.GetString());
    return IsTaken(path) ? 1 : 0;
}

CString CGlobalFunc::GetNextFileName(CString wantedPath) {
    int slash = wantedPath.ReverseFind(TEXT('\\'));
    CString folder = wantedPath.Left(slash);
    CString fileName = wantedPath.Mid(slash + 1);
    // Without a full stop the whole name counts as the extension and the stem is empty.
    int dot = fileName.ReverseFind(TEXT('.'));
    CString extension = fileName.Mid(dot + 1);
    CString stem = fileName.Left(dot);
    CString candidate;
    // The counter cannot pass INT_MAX; a folder holding every number gives an empty result.
    for (int n = 1; n < INT_MAX; ++n) {
        CString numbered;
        numbered.Format(TEXT("%s(%d)"), stem.GetString(), n);
        candidate.Format(TEXT("%s\\%s.%s"), folder.GetString(), numbered.GetString(),
                         extension.GetString());
        if (!IsTaken(candidate))
            return candidate;
    }
    return CString();
}

CString CGlobalFunc::GetUniqueName(const CString& folder, const CString& base,
                                   const CString& extension, int& counter) {
    // The counter must be able to hold one more than the number handed out.
    while (counter < INT_MAX) {
        int n = counter;
        counter = n + 1;
        CString name;
        name.Format(TEXT("%s_%03d.%s"), base.GetString(), n, extension.GetString());
        if (!IsTaken(folder + name))
            return name;
    }
    return CString();
}
