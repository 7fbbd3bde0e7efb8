// The freedesktop.org trash, in its version 1.0. An item on the file system of
// the home trash ($XDG_DATA_HOME/Trash) goes there under its absolute path. An item on another
// mount goes to the trash of that mount's top folder under a path relative to it:
// $topdir/.Trash/$uid when an administrator has made $topdir/.Trash a sticky folder that is no
// link, else $topdir/.Trash-$uid.
//
// The info file is made exclusively and written out before the item is renamed into files/,
// and removed again when the rename fails, so an interruption at any moment leaves the item
// where it was or in the trash with its info file. Items are only ever renamed, never copied,
// so nothing is deleted in place of being trashed.
#include "trash.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <windows.h>
#include "errors.h"
#include "files.h"
#include "hostpath.h"
#include "prefix.h"

namespace platform {
namespace {

constexpr size_t kNameRoom = 255 - (sizeof ".trashinfo" - 1);
constexpr int kAttempts = 1000000;

struct Trash {
    std::string folder; // holds files/ and info/
    std::string top;    // the folder that info paths are relative to; empty for absolute paths
};

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Parent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Made with mode 0700 when missing; an existing one must be a real folder of this user.
bool UsableFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
        errno = EACCES;
        return false;
    }
    return true;
}

bool Prepare(const Trash& trash) {
    return UsableFolder(trash.folder) && UsableFolder(trash.folder + "/files") &&
           UsableFolder(trash.folder + "/info");
}

// The highest ancestor of `folder` on the same device: the top folder of its mount.
std::string TopFolder(std::string folder, dev_t device) {
    while (folder != "/") {
        std::string parent = Parent(folder);
        struct stat info;
        if (stat(parent.c_str(), &info) != 0 || info.st_dev != device)
            break;
        folder = parent;
    }
    return folder;
}

Trash FindTrash(const std::string& folder, dev_t device) {
    std::string data = DataHome();
    MakeHostFolders(data, 0700);
    struct stat info;
    if (stat(data.c_str(), &info) == 0 && info.st_dev == device)
        return Trash{Join(data, "Trash"), ""};
    std::string top = TopFolder(folder, device);
    std::string uid = std::to_string(getuid());
    std::string shared = Join(top, ".Trash");
    if (lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)) {
        Trash trash{Join(shared, uid), top};
        if (Prepare(trash))
            return trash;
    }
    return Trash{Join(top, ".Trash-" + uid), top};
}

// Cuts a UTF-8 text to at most `size` bytes without splitting a character.
void CutUtf8(std::string& text, size_t size) {
    if (text.size() <= size)
        return;
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
        --size;
    text.resize(size);
}

// The name in files/: the item's own for the first attempt, then "stem.2.ext" and on, short
// enough to take the ".trashinfo" suffix in info/.
std::string TrashName(const std::string& name, int attempt) {
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        dot = name.size();
    std::string stem = name.substr(0, dot);
    std::string extension = name.substr(dot);
    std::string number;
    if (attempt > 1)
        number.append(".").append(std::to_string(attempt));
    if (extension.size() + number.size() >= kNameRoom)
        extension.clear();
    CutUtf8(stem, kNameRoom - extension.size() - number.size());
    return stem + number + extension;
}

std::string Escape(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string InfoText(const std::string& item, const Trash& trash) {
    std::string path = item;
    if (!trash.top.empty())
        path = trash.top == "/" ? item.substr(1) : item.substr(trash.top.size() + 1);
    time_t now = time(nullptr);
    struct tm local;
    char date[32];
    localtime_r(&now, &local);
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + Escape(path) + "\nDeletionDate=" + date + "\n";
}

bool WriteAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno != EINTR)
            return false;
        done += put > 0 ? static_cast<size_t>(put) : 0;
    }
    return true;
}

} // namespace

int MoveToTrash(const std::string& host, const struct stat& info) {
    std::string name = host.substr(host.find_last_of('/') + 1);
    char resolved[PATH_MAX];
    if (realpath(Parent(host).c_str(), resolved) == nullptr)
        return static_cast<int>(ErrorFromErrno(errno));
    std::string item = Join(resolved, name);
    Trash trash = FindTrash(resolved, info.st_dev);
    if (!Prepare(trash))
        return static_cast<int>(ErrorFromErrno(errno));
    std::string text = InfoText(item, trash);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        std::string entry = TrashName(name, attempt);
        std::string infoFile = trash.folder + "/info/" + entry + ".trashinfo";
        std::string target = trash.folder + "/files/" + entry;
        int fd = open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return static_cast<int>(ErrorFromErrno(errno));
        struct stat stray; // an entry of files/ without its info file keeps its name
        if (lstat(target.c_str(), &stray) == 0) {
            close(fd);
            unlink(infoFile.c_str());
            continue;
        }
        bool written = WriteAll(fd, text) && fsync(fd) == 0;
        int error = errno;
        if (close(fd) != 0 && written) {
            written = false;
            error = errno;
        }
        if (written) {
            if (RenameWithoutReplacing(host, target) == 0)
                return 0;
            error = errno;
        }
        unlink(infoFile.c_str());
        if (error != EEXIST)
            return static_cast<int>(ErrorFromErrno(error));
    }
    return ERROR_FILE_EXISTS;
}

} // namespace platform
