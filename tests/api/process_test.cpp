// Starting programs through the shell and waiting for them: the fixture program does what its
// arguments say (tests/fixtures/child_main.c).
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>
#include "test_support.h"

namespace {

CString ChildProgram() {
    // The parts are joined without a separator, so the folder's text has to end with one.
    return TestProgramFolder() + TEXT("fixtures\\child_fixture.exe");
}

// Starts the fixture with `parameters`; the process handle, or null.
HANDLE StartChild(const WCHAR* parameters, const WCHAR* directory = nullptr) {
    // Kept in a variable because the request only points to the text, which must live until
    // ShellExecuteExW returns.
    CString program = ChildProgram();
    SHELLEXECUTEINFOW request = {};
    request.cbSize = sizeof request;
    // SEE_MASK_NOCLOSEPROCESS makes the call hand over the process handle, which the caller then
    // has to close. SEE_MASK_FLAG_NO_UI keeps a failure from opening a message box that would hold
    // up the run.
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    request.lpFile = program;
    request.lpParameters = parameters;
    request.lpDirectory = directory;
    request.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&request))
        return nullptr;
    // Values above 32 mean success; smaller ones are error codes in the form of an instance
    // handle.
    EXPECT_GT(reinterpret_cast<INT_PTR>(request.hInstApp), 32);
    return request.hProcess;
}

TEST(ShellExecuteExW, WaitsForTheExitCode) {
    // The third case sleeps first, so its code is right only if the wait lasts until the process
    // ends. Arguments the fixture doesn't know end it with 100.
    struct {
        const WCHAR* parameters;
        DWORD exitCode;
    } cases[] = {
        {TEXT("exit 0"), 0},
        {TEXT("exit 7"), 7},
        {TEXT("sleep 100 exit 42"), 42},
        {TEXT("unknown"), 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.parameters));
        HANDLE process = StartChild(c.parameters);
        ASSERT_NE(process, nullptr) << GetLastError();
        EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
        // A value no case expects, so a call that leaves the variable alone can't pass.
        DWORD code = 12345;
        EXPECT_TRUE(GetExitCodeProcess(process, &code));
        EXPECT_EQ(code, c.exitCode);
        EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0)
            << "an ended process stays signalled";
        EXPECT_TRUE(CloseHandle(process));
    }
}

TEST(WaitForSingleObject, TimesOutWhileTheProcessRuns) {
    // Far longer than the waits below, so the process is surely still running when they time out.
    HANDLE process = StartChild(TEXT("sleep 20000"));
    ASSERT_NE(process, nullptr);
    // A timeout of 0 only asks for the state and returns at once, while 50 waits for a moment
    // first.
    EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(process, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    // A running process has no exit code yet, and STILL_ACTIVE is given in its place.
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_TRUE(TerminateProcess(process, 9));
    // The process would sleep for 20 seconds on its own, so an end within 10 shows that
    // TerminateProcess caused it. The wait is needed because termination may finish after the call
    // has returned.
    EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 9u);
    EXPECT_TRUE(CloseHandle(process));
}

TEST(WaitForSingleObject, RefusesHandlesOfNoProcess) {
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x7FFC)), 0),
              WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE process = StartChild(TEXT("exit 0"));
    ASSERT_NE(process, nullptr);
    // Closing the handle doesn't stop the process, but the value no longer refers to it. Nothing
    // is opened before the next call, since a new handle could be given the same value.
    EXPECT_TRUE(CloseHandle(process));
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeProcess(process, &code)) << "a closed handle names nothing";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(ShellExecuteExW, RunsInTheDirectoryAskedWithTheArgumentsSplit) {
    TempFolder folder;
    // The fixture writes each argument after the file name on a line of its own. Quotes keep
    // spaces together, and runs of spaces or a tab separate words. A backslash is ordinary unless
    // a quote follows: a\b stays as it is, "c\\" ends in one backslash, and \" is a literal quote.
    // Inside quotes, a doubled quote stands for one.
    struct {
        const WCHAR* parameters;
        const char* written;
    } cases[] = {
        {TEXT("write args.txt one two"), "one\ntwo\n"},
        {TEXT("write args.txt \"two words\"  tab\there"), "two words\ntab\nhere\n"},
        {TEXT("write args.txt a\\b \"c\\\\\" \\\"q\\\""), "a\\b\nc\\\n\"q\"\n"},
        {TEXT("write args.txt \"say \"\"hi\"\"\""), "say \"hi\"\n"},
        {TEXT("write args.txt"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.parameters));
        // args.txt is a relative name, so it appears in the folder only if the process was started
        // there.
        HANDLE process = StartChild(c.parameters, folder.Path());
        ASSERT_NE(process, nullptr);
        EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
        CloseHandle(process);
        EXPECT_EQ(ReadTestFile(folder / TEXT("args.txt")), c.written);
        // Removed so that the next case can't read the output of this one.
        DeleteFileW(folder / TEXT("args.txt"));
    }
}

TEST(ShellExecuteExW, TakesARelativeFileFromTheDirectory) {
    TempFolder folder;
    // The copy lies only in the folder, and request.lpFile names it without a path, so it is found
    // only if lpDirectory is used for the search.
    ASSERT_TRUE(CopyFileW(ChildProgram(), folder / TEXT("copy.exe"), FALSE));
    SHELLEXECUTEINFOW request = {};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    request.lpFile = TEXT("copy.exe");
    request.lpParameters = TEXT("write here.txt yes");
    request.lpDirectory = folder.Path();
    ASSERT_TRUE(ShellExecuteExW(&request)) << GetLastError();
    ASSERT_NE(request.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(request.hProcess, INFINITE), WAIT_OBJECT_0);
    CloseHandle(request.hProcess);
    EXPECT_EQ(ReadTestFile(folder / TEXT("here.txt")), "yes\n");
}

TEST(ShellExecuteExW, ReportsWhyAFileDoesNotStart) {
    TempFolder folder;
    // The name ends in .exe so that the system tries to run it, while the content is plain text.
    ASSERT_TRUE(WriteTestFile(folder / TEXT("notes.exe"), "no program\n"));
    // The last error and the shell's code are separate numbers: for the text file they are
    // ERROR_BAD_EXE_FORMAT (193) and ERROR_BAD_FORMAT (11), as the shell's codes have to stay at
    // 32 or below.
    struct {
        const char* name;
        CString file;
        DWORD error;
        INT_PTR shellCode;
    } cases[] = {
        {"missing file", folder / TEXT("missing.exe"), ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
        {"a file that is no program", folder / TEXT("notes.exe"), ERROR_BAD_EXE_FORMAT,
         ERROR_BAD_FORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SHELLEXECUTEINFOW request = {};
        request.cbSize = sizeof request;
        request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        request.lpFile = c.file;
        // Starts as something other than null, so the check below shows that a failed call clears
        // it.
        request.hProcess = reinterpret_cast<HANDLE>(1);
        EXPECT_FALSE(ShellExecuteExW(&request));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(reinterpret_cast<INT_PTR>(request.hInstApp), c.shellCode);
        EXPECT_EQ(request.hProcess, nullptr);
        // ShellExecuteW has only its return value to report with, and gives the same code there
        // that the other call puts into hInstApp.
        EXPECT_EQ(reinterpret_cast<INT_PTR>(
                      ShellExecuteW(nullptr, nullptr, c.file, nullptr, nullptr, SW_SHOWNORMAL)),
                  c.shellCode);
    }
}

TEST(ShellExecuteW, StartsWithoutAHandleToKeep) {
    TempFolder folder;
    CString program = ChildProgram();
    HINSTANCE result = ShellExecuteW(nullptr, TEXT("open"), program, TEXT("write started.txt ok"),
                                     folder.Path(), SW_SHOWNORMAL);
    EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
    // No handle to wait with: the file shows that it ran.
    for (int i = 0; i < 500 && ReadTestFile(folder / TEXT("started.txt")) != "ok\n"; ++i)
        Sleep(10);
    // The loop above gives the program 500 * 10 ms, about 5 seconds, and compares the content, so
    // a file that exists but is still empty keeps it waiting. This check then tells success from
    // running out of time.
    EXPECT_EQ(ReadTestFile(folder / TEXT("started.txt")), "ok\n");
}

TEST(GetCurrentProcessId, NamesThisProcess) {
    EXPECT_NE(GetCurrentProcessId(), 0u);
    EXPECT_EQ(GetCurrentProcessId(), GetCurrentProcessId());
}

} // namespace
