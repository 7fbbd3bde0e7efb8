/*
 * Checks the folder helpers of CGlobalFunc by asking Windows for the same facts directly and
 * comparing the two answers. Module path, special folders and free disk space are read at run
 * time, so the expected values follow the account and drive the tests run on. The document folder
 * tests also look at the disk, since those paths have to exist once the helper returns.
 */
#include <gtest/gtest.h>
#include <io.h>
#include <shlobj.h>
#include "test_support.h"

namespace {

bool EndsWith(const CString& text, const WCHAR* tail) {
    CString end(tail);
    // Right() gives the whole text when it is shorter than the tail, so a short text simply
    // compares unequal.
    return text.Right(end.GetLength()) == end;
}

TEST(GetRunDir, IsTheFolderOfTheRunningProgram) {
    WCHAR program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    CString expected(program);
    // Cutting one past the last backslash keeps it: C:\a\b.exe becomes C:\a\.
    expected = expected.Left(expected.ReverseFind(TEXT('\\')) + 1);
    EXPECT_EQ(CGlobalFunc::GetRunDir(), expected);
    EXPECT_TRUE(EndsWith(CGlobalFunc::GetRunDir(), TEXT("\\")));
}

TEST(GetAppPath, NamesTheSuiteFolderWithoutMakingIt) {
    WCHAR appData[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
    CString path = CGlobalFunc::GetAppPath();
    EXPECT_EQ(path, CString(appData) + TEXT("\\Zorvan\\Teloria 5\\"));
    bool existed = _waccess(path, 0) == 0;
    CGlobalFunc::GetAppPath();
    EXPECT_EQ(_waccess(path, 0) == 0, existed);
}

TEST(DocumentFolders, EndWithABackslashAndExistAfterTheCall) {
    WCHAR documents[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, FALSE);
    EXPECT_EQ(CGlobalFunc::GetDocumentPath(), CString(documents) + TEXT("\\"));
    for (CString folder :
         {CGlobalFunc::GetDocumentPhotoPath(), CGlobalFunc::GetDocumentMoviePath(),
          CGlobalFunc::GetDocumentMusicPath(), CGlobalFunc::GetDocumentMyArtPath()}) {
        SCOPED_TRACE(ToUtf8(folder));
        EXPECT_TRUE(EndsWith(folder, TEXT("\\")));
        EXPECT_FALSE(EndsWith(folder, TEXT("\\\\")));
        EXPECT_EQ(_waccess(folder, 0), 0);
    }
}

TEST(GetDocumentMyArtPath, IsStableAcrossCalls) {
    CString first = CGlobalFunc::GetDocumentMyArtPath();
    EXPECT_TRUE(EndsWith(first, TEXT("\\My Art\\")));
    EXPECT_EQ(CGlobalFunc::GetDocumentMyArtPath(), first);
    EXPECT_EQ(_waccess(first, 0), 0);
}

TEST(IsEmptySpace, AgreesWithTheFreeSpaceOfTheProgramsDrive) {
    CString drive = CGlobalFunc::GetRunDir();
    drive = drive.Left(drive.Find(TEXT('\\')));
    ULARGE_INTEGER free, total, totalFree;
    ASSERT_TRUE(GetDiskFreeSpaceExW(drive, &free, &total, &totalFree));
    // The limit is strict, so exactly 500000000 free bytes still give 0. The figure compared is
    // what the caller may use, not totalFree.
    EXPECT_EQ(CGlobalFunc::IsEmptySpace(), free.QuadPart < 500000000ULL ? 1 : 0);
}

} // namespace
