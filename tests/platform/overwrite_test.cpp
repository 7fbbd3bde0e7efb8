// The save chooser's checks as zenity dialogs of their own (Linux only): a name that exists
// is taken only after the question is answered yes; no goes back to the chooser.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <windows.h>
#include "dialog_driver.h"
#include "test_support.h"

namespace {

CString SaveAs(DWORD flags) {
    WCHAR file[MAX_PATH] = {};
    OPENFILENAMEW request = {};
    request.lStructSize = sizeof request;
    request.lpstrFile = file;
    request.nMaxFile = MAX_PATH;
    request.lpstrTitle = TEXT("Save over");
    request.Flags = OFN_EXPLORER | flags;
    return GetSaveFileNameW(&request) ? CString(file) : CString();
}

TEST(SaveDialog, AsksBeforeReplacingAFile) {
    WCHAR current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current); // the dialog moves it to the chosen file's folder
    TempFolder folder;
    ASSERT_TRUE(WriteTestFile(folder / TEXT("taken.txt"), "kept"));
    struct {
        const char* what;
        std::vector<DialogAnswer> answers; // the chooser, the question, the chooser again
        CString chosen;
    } cases[] = {
        {"yes",
         {DialogAnswer::TypePath(folder / TEXT("taken.txt")), DialogAnswer::Confirm()},
         folder / TEXT("taken.txt")},
        {"no, then another name",
         {DialogAnswer::TypePath(folder / TEXT("taken.txt")), DialogAnswer::Cancel(),
          DialogAnswer::TypePath(folder / TEXT("fresh.txt"))},
         folder / TEXT("fresh.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool answered = true;
        std::thread user([&] {
            for (const DialogAnswer& answer : c.answers) {
                DialogDriver driver(TEXT("Save over"), answer);
                answered = driver.Finish() && answered;
            }
        });
        EXPECT_EQ(SaveAs(OFN_OVERWRITEPROMPT), c.chosen);
        user.join();
        EXPECT_TRUE(answered);
    }
    EXPECT_EQ(ReadTestFile(folder / TEXT("taken.txt")), "kept");
    SetCurrentDirectoryW(current);
}

} // namespace
