// Shell folders. On Linux they are the user's XDG folders (user-dirs.dirs) and
// $XDG_DATA_HOME, as Windows paths on the drive that maps /.
#pragma once

#include "windef.h"
#include "fileapi.h" // SECURITY_ATTRIBUTES

#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_MYMUSIC 0x000d
#define CSIDL_MYVIDEO 0x000e
#define CSIDL_APPDATA 0x001a
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_FLAG_CREATE 0x8000

// A folder that XDG does not define (or sets to the home folder itself, which means disabled)
// is a failed query.
PLATFORM_API BOOL WINAPI SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create);

// Makes a folder and every folder above it that is missing. ERROR_ALREADY_EXISTS when an item
// is there, ERROR_BAD_PATHNAME for a path that is not a full one; no window is ever shown.
PLATFORM_API int WINAPI SHCreateDirectoryExW(HWND window, LPCWSTR path,
                                             const SECURITY_ATTRIBUTES* security);
