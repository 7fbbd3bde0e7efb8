// A program named without a folder is looked for where Windows looks: the program's folder,
// the working directory, the prefix's system folder (made with links to the installed tools),
// then PATH, and a name without an extension is tried with ".exe" (Linux only).
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>
#include "host_support.h"
#include "hostpath.h"
#include "test_support.h"

namespace {

void WriteScript(const std::string& path, const std::string& body) {
    WriteHostFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

// Runs `file` and waits for it; the shell's code (above 32 on success).
INT_PTR RunAndWait(const WCHAR* file, const WCHAR* directory) {
    SHELLEXECUTEINFOW request = {};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOCLOSEPROCESS;
    request.lpFile = file;
    request.lpDirectory = directory;
    if (ShellExecuteExW(&request)) {
        EXPECT_EQ(WaitForSingleObject(request.hProcess, 10000), WAIT_OBJECT_0);
        CloseHandle(request.hProcess);
    }
    return reinterpret_cast<INT_PTR>(request.hInstApp);
}

TEST(ProgramSearch, LooksInTheWorkingDirectoryThenOnPath) {
    HostTempFolder work("search");
    HostTempFolder onPath("search-path");
    std::string marker = work / "ran";
    WriteScript(work / "gf-here.exe", "echo working >" + marker + "\n");
    WriteScript(onPath / "gf-here.exe", "echo path >" + marker + "\n");
    WriteScript(onPath / "gf-elsewhere", "echo path only >" + marker + "\n");
    ScopedEnv path("PATH", onPath.Path() + ":/usr/bin:/bin");
    CString directory = platform::ToWindowsPath(work.Path()).c_str();
    struct {
        const WCHAR* file;
        const WCHAR* directory;
        std::string ran;
    } cases[] = {
        {u"gf-here.exe", directory, "working\n"},
        {u"gf-here", directory, "working\n"}, // ".exe" is tried
        {u"gf-here.exe", nullptr, "path\n"},  // the current folder is not `work`
        {u"gf-elsewhere", directory, "path only\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.file));
        unlink(marker.c_str());
        EXPECT_GT(RunAndWait(c.file, c.directory), 32);
        EXPECT_EQ(ReadHostFile(marker), c.ran);
    }
    SetLastError(0);
    EXPECT_EQ(RunAndWait(u"gf-nowhere.exe", directory), SE_ERR_FNF);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(ProgramSearch, MakesTheSystemFolderWithLinksToTheTools) {
    EXPECT_EQ(RunAndWait(u"gf-nowhere.exe", nullptr), SE_ERR_FNF);
    std::optional<platform::HostPath> notepad =
        platform::ToHostPath(u"C:\\windows\\system32\\notepad.exe");
    ASSERT_TRUE(notepad);
    char target[4096] = {};
    ssize_t length = readlink(notepad->host.c_str(), target, sizeof target - 1);
    ASSERT_GT(length, 0);
    std::string linked(target, static_cast<size_t>(length));
    EXPECT_EQ(linked.substr(linked.rfind('/')), "/notepad.exe");
    EXPECT_EQ(access(notepad->host.c_str(), X_OK), 0);
}

} // namespace
