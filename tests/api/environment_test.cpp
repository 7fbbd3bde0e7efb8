// The process's environment variables: names that ignore case, sizes as Win32 counts them.
#include <gtest/gtest.h>
#include "test_support.h"

namespace {

// Sets one environment variable, reads it under names in different case and with different buffer
// sizes, then overwrites and removes it. The steps form one test because each needs the value the
// step before left in the process.
TEST(EnvironmentVariables, SetReadAndRemoveIgnoringCase) {
    ASSERT_TRUE(SetEnvironmentVariableW(TEXT("GlobalFuncTestName"), TEXT("first")));
    WCHAR value[16] = {};
    struct {
        const WCHAR* name;
        DWORD room;
        DWORD result;
    } cases[] = {
        {TEXT("GlobalFuncTestName"), 16, 5},
        {TEXT("GLOBALFUNCTESTNAME"), 16, 5},
        {TEXT("globalfunctestname"), 6, 5},
        {TEXT("GlobalFuncTestName"), 5, 6}, // too small: the size needed with the terminator
        {TEXT("GlobalFuncTestName"), 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << ToUtf8(c.name) << " " << c.room);
        // "first" has 5 characters: room for 6 or more returns 5, less returns 6.
        EXPECT_EQ(GetEnvironmentVariableW(c.name, c.room != 0 ? value : nullptr, c.room), c.result);
    }
    EXPECT_EQ(CString(value), TEXT("first"));
    ASSERT_TRUE(SetEnvironmentVariableW(TEXT("GLOBALFUNCTESTNAME"), TEXT("second")));
    EXPECT_EQ(GetEnvironmentVariableW(TEXT("GlobalFuncTestName"), value, 16), 6u);
    EXPECT_EQ(CString(value), TEXT("second"));
    // A null value removes the variable. The last error is cleared next, so the code checked comes
    // from the read.
    ASSERT_TRUE(SetEnvironmentVariableW(TEXT("globalFuncTestName"), nullptr));
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(TEXT("GlobalFuncTestName"), value, 16), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}

} // namespace
