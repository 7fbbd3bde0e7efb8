/*
 * Covers the renaming helpers of CGlobalFunc on real files. MakeFixRenameFile moves a file to one
 * fixed name in its own folder and hands back the new path, which RestoreFixRenameFile needs to
 * move it back. GetOriginalFileName derives another name from a tag and, on request, puts a hidden
 * copy there. Files get different contents, so reading them back tells which file ended up under
 * which name.
 */
#include <gtest/gtest.h>
#include <io.h>
#include <string>
#include "test_support.h"

namespace {

class RenamingTest : public testing::Test {
protected:
    CString MakeFile(const WCHAR* name, const std::string& content) {
        EXPECT_TRUE(WriteTestFile(m_folder / name, content)) << ToUtf8(m_folder / name);
        return m_folder / name;
    }
    static std::string Read(const CString& path) { return ReadTestFile(path); }
    static bool Exists(const CString& path) { return _waccess(path, 0) != -1; }
    // A missing path reads as hidden, since GetFileAttributesW then returns a value with all bits
    // set. The answer means something only for a file known to exist.
    static bool IsHidden(const CString& path) {
        return (GetFileAttributesW(path) & FILE_ATTRIBUTE_HIDDEN) != 0;
    }

    TempFolder m_folder;
    // Must stay below m_folder: members are initialised in the order of their declaration, and
    // this one is built from the folder.
    CString m_fixed = m_folder / TEXT("_4151_mllr_193_.mp3");
};

TEST_F(RenamingTest, AFileTakesTheFixedNameAndGetsItsOwnBack) {
    CString path = MakeFile(TEXT("Lied \u00fc.mp3"), "song");
    // A value that differs from the expected path shows that the call sets it.
    CString fixed = TEXT("untouched");
    EXPECT_EQ(CGlobalFunc::MakeFixRenameFile(path, fixed), 1);
    EXPECT_EQ(fixed, m_fixed);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(Read(fixed), "song");
    EXPECT_EQ(CGlobalFunc::RestoreFixRenameFile(path, fixed), 1);
    EXPECT_EQ(Read(path), "song");
    EXPECT_FALSE(Exists(fixed));
}

// The marker ends in a full stop and is followed by the text after the last one in the name.
// `a.tar.gz` therefore keeps just `gz`, and a name without an extension gets a fixed name ending
// in the full stop. Windows drops such a trailing full stop on disk, but the returned string keeps
// it.
TEST_F(RenamingTest, TheFixedNameHasTheMarkerAndTheExtension) {
    struct {
        const WCHAR* name;
        const WCHAR* fixed;
    } cases[] = {
        {TEXT("a.tar.gz"), TEXT("_4151_mllr_193_.gz")},
        {TEXT("README"), TEXT("_4151_mllr_193_.")},
        {TEXT("name."), TEXT("_4151_mllr_193_.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        CString path = MakeFile(c.name, "x");
        CString fixed;
        CGlobalFunc::MakeFixRenameFile(path, fixed);
        EXPECT_EQ(fixed, m_folder / c.fixed);
        // Frees the fixed name again, which README and `name.` would otherwise compete for.
        CGlobalFunc::RestoreFixRenameFile(path, fixed);
    }
}

// The extension must be taken from the name alone. Taken from the whole path it would be
// `doe\README`, and the new path would point into a folder that does not exist.
TEST_F(RenamingTest, AFileWithoutExtensionInAFolderWithAFullStopStaysInItsFolder) {
    CString folder = m_folder / TEXT("john.doe");
    ASSERT_TRUE(CreateDirectoryW(folder, nullptr));
    CString path = folder + TEXT("\\README");
    ASSERT_TRUE(WriteTestFile(path, "readme"));
    CString fixed;
    EXPECT_EQ(CGlobalFunc::MakeFixRenameFile(path, fixed), 1);
    EXPECT_EQ(fixed, folder + TEXT("\\_4151_mllr_193_."));
    EXPECT_EQ(Read(fixed), "readme");
}

// A folder has one fixed name for each extension. The second .mp3 therefore replaces the first,
// whose content is then gone under both names, so a file has to be restored before the next one
// with its extension is fixed.
TEST_F(RenamingTest, ASecondFileInTheFolderDeletesTheFirstFixedFile) {
    CString first = MakeFile(TEXT("first.mp3"), "first");
    CString second = MakeFile(TEXT("second.mp3"), "second");
    CString fixed;
    ASSERT_EQ(CGlobalFunc::MakeFixRenameFile(first, fixed), 1);
    // Windows refuses to delete a read-only file, so the earlier holder has to lose that attribute
    // before it can make room.
    ASSERT_TRUE(SetFileAttributesW(fixed, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(CGlobalFunc::MakeFixRenameFile(second, fixed), 1);
    EXPECT_EQ(Read(fixed), "second");
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(second));
}

TEST_F(RenamingTest, AReadOnlyFileIsRenamedAndNoLongerReadOnly) {
    CString path = MakeFile(TEXT("ro.mp3"), "ro");
    ASSERT_TRUE(SetFileAttributesW(path, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    CString fixed;
    EXPECT_EQ(CGlobalFunc::MakeFixRenameFile(path, fixed), 1);
    // Had the rename failed, the value for a missing file would have both bits set and the check
    // below would fail too.
    DWORD attributes = GetFileAttributesW(fixed);
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
}

// A refused call returns 0 and leaves the output string as it was, so callers must look at the
// result before they use the path.
TEST_F(RenamingTest, MissingFilesAndNamesWithoutAFolderAreRefused) {
    CString missing = m_folder / TEXT("missing.mp3");
    CString fixed = TEXT("untouched");
    EXPECT_EQ(CGlobalFunc::MakeFixRenameFile(missing, fixed), 0);
    EXPECT_EQ(fixed, TEXT("untouched"));
    EXPECT_EQ(CGlobalFunc::RestoreFixRenameFile(missing, m_fixed), 0);

    // A name without a backslash is found in the current folder but keeps its name; only its
    // attributes are cleared.
    CString local = MakeFile(TEXT("local.mp3"), "local");
    ASSERT_TRUE(SetFileAttributesW(local, FILE_ATTRIBUTE_READONLY));
    WCHAR previous[MAX_PATH * 4] = {};
    GetCurrentDirectoryW(MAX_PATH * 4, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(m_folder.Path()));
    CString name = TEXT("local.mp3");
    EXPECT_EQ(CGlobalFunc::MakeFixRenameFile(name, fixed), 0);
    // The current folder belongs to the whole process, and Windows does not remove a folder while
    // it is current. It is put back before the checks, so later tests and the removal of the
    // temporary folder are not affected.
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(fixed, TEXT("untouched"));
    EXPECT_EQ(Read(local), "local");
    EXPECT_EQ(GetFileAttributesW(local) & FILE_ATTRIBUTE_READONLY, 0u);
}

// The result is 1 here although nothing was moved: the newcomer keeps the name and the older
// content stays under the fixed one. The result alone does not tell a caller that its file is
// back.
TEST_F(RenamingTest, RestoringOntoAnExistingNameLeavesTheFixedFile) {
    CString path = MakeFile(TEXT("a.mp3"), "a");
    CString fixed;
    ASSERT_EQ(CGlobalFunc::MakeFixRenameFile(path, fixed), 1);
    MakeFile(TEXT("a.mp3"), "newcomer");
    EXPECT_EQ(CGlobalFunc::RestoreFixRenameFile(path, fixed), 1);
    EXPECT_EQ(Read(path), "newcomer");
    EXPECT_EQ(Read(fixed), "a");
}

// Fixing a file that already carries the fixed name, in any case, must not delete it as an
// earlier holder. It answers to the fixed name only where names ignore case (not on Linux).
TEST_F(RenamingTest, TheFixedFileItselfIsKept) {
    struct {
        const WCHAR* name;
        const WCHAR* fixedName;
    } cases[] = {
        {TEXT("_4151_mllr_193_.mp3"), TEXT("_4151_mllr_193_.mp3")},
        {TEXT("_4151_MLLR_193_.jpg"), TEXT("_4151_mllr_193_.jpg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        CString path = MakeFile(c.name, "kept");
        CString fixed;
        int result = CGlobalFunc::MakeFixRenameFile(path, fixed);
        EXPECT_EQ(fixed, m_folder / c.fixedName);
        EXPECT_EQ(Read(path), "kept");
        // Where case matters, the .jpg file is not found under the fixed name and the result is 0.
        // The output string is set even then, unlike for a missing file.
        EXPECT_EQ(result, Exists(fixed) ? 1 : 0);
    }
}

// The path is cut at its last full stop and the tag is appended, with each `!` dropped and each
// `?` turned into `_`. So `!5?!7?` becomes `5_7_`, and `a.b.c` becomes `a.b5_7_`. The name is
// delivered even though the result is 0 for a file that does not exist.
TEST_F(RenamingTest, GetOriginalFileNameDerivesANameFromTheTag) {
    struct {
        const WCHAR* tag;
        const WCHAR* path;
        const WCHAR* derived;
    } cases[] = {
        {TEXT("!12?"), TEXT("D:\\m\\song.mp3"), TEXT("D:\\m\\song12_")},
        {TEXT("!5?!7?"), TEXT("D:\\m.d\\a.b.c"), TEXT("D:\\m.d\\a.b5_7_")},
        {TEXT("x"), TEXT("D:\\m\\noext"), TEXT("x")}, // no full stop: the tag alone
        {TEXT(""), TEXT("D:\\m\\song.mp3"), TEXT("D:\\m\\song")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        CString derived;
        EXPECT_EQ(CGlobalFunc::GetOriginalFileName(c.tag, c.path, derived, 0), 0); // missing
        EXPECT_EQ(derived, c.derived);
    }
}

// The last argument asks for the copy, and the result tells whether the derived file exists after
// the call. The source must keep its content and stay visible.
TEST_F(RenamingTest, GetOriginalFileNameMakesAHiddenCopy) {
    CString path = MakeFile(TEXT("song.mp3"), "song");
    CString derived;
    EXPECT_EQ(CGlobalFunc::GetOriginalFileName(TEXT("!12?"), path, derived, 0), 0);
    EXPECT_EQ(derived, m_folder / TEXT("song12_"));
    EXPECT_FALSE(Exists(derived));

    EXPECT_EQ(CGlobalFunc::GetOriginalFileName(TEXT("!12?"), path, derived, 1), 1);
    EXPECT_EQ(Read(derived), "song");
    EXPECT_TRUE(IsHidden(derived));
    EXPECT_EQ(Read(path), "song");
    EXPECT_FALSE(IsHidden(path));

    // An existing derived file is kept, hidden again only when a copy is asked for.
    ASSERT_TRUE(SetFileAttributesW(derived, FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(CGlobalFunc::GetOriginalFileName(TEXT("!12?"), path, derived, 0), 1);
    EXPECT_FALSE(IsHidden(derived));
    EXPECT_EQ(CGlobalFunc::GetOriginalFileName(TEXT("!12?"), path, derived, 1), 1);
    EXPECT_TRUE(IsHidden(derived));
}

// A copy that cannot be made (its folder is missing) is reported as such.
TEST_F(RenamingTest, GetOriginalFileNameReportsACopyThatFailed) {
    CString path = MakeFile(TEXT("song.mp3"), "song");
    CString derived;
    // The tag is appended to the stem as it stands, which gives `song\missing\x`. No folder `song`
    // exists, so the copy fails, yet the derived name is still filled in.
    EXPECT_EQ(CGlobalFunc::GetOriginalFileName(TEXT("\\missing\\x"), path, derived, 1), 0);
    EXPECT_EQ(derived, m_folder / TEXT("song\\missing\\x"));
}

} // namespace
