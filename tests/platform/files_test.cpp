// The read-only attribute as the Linux layer keeps it (Linux only: Wine running as root lets
// root write such files, where Windows refuses).
#include <afxwin.h>
#include <gtest/gtest.h>
#include <io.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <windows.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include "host_support.h"
#include "hostpath.h"
#include "test_support.h"
#include <winver.h>

namespace {

// Checks how the Win32 file calls behave on top of Linux files: which opens are refused and with
// what error, which function closes which handle, and how links, copies and special files are
// treated. Each test builds what it needs in its own temporary folder, calls the Windows function,
// then compares the result and, where it matters, the last error and what is left on disk. Links,
// FIFOs and sockets are made with the host's own calls, and their paths converted between host and
// Windows form. ProgressLog carries what a copy reports through LogProgress back to the copy test.
TEST(ReadOnlyFiles, RefuseWritingEvenToRoot) {
    TempFolder temp;
    // The attribute restrains later opens, not the handle that creates the file, so asking for
    // GENERIC_WRITE here still succeeds.
    HANDLE created = CreateFileW(temp / TEXT("ro.txt"), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_READONLY, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    // With share mode 0 a handle left open would make the opens below fail for sharing, whatever
    // the attribute says.
    CloseHandle(created);
    // The file exists by now, so all three dispositions come down to writing to an existing
    // read-only file; CREATE_ALWAYS would also empty it.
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
    // The same open as above but for FILE_FLAG_BACKUP_SEMANTICS, which Windows requires before it
    // hands out a handle to a folder.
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
    // The return type is spelled out because the branches yield different handle types: HKEY for a
    // key, HANDLE for the others.
    auto open = [&](Kind kind) -> HANDLE {
        if (kind == kFile)
            return CreateFileW(temp / TEXT("a.txt"), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        if (kind == kSearch) {
            WIN32_FIND_DATAW data;
            return FindFirstFileW(temp / TEXT("*"), &data);
        }
        // Stays null if the key cannot be opened, which the caller's check for a null handle
        // catches.
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("Software"), 0, nullptr, 0, KEY_READ, nullptr, &key,
                        nullptr);
        return key;
    };
    // Probes a handle with a query that belongs to its kind, so a closed handle shows as a failed
    // query.
    auto stillOpen = [](Kind kind, HANDLE handle) {
        if (kind == kFile)
            return GetFileSize(handle, nullptr) != INVALID_FILE_SIZE;
        if (kind == kSearch) {
            WIN32_FIND_DATAW data;
            // Reaching the end of the listing also proves the search is open: a closed handle
            // would fail with another error.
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
        // Indexed by Kind, so the order must match the enum.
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
            // Each pairing gets a fresh handle, since a close that works uses it up.
            HANDLE handle = open(kind);
            // Both failure values are tested: a file or search that fails to open gives
            // INVALID_HANDLE_VALUE, a key gives null.
            ASSERT_TRUE(handle != nullptr && handle != INVALID_HANDLE_VALUE);
            EXPECT_EQ(c.close(handle), c.closes[kind]);
            EXPECT_EQ(stillOpen(kind, handle), !c.closes[kind]);
            // Releases what the wrong closer left open. A search needs FindClose, because
            // CloseHandle refuses it; files and keys both go through CloseHandle. If the handle is
            // already closed, this call's failure is ignored.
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
    // The file makes the target folder non-empty and later shows that its content survived the
    // removal of the link.
    HANDLE inside = CreateFileW(temp / TEXT("target\\kept.txt"), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, 0, nullptr);
    ASSERT_NE(inside, INVALID_HANDLE_VALUE);
    CloseHandle(inside);
    auto target = platform::ToHostPath(temp / TEXT("target"));
    auto link = platform::ToHostPath(temp / TEXT("link"));
    // Both conversions can come back empty, so they are tested before being dereferenced.
    ASSERT_TRUE(target && link);
    ASSERT_EQ(symlink(target->host.c_str(), link->host.c_str()), 0);
    EXPECT_TRUE(RemoveDirectoryW(temp / TEXT("link")));
    // The link's own name must be gone, while the file reached through the real folder must still
    // be there.
    EXPECT_EQ(GetFileAttributesW(temp / TEXT("link")), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(temp / TEXT("target\\kept.txt")), INVALID_FILE_ATTRIBUTES);
    // A plain file is no folder.
    EXPECT_FALSE(RemoveDirectoryW(temp / TEXT("target\\kept.txt")));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

// Windows reports a copy's progress and lets the routine or a flag stop it; Wine never calls
// the routine and ignores the flag.
struct ProgressLog {
    // Returned from each call of the routine, so one value decides how the whole copy goes.
    DWORD answer = PROGRESS_CONTINUE;
    std::vector<std::pair<DWORD, LONGLONG>> calls; // reason, bytes copied
    LONGLONG total = 0;
    // Points at the flag given to CopyFileExW when a case cancels that way; null leaves the flag
    // alone.
    BOOL* cancelAfterFirst = nullptr;
};

// Records the reason and the bytes copied so far, raises the cancel flag if the log has one, and
// returns the chosen answer. The log arrives through the data pointer given to CopyFileExW, so it
// must outlive the copy.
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
    // 200000 bytes are three chunks of 65536 and a last one of 3392, hence four chunk reports
    // after the starting one.
    ASSERT_TRUE(WriteTestFile(source, std::string(200000, 'q')));
    // PROGRESS_QUIET lets the copy finish without further calls; cancel, stop and the raised flag
    // each end it after the first call.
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
        // Removes the previous case's copy, so that the check for the target at the end speaks of
        // this case alone.
        DeleteFileW(target);
        ProgressLog log;
        log.answer = c.answer;
        BOOL cancel = FALSE;
        if (c.cancelFlag)
            log.cancelAfterFirst = &cancel;
        SetLastError(0);
        // The flag's address is passed in each case, but it turns TRUE only where the log was
        // given it too.
        EXPECT_EQ(CopyFileExW(source, target, LogProgress, &log, &cancel, 0), c.copied);
        // Stops the test on a wrong count, because the next lines read the first and last entries.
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
        // The target exists exactly when the copy succeeded: an aborted copy leaves no partial
        // file, for PROGRESS_STOP as well as for PROGRESS_CANCEL.
        EXPECT_EQ(GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES, c.copied == TRUE);
    }
    // A flag already set before the call aborts the copy even with no routine to report to.
    BOOL cancelled = TRUE;
    EXPECT_FALSE(CopyFileExW(source, temp / TEXT("never.bin"), nullptr, nullptr, &cancelled, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
}

} // namespace

namespace {

// FIFOs, sockets and devices are no files on Windows: whatever wants a file's content fails at
// once (opening a FIFO would wait for a writer for ever), and their attributes say what they are.
TEST(SpecialFiles, AreRefusedAtOnceAndShownAsDevices) {
    HostTempFolder temp("special");
    ASSERT_EQ(mkfifo((temp / "fifo").c_str(), 0644), 0);
    int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::string socketPath = temp / "socket";
    // Strictly less, because copy() writes no terminator: the zeroed address must keep at least
    // one zero byte after the path.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    alarm(20); // a call that waits ends the test instead of hanging it
    for (const std::string& host : {temp / "fifo", temp / "socket", std::string("/dev/null")}) {
        SCOPED_TRACE(host);
        // Kept in a variable of the loop body because path points into its buffer.
        std::u16string windows = platform::ToWindowsPath(host);
        const WCHAR* path = windows.c_str();
        DWORD attributes = GetFileAttributesW(path);
        // Of these four bits only the device bit may be set; other bits, such as read-only, are
        // masked out and do not matter.
        EXPECT_EQ(attributes & (FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_DIRECTORY |
                                FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_ARCHIVE),
                  static_cast<DWORD>(FILE_ATTRIBUTE_DEVICE));
        // Covers reading, writing and both dispositions that could create a file, since a special
        // file must be neither opened nor replaced.
        struct {
            DWORD access;
            DWORD disposition;
        } opens[] = {
            {GENERIC_READ, OPEN_EXISTING},
            {GENERIC_WRITE, OPEN_EXISTING},
            {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
            {GENERIC_WRITE, CREATE_ALWAYS},
        };
        for (const auto& o : opens) {
            SCOPED_TRACE(o.disposition);
            SetLastError(0);
            EXPECT_EQ(
                CreateFileW(path, o.access, FILE_SHARE_READ, nullptr, o.disposition, 0, nullptr),
                INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        }
        DWORD handle = 0;
        EXPECT_EQ(GetFileVersionInfoSizeW(path, &handle), 0u);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        VS_FIXEDFILEINFO record = {};
        // The cast only satisfies a parameter that is not const. A result of 0 is failure, as for
        // the size query above.
        EXPECT_EQ(CGlobalFunc::GetFileVersion(const_cast<WCHAR*>(path), &record), 0);
        CBitmap bitmap;
        EXPECT_FALSE(CGlobalFunc::LoadBMPImage(path, bitmap, nullptr));
        std::u16string copy = platform::ToWindowsPath(temp / "copy");
        // Here the special file is the source: copying from the FIFO would otherwise wait for a
        // writer, and /dev/null would give an empty copy.
        EXPECT_FALSE(CopyFileW(path, copy.c_str(), FALSE));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    // Nor does a copy onto one wait for a reader.
    WriteHostFile(temp / "plain", "content");
    std::u16string plain = platform::ToWindowsPath(temp / "plain");
    std::u16string fifo = platform::ToWindowsPath(temp / "fifo");
    EXPECT_FALSE(CopyFileW(plain.c_str(), fifo.c_str(), FALSE));
    // Cancels the pending signal, which would otherwise end the process during a later test.
    alarm(0);
    close(listening);
}

} // namespace
