// CFileDialog's record and its reading of the answer: the paths of a list of several files, of
// one file, of a drive's root, and the record as the constructor fills it.
#include <gtest/gtest.h>
#include <afxdlgs.h>
#include <vector>
#include "test_support.h"

namespace {

// Walks the answer in the same way as a caller would. The place in the list is kept in the local
// position, so the dialog can be const, and a null start gives an empty vector.
std::vector<CString> PathsOf(const CFileDialog& dialog) {
    std::vector<CString> paths;
    for (POSITION position = dialog.GetStartPosition(); position != nullptr;)
        paths.push_back(dialog.GetNextPathName(position));
    return paths;
}

TEST(CFileDialog, FillsItsRecord) {
    CFileDialog dialog(TRUE, TEXT("txt"), TEXT("start.txt"), OFN_HIDEREADONLY,
                       TEXT("Text (*.txt)|*.txt|All|*.*|"));
    const OPENFILENAME& record = dialog.GetOFN();
    EXPECT_EQ(record.lStructSize, sizeof(OPENFILENAME));
    // The record points at a buffer of MAX_PATH characters that starts with the proposed name.
    EXPECT_EQ(CString(record.lpstrFile), CString(TEXT("start.txt")));
    EXPECT_EQ(record.nMaxFile, static_cast<DWORD>(MAX_PATH));
    EXPECT_EQ(CString(record.lpstrDefExt), CString(TEXT("txt")));
    // The Explorer and hook flags were not passed in, so the constructor has to add them. The mask
    // keeps other flags out of the comparison.
    EXPECT_EQ(record.Flags & (OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLEHOOK),
              static_cast<DWORD>(OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLEHOOK));
    // The bars became NULs, and two NULs end the list.
    const WCHAR* filter = record.lpstrFilter;
    std::vector<CString> parts;
    // Each step skips one string and its NUL. At the double NUL the next string is empty, which
    // ends the loop.
    for (; *filter != 0; filter += wcslen(filter) + 1)
        parts.push_back(filter);
    std::vector<CString> expected = {TEXT("Text (*.txt)"), TEXT("*.txt"), TEXT("All"), TEXT("*.*")};
    EXPECT_EQ(parts, expected);
}

TEST(CFileDialog, ReadsTheChosenPaths) {
    // With multiple selection the first string is the folder and the names follow it. A root
    // already ends in a backslash, so it gets no second one. If no name follows, the first string
    // is itself the file. Without the flag the reading stops at the first NUL, so the x is
    // ignored.
    struct {
        const char* what;
        std::vector<WCHAR> buffer;
        DWORD flags;
        std::vector<CString> paths;
    } cases[] = {
        {"several",
         {'C', ':', '\\', 'P', 0, 'a', 0, 'b', 0, 0},
         OFN_ALLOWMULTISELECT,
         {TEXT("C:\\P\\a"), TEXT("C:\\P\\b")}},
        {"several in a root",
         {'C', ':', '\\', 0, 'a', 0, 'b', 0, 0},
         OFN_ALLOWMULTISELECT,
         {TEXT("C:\\a"), TEXT("C:\\b")}},
        {"one of a list", {'C', ':', '\\', 'a', 0, 0}, OFN_ALLOWMULTISELECT, {TEXT("C:\\a")}},
        {"one", {'C', ':', '\\', 'a', 0, 'x', 0, 0}, 0, {TEXT("C:\\a")}},
        {"none", {0, 0}, OFN_ALLOWMULTISELECT, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFileDialog dialog(TRUE);
        // Padding with NULs makes every answer end properly. It must come before data() is taken,
        // because resizing can move the storage.
        c.buffer.resize(64, 0);
        dialog.GetOFN().lpstrFile = c.buffer.data();
        dialog.GetOFN().nMaxFile = static_cast<DWORD>(c.buffer.size());
        // The flag is added with OR so that those set by the constructor stay.
        dialog.GetOFN().Flags |= c.flags;
        EXPECT_EQ(PathsOf(dialog), c.paths);
    }
    // The parts are cut from the path as it stands: the extension comes without its dot, the title
    // without the extension, and the letter case is kept.
    CFileDialog single(FALSE);
    WCHAR path[] = TEXT("C:\\Pics\\photo.JPG");
    single.GetOFN().lpstrFile = path;
    EXPECT_EQ(single.GetPathName(), CString(path));
    EXPECT_EQ(single.GetFileName(), CString(TEXT("photo.JPG")));
    EXPECT_EQ(single.GetFileExt(), CString(TEXT("JPG")));
    EXPECT_EQ(single.GetFileTitle(), CString(TEXT("photo")));
}

} // namespace
