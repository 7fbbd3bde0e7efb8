/*
 * Checks what a tag change does to the file around its tags: mode, extended attributes, times,
 * symbolic links and stray files in the folder. The tests work on copies in a fresh folder, then
 * look at the result with plain system calls, or compare checksums where nothing may change.
 */
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include "fixtures.h"
#include "media.h"

namespace {

using media::Status;
namespace fs = std::filesystem;

std::string Checksum(const std::string& path) {
    std::string out;
    fixtures::Run({"sha256sum", path}, &out);
    // sha256sum prints 64 hexadecimal digits and then the file name; only the digits are kept.
    return out.substr(0, 64);
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

media::Tags Titled(const char* title) {
    media::Tags tags;
    tags.title = title;
    return tags;
}

TEST(Replace, KeepModeAttributesAndAccessTimeAndLeaveNothingBehind) {
    fixtures::HostFolder folder;
    std::string path = fixtures::CopyMedia("tone.m4a", folder.Path());
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // A file system without user attributes fails this call, and the attribute check below is then
    // skipped.
    bool xattrs = setxattr(path.c_str(), "user.DOSATTRIB", "0x22", 4, 0) == 0; // hidden, archive
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // Both times go to the same old second, so that a kept access time and a renewed modification
    // time can be told apart.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);

    ASSERT_EQ(media::WriteTags(path, Titled("Title")), Status::Ok);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_atim.tv_sec, 1000000000);
    EXPECT_GT(info.st_mtim.tv_sec, 1000000000); // it was modified
    if (xattrs) {
        char value[16] = {};
        // The attribute is stored as four bytes without a terminator; the zeroed buffer supplies
        // the one that the string comparison needs.
        EXPECT_EQ(getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value), 4);
        EXPECT_STREQ(value, "0x22");
    }
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"tone.m4a"});
}

TEST(Replace, RefuseAReadOnlyFileAndLeaveItByteForByte) {
    fixtures::HostFolder folder;
    for (const char* name : {"tone.mp3", "tone.m4a", "tone.ogg"}) {
        SCOPED_TRACE(name);
        std::string path = fixtures::CopyMedia(name, folder.Path());
        ASSERT_EQ(chmod(path.c_str(), 0444), 0); // refused for root too
        std::string before = Checksum(path);
        EXPECT_EQ(media::WriteTags(path, Titled("Title")), Status::AccessDenied);
        EXPECT_EQ(media::WriteIdentifier(path, "id"), Status::AccessDenied);
        EXPECT_EQ(Checksum(path), before);
    }
}

TEST(Replace, ChangeTheFileALinkNamesAndKeepTheLink) {
    fixtures::HostFolder folder;
    std::string target = fixtures::CopyMedia("tone.mp3", folder.Path());
    std::string link = folder / "link.mp3";
    ASSERT_EQ(symlink("tone.mp3", link.c_str()), 0);
    ASSERT_EQ(media::WriteIdentifier(link, "id"), Status::Ok);
    // This looks at the link itself, so it fails if the change put a regular file in the link's
    // place.
    EXPECT_TRUE(fs::is_symlink(link));
    std::string identifier;
    ASSERT_EQ(media::ReadIdentifier(target, identifier), Status::Ok);
    EXPECT_EQ(identifier, "id");
}

} // namespace
