#include <io.h>
#include <shlobj.h>
#include <GlobalFunc.h>

namespace {

constexpr ULONGLONG kLowSpaceBytes = 500000000; // decimal, not 512 MiB

// A failed query leaves the folder part empty; callers build on it all the same.
CString SpecialFolder(int folder, BOOL create) {
    WCHAR path[MAX_PATH + 1] = {};
    SHGetSpecialFolderPathW(nullptr, path, folder, create);
    return path;
}

CString MediaFolder(int preferred, const WCHAR* fallbackName) {
    CString folder = SpecialFolder(preferred, TRUE);
    if (_waccess(folder, 0) != -1)
        return folder + TEXT("\\");
    CString fallback = SpecialFolder(CSIDL_PERSONAL, TRUE) + TEXT("\\") + fallbackName + TEXT("\\");
    CGlobalFunc::CreateParentPath(fallback, 1);
    return fallback;
}

} // namespace

CString CGlobalFunc::GetRunDir() {
    WCHAR name[256] = {};
    GetModuleFileNameW(AfxGetModuleState()->m_hCurrentInstanceHandle, name, 256);
    CString path(name);
    return path.Left(path.ReverseFind(TEXT('\\')) + 1);
}

CString CGlobalFunc::GetAppPath() {
    // Nothing is created: a caller that writes there makes the folders itself.
    return SpecialFolder(CSIDL_APPDATA, FALSE) + TEXT("\\") + TEXT("Zorvan\\") + TEXT("Teloria 5") +
           TEXT("\\");
}

CString CGlobalFunc::GetDocumentPath() {
    return SpecialFolder(CSIDL_PERSONAL, FALSE) + TEXT("\\");
}

CString CGlobalFunc::GetDocumentPhotoPath() {
    return MediaFolder(CSIDL_MYPICTURES, TEXT("My Pictures"));
}

CString CGlobalFunc::GetDocumentMoviePath() {
    return MediaFolder(CSIDL_MYVIDEO, TEXT("My Videos"));
}

CString CGlobalFunc::GetDocumentMusicPath() {
    return MediaFolder(CSIDL_MYMUSIC, TEXT("My Music"));
}

CString CGlobalFunc::GetDocumentMyArtPath() {
    CString folder = SpecialFolder(CSIDL_PERSONAL, TRUE) + TEXT("\\") + TEXT("My Art") + TEXT("\\");
    CreateParentPath(folder, 1); // an existing folder stays as it is
    return folder;
}

int CGlobalFunc::IsEmptySpace() {
    CString drive = GetRunDir();
    int slash = drive.Find(TEXT('\\'));
    if (slash >= 0)
        drive = drive.Left(slash);
    ULARGE_INTEGER freeToCaller, total, totalFree;
    freeToCaller.QuadPart = total.QuadPart = totalFree.QuadPart = 0;
    // A drive whose free space cannot be read is not reported as short of space.
    if (!GetDiskFreeSpaceExW(drive, &freeToCaller, &total, &totalFree))
        return 0;
    return freeToCaller.QuadPart < kLowSpaceBytes ? 1 : 0;
}
