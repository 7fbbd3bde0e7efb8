// The user's XDG folders as shell folders, and the library's fallbacks when they are missing
// (Linux only: the folders come from the environment and user-dirs.dirs).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>
#include "hostpath.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class XdgFolders : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/gf-home-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_home = pattern;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* value = getenv(name);
            m_saved.emplace_back(name, value != nullptr ? value : "");
        }
        setenv("HOME", m_home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        fs::create_directories(m_home + "/.config");
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        fs::remove_all(m_home);
    }
    void UserDirs(const std::string& lines) {
        std::ofstream(m_home + "/.config/user-dirs.dirs") << "# written by the test\n" << lines;
    }
    CString Windows(const std::string& host) {
        return CString(reinterpret_cast<const WCHAR*>(platform::ToWindowsPath(host).c_str()));
    }
    CString Special(int folder, BOOL create) {
        WCHAR path[MAX_PATH] = {TEXT('x')};
        return SHGetSpecialFolderPathW(nullptr, path, folder, create) ? CString(path)
                                                                      : CString(TEXT("<failed>"));
    }

    std::string m_home;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST_F(XdgFolders, ComeFromUserDirsAsWindowsPaths) {
    UserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_PICTURES_DIR=\"" + m_home +
             "/Pics/\"\nXDG_MUSIC_DIR=\"$HOME\"\n  XDG_VIDEOS_DIR=\"relative\"\n");
    fs::create_directories(m_home + "/Docs");
    EXPECT_EQ(Special(CSIDL_PERSONAL, FALSE), Windows(m_home + "/Docs"));
    EXPECT_EQ(Special(CSIDL_MYPICTURES, FALSE), TEXT("<failed>")); // missing, not created
    EXPECT_EQ(Special(CSIDL_MYPICTURES, TRUE), Windows(m_home + "/Pics"));
    EXPECT_TRUE(fs::is_directory(m_home + "/Pics"));
    EXPECT_EQ(Special(CSIDL_MYMUSIC, TRUE), TEXT("<failed>")); // set to $HOME: disabled
    EXPECT_EQ(Special(CSIDL_MYVIDEO, TRUE), TEXT("<failed>")); // not absolute
    EXPECT_EQ(Special(CSIDL_APPDATA | CSIDL_FLAG_CREATE, FALSE), Windows(m_home + "/.local/share"));
    setenv("XDG_DATA_HOME", (m_home + "/data").c_str(), 1);
    EXPECT_EQ(Special(CSIDL_APPDATA, TRUE), Windows(m_home + "/data"));
}

TEST_F(XdgFolders, MissingMediaFoldersFallBackToDocuments) {
    UserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
    fs::create_directories(m_home + "/Pictures");
    fs::create_directories(m_home + "/.local/share");
    CString documents = Windows(m_home + "/Documents");
    EXPECT_EQ(CGlobalFunc::GetDocumentPhotoPath(), Windows(m_home + "/Pictures") + TEXT("\\"));
    EXPECT_FALSE(fs::exists(m_home + "/Documents/My Pictures"));
    EXPECT_EQ(CGlobalFunc::GetDocumentMoviePath(), documents + TEXT("\\My Videos\\"));
    EXPECT_TRUE(fs::is_directory(m_home + "/Documents/My Videos"));
    EXPECT_EQ(CGlobalFunc::GetDocumentMusicPath(), documents + TEXT("\\My Music\\"));
    EXPECT_TRUE(fs::is_directory(m_home + "/Documents/My Music"));
    EXPECT_EQ(CGlobalFunc::GetDocumentMyArtPath(), documents + TEXT("\\My Art\\"));
    EXPECT_TRUE(fs::is_directory(m_home + "/Documents/My Art"));
    EXPECT_EQ(CGlobalFunc::GetAppPath(),
              Windows(m_home + "/.local/share") + TEXT("\\Zorvan\\Teloria 5\\"));
    EXPECT_FALSE(fs::exists(m_home + "/.local/share/Zorvan"));
}

TEST_F(XdgFolders, WithoutAnyFolderThePathsLoseTheirFolderPart) {
    EXPECT_EQ(CGlobalFunc::GetDocumentPath(), TEXT("\\"));
    EXPECT_EQ(Special(CSIDL_PERSONAL, TRUE), TEXT("<failed>"));
}

} // namespace
