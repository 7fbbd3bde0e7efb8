// CFileDialog run for real, answered by a driver: the files chosen, one by one, and a cancel.
#include <gtest/gtest.h>
#include <afxdlgs.h>
#include <vector>
#include "dialog_driver.h"
#include "test_support.h"

namespace {

TEST(CFileDialog, DoModalGivesTheChosenFilesOneByOne) {
    TempFolder folder;
    for (const WCHAR* name : {TEXT("one.txt"), TEXT("two.txt")})
        ASSERT_TRUE(WriteTestFile(folder / name, "x"));
    // The current directory belongs to the whole process, so it is saved here and put back once
    // the dialog has closed.
    WCHAR previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(folder.Path());
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY,
                       TEXT("Text (*.txt)|*.txt|"));
    // A multiple choice puts the folder and the names into one buffer. The paths are read from it
    // after DoModal, so it must live until that loop ends. nMaxFile counts characters, not bytes.
    std::vector<WCHAR> buffer(4096, 0);
    dialog.GetOFN().lpstrFile = buffer.data();
    dialog.GetOFN().nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.GetOFN().lpstrTitle = TEXT("Class dialog");
    // The driver must exist before DoModal, which does not return until the dialog is answered.
    // Its title has to equal lpstrTitle.
    DialogDriver driver(TEXT("Class dialog"),
                        DialogAnswer::AllFiles({TEXT("one.txt"), TEXT("two.txt")}));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(driver.Finish());
    SetCurrentDirectoryW(previous);
    std::vector<CString> paths;
    for (POSITION position = dialog.GetStartPosition(); position != nullptr;)
        paths.push_back(dialog.GetNextPathName(position));
    // The vectors are compared in order, so the files must come back in the order one, two.
    std::vector<CString> expected = {folder / TEXT("one.txt"), folder / TEXT("two.txt")};
    EXPECT_EQ(paths, expected);
}

TEST(CFileDialog, DoModalCancelledIsCancel) {
    CFileDialog dialog(FALSE);
    dialog.GetOFN().lpstrTitle = TEXT("Class dialog cancelled");
    DialogDriver driver(TEXT("Class dialog cancelled"), DialogAnswer::Cancel());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(driver.Finish());
}

} // namespace
