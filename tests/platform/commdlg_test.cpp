// The file dialogs without a display or without zenity fail at once, as a dialog that cannot be
// shown does on Windows (Linux only).
#include <gtest/gtest.h>
#include <windows.h>
#include "host_support.h"

namespace {

TEST(FileDialog, FailsWithoutADisplayOrWithoutZenity) {
    struct {
        const char* display;
        const char* path;
    } cases[] = {{nullptr, "/usr/bin:/bin"}, {"", "/usr/bin:/bin"}, {":99", "/nonexistent"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ScopedEnv display("DISPLAY", c.display);
        ScopedEnv path("PATH", c.path);
        WCHAR file[MAX_PATH] = {};
        OPENFILENAMEW request = {};
        request.lStructSize = sizeof request;
        request.lpstrFile = file;
        request.nMaxFile = MAX_PATH;
        EXPECT_FALSE(GetOpenFileNameW(&request));
        EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_DIALOGFAILURE));
        EXPECT_FALSE(GetSaveFileNameW(&request));
        EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_DIALOGFAILURE));
    }
}

TEST(FileDialog, RefusesARecordOfAnotherSize) {
    WCHAR file[MAX_PATH] = {};
    OPENFILENAMEW request = {};
    request.lStructSize = sizeof request - 1;
    request.lpstrFile = file;
    request.nMaxFile = MAX_PATH;
    EXPECT_FALSE(GetOpenFileNameW(&request));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

} // namespace
