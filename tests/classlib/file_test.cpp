/*
 * Checks file access at two levels, the CFile and CFileFind classes and the Win32 and C runtime
 * calls, on real files in a temporary folder made by each test. WriteText makes the input files
 * and Matches turns a search into a set of names. Besides results, the tests pin the last error
 * code, since callers tell a missing file from a missing folder by it. GetLastError is therefore
 * read straight after the call it belongs to. Several tests reuse a file or a finder, so their
 * steps are not interchangeable.
 */
#include <gtest/gtest.h>
#include <io.h>
#include <set>
#include <string>
#include "test_support.h"

namespace {

// Writes the bytes without a terminator, replacing an existing file; the CFile destructor closes
// it. The fatal assertions need a void function and leave this helper alone, so the calling test
// goes on after a failure here.
void WriteText(const CString& path, const char* text) {
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
    ASSERT_TRUE(file.Write(text, static_cast<UINT>(strlen(text))));
}

// Gathers the names in a set because a search promises no order. A pattern without a match gives
// an empty set.
std::set<std::string> Matches(const CString& pattern) {
    std::set<std::string> names;
    CFileFind finder;
    BOOL more = finder.FindFile(pattern);
    while (more) {
        // FindNextFile loads an entry and returns whether another follows. The name is therefore
        // read after the call even when it returned false; testing first would lose the last
        // match.
        more = finder.FindNextFile();
        names.insert(ToUtf8(finder.GetFileName()));
    }
    return names;
}

TEST(CFile, WritesReadsAndSeeks) {
    TempFolder temp;
    CString path = temp / TEXT("data.bin");
    WriteText(path, "0123456789");
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead | CFile::typeBinary));
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.GetFileName(), TEXT("data.bin"));
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_STREQ(buffer, "0123");
    // Two bytes before the end of a ten-byte file is offset 8, and Seek returns that new position.
    EXPECT_EQ(file.Seek(-2, CFile::end), 8u);
    EXPECT_EQ(file.Read(buffer, 16), 2u); // short read at the end
    EXPECT_EQ(std::string(buffer, 2), "89");
    // At the end of the file a read gives zero bytes rather than an error.
    EXPECT_EQ(file.Read(buffer, 16), 0u);
    EXPECT_FALSE(file.Write("x", 1)); // opened for reading only
    file.Close();
    EXPECT_EQ(file.m_hFile, INVALID_HANDLE_VALUE);
}

TEST(CFile, ReportsWhyOpeningFailed) {
    TempFolder temp;
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(temp / TEXT("missing.txt"), CFile::modeRead, &error));
    EXPECT_EQ(error.m_lOsError, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    // The folder part is what is missing here, so the error differs from the one above. The same
    // exception object is refilled.
    EXPECT_FALSE(file.Open(temp / TEXT("no\\such\\folder.txt"), CFile::modeRead, &error));
    EXPECT_EQ(error.m_lOsError, ERROR_PATH_NOT_FOUND);
}

TEST(FileHandles, FollowsTheDisposition) {
    TempFolder temp;
    CString path = temp / TEXT("d.txt");
    // The cases run in order on one path and depend on each other. The first two find no file, the
    // first CREATE_NEW makes it, and the later ones need it to exist.
    struct {
        DWORD disposition;
        bool succeeds;
        DWORD error;
    } cases[] = {
        {OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND},
        {TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND},
        {CREATE_NEW, true, ERROR_SUCCESS},
        {CREATE_NEW, false, ERROR_FILE_EXISTS},
        {OPEN_EXISTING, true, ERROR_SUCCESS},
        {OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS}, // success, with the existing file reported
        {CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS},
        {TRUNCATE_EXISTING, true, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disposition);
        // A leftover error is planted, so the cases expecting ERROR_SUCCESS prove that CreateFileW
        // resets the code on success too.
        SetLastError(12345);
        HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.succeeds);
        EXPECT_EQ(GetLastError(), c.error);
        // The file was opened with share mode 0, so a handle left open would make the next case
        // fail for the wrong reason.
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
}

TEST(FileHandles, KeepsTheSizeAndPositionInSixtyFourBits) {
    TempFolder temp;
    HANDLE file = CreateFileW(temp / TEXT("sparse"), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The high half goes both ways: it carries the upper 32 bits of the distance in and those of
    // the new position out.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(file, 16, &high, FILE_BEGIN), 16u); // 2^32 + 16
    EXPECT_EQ(high, 1);
    // The file ends where the pointer stands, so it gets its size of over 4 GB without any data
    // being written.
    EXPECT_TRUE(SetEndOfFile(file));
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(file, &sizeHigh), 16u);
    EXPECT_EQ(sizeHigh, 1u);
    // Without a high half the distance is a signed 32-bit number, so -1 points before the start.
    // The returned value could also be a valid low half, which is why the error code is checked as
    // well.
    EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_FALSE(CloseHandle(file)); // closed handles are refused, not reused
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(FindFile, MatchesWindowsWildcards) {
    TempFolder temp;
    for (const WCHAR* name :
         {TEXT("a.txt"), TEXT("b.TXT"), TEXT("README"), TEXT("ab.jpg"), TEXT("x.tar.gz")})
        WriteText(temp / name, "x");
    CreateDirectoryW(temp / TEXT("sub"), nullptr);
    // Both star patterns also take names without a dot, such as README and sub, and the two dot
    // entries. A question mark before .txt stands for one character here, and *.gz looks at the
    // end of x.tar.gz.
    struct {
        const WCHAR* pattern;
        std::set<std::string> names;
    } cases[] = {
        {TEXT("*.*"), {".", "..", "a.txt", "b.TXT", "README", "ab.jpg", "x.tar.gz", "sub"}},
        {TEXT("*"), {".", "..", "a.txt", "b.TXT", "README", "ab.jpg", "x.tar.gz", "sub"}},
        {TEXT("*.txt"), {"a.txt", "b.TXT"}}, // case does not matter
        {TEXT("?.txt"), {"a.txt", "b.TXT"}},
        {TEXT("a*"), {"a.txt", "ab.jpg"}},
        {TEXT("*.gz"), {"x.tar.gz"}},
        {TEXT("README"), {"README"}},
        {TEXT("a.txt"), {"a.txt"}},
        {TEXT("s?b"), {"sub"}},
        {TEXT("*.none"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.pattern));
        EXPECT_EQ(Matches(temp / c.pattern), c.names);
    }
}

// A name or wildcard without a match in an existing folder is a missing file; a folder that does
// not exist is a missing path.
TEST(FindFile, TellsMissingNamesFromMissingFolders) {
    TempFolder temp;
    WIN32_FIND_DATAW data;
    EXPECT_EQ(FindFirstFileW(temp / TEXT("nothing*"), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(temp / TEXT("missing.txt"), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(temp / TEXT("missing\\*.*"), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(FindFile, ReportsTheEntryWithItsPathAndKind) {
    TempFolder temp;
    WriteText(temp / TEXT("five.txt"), "12345");
    CreateDirectoryW(temp / TEXT("folder"), nullptr);
    CFileFind finder;
    ASSERT_TRUE(finder.FindFile(temp / TEXT("five.txt")));
    // False means that nothing follows, yet the entry is loaded, and the getters below describe
    // it.
    EXPECT_FALSE(finder.FindNextFile()); // the only entry
    EXPECT_EQ(finder.GetFileName(), TEXT("five.txt"));
    EXPECT_EQ(finder.GetFileTitle(), TEXT("five"));
    EXPECT_EQ(finder.GetFilePath(), temp / TEXT("five.txt"));
    EXPECT_EQ(finder.GetLength(), 5u);
    EXPECT_FALSE(finder.IsDirectory());
    EXPECT_FALSE(finder.IsDots());

    int dots = 0, folders = 0;
    // The finder starts a new search without being closed first.
    BOOL more = finder.FindFile(temp / TEXT("*.*"));
    while (more) {
        more = finder.FindNextFile();
        dots += finder.IsDots() ? 1 : 0;
        // The dot entries are directories too, so they are left out to count just the folder made
        // above.
        folders += finder.IsDirectory() && !finder.IsDots() ? 1 : 0;
        // The folder path and the name are joined without a separator, so the path has to end in
        // one.
        EXPECT_EQ(finder.GetFilePath(), temp.Path() + finder.GetFileName());
    }
    EXPECT_EQ(dots, 2);
    EXPECT_EQ(folders, 1);
    // Closing ends the search, so asking for a further entry fails.
    finder.Close();
    EXPECT_FALSE(finder.FindNextFile());
}

TEST(Access, TestsExistenceAndWriting) {
    TempFolder temp;
    WriteText(temp / TEXT("file.txt"), "x");
    // Mode 0 asks for existence, 2 for writing and 6 for reading and writing. The functions answer
    // 0 for yes and -1 for no.
    EXPECT_EQ(_waccess(temp / TEXT("file.txt"), 0), 0);
    EXPECT_EQ(_waccess(temp / TEXT("file.txt"), 6), 0);
    EXPECT_EQ(_waccess(temp.Path(), 0), 0);
    EXPECT_EQ(_waccess(temp / TEXT("missing"), 0), -1);
    CString narrow = temp / TEXT("file.txt");
    // Two bytes for each character leave room for double-byte code pages. The length -1 makes the
    // conversion include the terminator.
    char ansi[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, narrow, -1, ansi, sizeof ansi, nullptr, nullptr);
    EXPECT_EQ(_access(ansi, 0), 0);
    // The read-only attribute does not bind the handle that creates the file, so asking for write
    // access succeeds here. Later requests to write are refused.
    HANDLE readOnly = CreateFileW(temp / TEXT("ro.txt"), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_READONLY, nullptr);
    ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
    CloseHandle(readOnly);
    EXPECT_EQ(_waccess(temp / TEXT("ro.txt"), 0), 0);
    EXPECT_EQ(_waccess(temp / TEXT("ro.txt"), 2), -1);
    EXPECT_NE(GetFileAttributesW(temp / TEXT("ro.txt")) & FILE_ATTRIBUTE_READONLY, 0u);
}

} // namespace
