// The open and save dialogs through zenity's file chooser: the request's filters (the selected
// one first), title, proposed name and starting folder become zenity's arguments, and the files
// chosen are written back as Windows writes them: one full path, or the folder followed by the
// names, each ended by a NUL and the list by another.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>
#include "hostpath.h"
#include "text.h"
#include "window.h"
#include "zenity.h"

namespace {

using Text = std::u16string;

// Both entry points run RunDialog, which checks the request, finds zenity and then loops: build
// the arguments, run the chooser, turn its output into Windows paths, check them, and either ask
// again or write the result through WriteOne or WriteList. The caller's structure is input and
// output at once, so the proposed name is copied out before the buffer is written. The error code
// is kept per thread: RunDialog clears it, Fail sets it and CommDlgExtendedError reads it, so
// FALSE with a zero code means that no file was chosen.
thread_local DWORD g_error = 0;

// Returns FALSE so that a caller can record the code and leave in one statement.
BOOL Fail(DWORD code) {
    g_error = code;
    return FALSE;
}

struct Filter {
    Text name;
    std::vector<Text> patterns;
};

// The pairs of a filter list, up to its empty string; a name without its patterns ends it. The
// list is read no further than any real list goes, in case its final NUL is missing.
std::vector<Filter> ReadFilters(LPCWSTR list) {
    std::vector<Filter> filters;
    constexpr size_t kLongest = 1 << 16;
    size_t used = 0;
    // Reads one string and steps over its NUL. False for an empty string or at the length limit,
    // and either one ends the list.
    auto next = [&](Text& out) {
        out.clear();
        while (used < kLongest && list[used] != 0)
            out.push_back(list[used++]);
        ++used;
        return used < kLongest && !out.empty();
    };
    Text name;
    Text patterns;
    // "Text\0*.txt; *.md\0\0" gives one filter named "Text" with the patterns "*.txt" and "*.md".
    while (list != nullptr && next(name) && next(patterns)) {
        Filter filter;
        filter.name = name;
        // The last pattern has no semicolon after it: find then gives npos, end becomes the size,
        // and start passes the size and stops the loop.
        for (size_t start = 0; start <= patterns.size();) {
            size_t end = std::min(patterns.find(u';', start), patterns.size());
            Text pattern = patterns.substr(start, end - start);
            // For a piece of nothing but blanks find_first_not_of gives npos, which erases it all,
            // and the test below drops it.
            pattern.erase(0, pattern.find_first_not_of(u' '));
            if (!pattern.empty())
                filter.patterns.push_back(pattern);
            start = end + 1;
        }
        filters.push_back(filter);
    }
    return filters;
}

// A Windows pattern as a glob of the file chooser: letters match either case, as Windows
// matches names, and "*.*" matches every name.
std::string Glob(const Text& pattern) {
    // Read as a glob, "*.*" would hide names without a dot.
    if (pattern == u"*.*")
        return "*";
    std::string glob;
    for (char16_t c : pattern) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            // ASCII letters differ between cases only in bit 0x20, so "*.Txt" becomes
            // "*.[tT][xX][tT]".
            char lower = static_cast<char>(c | 0x20);
            glob += std::string("[") + lower + static_cast<char>(lower - 0x20) + "]";
        } else if (c == u'[') {
            // A bare bracket would open a set, so it is put into a set of its own to match itself.
            glob += "[[]";
        } else {
            glob += platform::ToUtf8(Text(1, c));
        }
    }
    return glob;
}

std::string FilterArgument(const Filter& filter) {
    Text name = filter.name;
    // The first bar ends the name and starts the patterns, so one inside the name would cut it
    // short. A filter "C|H" with "*.c" becomes "--file-filter=C/H | *.[cC]".
    std::replace(name.begin(), name.end(), u'|', u'/'); // zenity's own separator
    // Appended piece by piece: GCC 12 at -O3 misreads "text" + std::string as an overlap.
    std::string argument = "--file-filter=";
    argument += platform::ToUtf8(name);
    argument += " |";
    for (const Text& pattern : filter.patterns) {
        argument += ' ';
        argument += Glob(pattern);
    }
    return argument;
}

// Folder and name of a full Windows path; a drive's root keeps its backslash ("C:\").
std::pair<Text, Text> Split(const Text& path) {
    size_t slash = path.find_last_of(u'\\');
    if (slash == Text::npos)
        return {Text(), path};
    // A backslash at index 2 after a colon is the root's. "C:\a.txt" splits into "C:\" and
    // "a.txt", "C:\dir\a.txt" into "C:\dir" and "a.txt".
    bool root = slash == 2 && path[1] == u':';
    return {path.substr(0, root ? 3 : slash), path.substr(slash + 1)};
}

// The kind must match as well: a folder does not count as an existing file, nor a file as an
// existing folder.
bool Exists(const Text& path, bool folder) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

Text CurrentFolder() {
    WCHAR buffer[MAX_PATH * 4] = {};
    DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, buffer);
    // For a buffer too small the call returns the size it needs, so a length at or above the
    // buffer's size means that no text was written. The result is then empty, as on failure.
    return length > 0 && length < MAX_PATH * 4 ? Text(buffer, length) : Text();
}

// What zenity's --filename starts on: the proposed name in the starting folder, or the folder.
std::string StartingPoint(const Text& folder, const Text& proposed) {
    Text windows = folder;
    if (!proposed.empty()) {
        // A proposed name with a separator or a colon carries its own location and replaces the
        // folder; a plain name is joined to it, "C:\dir" and "a.txt" giving "C:\dir\a.txt".
        bool path = proposed.find_first_of(u"\\/:") != Text::npos;
        windows =
            path ? proposed
                 : (folder.empty() || folder.back() == u'\\' ? folder : folder + u"\\") + proposed;
    }
    std::optional<platform::HostPath> host = platform::ToHostPath(windows.c_str());
    if (!host)
        return std::string();
    // With the slash at the end zenity opens the folder itself; without it the last part would be
    // taken as a file name in the parent folder.
    return proposed.empty() && host->host.back() != '/' ? host->host + "/" : host->host;
}

std::string AttachArgument(HWND owner) {
    if (owner == nullptr)
        return std::string();
    HWND top = user::TopLevelOf(owner);
    std::optional<user::WindowInfo> info = top != nullptr ? user::Describe(top) : std::nullopt;
    // Without an X window to name, the result is empty and the caller leaves the option out, so
    // the dialog opens unattached.
    if (!info || info->xwindow == 0)
        return std::string();
    char argument[64];
    std::snprintf(argument, sizeof argument, "--attach=0x%lx", info->xwindow);
    return argument;
}

// Asks a question or tells of a mistake, as the system dialog does before it closes.
bool Ask(const std::string& zenity, const Text& title, const Text& text, bool question) {
    // --no-markup shows file names as they are; an ampersand or angle bracket in one would
    // otherwise be read as markup.
    std::vector<std::string> arguments = {question ? "--question" : "--error", "--no-markup",
                                          "--title=" + platform::ToUtf8(title),
                                          "--text=" + platform::ToUtf8(text)};
    if (question) {
        arguments.push_back("--ok-label=Yes");
        arguments.push_back("--cancel-label=No");
    }
    commdlg::DialogAnswer answer = commdlg::RunZenity(zenity, arguments);
    // Only an exit status of 0 is a yes. A dialog that was closed or could not start counts as no,
    // so a failed overwrite question never lets the file be replaced.
    return answer.ran && answer.status == 0;
}

// Writes one unit without a check, relying on RunDialog having refused a buffer of size zero.
BOOL TooSmall(OPENFILENAMEW& dialog, size_t needed) {
    // The size needed, in characters, goes into the buffer's first two bytes.
    dialog.lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(needed, 0xFFFF));
    return Fail(FNERR_BUFFERTOOSMALL);
}

void WriteTitle(OPENFILENAMEW& dialog, const Text& name) {
    if (dialog.lpstrFileTitle == nullptr || dialog.nMaxFileTitle == 0)
        return;
    // Unlike the path, a long title is cut to fit rather than refused. The size is not zero here,
    // so subtracting the terminator's place cannot wrap.
    size_t length = std::min<size_t>(name.size(), dialog.nMaxFileTitle - 1);
    std::copy_n(name.data(), length, dialog.lpstrFileTitle);
    dialog.lpstrFileTitle[length] = 0;
}

BOOL WriteOne(OPENFILENAMEW& dialog, const Text& path) {
    // A caller that allowed several files walks a list, so even a single path needs the second NUL
    // that ends it.
    bool list = (dialog.Flags & OFN_ALLOWMULTISELECT) != 0;
    size_t needed = path.size() + (list ? 2 : 1);
    if (needed > dialog.nMaxFile)
        return TooSmall(dialog, needed);
    std::copy(path.begin(), path.end(), dialog.lpstrFile);
    dialog.lpstrFile[path.size()] = 0;
    if (list)
        dialog.lpstrFile[path.size() + 1] = 0;
    // Without a backslash npos + 1 wraps to 0, and the whole path is the name.
    size_t nameStart = path.find_last_of(u'\\') + 1;
    size_t dot = path.find_last_of(u'.');
    dialog.nFileOffset = static_cast<WORD>(std::min<size_t>(nameStart, 0xFFFF));
    // For "C:\dir\a.txt" the name starts at 7 and the extension at 9. A dot before the name
    // belongs to a folder and does not count: the extension offset is then the path's length,
    // where the terminator stands. A name ending in a dot gives 0.
    if (dot == Text::npos || dot < nameStart)
        dialog.nFileExtension = static_cast<WORD>(std::min<size_t>(path.size(), 0xFFFF));
    else if (dot + 1 == path.size())
        dialog.nFileExtension = 0;
    else
        dialog.nFileExtension = static_cast<WORD>(std::min<size_t>(dot + 1, 0xFFFF));
    WriteTitle(dialog, path.substr(nameStart));
    return TRUE;
}

// Several files: the folder they share, then each name relative to it.
BOOL WriteList(OPENFILENAMEW& dialog, const std::vector<Text>& paths) {
    Text folder = Split(paths.front()).first;
    for (const Text& path : paths)
        while (!folder.empty() && path.compare(0, folder.size(), folder) != 0)
            folder = Split(folder).first;
    // Drops the folder and the backslash after it from each path; a root already ends in its
    // backslash. "C:\dir" skips 7 characters, "C:\" skips 3.
    size_t skip = folder.size() + (folder.empty() || folder.back() == u'\\' ? 0 : 1);
    // One NUL for the folder and one to end the list. "C:\dir" with "a.txt" and "b.txt" needs 6 +
    // 2, then 5 + 1 for each name: 20.
    size_t needed = folder.size() + 1 + 1;
    for (const Text& path : paths)
        needed += path.size() - skip + 1;
    if (needed > dialog.nMaxFile)
        return TooSmall(dialog, needed);
    WCHAR* out = dialog.lpstrFile;
    out = std::copy(folder.begin(), folder.end(), out);
    *out++ = 0;
    for (const Text& path : paths) {
        out = std::copy(path.begin() + static_cast<ptrdiff_t>(skip), path.end(), out);
        *out++ = 0;
    }
    *out = 0;
    // The first name begins right after the folder's NUL.
    dialog.nFileOffset = static_cast<WORD>(std::min<size_t>(folder.size() + 1, 0xFFFF));
    dialog.nFileExtension = 0;
    WriteTitle(dialog, Text());
    return TRUE;
}

std::vector<Text> WindowsPaths(const std::string& output) {
    std::vector<Text> paths;
    for (size_t start = 0; start < output.size();) {
        size_t end = std::min(output.find('\x1f', start), output.size());
        // Only absolute host paths are taken; an empty piece or other output is passed over.
        if (end > start && output[start] == '/')
            paths.push_back(platform::ToWindowsPath(output.substr(start, end - start)));
        start = end + 1;
    }
    return paths;
}

BOOL RunDialog(LPOPENFILENAMEW dialog, bool save) {
    // Cleared before the checks, so that an older failure is not reported for this call.
    g_error = 0;
    // The shorter structure passes too. The fields that only the full one has, FlagsEx among them,
    // must not be touched without a look at lStructSize.
    if (dialog == nullptr || (dialog->lStructSize != sizeof(OPENFILENAMEW) &&
                              dialog->lStructSize != OPENFILENAME_SIZE_VERSION_400W))
        return Fail(CDERR_STRUCTSIZE);
    if (dialog->lpstrFile == nullptr || dialog->nMaxFile == 0)
        return Fail(CDERR_INITIALIZATION);
    std::optional<std::string> zenity = commdlg::FindZenity();
    if (!zenity)
        return Fail(CDERR_DIALOGFAILURE);

    std::vector<Filter> filters = ReadFilters(dialog->lpstrFilter);
    // The index counts from 1, and 0 or one past the end falls back to the first filter. It is 1
    // even with no filters at all, which is why the uses below test for an empty list.
    size_t selected = dialog->nFilterIndex >= 1 && dialog->nFilterIndex <= filters.size()
                          ? dialog->nFilterIndex
                          : 1;
    bool list = !save && (dialog->Flags & OFN_ALLOWMULTISELECT) != 0;
    Text title = dialog->lpstrTitle != nullptr ? Text(dialog->lpstrTitle)
                                               : Text(save ? u"Save As" : u"Open");
    Text folder = dialog->lpstrInitialDir != nullptr && dialog->lpstrInitialDir[0] != 0
                      ? platform::FullWindowsPath(dialog->lpstrInitialDir)
                      : CurrentFolder();
    // The search stops at the buffer's size, so a buffer without a NUL is not read past its end.
    Text proposed(dialog->lpstrFile,
                  std::find(dialog->lpstrFile, dialog->lpstrFile + dialog->nMaxFile, 0));
    Text extension = dialog->lpstrDefExt != nullptr ? Text(dialog->lpstrDefExt) : Text();

    // Each round opens a new chooser; a failed check tells the user why and comes back here, and
    // every other outcome returns.
    for (;;) {
        std::vector<std::string> arguments = {
            "--file-selection", "--title=" + platform::ToUtf8(title), "--separator=\x1f"};
        if (save)
            arguments.push_back("--save");
        if (list)
            arguments.push_back("--multiple");
        std::string start = StartingPoint(folder, proposed);
        if (!start.empty())
            arguments.push_back("--filename=" + start);
        std::string attach = AttachArgument(dialog->hwndOwner);
        if (!attach.empty())
            arguments.push_back(attach);
        if (!filters.empty())
            arguments.push_back(FilterArgument(filters[selected - 1]));
        // The rest keep their order: of three filters with the second selected, zenity gets 2, 1,
        // 3.
        for (size_t i = 0; i < filters.size(); ++i)
            if (i + 1 != selected)
                arguments.push_back(FilterArgument(filters[i]));

        commdlg::DialogAnswer answer = commdlg::RunZenity(*zenity, arguments);
        if (!answer.ran)
            return Fail(CDERR_DIALOGFAILURE);
        if (answer.quit || answer.status == 1)
            return FALSE; // cancelled: no extended error
        if (answer.status != 0)
            return Fail(CDERR_DIALOGFAILURE);
        std::vector<Text> paths = WindowsPaths(answer.output);
        if (paths.empty())
            return FALSE;

        if (save) {
            // A reference, so that an extension added here also reaches the path written back
            // below.
            Text& path = paths.front();
            // Looks for a dot in the name alone: with "txt", "C:\v1.2\report" becomes
            // "C:\v1.2\report.txt", while "notes.old" stays as it is.
            if (!extension.empty() && Split(path).second.find(u'.') == Text::npos)
                path += u"." + extension;
            auto [parent, name] = Split(path);
            // Set before the checks, so that a chooser opened again starts on the path just
            // entered.
            proposed = path;
            if ((dialog->Flags & OFN_PATHMUSTEXIST) && !Exists(parent, true)) {
                Ask(*zenity, title, path + u"\nPath does not exist.\nCheck the path and try again.",
                    false);
                continue;
            }
            // The question comes last in the condition, so it is asked only for a file that
            // exists.
            if ((dialog->Flags & OFN_OVERWRITEPROMPT) && Exists(path, false) &&
                !Ask(*zenity, title, name + u" already exists.\nDo you want to replace it?", true))
                continue;
        } else if (dialog->Flags & OFN_FILEMUSTEXIST) {
            // One missing file sends the whole selection back, and the message names the first. A
            // folder counts as missing.
            auto missing = std::find_if(paths.begin(), paths.end(),
                                        [](const Text& path) { return !Exists(path, false); });
            if (missing != paths.end()) {
                Ask(*zenity, title,
                    Split(*missing).second +
                        u"\nFile not found.\nCheck the file name and try again.",
                    false);
                continue;
            }
        }

        // The number of files decides, not the flag: one file from a multiple selection is written
        // as a full path.
        BOOL written =
            paths.size() == 1 ? WriteOne(*dialog, paths.front()) : WriteList(*dialog, paths);
        // The error code is already set, and the filter index and current folder stay as they
        // were.
        if (!written)
            return FALSE;
        // This is the filter the chooser opened on; the output is read for paths only.
        dialog->nFilterIndex = filters.empty() ? 0 : static_cast<DWORD>(selected);
        if (!(dialog->Flags & OFN_NOCHANGEDIR))
            SetCurrentDirectoryW(Split(paths.front()).first.c_str());
        return TRUE;
    }
}

} // namespace

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW dialog) {
    return RunDialog(dialog, false);
}

BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW dialog) {
    return RunDialog(dialog, true);
}

DWORD WINAPI CommDlgExtendedError() {
    return g_error;
}
