/*
 * Lists folder entries that match a pattern, in Windows terms. FindFirstFileW splits the pattern
 * into folder and name, looks an exact name up directly or reads the whole folder for one with
 * wildcards, and stores the results in a Search behind a handle. It hands out the first entry
 * itself; FindNextFileW then advances the position kept in that object until the entries run out,
 * and FindClose drops the handle. Since the listing is complete before the first answer, later
 * changes to the folder do not show.
 */
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <windows.h>
#include "errors.h"
#include "files.h"
#include "handles.h"
#include "hostpath.h"
#include "text.h"

using namespace platform;

namespace {

class Search : public KernelObjectOf<HandleKind::Search> {
public:
    explicit Search(std::vector<WIN32_FIND_DATAW> entries) : m_entries(std::move(entries)) {}
    bool Next(WIN32_FIND_DATAW& data) {
        if (m_next >= m_entries.size())
            return false;
        data = m_entries[m_next++];
        return true;
    }

private:
    std::vector<WIN32_FIND_DATAW> m_entries;
    size_t m_next = 0;
};

WCHAR Fold(WCHAR c) {
    CharLowerBuffW(&c, 1);
    return c;
}

// * matches any run and ? one character, ignoring case.
bool Glob(std::u16string_view pattern, std::u16string_view name) {
    // Only the last star needs retrying: on a mismatch it takes one more character and matching
    // resumes after it. With a*bc and abbc, the star first takes nothing, b matches but c meets
    // the second b; resume goes from 1 to 2, the star takes the first b and bc fits the rest.
    size_t p = 0, n = 0, star = std::u16string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p, ++n;
        } else if (star != std::u16string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool Matches(std::u16string_view pattern, std::u16string_view name) {
    // Here *.* accepts names without a dot too, which Glob would refuse.
    if (pattern == u"*" || pattern == u"*.*")
        return true;
    // A pattern ending in a dot asks for names without an extension.
    if (pattern.size() > 1 && pattern.back() == u'.')
        return name.find(u'.') == std::u16string_view::npos &&
               Glob(pattern.substr(0, pattern.size() - 1), name);
    return Glob(pattern, name);
}

bool HasWildcard(std::u16string_view name) {
    return name.find_first_of(u"*?") != std::u16string_view::npos;
}

// The entry `entry` of `folder` (a descriptor, or AT_FDCWD with a path), whose host path is
// `host`, shown as `name`.
bool Describe(int folder, const std::string& entry, const std::string& host,
              std::u16string_view name, WIN32_FIND_DATAW& data) {
    struct stat info;
    if (fstatat(folder, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    data = WIN32_FIND_DATAW{};
    // A link shows as the reparse point it is on Windows, with what it points to, so that a
    // walk can keep out of it; a dangling one as the link alone.
    if (!S_ISLNK(info.st_mode))
        data.dwFileAttributes = FileAttributes(host, info);
    else if (fstatat(folder, entry.c_str(), &info, 0) == 0)
        data.dwFileAttributes =
            FILE_ATTRIBUTE_REPARSE_POINT | (FileAttributes(host, info) & ~FILE_ATTRIBUTE_NORMAL);
    else
        data.dwFileAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
    // For a link whose target exists, the second fstatat has replaced info, so times and size are
    // those of the target.
    data.ftCreationTime = ToFileTime(info.st_ctim);
    data.ftLastAccessTime = ToFileTime(info.st_atim);
    data.ftLastWriteTime = ToFileTime(info.st_mtim);
    ULONGLONG size = S_ISDIR(info.st_mode) ? 0 : static_cast<ULONGLONG>(info.st_size);
    // A size of 5 GiB becomes high 1 and low 0x40000000.
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
    // One unit is left for the terminating zero, which the cleared structure already holds.
    std::u16string_view shown = name.substr(0, MAX_PATH - 1);
    shown.copy(data.cFileName, shown.size());
    return true;
}

// Puts . and .. first, then compares folded units, with a shorter name before a longer one that
// begins with it: ab before abc.
bool OrderedBefore(const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
    std::u16string_view x(a.cFileName), y(b.cFileName);
    auto rank = [](std::u16string_view n) { return n == u"." ? 0 : n == u".." ? 1 : 2; };
    if (rank(x) != rank(y))
        return rank(x) < rank(y);
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (Fold(x[i]) != Fold(y[i]))
            return Fold(x[i]) < Fold(y[i]);
    return x.size() < y.size();
}

HANDLE FailSearch(DWORD code) {
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

} // namespace

HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (pattern == nullptr || data == nullptr)
        return FailSearch(ERROR_INVALID_PARAMETER);
    std::u16string text(pattern);
    size_t slash = text.find_last_of(u"\\/");
    if (slash == std::u16string::npos && text.size() >= 2 && text[1] == u':')
        slash = 1; // "C:*.txt": the rest names entries of the drive's current folder
    std::u16string folder = slash == std::u16string::npos ? u"." : text.substr(0, slash + 1);
    std::u16string name = slash == std::u16string::npos ? text : text.substr(slash + 1);
    if (name.empty())
        return FailSearch(ERROR_FILE_NOT_FOUND);
    std::optional<HostPath> where = ToHostPath(folder.c_str());
    auto isFolder = [&where] {
        struct stat info;
        return where && stat(where->host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    };
    std::vector<WIN32_FIND_DATAW> entries;
    if (!HasWildcard(name)) {
        // An exact name is looked up directly, never by reading the folder. An entry found
        // shows that the folder is one; only a missing entry asks.
        std::optional<HostPath> exact = where ? ChildPath(*where, name) : std::nullopt;
        if (!exact) {
            if (!isFolder())
                return FailSearch(ERROR_PATH_NOT_FOUND);
            // ChildPath declines names such as .. that are no entry, so the whole path is resolved
            // instead and the entry is shown under the last name of the result.
            exact = ToHostPath((folder + u"\\" + name).c_str());
        }
        WIN32_FIND_DATAW entry;
        size_t last = exact ? exact->windows.find_last_of(u'\\') : 0;
        if (exact && Describe(AT_FDCWD, exact->host, exact->host,
                              std::u16string_view(exact->windows).substr(last + 1), entry))
            entries.push_back(entry);
        else if (!isFolder())
            return FailSearch(ERROR_PATH_NOT_FOUND);
    } else {
        if (!isFolder())
            return FailSearch(ERROR_PATH_NOT_FOUND);
        HostAt at = ResolveHeld(where->host);
        int fd = openat(at.folder, at.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* directory = fd >= 0 ? fdopendir(fd) : nullptr;
        if (directory == nullptr) {
            // close may change errno, so it is saved first. After a successful fdopendir the
            // stream owns the descriptor, and closedir closes it.
            int error = errno;
            if (fd >= 0)
                close(fd);
            return FailSearch(error == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        }
        bool root = where->windows.size() == 3;
        while (struct dirent* item = readdir(directory)) {
            std::string hostName = item->d_name;
            if (root && (hostName == "." || hostName == ".."))
                continue; // a drive root has no . and ..
            std::u16string entryName = WindowsName(hostName);
            WIN32_FIND_DATAW entry;
            // Matching comes first, so only wanted entries cost a stat call. One deleted since
            // readdir saw it fails in Describe and is left out.
            if (Matches(name, entryName) &&
                Describe(dirfd(directory), hostName,
                         where->host + (where->host.back() == '/' ? "" : "/") + hostName, entryName,
                         entry))
                entries.push_back(entry);
        }
        closedir(directory);
        std::sort(entries.begin(), entries.end(), OrderedBefore);
    }
    if (entries.empty())
        return FailSearch(ERROR_FILE_NOT_FOUND);
    auto search = std::make_shared<Search>(std::move(entries));
    // The caller gets the first entry now, so the first FindNextFileW gives the second. The list
    // is not empty here, so Next cannot fail.
    search->Next(*data);
    SetLastError(ERROR_SUCCESS);
    return AddHandle(search);
}

BOOL WINAPI FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data) {
    std::shared_ptr<Search> search = LookupHandle<Search>(handle);
    if (!search)
        return FALSE;
    if (data == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // A finished search keeps its position at the end, so further calls fail the same way and
    // leave data untouched.
    if (!search->Next(*data))
        return Fail(ERROR_NO_MORE_FILES);
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE handle) {
    return RemoveHandle(handle, HandleKind::Search) ? TRUE : Fail(ERROR_INVALID_HANDLE);
}
