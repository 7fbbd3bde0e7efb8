// The common file dialogs, answered by a driver as a user would: the answer written as Windows
// writes it (one path, or a folder and names ended by two NULs), the offsets of the name and
// the extension, the default extension, a buffer too short, and a cancelled dialog.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dialog_driver.h"
#include "test_support.h"

namespace {

using Text = std::basic_string<WCHAR>;

// A folder of files that is the current folder while it lives, as the dialogs start there.
class DialogFolder {
public:
    // The temporary folder is a member and so exists before this body runs. The former current
    // folder is saved before the switch, because the destructor has to return to it.
    explicit DialogFolder(std::vector<const WCHAR*> names) {
        WCHAR previous[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, previous);
        m_previous = previous;
        for (const WCHAR* name : names)
            EXPECT_TRUE(WriteTestFile(m_folder / name, "x"));
        SetCurrentDirectoryW(m_folder.Path());
    }
    // This body runs before the members are destroyed, so the process has left the temporary
    // folder by the time that folder goes. Windows does not remove a folder that is some process's
    // current one.
    ~DialogFolder() { SetCurrentDirectoryW(m_previous); }
    DialogFolder(const DialogFolder&) = delete;
    DialogFolder& operator=(const DialogFolder&) = delete;

    // The folder without its trailing backslash, as the dialogs write it.
    CString Path() const { return m_folder.Path().Left(m_folder.Path().GetLength() - 1); }
    CString operator/(const WCHAR* name) const { return m_folder / name; }

private:
    TempFolder m_folder;
    CString m_previous;
};

// The record points into `file` and `title` of the same object. A copy would still point at the
// original's buffers, and resizing `file` would leave `lpstrFile` dangling, so a request is built
// once and used in place.
struct Request {
    OPENFILENAMEW record = {};
    std::vector<WCHAR> file;
    WCHAR title[MAX_PATH] = {};

    Request(const WCHAR* dialogTitle, DWORD flags, DWORD size = 4096) : file(size, 0) {
        record.lStructSize = sizeof record;
        record.lpstrFilter = TEXT("Text (*.txt)\0*.txt\0All files\0*.*\0");
        // Filters are counted from 1, so 2 selects "All files".
        record.nFilterIndex = 2;
        record.lpstrFile = file.data();
        // Counted in characters, not bytes, which is why the element count is passed as it is.
        record.nMaxFile = size;
        record.lpstrFileTitle = title;
        record.nMaxFileTitle = MAX_PATH;
        record.lpstrTitle = dialogTitle;
        record.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | flags;
    }
    // The strings of the buffer up to its empty one.
    std::vector<Text> Strings() const {
        std::vector<Text> strings;
        // Each step skips one string and its NUL. A folder with two names reads as three strings
        // and stops at the second NUL of the closing pair, while a single path yields one string.
        // The bound on `at` covers a buffer filled to its end.
        for (size_t at = 0; at < file.size() && file[at] != 0;) {
            strings.emplace_back(&file[at]);
            at += strings.back().size() + 1;
        }
        return strings;
    }
};

TEST(OpenFileDialog, WritesOneFullPathWithItsOffsets) {
    DialogFolder folder({TEXT("notes.txt")});
    Request request(TEXT("Open one"), OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    // The driver has to exist before the dialog opens, because GetOpenFileNameW does not return
    // until the dialog is closed.
    DialogDriver driver(TEXT("Open one"), DialogAnswer::TypePath(folder / TEXT("notes.txt")));
    ASSERT_TRUE(GetOpenFileNameW(&request.record));
    EXPECT_TRUE(driver.Finish());
    EXPECT_EQ(driver.FirstFilter(), CString(TEXT("All files")));
    Text path = static_cast<const WCHAR*>(folder / TEXT("notes.txt"));
    EXPECT_EQ(request.Strings(), std::vector<Text>{path});
    // "notes.txt" has 9 characters, so the name starts 9 before the end, and the extension offset
    // points behind the full stop, 3 before the end.
    EXPECT_EQ(request.record.nFileOffset, path.size() - 9);
    EXPECT_EQ(request.record.nFileExtension, path.size() - 3);
    EXPECT_EQ(Text(request.title), TEXT("notes.txt"));
    EXPECT_EQ(request.record.nFilterIndex, 2u);
}

TEST(OpenFileDialog, WritesSeveralFilesAsTheFolderAndTheirNames) {
    DialogFolder folder({TEXT("a.txt"), TEXT("b.txt")});
    Request request(TEXT("Open several"), OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
    DialogDriver driver(TEXT("Open several"),
                        DialogAnswer::AllFiles({TEXT("a.txt"), TEXT("b.txt")}));
    ASSERT_TRUE(GetOpenFileNameW(&request.record));
    EXPECT_TRUE(driver.Finish());
    Text path = static_cast<const WCHAR*>(folder.Path());
    std::vector<Text> expected = {path, TEXT("a.txt"), TEXT("b.txt")};
    EXPECT_EQ(request.Strings(), expected);
    // With several files the folder ends in a NUL instead of a backslash. The first name follows
    // it, so a folder of 10 characters puts the name at offset 11.
    EXPECT_EQ(request.record.nFileOffset, path.size() + 1);
}

TEST(OpenFileDialog, TellsTheSizeABufferTooShortNeeds) {
    DialogFolder folder({TEXT("long-enough-name.txt")});
    Request request(TEXT("Open short"), OFN_FILEMUSTEXIST, 12);
    DialogDriver driver(TEXT("Open short"),
                        DialogAnswer::TypePath(folder / TEXT("long-enough-name.txt")));
    EXPECT_FALSE(GetOpenFileNameW(&request.record));
    EXPECT_TRUE(driver.Finish());
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    Text path = static_cast<const WCHAR*>(folder / TEXT("long-enough-name.txt"));
    // On this failure the first unit of the buffer carries the needed size instead of text, so it
    // is compared as a number. It must exceed the 12 offered and need not be more than the path
    // with two NULs.
    EXPECT_GT(request.file[0], 12);
    EXPECT_LE(request.file[0], path.size() + 2);
}

TEST(OpenFileDialog, CancelledIsNoError) {
    Request request(TEXT("Open cancelled"), 0);
    DialogDriver driver(TEXT("Open cancelled"), DialogAnswer::Cancel());
    EXPECT_FALSE(GetOpenFileNameW(&request.record));
    EXPECT_TRUE(driver.Finish());
    // A cancelled dialog returns FALSE just as a failed one does, and the extended error of 0 is
    // what tells them apart.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST(SaveFileDialog, AppendsTheDefaultExtensionToANameWithout) {
    DialogFolder folder({});
    Request request(TEXT("Save typed"), OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT);
    request.record.lpstrDefExt = TEXT("txt");
    // Selects the "*.txt" filter, which agrees with the default extension.
    request.record.nFilterIndex = 1;
    DialogDriver driver(TEXT("Save typed"), DialogAnswer::TypePath(folder / TEXT("letter")));
    ASSERT_TRUE(GetSaveFileNameW(&request.record));
    EXPECT_TRUE(driver.Finish());
    Text path = static_cast<const WCHAR*>(folder / TEXT("letter.txt"));
    EXPECT_EQ(request.Strings(), std::vector<Text>{path});
    // The offsets describe the completed path, not the typed one: "letter.txt" has 10 characters,
    // 4 more than the "letter" that was entered.
    EXPECT_EQ(request.record.nFileOffset, path.size() - 10);
    EXPECT_EQ(request.record.nFileExtension, path.size() - 3);
}

} // namespace
