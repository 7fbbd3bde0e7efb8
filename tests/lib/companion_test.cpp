// CheckQelRegistry: nothing happens while the media reader can be created; otherwise the
// registration program beside the running program is started in that folder and waited for,
// or its failure to start is shown.
#include <gtest/gtest.h>
#include <GlobalFunc.h>
#include "components.h"
#include "message_box.h"
#include "test_support.h"

namespace {

CString CurrentDirectory() {
    // The buffer has one more character than the length passed and starts zeroed, so a folder that
    // fits is terminated.
    WCHAR folder[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    return folder;
}

class CheckQelRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        m_started = CurrentDirectory();
        m_programFolder = TestProgramFolder();
        // TestProgramFolder() ends with a backslash, since file names are appended to it directly.
        // Windows reports the current directory without one, except at a drive's root, so it is
        // dropped here to let the two be compared as they are.
        m_programFolder = m_programFolder.Left(m_programFolder.GetLength() - 1);
        // Somewhere else, so that a change of directory shows.
        ASSERT_TRUE(SetCurrentDirectoryW(m_elsewhere.Path()));
        // A marker left by an interrupted run would look like a registration that had just run.
        DeleteFileW(Ran());
    }
    void TearDown() override {
        // This comes before m_elsewhere is destroyed, because Windows does not remove a folder
        // that is the current directory of a process.
        SetCurrentDirectoryW(m_started);
        DeleteFileW(Registration());
        DeleteFileW(Ran());
    }
    // The stand-in registration program: sleeps, then writes QelRegistry.ran where it runs.
    bool InstallRegistration() {
        return CopyFileW(TestProgramFolder() + TEXT("fixtures\\qelregistry_fixture.exe"),
                         Registration(), FALSE) != FALSE;
    }
    CString Registration() const { return m_programFolder + TEXT("\\QelRegistry.exe"); }
    CString Ran() const { return m_programFolder + TEXT("\\QelRegistry.ran"); }

    ComApartment m_apartment;
    TempFolder m_elsewhere;
    CString m_started;
    CString m_programFolder;
};

TEST_F(CheckQelRegistryTest, DoesNothingWhileTheReaderCanBeCreated) {
    ScriptedComponent component;
    ASSERT_EQ(component.Registration(), S_OK);
    ASSERT_TRUE(InstallRegistration());
    MessageBoxWatch boxes;
    CGlobalFunc::CheckQelRegistry();
    EXPECT_EQ(ReadTestFile(Ran()), "<missing>");
    // Path() ends with a backslash and the current directory does not, so one is added before
    // comparing.
    EXPECT_EQ(CurrentDirectory() + TEXT("\\"), m_elsewhere.Path());
    EXPECT_TRUE(boxes.Boxes().empty());
    // The reader is really created once as a probe, then released again.
    EXPECT_EQ(component.Log(), CString(TEXT("create Reader IBaseFilter\ndestroy Reader\n")));
    EXPECT_TRUE(component.AllReleased());
}

TEST_F(CheckQelRegistryTest, ReportsARegistrationProgramThatDoesNotStart) {
    MessageBoxWatch boxes;
    CGlobalFunc::CheckQelRegistry();
    std::vector<ShownMessageBox> shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    // 2 is ERROR_FILE_NOT_FOUND: this test copies no QelRegistry.exe into the program's folder.
    EXPECT_EQ(shown[0].text, CString(TEXT("fail to run QelRegistry : 2")));
    EXPECT_EQ(shown[0].caption, CString(TEXT("globalfunc_media_tests")));
    EXPECT_TRUE(shown[0].stopIcon);
    // The directory is changed before the start is attempted, and a failed start does not change
    // it back.
    EXPECT_EQ(CurrentDirectory(), m_programFolder) << "the program's folder stays current";
}

TEST_F(CheckQelRegistryTest, RunsTheRegistrationProgramAndWaitsForIt) {
    ASSERT_TRUE(InstallRegistration());
    MessageBoxWatch boxes;
    CGlobalFunc::CheckQelRegistry();
    // The fixture sleeps before it writes, so a call that returned without waiting would find
    // "<missing>" here.
    EXPECT_EQ(ReadTestFile(Ran()), "ran\n")
        << "it ended, in the program's folder, before the call returned";
    EXPECT_EQ(CurrentDirectory(), m_programFolder);
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
