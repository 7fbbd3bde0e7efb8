// Starting programs on Linux: what counts as a program, the host folder it runs in, exit codes
// of signals, and processes whose handles are closed while they run (Linux only).
#include <chrono>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>
#include <windows.h>
#include "host_support.h"
#include "hostpath.h"
#include "test_support.h"

namespace {

// The tests write small shell scripts into a temporary host folder, start them through the Win32
// calls and compare the outcome with what the script must have done. Windows turns a host path
// into the form those calls take, WriteScript makes the file runnable, and Start hands back a
// process handle that the caller then owns. ExitCodeOf waits on that handle, reads the code and
// closes it, so it has to be the last use of a handle. The zombie test closes its handle itself
// instead and watches the process through /proc.
CString Windows(const std::string& host) {
    return CString(platform::ToWindowsPath(host).c_str());
}

// Sets the mode with chmod after writing, so the umask has no say in it. The default 0755 makes a
// startable script, while 0644 gives one that is refused for its mode alone.
void WriteScript(const std::string& path, const std::string& body, mode_t mode = 0755) {
    WriteHostFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), mode);
}

// Starts `file`; the process handle, or null with the last error set and `shellCode` filled.
HANDLE Start(const CString& file, const WCHAR* directory = nullptr, const WCHAR* verb = nullptr,
             INT_PTR* shellCode = nullptr) {
    SHELLEXECUTEINFOW request = {};
    request.cbSize = sizeof request;
    // Without this flag ShellExecuteExW returns no process handle, and there would be nothing to
    // wait on.
    request.fMask = SEE_MASK_NOCLOSEPROCESS;
    request.lpVerb = verb;
    request.lpFile = file;
    request.lpDirectory = directory;
    BOOL started = ShellExecuteExW(&request);
    // Copied on success and on failure alike, because hInstApp carries the SE_ERR code when
    // nothing was started.
    if (shellCode != nullptr)
        *shellCode = reinterpret_cast<INT_PTR>(request.hInstApp);
    return started ? request.hProcess : nullptr;
}

// Waits before asking for the code, since a process that still runs would report STILL_ACTIVE
// (259). The checks are EXPECT, as a fatal gtest check cannot be used in a function that returns a
// value.
DWORD ExitCodeOf(HANDLE process) {
    EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    CloseHandle(process);
    return code;
}

TEST(ShellExecuteExW, StartsOnlyWhatIsAProgramHere) {
    HostTempFolder folder("execute");
    WriteHostFile(folder / "notes.qqzz", "text\n");
    WriteHostFile(folder / "notes.txt", "text\n");
    WriteScript(folder / "locked.sh", "exit 0\n", 0644);
    WriteScript(folder / "run.sh", "exit 0\n");
    // Execute permission alone is not enough: these four bytes are neither a script nor a binary
    // the system can load, so the error is a missing association and not denied access.
    WriteHostFile(folder / "unknown.bin", "\x01\x02\x03\x04");
    chmod((folder / "unknown.bin").c_str(), 0755);
    mkdir((folder / "sub").c_str(), 0755);
    // Each case expects both the last error and the older shell code, because the shell code is
    // coarser: a missing folder and a missing working directory both give SE_ERR_PNF and differ
    // just in the last error. The verb and working directory cases use run.sh, which starts
    // otherwise, so the refusal can come from nothing else.
    struct {
        const char* name;
        CString file;
        const WCHAR* directory;
        const WCHAR* verb;
        DWORD error;
        INT_PTR shellCode;
    } cases[] = {
        {"a document nothing opens", Windows(folder / "notes.qqzz"), nullptr, nullptr,
         ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC},
        {"a text file", Windows(folder / "notes.txt"), nullptr, nullptr, ERROR_NO_ASSOCIATION,
         SE_ERR_NOASSOC},
        {"a folder", Windows(folder / "sub"), nullptr, nullptr, ERROR_NO_ASSOCIATION,
         SE_ERR_NOASSOC},
        {"a script without execute permission", Windows(folder / "locked.sh"), nullptr, nullptr,
         ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED},
        {"an executable that is no program", Windows(folder / "unknown.bin"), nullptr, nullptr,
         ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC},
        {"a verb other than open", Windows(folder / "run.sh"), nullptr, TEXT("print"),
         ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC},
        {"a missing folder", Windows(folder / "none/run.sh"), nullptr, nullptr,
         ERROR_PATH_NOT_FOUND, SE_ERR_PNF},
        {"a missing working directory", Windows(folder / "run.sh"), TEXT("Z:\\no\\such\\folder"),
         nullptr, ERROR_DIRECTORY, SE_ERR_PNF},
        {"no file", CString(), nullptr, nullptr, ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        INT_PTR shellCode = 0;
        EXPECT_EQ(Start(c.file, c.directory, c.verb, &shellCode), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(shellCode, c.shellCode);
    }
    HANDLE process = Start(Windows(folder / "run.sh"), nullptr, TEXT("OPEN"));
    ASSERT_NE(process, nullptr) << "the verb is read without regard to case";
    EXPECT_EQ(ExitCodeOf(process), 0u);

    SHELLEXECUTEINFOW wrongSize = {};
    // The file named here is a real program, which leaves the structure size, four bytes short, as
    // the reason for the refusal.
    wrongSize.cbSize = sizeof wrongSize - 4;
    wrongSize.lpFile = TEXT("Z:\\bin\\true");
    EXPECT_FALSE(ShellExecuteExW(&wrongSize));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(ShellExecuteExW, RunsInTheHostFolderOfTheDirectory) {
    HostTempFolder folder("execute");
    // The output name is relative, so where.txt lands in the folder only if the script really runs
    // there. Exit code 3 shows that the code comes from the script and is not a default 0.
    WriteScript(folder / "where.sh", "pwd -P > where.txt\nexit 3\n");
    HANDLE process = Start(TEXT("where.sh"), Windows(folder.Path()));
    ASSERT_NE(process, nullptr) << GetLastError();
    EXPECT_EQ(ExitCodeOf(process), 3u);
    char resolved[PATH_MAX];
    // The temporary folder may be reached through a symbolic link. pwd -P prints the path with
    // links resolved, so the expected path is resolved too.
    ASSERT_NE(realpath(folder.Path().c_str(), resolved), nullptr);
    EXPECT_EQ(ReadHostFile(folder / "where.txt"), std::string(resolved) + "\n");
}

TEST(GetExitCodeProcess, GivesSignalsAsAShellDoes) {
    HostTempFolder folder("execute");
    // The shell signals itself. If the signal did not end it, the script would sleep on and finish
    // with 0 instead of 128 + 15 = 143.
    WriteScript(folder / "killed.sh", "kill -TERM $$\nsleep 5\n");
    HANDLE process = Start(Windows(folder / "killed.sh"));
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(ExitCodeOf(process), 128u + 15u);
}

TEST(WaitForSingleObject, LetsSeveralThreadsWaitForOneProcess) {
    HostTempFolder folder("execute");
    // The short sleep keeps the process alive while both threads begin to wait. Its end must
    // release both of them, and the handle stays signalled for the third wait in ExitCodeOf.
    WriteScript(folder / "nap.sh", "sleep 0.2\nexit 5\n");
    HANDLE process = Start(Windows(folder / "nap.sh"));
    ASSERT_NE(process, nullptr);
    DWORD results[2] = {};
    std::thread other([&] { results[1] = WaitForSingleObject(process, 5000); });
    results[0] = WaitForSingleObject(process, 5000);
    other.join();
    EXPECT_EQ(results[0], WAIT_OBJECT_0);
    EXPECT_EQ(results[1], WAIT_OBJECT_0);
    EXPECT_EQ(ExitCodeOf(process), 5u);
}

TEST(CloseHandle, LeavesNoZombieOfARunningProcess) {
    HostTempFolder folder("execute");
    WriteScript(folder / "pid.sh", "echo $$ > pid.txt\nsleep 0.3\n");
    HANDLE process = Start(TEXT("pid.sh"), Windows(folder.Path()));
    ASSERT_NE(process, nullptr);
    std::string pid;
    // Polls for up to three seconds (300 times 10 ms). The shell creates pid.txt before echo fills
    // it, so an empty read means that the pid is not there yet.
    for (int i = 0; i < 300 && (pid = ReadHostFile(folder / "pid.txt")).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(pid.empty());
    EXPECT_TRUE(CloseHandle(process)); // while it still sleeps
    // Drops the newline echo wrote, which would otherwise become part of the /proc path.
    pid.pop_back();
    std::string entry = "/proc/" + pid;
    // A zombie keeps its /proc entry until its parent reaps it, so the entry disappears only once
    // that has happened. The loop allows five seconds for a process that sleeps 0.3.
    for (int i = 0; i < 500 && access(entry.c_str(), F_OK) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(access(entry.c_str(), F_OK), 0) << "reaped after it ended";
}

} // namespace
