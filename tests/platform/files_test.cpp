// The read-only attribute as the Linux layer keeps it (Linux only: Wine running as root lets
// root write such files, where Windows refuses).
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>
#include <unistd.h>
#include <utility>
#include <vector>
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

// Windows reports a copy's progress and lets the routine or a flag stop it; Wine never calls
// the routine and ignores the flag.
struct ProgressLog {
    DWORD answer = PROGRESS_CONTINUE;
    std::vector<std::pair<DWORD, LONGLONG>> calls; // reason, bytes copied
    LONGLONG total = 0;
    BOOL* cancelAfterFirst = nullptr;
};

DWORD CALLBACK LogProgress(LARGE_INTEGER total, LARGE_INTEGER copied, LARGE_INTEGER, LARGE_INTEGER,
                           DWORD, DWORD reason, HANDLE, HANDLE, LPVOID data) {
    auto* log = static_cast<ProgressLog*>(data);
    log->calls.emplace_back(reason, copied.QuadPart);
    log->total = total.QuadPart;
    if (log->cancelAfterFirst != nullptr)
        *log->cancelAfterFirst = TRUE;
    return log->answer;
}

TEST(CopyFileEx, ReportsProgressAndStopsWhenTold) {
    TempFolder temp;
    CString source = temp / TEXT("source.bin");
    ASSERT_TRUE(WriteTestFile(source, std::string(200000, 'q')));
    struct {
        DWORD answer;
        bool cancelFlag;
        BOOL copied;
        size_t calls;
    } cases[] = {
        {PROGRESS_CONTINUE, false, TRUE, 5}, // the start, then four chunks of 64 KiB or less
        {PROGRESS_QUIET, false, TRUE, 1},    {PROGRESS_CANCEL, false, FALSE, 1},
        {PROGRESS_STOP, false, FALSE, 1},    {PROGRESS_CONTINUE, true, FALSE, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answer << " " << c.cancelFlag);
        CString target = temp / TEXT("target.bin");
        DeleteFileW(target);
        ProgressLog log;
        log.answer = c.answer;
        BOOL cancel = FALSE;
        if (c.cancelFlag)
            log.cancelAfterFirst = &cancel;
        SetLastError(0);
        EXPECT_EQ(CopyFileExW(source, target, LogProgress, &log, &cancel, 0), c.copied);
        ASSERT_EQ(log.calls.size(), c.calls);
        EXPECT_EQ(log.calls[0], std::make_pair(DWORD(CALLBACK_STREAM_SWITCH), LONGLONG(0)));
        EXPECT_EQ(log.total, 200000);
        if (c.calls > 1) {
            EXPECT_EQ(log.calls.back(),
                      std::make_pair(DWORD(CALLBACK_CHUNK_FINISHED), LONGLONG(200000)));
        }
        if (!c.copied) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
        }
        EXPECT_EQ(GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES, c.copied == TRUE);
    }
    BOOL cancelled = TRUE;
    EXPECT_FALSE(CopyFileExW(source, temp / TEXT("never.bin"), nullptr, nullptr, &cancelled, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
}

} // namespace
