// ShowFileDialog, both overloads, with the dialogs answered by a driver: one file, three files
// of a folder in the dialog's order, files of a drive's root (the backslash always inserted), a
// cancel, and the save dialog's proposed name, filter entry and default extension.
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "dialog_driver.h"
#include "test_support.h"

namespace {

// Description and pattern alternate, each closed by a bar. The order matters to the tests: Bitmap
// is the entry expected when nothing selects another, and JPEG is second, so its selection shows
// that the proposed name was looked at.
const WCHAR* const kFilter = TEXT("Bitmap (*.bmp)|*.bmp|JPEG (*.jpg)|*.jpg|PNG (*.png)|*.png|");

// Gives both overloads one call signature, so that a test can loop over them. The titles are what
// the driver is given to find the dialog by, so they must equal those the overload really shows.
struct Overload {
    const char* name;
    CString openTitle;
    CString saveTitle;
    std::function<int(CStringList*, CString, int)> show;
};

const Overload kOverloads[] = {
    {"fixed titles", TEXT("Open"), TEXT("Save As"),
     [](CStringList* files, CString filter, int open) {
         return CGlobalFunc::ShowFileDialog(files, filter, open);
     }},
    {"the caller's title", TEXT("Choose pictures"), TEXT("Keep the picture"),
     [](CStringList* files, CString filter, int open) {
         // A nonzero open asks for the open dialog and 0 for the save dialog. The title follows
         // the same flag, so it matches openTitle or saveTitle of this row.
         return CGlobalFunc::ShowFileDialog(
             files, filter, open ? TEXT("Choose pictures") : TEXT("Keep the picture"), open);
     }},
};

std::vector<CString> Entries(const CStringList& files) {
    std::vector<CString> entries;
    // GetNext returns the entry at the position and moves the position on; it becomes null after
    // the tail, so an empty list gives an empty vector.
    for (POSITION position = files.GetHeadPosition(); position != nullptr;)
        entries.push_back(files.GetNext(position));
    return entries;
}

void Fill(CStringList& files, std::vector<const WCHAR*> entries) {
    // Emptied first, so the list holds exactly the given entries in their order.
    files.RemoveAll();
    for (const WCHAR* entry : entries)
        files.AddTail(entry);
}

// The dialogs start in the current folder and leave it at the chosen file's, as Windows' do: it
// is `folder` while the object lives, and the earlier one again before the folder goes.
class CurrentFolder {
public:
    explicit CurrentFolder(const CString& folder) {
        WCHAR previous[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, previous);
        m_previous = previous;
        SetCurrentDirectoryW(folder);
    }
    ~CurrentFolder() { SetCurrentDirectoryW(m_previous); }
    // A copy would set the earlier directory again when it is destroyed, possibly while the
    // original is still meant to hold the folder.
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    CString m_previous;
};

TEST(ShowFileDialog, OpensOneFile) {
    for (const Overload& overload : kOverloads) {
        SCOPED_TRACE(overload.name);
        TempFolder folder;
        // Declared after the TempFolder and so destroyed before it: the directory has moved away
        // by the time the folder is removed.
        CurrentFolder current(folder.Path());
        ASSERT_TRUE(WriteTestFile(folder / TEXT("beach.jpg"), "picture"));
        CStringList files;
        // An entry from before the call must not survive beside the chosen file.
        Fill(files, {TEXT("left over")});
        // The driver has to exist before the call below, which does not return until the dialog is
        // closed.
        DialogDriver driver(overload.openTitle, DialogAnswer::TypePath(folder / TEXT("beach.jpg")));
        EXPECT_EQ(overload.show(&files, kFilter, 1), 1);
        EXPECT_TRUE(driver.Finish());
        EXPECT_EQ(driver.FirstFilter(), CString(TEXT("Bitmap (*.bmp)")));
        EXPECT_EQ(Entries(files), std::vector<CString>{folder / TEXT("beach.jpg")});
    }
}

// Bitmaps, which the dialog's first filter shows.
TEST(ShowFileDialog, OpensThreeFilesOfAFolderInTheDialogsOrder) {
    for (const Overload& overload : kOverloads) {
        SCOPED_TRACE(overload.name);
        TempFolder folder;
        for (const WCHAR* name : {TEXT("a.bmp"), TEXT("b.bmp"), TEXT("c.bmp")})
            ASSERT_TRUE(WriteTestFile(folder / name, "picture"));
        CurrentFolder current(folder.Path());
        CStringList files;
        // Several files come back from the dialog as a folder and bare names, so the full paths
        // expected below are joined by the function.
        DialogDriver driver(overload.openTitle,
                            DialogAnswer::AllFiles({TEXT("a.bmp"), TEXT("b.bmp"), TEXT("c.bmp")}));
        EXPECT_EQ(overload.show(&files, kFilter, 1), 1);
        EXPECT_TRUE(driver.Finish());
        std::vector<CString> expected = {folder / TEXT("a.bmp"), folder / TEXT("b.bmp"),
                                         folder / TEXT("c.bmp")};
        EXPECT_EQ(Entries(files), expected);
    }
}

TEST(ShowFileDialog, JoinsTheFilesOfADriveRootWithADoubledBackslash) {
    // The root already ends with a backslash, as root + name is used to create the files.
    CString root = EmptyDriveRoot();
    ASSERT_FALSE(root.IsEmpty());
    const WCHAR* names[] = {TEXT("gf-root-a.bmp"), TEXT("gf-root-b.bmp")};
    for (const WCHAR* name : names)
        ASSERT_TRUE(WriteTestFile(root + name, "picture"));
    {
        CurrentFolder current(root);
        CStringList files;
        DialogDriver driver(TEXT("Open"), DialogAnswer::AllFiles({names[0], names[1]}));
        EXPECT_EQ(CGlobalFunc::ShowFileDialog(&files, kFilter, 1), 1);
        EXPECT_TRUE(driver.Finish());
        std::vector<CString> expected = {root + TEXT("\\") + names[0],
                                         root + TEXT("\\") + names[1]};
        EXPECT_EQ(Entries(files), expected);
    }
    // These files lie in a real drive's root, not in a TempFolder, so they are deleted by hand,
    // after the block above has restored the current directory.
    for (const WCHAR* name : names)
        DeleteFileW(root + name);
}

TEST(ShowFileDialog, CancelledOpenLeavesTheListEmpty) {
    for (const Overload& overload : kOverloads) {
        SCOPED_TRACE(overload.name);
        CStringList files;
        // An open drops the old entries whatever the answer is, so a cancel returns 0 with an
        // empty list. A cancelled save keeps them.
        Fill(files, {TEXT("C:\\one.jpg"), TEXT("C:\\two.jpg")});
        DialogDriver driver(overload.openTitle, DialogAnswer::Cancel());
        EXPECT_EQ(overload.show(&files, kFilter, 1), 0);
        EXPECT_TRUE(driver.Finish());
        EXPECT_TRUE(files.IsEmpty());
    }
}

TEST(ShowFileDialog, SavesWithTheProposedNamesFilterAndExtension) {
    for (const Overload& overload : kOverloads) {
        SCOPED_TRACE(overload.name);
        TempFolder folder;
        CurrentFolder current(folder.Path());
        CStringList files;
        // Only the first entry counts for a save. photo.JPG is proposed as the name, and its
        // extension selects the JPEG filter although the filter says jpg in lower case;
        // ignored.png has no effect.
        Fill(files, {TEXT("photo.JPG"), TEXT("ignored.png")});
        // Typed without an extension: the default one, from the proposed name, is added.
        DialogDriver driver(overload.saveTitle, DialogAnswer::TypePath(folder / TEXT("kept")));
        EXPECT_EQ(overload.show(&files, kFilter, 0), 1);
        EXPECT_TRUE(driver.Finish());
        EXPECT_EQ(driver.ProposedName(), CString(TEXT("photo.JPG")));
        EXPECT_EQ(driver.FirstFilter(), CString(TEXT("JPEG (*.jpg)")));
        // The list is replaced by the one chosen path. The added extension is .jpg in lower case,
        // not the .JPG of the proposal.
        EXPECT_EQ(Entries(files), std::vector<CString>{folder / TEXT("kept.jpg")});
    }
}

TEST(ShowFileDialog, SavesFromAnEmptyList) {
    for (const Overload& overload : kOverloads) {
        SCOPED_TRACE(overload.name);
        TempFolder folder;
        CurrentFolder current(folder.Path());
        CStringList files;
        DialogDriver driver(overload.saveTitle, DialogAnswer::TypePath(folder / TEXT("new.png")));
        EXPECT_EQ(overload.show(&files, kFilter, 0), 1);
        EXPECT_TRUE(driver.Finish());
        // With no first entry there is no name to propose and no extension to match, so the filter
        // stays at the first one. The typed .png is kept although that filter is for bitmaps.
        EXPECT_EQ(driver.ProposedName(), CString());
        EXPECT_EQ(driver.FirstFilter(), CString(TEXT("Bitmap (*.bmp)")));
        EXPECT_EQ(Entries(files), std::vector<CString>{folder / TEXT("new.png")});
    }
}

// The list is both input and output of a save, so it may only be rewritten after the dialog was
// confirmed. Both entries must remain, including the second, which the dialog does not use.
TEST(ShowFileDialog, CancelledSaveKeepsTheList) {
    CStringList files;
    Fill(files, {TEXT("photo.JPG"), TEXT("second")});
    DialogDriver driver(TEXT("Save As"), DialogAnswer::Cancel());
    EXPECT_EQ(CGlobalFunc::ShowFileDialog(&files, kFilter, 0), 0);
    EXPECT_TRUE(driver.Finish());
    std::vector<CString> expected = {TEXT("photo.JPG"), TEXT("second")};
    EXPECT_EQ(Entries(files), expected);
}

TEST(ShowFileDialog, TakesAFilterEndingWithTwoBarsOrWithoutItsBar) {
    // The Windows dialogs want null-terminated strings with one more null after the last. Filters
    // with two closing bars or with none must still come out as that form, with the single JPEG
    // entry readable.
    struct {
        const WCHAR* filter;
    } cases[] = {{TEXT("JPEG (*.jpg)|*.jpg||")}, {TEXT("JPEG (*.jpg)|*.jpg")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.filter));
        TempFolder folder;
        CurrentFolder current(folder.Path());
        ASSERT_TRUE(WriteTestFile(folder / TEXT("one.jpg"), "picture"));
        CStringList files;
        DialogDriver driver(TEXT("Open"), DialogAnswer::TypePath(folder / TEXT("one.jpg")));
        EXPECT_EQ(CGlobalFunc::ShowFileDialog(&files, c.filter, 1), 1);
        EXPECT_TRUE(driver.Finish());
        // The description must end where its bar stood, without running on into the pattern.
        EXPECT_EQ(driver.FirstFilter(), CString(TEXT("JPEG (*.jpg)")));
        EXPECT_EQ(Entries(files), std::vector<CString>{folder / TEXT("one.jpg")});
    }
}

} // namespace
