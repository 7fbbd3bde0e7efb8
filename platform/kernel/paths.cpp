#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>
#include "errors.h"
#include "hostpath.h"
#include "pathparts.h"
#include "prefix.h"
#include "text.h"

namespace platform {

namespace {

// The physical form of a path: the longest existing ancestor resolved, the rest appended.
std::string CanonicalHost(const std::string& path) {
    std::string normal = NormalizeHost(path);
    std::string existing = normal;
    std::string rest;
    for (;;) {
        std::unique_ptr<char, decltype(&free)> resolved(realpath(existing.c_str(), nullptr), &free);
        if (resolved != nullptr)
            return NormalizeHost(JoinHost(resolved.get(), rest));
        size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos || existing == "/")
            return normal;
        rest = rest.empty() ? existing.substr(slash + 1) : existing.substr(slash + 1) + "/" + rest;
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
}

// What a symbolic link holds, however long; nothing when `link` is no link.
std::optional<std::string> ReadLink(const std::string& link) {
    std::string target(256, '\0');
    for (;;) {
        ssize_t length = readlink(link.c_str(), target.data(), target.size());
        if (length < 0)
            return std::nullopt;
        if (static_cast<size_t>(length) < target.size()) {
            target.resize(static_cast<size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// Where drive `letter` (lower case) points, or nothing when it is not mapped.
std::optional<std::string> DriveTarget(const std::string& prefix, char letter) {
    std::string link = prefix + "/dosdevices/" + letter + ":";
    std::optional<std::string> path = ReadLink(link);
    if (!path) {
        struct stat info;
        if (stat(link.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return link;
        return std::nullopt;
    }
    if (path->empty())
        return std::nullopt;
    if ((*path)[0] != '/')
        path = prefix + "/dosdevices/" + *path;
    return NormalizeHost(*path);
}

WCHAR UpperDrive(WCHAR c) {
    return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c;
}

bool IsDriveLetter(WCHAR c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

constexpr char16_t kMappedCharacters = 0xF000;
constexpr char16_t kEscapedBytes = 0xDC00;

bool IsForbiddenInNames(char32_t c) {
    return (c > 0 && c < 0x20) || c == '"' || c == '*' || c == ':' || c == '<' || c == '>' ||
           c == '?' || c == '\\' || c == '|';
}

// The unpaired surrogate whose three bytes, as UTF-8 would write it, begin `bytes`, or 0. Those
// of U+DC80..U+DCFF are not taken: here they stand for single stray bytes.
char16_t LoneSurrogate(std::string_view bytes) {
    if (bytes.size() < 3 || static_cast<unsigned char>(bytes[0]) != 0xED ||
        (static_cast<unsigned char>(bytes[1]) & 0xE0) != 0xA0 ||
        (static_cast<unsigned char>(bytes[2]) & 0xC0) != 0x80)
        return 0;
    char16_t surrogate = static_cast<char16_t>(0xD000 | (bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F));
    bool escape = surrogate >= kEscapedBytes + 0x80 && surrogate <= kEscapedBytes + 0xFF;
    return escape ? 0 : surrogate;
}

// Splits `text` at `separator`, converts each part, and joins the parts with `joint`.
template <typename Out, typename In, typename Convert>
Out ConvertParts(In text, typename In::value_type separator, typename Out::value_type joint,
                 Convert convert) {
    Out out;
    for (size_t i = 0;;) {
        size_t end = text.find(separator, i);
        out += convert(text.substr(i, end == In::npos ? In::npos : end - i));
        if (end == In::npos)
            return out;
        out += joint;
        i = end + 1;
    }
}

// The drive links of one prefix, read once and again whenever dosdevices changes.
struct DriveTable {
    std::string prefix;
    struct stat devices = {}; // the dosdevices folder when the links were read
    bool settled = false;     // whether a later change is sure to show in its times
    std::optional<std::string> targets[26];
    std::string roots[26]; // the physical form of each target, for mapping host paths back
};

bool SameTimes(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool Before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Whether any change to dosdevices after `now` will show in its times. The times come from the
// kernel's coarse clock, cut to the file system's step: a change in the step of the last one
// leaves them as they were. A step of nanoseconds shows in the times; coarser steps (up to
// FAT's two seconds) leave their nanoseconds zero.
bool Settled(const struct stat& devices, const struct timespec& now) {
    const struct timespec& latest =
        Before(devices.st_mtim, devices.st_ctim) ? devices.st_ctim : devices.st_mtim;
    if (latest.tv_nsec == 0)
        return now.tv_sec - latest.tv_sec > 2;
    return Before(latest, now);
}

std::shared_ptr<const DriveTable> Drives() {
    static std::mutex mutex;
    static std::shared_ptr<const DriveTable> cached;
    std::string prefix = PrefixLocation();
    std::string devices = prefix + "/dosdevices";
    struct stat info = {};
    if (stat(devices.c_str(), &info) == 0) {
        std::lock_guard<std::mutex> lock(mutex);
        if (cached != nullptr && cached->settled && cached->prefix == prefix &&
            SameTimes(cached->devices, info))
            return cached;
    }
    PrefixPath(); // makes what is missing of the prefix
    auto table = std::make_shared<DriveTable>();
    table->prefix = prefix;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (stat(devices.c_str(), &table->devices) == 0)
        table->settled = Settled(table->devices, now);
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        std::optional<std::string>& target = table->targets[letter - 'a'];
        target = DriveTarget(prefix, letter);
        if (target)
            table->roots[letter - 'a'] = CanonicalHost(*target);
    }
    std::lock_guard<std::mutex> lock(mutex);
    cached = table;
    return table;
}

// The Windows form of a physical host path, on the drive with the longest matching root.
std::u16string WindowsPathOfPhysical(const std::string& path) {
    std::shared_ptr<const DriveTable> drives = Drives();
    char bestLetter = 0;
    size_t bestLength = 0;
    std::string bestRest;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (!drives->targets[letter - 'a'])
            continue;
        const std::string& root = drives->roots[letter - 'a'];
        bool matches = root == "/" || path == root || path.rfind(root + "/", 0) == 0;
        if (!matches || (bestLetter != 0 && root.size() <= bestLength))
            continue;
        bestLetter = letter;
        bestLength = root.size();
        bestRest =
            root == "/" ? path.substr(1) : path.substr(std::min(path.size(), root.size() + 1));
    }
    if (bestLetter == 0)
        return std::u16string();
    std::u16string windows{static_cast<WCHAR>(bestLetter - 'a' + 'A'), u':', u'\\'};
    if (bestRest.empty())
        return windows;
    return windows +
           ConvertParts<std::u16string>(std::string_view(bestRest), '/', u'\\', WindowsName);
}

std::u16string CurrentWindowsDirectory() {
    std::string folder = CurrentHostFolder();
    return folder.empty() ? std::u16string() : WindowsPathOfPhysical(folder);
}

// Windows drops trailing dots and spaces of a name: "a. " names "a".
std::u16string_view DropTrailingDotsAndSpaces(std::u16string_view name) {
    while (!name.empty() && (name.back() == u'.' || name.back() == u' '))
        name.remove_suffix(1);
    return name;
}

} // namespace

std::u16string FullWindowsPath(const WCHAR* path) {
    if (path == nullptr || *path == 0)
        return std::u16string();
    std::u16string text(path);
    for (WCHAR& c : text)
        if (c == u'/')
            c = u'\\';
    // "\\?\" and its NT form "\??\" take a path from the root of the drive they name, never
    // from the current drive; only drive paths are local files.
    if (text.rfind(u"\\\\?\\", 0) == 0 || text.rfind(u"\\??\\", 0) == 0) {
        if (text.size() < 6 || !IsDriveLetter(text[4]) || text[5] != u':' ||
            (text.size() > 6 && text[6] != u'\\'))
            return std::u16string();
        text.erase(0, 4);
        if (text.size() == 2)
            text += u'\\';
    }
    if (text.rfind(u"\\\\", 0) == 0)
        return std::u16string(); // UNC and device paths are not local files

    std::u16string base;
    std::u16string rest;
    if (text.size() >= 2 && IsDriveLetter(text[0]) && text[1] == u':') {
        WCHAR drive = UpperDrive(text[0]);
        rest = text.substr(2);
        if (rest.empty() || rest[0] != u'\\') {
            std::u16string current = CurrentWindowsDirectory();
            base = !current.empty() && UpperDrive(current[0]) == drive
                       ? current
                       : std::u16string{drive, u':', u'\\'};
        } else {
            base = std::u16string{drive, u':', u'\\'};
        }
    } else {
        std::u16string current = CurrentWindowsDirectory();
        if (current.size() < 2)
            return std::u16string();
        base = text[0] == u'\\' ? std::u16string{current[0], u':', u'\\'} : current;
        rest = text;
    }

    std::u16string whole = base.substr(3) + u"\\" + rest;
    std::u16string full = base.substr(0, 2);
    AppendParts(full, ResolvedParts(std::u16string_view(whole), u'\\', DropTrailingDotsAndSpaces),
                u'\\');
    if (full.size() == 2)
        full += u'\\';
    return full;
}

std::optional<HostPath> ToHostPath(const WCHAR* path) {
    std::u16string full = FullWindowsPath(path);
    if (full.empty()) {
        Fail(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    std::shared_ptr<const DriveTable> drives = Drives();
    const std::optional<std::string>& target = drives->targets[full[0] - u'A'];
    if (!target) {
        Fail(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    std::string host = *target;
    std::u16string_view tail = std::u16string_view(full).substr(3);
    if (!tail.empty())
        host = JoinHost(host, ConvertParts<std::string>(tail, u'\\', '/', HostName));
    return HostPath{host, full};
}

std::u16string ToWindowsPath(const std::string& host) {
    if (host.empty() || host[0] != '/')
        return std::u16string();
    return WindowsPathOfPhysical(CanonicalHost(host));
}

std::optional<HostPath> ChildPath(const HostPath& folder, std::u16string_view name) {
    name = DropTrailingDotsAndSpaces(name);
    if (name.empty() || name.find_first_of(u"\\/") != std::u16string_view::npos)
        return std::nullopt;
    std::u16string windows = folder.windows;
    if (windows.back() != u'\\')
        windows += u'\\';
    windows += name;
    return HostPath{JoinHost(folder.host, HostName(name)), windows};
}

DWORD MissingPathError(const std::string& host) {
    size_t slash = host.find_last_of('/');
    std::string folder = slash == 0 ? "/" : host.substr(0, slash);
    struct stat info;
    if (slash != std::string::npos && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return ERROR_FILE_NOT_FOUND;
    return ERROR_PATH_NOT_FOUND;
}

BOOL FailOnPath(const std::string& host) {
    return Fail(errno == ENOENT ? MissingPathError(host) : ErrorFromErrno(errno));
}

std::u16string WindowsName(std::string_view host) {
    if (host == "." || host == "..")
        return std::u16string(host.begin(), host.end());
    std::u16string name;
    for (size_t i = 0; i < host.size();) {
        char32_t c;
        size_t length;
        if (char16_t surrogate = LoneSurrogate(host.substr(i))) {
            name += surrogate;
            i += 3;
            continue;
        }
        if (!DecodeUtf8(host.substr(i), c, length)) {
            name += static_cast<char16_t>(kEscapedBytes + static_cast<unsigned char>(host[i]));
            ++i;
            continue;
        }
        AppendUtf16(name, IsForbiddenInNames(c) ? kMappedCharacters + c : c);
        i += length;
    }
    for (size_t k = name.size(); k > 0 && (name[k - 1] == u'.' || name[k - 1] == u' '); --k)
        name[k - 1] += kMappedCharacters;
    return name;
}

std::string HostName(std::u16string_view windows) {
    std::string name;
    for (size_t i = 0; i < windows.size();) {
        char32_t c = DecodeUtf16(windows, i);
        char32_t mapped = c - kMappedCharacters;
        if (c >= kMappedCharacters &&
            (IsForbiddenInNames(mapped) || mapped == '.' || mapped == ' '))
            name += static_cast<char>(mapped);
        else if (c >= kEscapedBytes + 0x80 && c <= kEscapedBytes + 0xFF)
            name += static_cast<char>(c - kEscapedBytes);
        else
            AppendUtf8(name, c); // an unpaired surrogate gets its own three bytes
    }
    // Mapped dots never make a name that walks up the tree.
    if (name == "." || name == "..")
        return ToUtf8(windows);
    return name;
}

bool HasInvalidNameCharacter(std::u16string_view name) {
    for (WCHAR c : name)
        if (c == 0 || c == u'/' || IsForbiddenInNames(c))
            return true;
    return false;
}

} // namespace platform
