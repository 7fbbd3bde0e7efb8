// Files and registry keys share one space of kernel handles: a handle of one kind given to a
// function of the other is refused, however many of both are open.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "test_support.h"

namespace {

const WCHAR kKeyPath[] = TEXT("Software\\GlobalFunc Tests\\Handles");

// Differs for each index, so that a read through a handle which stands for the wrong file shows
// up.
std::string ContentOf(int index) {
    return "file " + std::to_string(index);
}

DWORD ValueOf(int index) {
    return 0x5000 + static_cast<DWORD>(index);
}

// A file and a registry key opened together under the same index. The struct owns nothing: whoever
// holds it has to close both handles.
struct OpenPair {
    int index;
    HANDLE file;
    HKEY key;
};

class HandlesTest : public testing::Test {
protected:
    void SetUp() override {
        // Removes what an interrupted run may have left. The result is ignored, since normally
        // there is nothing to delete.
        RegDeleteTreeW(HKEY_CURRENT_USER, kKeyPath);
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &m_parent, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // Closes only the pairs still listed in m_open; a test that takes a pair out of the list
        // has to close its handles itself.
        for (const OpenPair& pair : m_open) {
            CloseHandle(pair.file);
            RegCloseKey(pair.key);
        }
        // The parent is closed before its tree is deleted, so that no handle to a deleted key
        // remains.
        RegCloseKey(m_parent);
        RegDeleteTreeW(HKEY_CURRENT_USER, kKeyPath);
    }

    // Creates the file and the key named after the index, and stores in each the content that
    // StillItself later expects. The checks are EXPECT and not ASSERT, because ASSERT can't be
    // used in a function that returns a value.
    OpenPair Open(int index) {
        OpenPair pair{index, INVALID_HANDLE_VALUE, nullptr};
        CString name;
        name.Format(TEXT("%d"), index);
        // CREATE_NEW fails if the file exists, so an index can be opened only once in a folder. A
        // share mode of 0 keeps any second handle from opening the file meanwhile.
        pair.file = CreateFileW(m_folder / name, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        std::string content = ContentOf(index);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(pair.file, content.data(), static_cast<DWORD>(content.size()),
                              &written, nullptr));
        EXPECT_EQ(RegCreateKeyExW(m_parent, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &pair.key,
                                  nullptr),
                  ERROR_SUCCESS);
        DWORD value = ValueOf(index);
        EXPECT_EQ(RegSetValueExW(pair.key, TEXT("index"), 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&value), sizeof value),
                  ERROR_SUCCESS);
        return pair;
    }

    // The folder outlives TearDown, which closes the open files before this member is destroyed.
    TempFolder m_folder;
    HKEY m_parent = nullptr;
    std::vector<OpenPair> m_open;
};

// What each kind's functions answer a handle of the other kind.
testing::AssertionResult Crossed(const OpenPair& pair) {
    // The casts only relabel the handle value, so each function gets a live handle of the wrong
    // kind and not an invalid number.
    HKEY fileAsKey = static_cast<HKEY>(pair.file);
    HANDLE keyAsFile = pair.key;
    char buffer[16];
    DWORD read = 0;
    // The last error is cleared before each call, otherwise an ERROR_INVALID_HANDLE left by an
    // earlier one could pass for this call's answer.
    SetLastError(ERROR_SUCCESS);
    if (ReadFile(keyAsFile, buffer, sizeof buffer, &read, nullptr) ||
        GetLastError() != ERROR_INVALID_HANDLE)
        return testing::AssertionFailure() << "ReadFile took key " << pair.index;
    SetLastError(ERROR_SUCCESS);
    // INVALID_FILE_SIZE can also be the low half of a real size, so the error code is needed to
    // tell a refusal.
    if (GetFileSize(keyAsFile, nullptr) != INVALID_FILE_SIZE ||
        GetLastError() != ERROR_INVALID_HANDLE)
        return testing::AssertionFailure() << "GetFileSize took key " << pair.index;
    DWORD value = 0;
    DWORD size = sizeof value;
    // The registry functions return their error and do not report it through GetLastError, so here
    // the status itself is compared.
    if (LSTATUS status = RegQueryValueExW(fileAsKey, TEXT("index"), nullptr, nullptr,
                                          reinterpret_cast<BYTE*>(&value), &size);
        status != ERROR_INVALID_HANDLE)
        return testing::AssertionFailure()
               << "RegQueryValueExW of file " << pair.index << " gave " << status;
    // The value written is the 0 from above, which no key stores: if the call reached some key,
    // StillItself would find the wrong number there.
    if (LSTATUS status = RegSetValueExW(fileAsKey, TEXT("index"), 0, REG_DWORD,
                                        reinterpret_cast<const BYTE*>(&value), sizeof value);
        status != ERROR_INVALID_HANDLE)
        return testing::AssertionFailure()
               << "RegSetValueExW of file " << pair.index << " gave " << status;
    HKEY opened = nullptr;
    // With a null subkey this would open the given key once more, so only the kind of the handle
    // can make it fail.
    if (LSTATUS status = RegOpenKeyExW(fileAsKey, nullptr, 0, KEY_READ, &opened);
        status != ERROR_INVALID_HANDLE)
        return testing::AssertionFailure()
               << "RegOpenKeyExW of file " << pair.index << " gave " << status;
    return testing::AssertionSuccess();
}

// Shows that both handles still lead to their own objects, by reading back what Open stored under
// this index.
testing::AssertionResult StillItself(const OpenPair& pair) {
    std::string expected = ContentOf(pair.index);
    // Four bytes longer than expected, so that a file with more content gives a longer text and
    // fails the comparison.
    std::string content(expected.size() + 4, '\0');
    DWORD read = 0;
    // Writing the content left the file position at the end, so without going back to the start
    // the read would give nothing.
    if (SetFilePointer(pair.file, 0, nullptr, FILE_BEGIN) != 0 ||
        !ReadFile(pair.file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr) ||
        content.substr(0, read) != expected)
        return testing::AssertionFailure() << "file " << pair.index << " reads wrong";
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExW(pair.key, TEXT("index"), nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                         &size) != ERROR_SUCCESS ||
        value != ValueOf(pair.index))
        return testing::AssertionFailure() << "key " << pair.index << " reads wrong";
    return testing::AssertionSuccess();
}

TEST_F(HandlesTest, ThousandsOfFilesAndKeysNeverStandForEachOther) {
    // Every key stays open; files are closed after a while, so that the count of file
    // handles given out grows far beyond the count of open files.
    constexpr int kPairs = 2500;
    // The list is trimmed once it holds 401 pairs, so 400 remain after the loop, and the other
    // 2500 - 400 = 2100 keys are in `keys`.
    constexpr size_t kOpenFiles = 400;
    std::vector<HKEY> keys;
    for (int index = 0; index < kPairs; ++index) {
        // Stored before the checks, so that TearDown closes this pair if one of them ends the
        // test.
        m_open.push_back(Open(index));
        ASSERT_NE(m_open.back().file, INVALID_HANDLE_VALUE) << index;
        ASSERT_TRUE(Crossed(m_open.back()));
        if (m_open.size() > kOpenFiles) {
            // The oldest file is closed but its key stays open, so that file handles given out
            // later can be compared with keys that are still live.
            CloseHandle(m_open.front().file);
            keys.push_back(m_open.front().key);
            m_open.erase(m_open.begin());
        }
    }
    // The set drops duplicates, so its size reaches the full count, 2 * 400 + 2100 = 2900, only if
    // no two live handles have the same value, whether of one kind or of both.
    std::set<void*> live;
    for (const OpenPair& pair : m_open) {
        live.insert(pair.file);
        live.insert(pair.key);
    }
    for (HKEY key : keys)
        live.insert(key);
    EXPECT_EQ(live.size(), 2 * m_open.size() + keys.size());
    // The older pairs are tried again now that many more handles have been given out. StillItself
    // comes after Crossed, so it also notices a change made by a call that should have been
    // refused.
    for (const OpenPair& pair : m_open) {
        SCOPED_TRACE(pair.index);
        EXPECT_TRUE(Crossed(pair));
        EXPECT_TRUE(StillItself(pair));
    }
    // These keys left m_open in the loop, so TearDown doesn't know of them.
    for (HKEY key : keys)
        RegCloseKey(key);
}

} // namespace

namespace {

// The volume's serial number and the two halves of the 64-bit file index. The index alone is
// unique only within its volume, so all three are compared.
struct Identity {
    DWORD volume, high, low;
    bool operator==(const Identity&) const = default;
};

// Two handles of one file have one identity, whatever the path they were opened by; other files
// have others.
TEST(FileIdentity, IsTheSameForOneFileAndDiffersForAnother) {
    TempFolder folder;
    ASSERT_TRUE(WriteTestFile(folder / TEXT("a.txt"), "12345"));
    ASSERT_TRUE(WriteTestFile(folder / TEXT("b.txt"), "x"));
    ASSERT_TRUE(CreateDirectoryW(folder / TEXT("sub"), nullptr));
    // The first two paths differ as text but lead to the same file. A directory can be opened by
    // CreateFileW only with FILE_FLAG_BACKUP_SEMANTICS.
    struct {
        CString path;
        DWORD flags;
    } opens[] = {
        {folder / TEXT("a.txt"), 0},
        {folder / TEXT("sub\\..\\a.txt"), 0},
        {folder / TEXT("b.txt"), 0},
        {folder / TEXT("sub"), FILE_FLAG_BACKUP_SEMANTICS},
    };
    std::vector<BY_HANDLE_FILE_INFORMATION> found;
    for (const auto& o : opens) {
        SCOPED_TRACE(ToUtf8(o.path));
        // Reading attributes is all the access that GetFileInformationByHandle needs, and it works
        // for the directory too.
        HANDLE item = CreateFileW(o.path, FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, o.flags, nullptr);
        ASSERT_NE(item, INVALID_HANDLE_VALUE);
        BY_HANDLE_FILE_INFORMATION information = {};
        EXPECT_TRUE(GetFileInformationByHandle(item, &information));
        CloseHandle(item);
        found.push_back(information);
    }
    // Picks the identity out of the results, which stand in the order of `opens`: 0 and 1 are
    // a.txt, 2 is b.txt and 3 is the directory.
    auto identity = [&](size_t i) {
        return Identity{found[i].dwVolumeSerialNumber, found[i].nFileIndexHigh,
                        found[i].nFileIndexLow};
    };
    EXPECT_TRUE(identity(0) == identity(1));
    EXPECT_FALSE(identity(0) == identity(2));
    EXPECT_FALSE(identity(0) == identity(3));
    // Both files lie in one folder and so on one volume; it is the file index that tells them
    // apart.
    EXPECT_EQ(found[0].dwVolumeSerialNumber, found[2].dwVolumeSerialNumber);
    // The five characters of "12345".
    EXPECT_EQ(found[0].nFileSizeLow, 5u);
    EXPECT_EQ(found[0].nNumberOfLinks, 1u);
    EXPECT_EQ(found[0].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(found[3].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // Cleared so that the error read below must come from the refused call.
    SetLastError(0);
    EXPECT_FALSE(GetFileInformationByHandle(nullptr, &found[0]));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

} // namespace
