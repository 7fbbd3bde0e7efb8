// Process snapshots from /proc: each process's id, parent, thread count and the file name of
// its executable, taken at once so that walking the list sees one moment.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <windows.h>
#include <tlhelp32.h>
#include "handles.h"
#include "text.h"

namespace {

// The list is filled before the handle is given out; after that only the position in it changes.
struct Snapshot : platform::KernelObjectOf<platform::HandleKind::Snapshot> {
    std::vector<PROCESSENTRY32W> processes;
    size_t next = 0;
};

// Returns at most the first 1024 bytes, or an empty string when the file cannot be opened, as when
// the process has just ended.
std::string ReadSmallFile(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr)
        return std::string();
    char buffer[1024];
    size_t length = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    return std::string(buffer, length);
}

// The executable's file name; the kernel's command name when the link cannot be read (another
// user's process, a kernel thread).
std::string ExecutableName(const std::string& folder, const std::string& command) {
    char target[4096];
    ssize_t length = readlink((folder + "/exe").c_str(), target, sizeof target - 1);
    if (length <= 0)
        return command;
    std::string path(target, static_cast<size_t>(length));
    // The kernel adds this to the link's target once the executable has been removed or replaced,
    // so "/usr/bin/tool (deleted)" must still give "tool".
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadProcess(const char* id, PROCESSENTRY32W& entry) {
    std::string folder = std::string("/proc/") + id;
    std::string stat = ReadSmallFile(folder + "/stat");
    // The command name may itself hold spaces and parentheses, so it runs from the first "(" to
    // the last ")". In "42 (a) b) S 1" it is "a) b", and the fields are counted only from after
    // it.
    size_t open = stat.find('(');
    size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    std::string command = stat.substr(open + 1, close - open - 1);
    int parent = 0;
    long threads = 0;
    // After the command: state, parent, then 16 fields up to the thread count.
    if (std::sscanf(stat.c_str() + close + 1,
                    " %*c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %ld",
                    &parent, &threads) != 2)
        return false;
    entry = PROCESSENTRY32W{};
    entry.dwSize = sizeof entry;
    entry.th32ProcessID = static_cast<DWORD>(std::strtoul(id, nullptr, 10));
    entry.th32ParentProcessID = static_cast<DWORD>(parent);
    entry.cntThreads = static_cast<DWORD>(threads);
    entry.pcPriClassBase = 8; // normal priority
    std::u16string name = platform::FromUtf8(ExecutableName(folder, command));
    // Longer names are cut to 259 units to leave room for the NUL in szExeFile.
    size_t length = std::min<size_t>(name.size(), MAX_PATH - 1);
    std::copy_n(name.data(), length, entry.szExeFile);
    entry.szExeFile[length] = 0;
    return true;
}

BOOL Copy(Snapshot& snapshot, LPPROCESSENTRY32W entry) {
    // The caller must set dwSize beforehand; a smaller structure is refused before anything is
    // written to it.
    if (entry == nullptr || entry->dwSize < sizeof(PROCESSENTRY32W)) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    // The position stays at the end, so further calls keep failing until Process32FirstW resets
    // it.
    if (snapshot.next >= snapshot.processes.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    // The assignment overwrites the whole structure, so the caller's own dwSize is saved and put
    // back.
    DWORD size = entry->dwSize;
    *entry = snapshot.processes[snapshot.next++];
    entry->dwSize = size;
    return TRUE;
}

} // namespace

// The second parameter is ignored. Without TH32CS_SNAPPROCESS the snapshot is still created, but
// its list is empty.
HANDLE WINAPI CreateToolhelp32Snapshot(DWORD flags, DWORD) {
    auto snapshot = std::make_shared<Snapshot>();
    if (flags & TH32CS_SNAPPROCESS) {
        DIR* proc = opendir("/proc");
        if (proc == nullptr) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        while (dirent* item = readdir(proc)) {
            // Process folders are named by their id, which never starts with 0; other entries,
            // such as "self" or "meminfo", are skipped.
            if (item->d_name[0] < '1' || item->d_name[0] > '9')
                continue;
            PROCESSENTRY32W entry;
            if (ReadProcess(item->d_name, entry)) // a process may end while we look
                snapshot->processes.push_back(entry);
        }
        closedir(proc);
    }
    HANDLE handle = platform::AddHandle(snapshot);
    // Failure is reported as INVALID_HANDLE_VALUE and not null, so callers must compare with that.
    return handle != nullptr ? handle : INVALID_HANDLE_VALUE;
}

BOOL WINAPI Process32FirstW(HANDLE handle, LPPROCESSENTRY32W entry) {
    std::shared_ptr<Snapshot> snapshot = platform::LookupHandle<Snapshot>(handle);
    if (!snapshot)
        return FALSE;
    // Starting over lets the same snapshot be walked again, with the same processes, without
    // reading /proc.
    snapshot->next = 0;
    return Copy(*snapshot, entry);
}

BOOL WINAPI Process32NextW(HANDLE handle, LPPROCESSENTRY32W entry) {
    std::shared_ptr<Snapshot> snapshot = platform::LookupHandle<Snapshot>(handle);
    return snapshot ? Copy(*snapshot, entry) : FALSE;
}
