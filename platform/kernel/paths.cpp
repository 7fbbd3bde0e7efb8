#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <windows.h>
#include "errors.h"
#include "hostpath.h"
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
        char resolved[PATH_MAX];
        if (realpath(existing.c_str(), resolved) != nullptr)
            return NormalizeHost(JoinHost(resolved, rest));
        size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos || existing == "/")
            return normal;
        rest = rest.empty() ? existing.substr(slash + 1) : existing.substr(slash + 1) + "/" + rest;
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
}

// Where drive `letter` (lower case) points, or nothing when it is not mapped.
std::optional<std::string> DriveTarget(const std::string& prefix, char letter) {
    std::string link = prefix + "/dosdevices/" + letter + ":";
    char target[PATH_MAX];
    ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length < 0) {
        struct stat info;
        if (stat(link.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return link;
        return std::nullopt;
    }
    std::string path(target, static_cast<size_t>(length));
    if (path.empty())
        return std::nullopt;
    if (path[0] != '/')
        path = prefix + "/dosdevices/" + path;
    return NormalizeHost(path);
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

std::u16string CurrentWindowsDirectory() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr)
        return std::u16string();
    return ToWindowsPath(buffer);
}

} // namespace

std::u16string FullWindowsPath(const WCHAR* path) {
    if (path == nullptr || *path == 0)
        return std::u16string();
    std::u16string text(path);
    for (WCHAR& c : text)
        if (c == u'/')
            c = u'\\';
    if (text.rfind(u"\\\\?\\", 0) == 0 && text.size() >= 6 && IsDriveLetter(text[4]) &&
        text[5] == u':')
        text.erase(0, 4);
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

    std::vector<std::u16string> parts;
    std::u16string whole = base.substr(3) + u"\\" + rest;
    size_t i = 0;
    while (i <= whole.size()) {
        size_t end = whole.find(u'\\', i);
        if (end == std::u16string::npos)
            end = whole.size();
        std::u16string part = whole.substr(i, end - i);
        i = end + 1;
        if (part == u"..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        if (part == u".")
            continue;
        // Windows drops trailing dots and spaces of a name: "a. " names "a".
        while (!part.empty() && (part.back() == u'.' || part.back() == u' '))
            part.pop_back();
        if (!part.empty())
            parts.push_back(part);
    }
    std::u16string full = base.substr(0, 3);
    for (size_t k = 0; k < parts.size(); ++k)
        full += (k == 0 ? u"" : u"\\") + parts[k];
    return full;
}

std::optional<HostPath> ToHostPath(const WCHAR* path) {
    std::u16string full = FullWindowsPath(path);
    if (full.empty()) {
        Fail(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    char letter = static_cast<char>(full[0] - u'A' + 'a');
    std::optional<std::string> target = DriveTarget(PrefixPath(), letter);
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
    std::string path = CanonicalHost(host);
    std::string prefix = PrefixPath();
    char bestLetter = 0;
    size_t bestLength = 0;
    std::string bestRest;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        std::optional<std::string> target = DriveTarget(prefix, letter);
        if (!target)
            continue;
        std::string root = CanonicalHost(*target);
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
            AppendUtf8(name, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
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
