// Starting programs for the shell: the file becomes a host path (a bare program name is looked
// for as Windows looks for it), must be a program this platform can start, and runs in the
// working directory asked for, mapped to the host.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <windows.h>
#include "errors.h"
#include "hostpath.h"
#include "processes.h"
#include "systemfolder.h"
#include "text.h"

using namespace platform;

namespace {

// A command line split as the Windows runtime splits it: white space separates arguments and
// quotes group them; 2n backslashes before a quote stand for n and the quote counts, 2n+1 for
// n and a literal quote; other backslashes are themselves; "" inside quotes is a literal quote.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
    std::vector<std::u16string> arguments;
    size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        if (i >= line.size())
            return arguments;
        std::u16string argument;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == u'\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == u'"') {
                argument.append(backslashes / 2, u'\\');
                if (backslashes % 2 == 1) {
                    argument += u'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    argument += u'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                argument.append(backslashes, u'\\');
                if (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t')))
                    argument += line[i++];
            }
        }
        arguments.push_back(std::move(argument));
    }
}

bool EqualsAsciiNoCase(std::u16string_view text, std::u16string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i] >= u'A' && text[i] <= u'Z' ? text[i] + (u'a' - u'A') : text[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

// Extensions Windows starts as programs; such a file that is no program here is a bad image.
bool HasProgramExtension(std::u16string_view path) {
    size_t dot = path.find_last_of(u".\\");
    if (dot == std::u16string_view::npos || path[dot] != u'.')
        return false;
    std::u16string_view extension = path.substr(dot + 1);
    for (std::u16string_view program : {u"exe", u"com", u"bat", u"cmd", u"pif", u"scr"})
        if (EqualsAsciiNoCase(extension, program))
            return true;
    return false;
}

// ERROR_SUCCESS when `path` is a program that can be started, else why not.
DWORD CheckProgram(const HostPath& path) {
    struct stat info;
    if (stat(path.host.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? MissingPathError(path.host)
                                                   : ErrorFromErrno(errno);
    if (S_ISDIR(info.st_mode))
        return ERROR_NO_ASSOCIATION; // no file manager to open a folder with
    char head[4] = {};
    int fd = open(path.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ErrorFromErrno(errno);
    ssize_t read_ = read(fd, head, sizeof head);
    close(fd);
    bool image = (read_ == 4 && std::memcmp(head,
                                            "\x7F"
                                            "ELF",
                                            4) == 0) ||
                 (read_ >= 2 && head[0] == '#' && head[1] == '!');
    if (!image)
        return HasProgramExtension(path.windows) ? ERROR_BAD_EXE_FORMAT : ERROR_NO_ASSOCIATION;
    if (access(path.host.c_str(), X_OK) != 0)
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// The code ShellExecuteW returns, and ShellExecuteExW leaves in hInstApp, for an error.
INT_PTR ShellErrorCode(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
        return SE_ERR_PNF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return SE_ERR_OOM;
    case ERROR_BAD_EXE_FORMAT:
        return ERROR_BAD_FORMAT;
    case ERROR_NO_ASSOCIATION:
        return SE_ERR_NOASSOC;
    default:
        return SE_ERR_ACCESSDENIED;
    }
}

bool IsRelative(std::u16string_view path) {
    bool drive = path.size() >= 2 && path[1] == u':';
    bool rooted = !path.empty() && (path[0] == u'\\' || path[0] == u'/');
    return !drive && !rooted;
}

bool IsBareName(std::u16string_view file) {
    return file.find_first_of(u"\\/:") == std::u16string_view::npos;
}

bool IsFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A program named without a folder is looked for as Windows looks for it: in the running
// program's folder, the working directory, the system folder, then each folder of PATH. A name
// without an extension is tried with ".exe" first.
std::optional<HostPath> FindProgram(std::u16string_view file, const std::string& directory) {
    std::vector<std::string> folders;
    WCHAR module[4 * MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, module, 4 * MAX_PATH);
    if (std::optional<HostPath> own = length > 0 ? ToHostPath(module) : std::nullopt)
        folders.push_back(own->host.substr(0, own->host.rfind('/')));
    if (!directory.empty()) {
        folders.push_back(directory);
    } else {
        char current[4096];
        if (getcwd(current, sizeof current) != nullptr)
            folders.emplace_back(current);
    }
    folders.push_back(SystemFolder());
    if (const char* path = std::getenv("PATH"))
        for (std::string_view rest = path; !rest.empty();) {
            size_t colon = std::min(rest.find(':'), rest.size());
            if (colon > 0 && rest[0] == '/')
                folders.emplace_back(rest.substr(0, colon));
            rest.remove_prefix(std::min(colon + 1, rest.size()));
        }
    std::string name = HostName(file);
    std::vector<std::string> names = {name};
    if (name.find('.') == std::string::npos)
        names.insert(names.begin(), name + ".exe");
    for (const std::string& where : folders)
        for (const std::string& candidate : names)
            if (!where.empty() && IsFile(where + "/" + candidate))
                return HostPath{where + "/" + candidate, ToWindowsPath(where + "/" + candidate)};
    return std::nullopt;
}

BOOL Refuse(SHELLEXECUTEINFOW* info, DWORD error) {
    info->hInstApp = reinterpret_cast<HINSTANCE>(ShellErrorCode(error));
    return Fail(error);
}

} // namespace

BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW* info) {
    if (info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFOW))
        return Fail(ERROR_INVALID_PARAMETER);
    info->hProcess = nullptr;
    if (info->lpVerb != nullptr && *info->lpVerb != 0 && !EqualsAsciiNoCase(info->lpVerb, u"open"))
        return Refuse(info, ERROR_NO_ASSOCIATION);
    if (info->lpFile == nullptr || *info->lpFile == 0)
        return Refuse(info, ERROR_FILE_NOT_FOUND);

    std::u16string file = info->lpFile;
    std::string directory;
    std::optional<HostPath> folder;
    if (info->lpDirectory != nullptr && *info->lpDirectory != 0) {
        folder = ToHostPath(info->lpDirectory);
        struct stat status;
        if (!folder || stat(folder->host.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            return Refuse(info, ERROR_DIRECTORY);
        directory = folder->host;
    }
    std::optional<HostPath> program;
    if (IsBareName(file)) {
        program = FindProgram(file, directory);
        if (!program)
            return Refuse(info, ERROR_FILE_NOT_FOUND);
    } else {
        if (folder && IsRelative(file))
            file = folder->windows + (folder->windows.ends_with(u'\\') ? u"" : u"\\") + file;
        program = ToHostPath(file.c_str());
        if (!program)
            return Refuse(info, GetLastError());
    }
    if (DWORD error = CheckProgram(*program); error != ERROR_SUCCESS)
        return Refuse(info, error);

    std::vector<std::string> arguments = {program->host};
    if (info->lpParameters != nullptr)
        for (const std::u16string& argument : SplitCommandLine(info->lpParameters))
            arguments.push_back(ToUtf8(argument));
    HANDLE process = SpawnProcess(program->host, arguments, directory);
    if (process == nullptr)
        return Refuse(info, GetLastError());
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
        info->hProcess = process;
    else
        CloseHandle(process);
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

HINSTANCE WINAPI ShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                               LPCWSTR directory, INT show) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.hwnd = window;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = show;
    ShellExecuteExW(&info);
    return info.hInstApp;
}
