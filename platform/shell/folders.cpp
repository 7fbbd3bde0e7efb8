/*
 * Turns a CSIDL folder number into a host folder and hands it back as a Windows path. The data
 * folder comes from the prefix code, the others from the user's XDG settings, which are read again
 * at each call. The exported function then checks that the folder exists, or makes it on request,
 * before it converts the path.
 */
#include <cstdlib>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>
#include <shlobj.h>
#include "errors.h"
#include "hostpath.h"
#include "prefix.h"
#include "text.h"

using namespace platform;

namespace {

// A relative or empty value counts as unset, so the result does not depend on the current folder.
std::string XdgBase(const char* variable, const char* fallback) {
    const char* value = getenv(variable);
    return value != nullptr && *value == '/' ? value : HomeFolder() + "/" + fallback;
}

// The value of XDG_<name>_DIR in user-dirs.dirs ("$HOME/..." or an absolute path); where the
// file names none, as on a system that never ran xdg-user-dirs-update, the folder of that name
// in the home folder, as that program would make it. Windows knows these folders always.
std::optional<std::string> UserDir(const std::string& name, const char* standard) {
    // If the file cannot be opened, the loop reads nothing and the standard name is used.
    std::ifstream file(XdgBase("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    std::string key = "XDG_" + name + "_DIR=";
    std::string line;
    std::optional<std::string> found;
    while (std::getline(file, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        if (value.size() < 2 || value.front() != '"' || value.find('"', 1) == std::string::npos)
            continue;
        // For "$HOME/Docs" in quotes the closing quote is at 11, so ten characters from 1 are
        // kept.
        value = value.substr(1, value.find('"', 1) - 1);
        if (value.rfind("$HOME", 0) == 0)
            value = HomeFolder() + value.substr(5);
        else if (value.empty() || value[0] != '/')
            continue;
        // Without this, "$HOME/" would not equal the home folder in the test for a disabled one; a
        // lone "/" stays.
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        // No break here: the last valid line wins.
        found = value;
    }
    if (!found)
        return HomeFolder() + "/" + standard;
    if (*found == HomeFolder())
        return std::nullopt; // a folder set to the home folder is disabled
    return found;
}

std::optional<std::string> SpecialFolder(int folder) {
    switch (folder) {
    case CSIDL_APPDATA:
        return DataHome();
    case CSIDL_PERSONAL:
        return UserDir("DOCUMENTS", "Documents");
    case CSIDL_MYPICTURES:
        return UserDir("PICTURES", "Pictures");
    case CSIDL_MYVIDEO:
        return UserDir("VIDEOS", "Videos");
    case CSIDL_MYMUSIC:
        return UserDir("MUSIC", "Music");
    default:
        return std::nullopt;
    }
}

} // namespace

BOOL WINAPI SHGetSpecialFolderPathW(HWND, LPWSTR path, int folder, BOOL create) {
    if (path == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    path[0] = 0;
    create = create || (folder & CSIDL_FLAG_CREATE);
    // The flag is masked out, or no case would match.
    std::optional<std::string> host = SpecialFolder(folder & ~CSIDL_FLAG_CREATE);
    // Reached for an unsupported number and for a disabled folder alike.
    if (!host)
        return Fail(ERROR_FILE_NOT_FOUND);
    struct stat info;
    if (stat(host->c_str(), &info) != 0 && (!create || !MakeHostFolders(*host, 0755)))
        return Fail(ERROR_FILE_NOT_FOUND);
    std::u16string windows = ToWindowsPath(*host);
    // The terminating null needs room too, so 259 characters is the longest path accepted.
    if (windows.empty() || windows.size() >= MAX_PATH)
        return Fail(ERROR_FILE_NOT_FOUND);
    CopyToBuffer(windows, path, MAX_PATH);
    return TRUE;
}
