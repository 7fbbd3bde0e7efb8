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
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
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
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE folder = CreateFileW(temp.Path(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(folder, INVALID_HANDLE_VALUE);
    CloseHandle(folder);
}

// Each close function takes only its own kinds and leaves any other handle open: CloseHandle
// every kernel object but a search, FindClose searches, RegCloseKey keys. (Linux only: Windows'
// RegCloseKey closes whatever kernel handle it is given.)
TEST(FileHandles, CloseOnlyWithTheFunctionsOfTheirKind) {
    TempFolder temp;
    ASSERT_TRUE(WriteTestFile(temp / TEXT("a.txt")));
    enum Kind { kFile, kSearch, kKey };
    auto open = [&](Kind kind) -> HANDLE {
        if (kind == kFile)
            return CreateFileW(temp / TEXT("a.txt"), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        if (kind == kSearch) {
            WIN32_FIND_DATAW data;
            return FindFirstFileW(temp / TEXT("*"), &data);
        }
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("Software"), 0, nullptr, 0, KEY_READ, nullptr, &key,
                        nullptr);
        return key;
    };
    auto stillOpen = [](Kind kind, HANDLE handle) {
        if (kind == kFile)
            return GetFileSize(handle, nullptr) != INVALID_FILE_SIZE;
        if (kind == kSearch) {
            WIN32_FIND_DATAW data;
            return FindNextFileW(handle, &data) || GetLastError() == ERROR_NO_MORE_FILES;
        }
        DWORD subkeys = 0;
        return RegQueryInfoKeyW(static_cast<HKEY>(handle), nullptr, nullptr, nullptr, &subkeys,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr) == ERROR_SUCCESS;
    };
    struct {
        const char* closer;
        bool (*close)(HANDLE);
        bool closes[3]; // file, search, key
    } cases[] = {
        {"CloseHandle", [](HANDLE h) { return CloseHandle(h) != FALSE; }, {true, false, true}},
        {"FindClose", [](HANDLE h) { return FindClose(h) != FALSE; }, {false, true, false}},
        {"RegCloseKey",
         [](HANDLE h) { return RegCloseKey(static_cast<HKEY>(h)) == ERROR_SUCCESS; },
         {false, false, true}},
    };
    for (const auto& c : cases) {
        for (Kind kind : {kFile, kSearch, kKey}) {
            SCOPED_TRACE(std::string(c.closer) + " of kind " + std::to_string(kind));
            HANDLE handle = open(kind);
            ASSERT_TRUE(handle != nullptr && handle != INVALID_HANDLE_VALUE);
            EXPECT_EQ(c.close(handle), c.closes[kind]);
            EXPECT_EQ(stillOpen(kind, handle), !c.closes[kind]);
            if (kind == kSearch)
                FindClose(handle);
            else
                CloseHandle(handle);
        }
    }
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
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

} // namespace
