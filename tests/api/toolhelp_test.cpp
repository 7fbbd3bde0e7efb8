// Process snapshots: the running process is listed with its executable's name and its threads,
// the walk ends with ERROR_NO_MORE_FILES, and a short record or a stale handle is refused.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "test_support.h"
#include <tlhelp32.h>

namespace {

// Takes a snapshot, walks it to the end and returns copies of the records. The tests look up the
// running process in that list by its id and compare its name and thread count with what the
// process knows of itself, then check how the walk treats a wrong record size and a closed handle.
// A record's dwSize has to be set before the first call.
std::vector<PROCESSENTRY32W> Processes() {
    std::vector<PROCESSENTRY32W> processes;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
    EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        processes.push_back(entry);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(CloseHandle(snapshot));
    return processes;
}

std::basic_string<WCHAR> OwnExecutableName() {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::basic_string<WCHAR> text = path;
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole text is kept.
    return text.substr(text.find_last_of(TEXT("\\/")) + 1);
}

TEST(Toolhelp, ListsThisProcessWithItsNameAndThreads) {
    std::atomic<bool> stop{false};
    // Stays alive until the snapshot has been taken, which guarantees at least two threads to
    // count.
    std::thread helper([&] {
        while (!stop)
            Sleep(5);
    });
    std::vector<PROCESSENTRY32W> processes = Processes();
    stop = true;
    helper.join();
    EXPECT_GT(processes.size(), 1u);
    auto own = std::find_if(processes.begin(), processes.end(), [](const PROCESSENTRY32W& entry) {
        return entry.th32ProcessID == GetCurrentProcessId();
    });
    ASSERT_NE(own, processes.end());
    EXPECT_EQ(std::basic_string<WCHAR>(own->szExeFile), OwnExecutableName());
    EXPECT_GE(own->cntThreads, 2u);
    EXPECT_EQ(own->dwSize, sizeof(PROCESSENTRY32W));
    EXPECT_NE(own->th32ParentProcessID, GetCurrentProcessId());
}

TEST(Toolhelp, RefusesAShortRecordAndAClosedSnapshot) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32W entry = {};
    entry.dwSize = 0;
    EXPECT_FALSE(Process32FirstW(snapshot, &entry));
    // The same snapshot works once the size is right, so the refusal came from the record.
    entry.dwSize = sizeof entry;
    EXPECT_TRUE(Process32FirstW(snapshot, &entry));
    EXPECT_TRUE(CloseHandle(snapshot));
    SetLastError(0);
    EXPECT_FALSE(Process32NextW(snapshot, &entry));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

} // namespace
