// The read-only attribute as the Linux layer keeps it (Linux only: Wine running as root lets
// root write such files, where Windows refuses).
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>
#include <unistd.h>
#include "hostpath.h"
#include "test_support.h"

namespace {

TEST(ReadOnlyFiles, RefuseWritingEvenToRoot) {
    TempFolder temp;
    HANDLE created = CreateFileW(temp / TEXT("ro.txt"), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_READONLY, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    CloseHandle(created);
    for (DWORD disposition : {DWORD(OPEN_EXISTING), DWORD(CREATE_ALWAYS), DWORD(OPEN_ALWAYS)}) {
        SCOPED_TRACE(disposition);
        EXPECT_EQ(
            CreateFileW(temp / TEXT("ro.txt"), GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr),
            INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    HANDLE reading =
        CreateFileW(temp / TEXT("ro.txt"), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reading, INVALID_HANDLE_VALUE);
    CloseHandle(reading);
}

TEST(FileHandles, OpenFoldersOnlyForQueries) {
    TempFolder temp;
    EXPECT_EQ(CreateFileW(temp.Path(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HANDLE folder = CreateFileW(temp.Path(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(folder, INVALID_HANDLE_VALUE);
    CloseHandle(folder);
}

} // namespace

namespace {

TEST(RemoveDirectory, RemovesALinkToAFolderAndNotTheFolder) {
    TempFolder temp;
    ASSERT_TRUE(CreateDirectoryW(temp / TEXT("target"), nullptr));
    HANDLE inside = CreateFileW(temp / TEXT("target\\kept.txt"), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, 0, nullptr);
    ASSERT_NE(inside, INVALID_HANDLE_VALUE);
    CloseHandle(inside);
    auto target = platform::ToHostPath(temp / TEXT("target"));
    auto link = platform::ToHostPath(temp / TEXT("link"));
    ASSERT_TRUE(target && link);
    ASSERT_EQ(symlink(target->host.c_str(), link->host.c_str()), 0);
    EXPECT_TRUE(RemoveDirectoryW(temp / TEXT("link")));
    EXPECT_EQ(GetFileAttributesW(temp / TEXT("link")), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(temp / TEXT("target\\kept.txt")), INVALID_FILE_ATTRIBUTES);
    // A plain file is no folder.
    EXPECT_FALSE(RemoveDirectoryW(temp / TEXT("target\\kept.txt")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

} // namespace
