// The registry over its database in the prefix (Linux only).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>
#include <windows.h>
#include "host_support.h"
#include "own_prefix.h"
#include "registry.h"
#include "test_support.h"

namespace fs = std::filesystem;

// Exercises the registry functions of the Windows API against the SQLite database that stands
// behind them in the test's prefix. Tests reach keys through fixture helpers that record each
// handle for closing at teardown, and check status codes, sizes and stored data. CloseRegistry
// marks the points where the database must be let go: before a test reads, edits or replaces the
// file directly, or to make the next registry call open it again. Handles are expected to outlive
// such a close. The last two tests start a worker program in separate processes, which inherit
// this process's environment, and judge it by its exit code and captured output.
extern char** environ;

namespace {

// The helpers check with EXPECT rather than ASSERT because they return a value, and a GoogleTest
// ASSERT compiles only in a function returning void. After a failed call they therefore still
// return, with whatever the call left in the handle, and the test goes on.
class RegistryTest : public OwnPrefixTest {
protected:
    void TearDown() override {
        // Handles are closed before the base class takes down what it set up. The results are
        // ignored, because the list may hold null from a failed call or a handle whose key the
        // test has deleted.
        for (HKEY key : m_open)
            RegCloseKey(key);
        OwnPrefixTest::TearDown();
    }

    // SQLite puts its side files next to this path, so tests append "-wal" or "-shm" to it.
    std::string Database() const { return m_root + "/registry.db"; }

    // Also opens a key that exists already, since RegCreateKeyExW does both, and makes missing
    // parents on the way. The handle belongs to m_open, so a test should not close it itself.
    HKEY Create(HKEY parent, const WCHAR* path, REGSAM access = KEY_ALL_ACCESS) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(parent, path, 0, nullptr, 0, access, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        m_open.push_back(key);
        return key;
    }
    // Unlike Create, this fails on a missing key, so it also proves that the key was there before
    // the call.
    HKEY Open(HKEY parent, const WCHAR* path, REGSAM access) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(parent, path, 0, access, &key), ERROR_SUCCESS);
        m_open.push_back(key);
        return key;
    }

    // Handles owned by the fixture. Tests that call the API directly close their own handles.
    std::vector<HKEY> m_open;
};

// The size is in bytes and includes the terminator: "hello" gives (5 + 1) * 2 = 12. The text ends
// at its first null, so tests needing embedded nulls or a missing terminator call RegSetValueExW
// themselves.
LSTATUS SetString(HKEY key, const WCHAR* name, const WCHAR* text, DWORD type = REG_SZ) {
    return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>((std::char_traits<WCHAR>::length(text) + 1) * 2));
}

std::u16string QueryString(HKEY key, const WCHAR* name) {
    WCHAR buffer[256] = {};
    // The last unit of the zeroed buffer is held back, so that data stored without a terminator
    // still ends in a null. This leaves 255 units for the value.
    DWORD size = sizeof buffer - sizeof(WCHAR);
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS)
        return u"<none>";
    return buffer;
}

TEST_F(RegistryTest, CreatesOpensAndReportsTheDisposition) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Test\\Deep"), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The same path in another case must reach the key made above, which the disposition proves.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("SOFTWARE\\test\\deep"), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The handle was closed just above, so a second close has to be refused instead of passing
    // silently.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

    // A trailing backslash is ignored and a doubled one counts as a single separator, but a
    // leading one makes the path invalid.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("software\\TEST\\Deep\\"), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\\\Test"), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Other"), 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    // The variable still held the handle closed above, so null here shows that a failed open
    // clears its output.
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("\\Software"), 0, KEY_READ, &key),
              ERROR_BAD_PATHNAME);
    // Without a subpath a predefined root comes back as itself, not as a new handle, so there is
    // nothing extra to close.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(key, HKEY_CURRENT_USER);
    EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(0x4321), TEXT("x"), 0, KEY_READ, &key),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("x"), 0, KEY_READ, nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, KeepsTheCaseOfNamesAndComparesWithoutIt) {
    HKEY parent = Create(HKEY_CURRENT_USER, TEXT("Software\\Case"));
    Create(parent, TEXT("\u00c4rger"));
    // The first component differs from the key above only in case, including a letter outside
    // ASCII. It must resolve to that key and add only Inner below it, which is why the enumeration
    // further down finds a single subkey.
    Create(parent, TEXT("\u00e4RGER\\Inner"));
    ASSERT_EQ(SetString(parent, TEXT("MixedName"), TEXT("one")), ERROR_SUCCESS);
    ASSERT_EQ(SetString(parent, TEXT("MIXEDNAME"), TEXT("two")), ERROR_SUCCESS);

    WCHAR name[64];
    DWORD length = 64;
    ASSERT_EQ(RegEnumKeyExW(parent, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"\u00c4rger");
    // The length is both input and output: the call before replaced the capacity with the length
    // of the name, so it is set again before each call.
    length = 64;
    EXPECT_EQ(RegEnumKeyExW(parent, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    length = 64;
    ASSERT_EQ(RegEnumValueW(parent, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"MixedName");
    // The second write replaced the data but not the spelling: the value is still listed as
    // "MixedName" and now holds "two".
    EXPECT_EQ(QueryString(parent, TEXT("mixedname")), u"two");
}

TEST_F(RegistryTest, StoresEveryTypeAsGiven) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, TEXT("Software\\Types"));
    // Strings are spelled out as little-endian UTF-16 bytes, so this is "ab" with its terminator,
    // 6 bytes. The multi-string below is "a", "b" and the closing empty string, 10 bytes.
    const BYTE text[] = {'a', 0, 'b', 0, 0, 0};
    const BYTE multi[] = {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0};
    const BYTE dword[] = {0x0D, 0x04, 0, 0};
    const BYTE qword[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const BYTE binary[] = {0xFF, 0x00, 0x7F};
    const BYTE odd[] = {'a', 0, 'b'}; // a string without its terminator stays so
    struct {
        const WCHAR* name;
        DWORD type;
        const BYTE* data;
        DWORD size;
    } cases[] = {
        {TEXT("sz"), REG_SZ, text, sizeof text},
        {TEXT("expand"), REG_EXPAND_SZ, text, sizeof text},
        {TEXT("multi"), REG_MULTI_SZ, multi, sizeof multi},
        {TEXT("dword"), REG_DWORD, dword, sizeof dword},
        {TEXT("qword"), REG_QWORD, qword, sizeof qword},
        {TEXT("binary"), REG_BINARY, binary, sizeof binary},
        {TEXT("none"), REG_NONE, nullptr, 0},
        {TEXT("odd"), REG_SZ, odd, sizeof odd},
        {TEXT(""), REG_SZ, text, sizeof text},
        {TEXT("unknown type"), 0x12345, binary, sizeof binary},
    };
    for (const auto& c : cases)
        ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, c.data, c.size), ERROR_SUCCESS);
    // Dropping the connection makes the reads below come from the database file. The key handle
    // stays usable across it.
    platform::CloseRegistry();
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        BYTE buffer[32] = {};
        // None of the cases uses type 99, so a query that leaves the type unset is noticed. Zero
        // would not do, since it equals REG_NONE.
        DWORD type = 99;
        DWORD size = sizeof buffer;
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, buffer, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        // A fatal check, because the comparison below reads as many bytes of the expected data as
        // the query reported. For "none" that is zero bytes, so its null pointer is not read.
        ASSERT_EQ(size, c.size);
        EXPECT_TRUE(std::equal(buffer, buffer + size, c.data));
    }
    // A null name and an empty name both mean the key's default value, which the table stored
    // under "".
    EXPECT_EQ(QueryString(key, nullptr), u"ab");
}

TEST_F(RegistryTest, QueriesSizesAsWindowsDoes) {
    HKEY key = Create(HKEY_CURRENT_USER, TEXT("Software\\Sizes"));
    ASSERT_EQ(SetString(key, TEXT("value"), TEXT("hello")), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    // A null buffer with a size pointer asks for the size alone: "hello" and its terminator take 6
    // * 2 = 12 bytes.
    EXPECT_EQ(RegQueryValueExW(key, TEXT("value"), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

    BYTE small[4] = {'x', 'x', 'x', 'x'};
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, TEXT("value"), nullptr, nullptr, small, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(small[0], 'x'); // a short buffer is left alone

    // A size of zero with a real buffer is a buffer that is too short, not a request for the size,
    // so it fails where the null buffer above succeeded.
    size = 0;
    EXPECT_EQ(RegQueryValueExW(key, TEXT("value"), nullptr, nullptr, small, &size),
              ERROR_MORE_DATA);
    // A buffer without a size is refused because its capacity is unknown. With both left out, the
    // call becomes a plain test of whether the value exists.
    EXPECT_EQ(RegQueryValueExW(key, TEXT("value"), nullptr, nullptr, small, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(key, TEXT("value"), nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, TEXT("missing"), nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    // A null pointer is accepted only along with a size of zero, as for REG_NONE above; here 4
    // bytes are promised.
    EXPECT_EQ(RegSetValueExW(key, TEXT("value"), 0, REG_SZ, nullptr, 4), ERROR_NOACCESS);
}

TEST_F(RegistryTest, ASettingIsReadWithinItsLimitItsTerminatorIncluded) {
    HKEY key = Create(HKEY_CURRENT_USER, TEXT("Software\\Settings"));
    struct {
        const char* what;
        std::u16string stored; // with its terminator as far as it is written
        std::u16string expected;
    } cases[] = {
        {"two characters and the terminator", std::u16string(u"ab", 3), u"ab"},
        {"three characters and the terminator", std::u16string(u"abc", 4), u""},
        {"three characters alone", u"abc", u"abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written directly, since SetString would add a terminator to each case and the third one
        // must be stored without it.
        ASSERT_EQ(RegSetValueExW(key, TEXT("value"), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(c.stored.data()),
                                 static_cast<DWORD>(c.stored.size() * sizeof(char16_t))),
                  ERROR_SUCCESS);
        // The limit of 3 counts stored units. "ab" with its terminator is 3 and fits, "abc" with
        // its terminator is 4 and gives an empty string, and "abc" alone is 3 and fits again.
        EXPECT_EQ(platform::ReadSetting(HKEY_CURRENT_USER, u"Software\\Settings", u"value", 3),
                  c.expected);
    }
    // A missing value and a missing key give the same empty string as one that is too long, so a
    // caller cannot tell them apart.
    EXPECT_EQ(platform::ReadSetting(HKEY_CURRENT_USER, u"Software\\Settings", u"missing", 3), u"");
    EXPECT_EQ(platform::ReadSetting(HKEY_CURRENT_USER, u"Software\\Missing", u"value", 3), u"");
}

TEST_F(RegistryTest, HonoursTheAccessOfEachHandle) {
    // Made in advance, so that the read-only handle further down can ask to create it and find it
    // there.
    Create(HKEY_CURRENT_USER, TEXT("Software\\Access\\Existing"));
    HKEY read = Open(HKEY_CURRENT_USER, TEXT("Software\\Access"), KEY_READ);
    // Holds the right to set values but none to query or list, so that each right is tested apart
    // from the others.
    HKEY write = Open(HKEY_CURRENT_USER, TEXT("Software\\Access"), KEY_SET_VALUE);
    HKEY created = nullptr;

    EXPECT_EQ(SetString(read, TEXT("v"), TEXT("x")), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(read, TEXT("v")), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExW(read, TEXT("New"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                              nullptr),
              ERROR_ACCESS_DENIED);
    // An empty path names the handle's own key, which a read-only handle may not delete.
    EXPECT_EQ(RegDeleteKeyW(read, TEXT("")), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTreeW(read, nullptr), ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegCreateKeyExW(read, TEXT("Existing"), 0, nullptr, 0, KEY_READ, nullptr, &created,
                              nullptr),
              ERROR_SUCCESS); // opening an existing key writes nothing
    RegCloseKey(created);

    EXPECT_EQ(SetString(write, TEXT("v"), TEXT("x")), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(write, TEXT("v")), u"<none>");
    EXPECT_EQ(RegQueryValueExW(write, TEXT("v"), nullptr, nullptr, nullptr, nullptr),
              ERROR_ACCESS_DENIED);
    WCHAR name[16];
    DWORD length = 16;
    EXPECT_EQ(RegEnumKeyExW(write, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_ACCESS_DENIED);
    // Rights belong to the handle and not to the key: the read-only handle sees what the other one
    // wrote.
    EXPECT_EQ(QueryString(read, TEXT("v")), u"x");

    // The generic right has to be mapped to the registry's own rights, or setting a value through
    // this handle would be denied.
    HKEY generic = Open(HKEY_CURRENT_USER, TEXT("Software\\Access"), GENERIC_WRITE);
    EXPECT_EQ(SetString(generic, TEXT("w"), TEXT("y")), ERROR_SUCCESS);
}

TEST_F(RegistryTest, DeletesKeysValuesAndTrees) {
    HKEY top = Create(HKEY_CURRENT_USER, TEXT("Software\\Tree"));
    HKEY middle = Create(top, TEXT("Middle"));
    Create(middle, TEXT("Leaf"));
    ASSERT_EQ(SetString(middle, TEXT("v"), TEXT("x")), ERROR_SUCCESS);
    ASSERT_EQ(SetString(top, TEXT("keep"), TEXT("x")), ERROR_SUCCESS);

    EXPECT_EQ(RegDeleteKeyW(top, TEXT("Middle")), ERROR_ACCESS_DENIED); // it has a subkey
    EXPECT_EQ(RegDeleteKeyW(top, nullptr), ERROR_INVALID_PARAMETER);
    // A path may go down several levels; only the last key named is deleted, so Middle stays and
    // its handle still works below.
    EXPECT_EQ(RegDeleteKeyW(top, TEXT("Middle\\Leaf")), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(top, TEXT("Middle\\Leaf")), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(middle, TEXT("v")), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(middle, TEXT("v")), ERROR_FILE_NOT_FOUND);

    Create(middle, TEXT("A\\B\\C"));
    // Given a path, the call removes the named key along with everything under it, so a second
    // call finds nothing.
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, TEXT("Software\\Tree\\Middle")), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, TEXT("Software\\Tree\\Middle")),
              ERROR_FILE_NOT_FOUND);
    // The handle is still open although its key is gone, so calls through it report the deletion
    // and not an invalid handle.
    EXPECT_EQ(SetString(middle, TEXT("v"), TEXT("x")), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryValueExW(middle, TEXT("v"), nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    HKEY again = nullptr;
    EXPECT_EQ(
        RegCreateKeyExW(middle, TEXT("X"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again, nullptr),
        ERROR_KEY_DELETED);
    // The parent and its values lie outside the deleted tree and must be unaffected.
    EXPECT_EQ(QueryString(top, TEXT("keep")), u"x");

    Create(top, TEXT("One\\Two"));
    EXPECT_EQ(RegDeleteTreeW(top, nullptr), ERROR_SUCCESS); // the contents, not the key
    // Nonzero at first, so that the zeros checked below must have been written by the call.
    DWORD subKeys = 9, values = 9;
    EXPECT_EQ(RegQueryInfoKeyW(top, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 0u);

    // Roots cannot be deleted, neither by an empty path nor by clearing their whole contents, and
    // neither can the key that HKEY_CLASSES_ROOT stands for.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, TEXT("")), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, TEXT("Software\\Classes")), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, nullptr), ERROR_ACCESS_DENIED);
}

// Windows answers a handle to a deleted key with ERROR_KEY_DELETED, also when keys were
// made after it; reusing the deleted key's row would send its writes into another key.
TEST_F(RegistryTest, AHandleToADeletedKeyNeverReachesALaterKey) {
    HKEY first = Create(HKEY_CURRENT_USER, TEXT("Software\\Reuse\\First"));
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, TEXT("Software\\Reuse\\First")), ERROR_SUCCESS);
    // SQLite by default gives a new row the largest id plus one, so deleting the newest key would
    // free its id for the next. The second path makes the same key anew, which must not bring the
    // old handle back to life either.
    for (const WCHAR* later : {TEXT("Software\\Reuse\\Second"), TEXT("Software\\Reuse\\First")}) {
        SCOPED_TRACE(ToUtf8(later));
        HKEY made = Create(HKEY_CURRENT_USER, later);
        EXPECT_EQ(SetString(first, TEXT("stray"), TEXT("x")), ERROR_KEY_DELETED);
        EXPECT_EQ(QueryString(made, TEXT("stray")), u"<none>");
    }
}

// A database of the first schema, which reused the ids of deleted keys, is upgraded in place
// with its keys and values.
TEST_F(RegistryTest, UpgradesADatabaseOfTheFirstSchema) {
    // The test writes the file through its own SQLite connection, so the registry must not hold
    // it. The CREATE statements need a database without these tables, so no registry call may come
    // earlier in this test.
    platform::CloseRegistry();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Database().c_str(), &db), SQLITE_OK);
    // The encoding comes first because SQLite fixes it once tables exist. Paths are stored in
    // upper case next to the name as given, and the two roots are rows without a parent. The value
    // has type 4, REG_DWORD, and bytes 2a 00 00 00, which is 42 in little-endian order.
    const char* schema[] = {
        "PRAGMA encoding = 'UTF-16le'",
        "CREATE TABLE keys (id INTEGER PRIMARY KEY, parent INTEGER, name TEXT NOT NULL,"
        " path TEXT NOT NULL UNIQUE, written INTEGER NOT NULL)",
        "CREATE INDEX keys_by_parent ON keys (parent, path)",
        "CREATE TABLE key_values (key INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL,"
        " type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE (key, folded))",
        "CREATE INDEX key_values_in_order ON key_values (key)",
        "INSERT INTO keys VALUES (1, NULL, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE', 0)",
        "INSERT INTO keys VALUES (2, NULL, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER', 0)",
        "INSERT INTO keys VALUES (3, 1, 'Software', 'HKEY_LOCAL_MACHINE\\SOFTWARE', 0)",
        "INSERT INTO keys VALUES (4, 3, 'Classes', 'HKEY_LOCAL_MACHINE\\SOFTWARE\\CLASSES', 0)",
        "INSERT INTO keys VALUES (5, 2, 'Old', 'HKEY_CURRENT_USER\\OLD', 0)",
        "INSERT INTO key_values VALUES (5, 'Kept', 'KEPT', 4, x'2a000000')",
        "PRAGMA user_version = 1",
    };
    for (const char* sql : schema)
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);

    // The first registry call after the file was written, so it has to accept and upgrade the
    // database before it finds the key.
    HKEY old = Open(HKEY_CURRENT_USER, TEXT("Old"), KEY_ALL_ACCESS);
    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(old, TEXT("Kept"), nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 42u);
    // Old has id 5, the largest in the table, so under the first schema New would be given 5 again
    // and the stale handle would write into it. The upgrade must end that reuse for keys it took
    // over, too.
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, TEXT("Old")), ERROR_SUCCESS);
    Create(HKEY_CURRENT_USER, TEXT("New"));
    EXPECT_EQ(SetString(old, TEXT("stray"), TEXT("x")), ERROR_KEY_DELETED);

    // Closed again so that the test can read the schema version with a connection of its own.
    platform::CloseRegistry();
    ASSERT_EQ(sqlite3_open(Database().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* version = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(version, 0), 3);
    sqlite3_finalize(version);
    sqlite3_close(db);
}

TEST_F(RegistryTest, EnumeratesKeysByNameAndValuesInTheirOrder) {
    HKEY key = Create(HKEY_CURRENT_USER, TEXT("Software\\Enum"));
    // Neither list is added in the order of its names. Subkeys must come back sorted, values in
    // the order in which they were set.
    for (const WCHAR* name : {TEXT("beta"), TEXT("Alpha"), TEXT("gamma")})
        Create(key, name);
    for (const WCHAR* name : {TEXT("zulu"), TEXT("alpha"), TEXT("Mike")})
        ASSERT_EQ(SetString(key, name, TEXT("12345")), ERROR_SUCCESS);

    std::vector<std::u16string> keys, values;
    WCHAR name[32];
    for (DWORD i = 0;; ++i) {
        DWORD length = 32;
        LSTATUS status = RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) {
            // The end of the list is the one acceptable reason to stop; any other status fails the
            // test instead of just shortening the list.
            EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
            break;
        }
        // The length returned leaves out the terminator, although the capacity passed in has to
        // make room for it.
        EXPECT_EQ(length, std::char_traits<WCHAR>::length(name));
        keys.push_back(name);
    }
    for (DWORD i = 0;; ++i) {
        DWORD length = 32;
        LSTATUS status = RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) {
            EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
            break;
        }
        values.push_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));
    EXPECT_EQ(values, (std::vector<std::u16string>{u"zulu", u"alpha", u"Mike"}));

    // Short buffers: the name's terminator must fit; a short data buffer still gets the name.
    DWORD length = 4;
    // Index 0 is "Alpha", which needs 6 units with its terminator.
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    length = 4;
    DWORD size = 0;
    // "zulu" has 4 units and needs 5, so the name does not fit. Its length and the data size, (5 +
    // 1) * 2 = 12, are reported even so.
    EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(size, 12u);
    BYTE data[4];
    length = 32;
    size = sizeof data;
    // Now the name fits and only the data is too long, 12 bytes for a buffer of 4.
    EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, nullptr, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(std::u16string(name), u"zulu");

    DWORD subKeys = 0, maxSubKey = 0, valueCount = 0, maxName = 0, maxData = 0;
    FILETIME written = {};
    EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr,
                               &valueCount, &maxName, &maxData, nullptr, &written),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    // The longest names are counted in characters without a terminator, 5 for "Alpha" or "gamma",
    // while the longest data is counted in bytes with it.
    EXPECT_EQ(maxSubKey, 5u);
    EXPECT_EQ(valueCount, 3u);
    EXPECT_EQ(maxName, 5u);
    EXPECT_EQ(maxData, 12u);
    // The low half of a FILETIME overflows after about seven minutes from its start in 1601, so a
    // real date has a nonzero high half.
    EXPECT_NE(written.dwHighDateTime, 0u);
}

TEST_F(RegistryTest, ClassesRootIsTheMachineClassesKey) {
    // The key is made through one root and read back through the other, so the two paths must lead
    // to the same stored key.
    HKEY key = Create(HKEY_CLASSES_ROOT, TEXT("CLSID\\{0}"));
    ASSERT_EQ(SetString(key, nullptr, TEXT("server")), ERROR_SUCCESS);
    HKEY machine = Open(HKEY_LOCAL_MACHINE, TEXT("Software\\Classes\\CLSID\\{0}"), KEY_READ);
    EXPECT_EQ(QueryString(machine, nullptr), u"server");
}

TEST_F(RegistryTest, KeepsItsDatabasePrivateAndSharedByWriteAheadLog) {
    HKEY key = Create(HKEY_CURRENT_USER, TEXT("Software\\File"));
    ASSERT_EQ(SetString(key, TEXT("v"), TEXT("kept")), ERROR_SUCCESS);
    struct stat info;
    ASSERT_EQ(stat(Database().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Checked while the registry still has the database open, because SQLite normally removes this
    // file when the last connection closes.
    EXPECT_TRUE(fs::exists(Database() + "-wal"));
    platform::CloseRegistry();
    // The first 20 bytes cover the 16-byte signature and the format version at offset 18, which is
    // 2 for a write-ahead log and 1 for a rollback journal.
    std::string header = ReadHostFile(Database()).substr(0, 20);
    // The length is given because the signature includes its closing zero byte, where a plain
    // literal would stop.
    EXPECT_EQ(header.substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(header[18], 2); // write-ahead log
    // The handle was opened before the close, so this query has to open the database again and
    // find the key through it.
    EXPECT_EQ(QueryString(key, TEXT("v")), u"kept");
}

TEST_F(RegistryTest, ADamagedDatabaseGivesErrorsAndStaysAsItIs) {
    const std::string garbage(8192, 'G');
    struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"text", garbage},
        {"a header and garbage", std::string("SQLite format 3\0", 16) + garbage},
        // SQLite takes files shorter than its header for empty databases.
        {"one byte", "x"},
        {"a header alone", std::string("SQLite format 3\0", 16)},
        {"99 bytes", std::string(99, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the registry could go on with the connection of the previous case and not
        // look at the new content.
        platform::CloseRegistry();
        WriteHostFile(Database(), c.content);
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software"), 0, KEY_READ, &key),
                  ERROR_BADDB);
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("Software\\X"), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_BADDB);
        // Writes straight through the predefined root, without opening a key first, so the damage
        // has to be noticed on this path as well.
        EXPECT_EQ(RegSetValueExW(HKEY_CURRENT_USER, TEXT("v"), 0, REG_NONE, nullptr, 0),
                  ERROR_BADDB);
        // A root key does not open without its hive, so nothing lists as an empty tree.
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &key), ERROR_BADDB);
        DWORD subKeys = 0;
        EXPECT_EQ(RegQueryInfoKeyW(HKEY_CURRENT_USER, nullptr, nullptr, nullptr, &subKeys, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                  ERROR_BADDB);
        WCHAR name[16];
        DWORD length = 16;
        EXPECT_EQ(
            RegEnumKeyExW(HKEY_CURRENT_USER, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_BADDB);
        // Taking a short file for an empty database would mean writing a fresh schema over it, so
        // the bytes must be exactly those put there.
        EXPECT_EQ(ReadHostFile(Database()), c.content);
    }
}

TEST_F(RegistryTest, ADatabaseOfAnotherProgramIsNotTouched) {
    HKEY key = Create(HKEY_CURRENT_USER, TEXT("Software\\Mine"));
    platform::CloseRegistry();
    std::string ours = ReadHostFile(Database());
    // SQLite's header takes 100 bytes, so the offsets changed below lie within the file.
    ASSERT_GT(ours.size(), 100u);
    // A schema version (the header's user version, at offset 60) that is not ours.
    ours[60] = 0;
    // The field is stored with its highest byte first, so 0, 0, 0, 7 reads as version 7, while the
    // upgrade test expects 3.
    ours[61] = 0;
    ours[62] = 0;
    ours[63] = 7;
    // A log left behind could be applied over the edited file and hide the change. Removing a file
    // that is not there is no error.
    fs::remove(Database() + "-wal");
    fs::remove(Database() + "-shm");
    WriteHostFile(Database(), ours);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Mine"), 0, KEY_READ, &key),
              ERROR_BADDB);
    EXPECT_EQ(ReadHostFile(Database()), ours);
}

// Turning on the write-ahead log would rewrite the header of another program's database.
TEST_F(RegistryTest, ARollbackJournalDatabaseOfAnotherProgramIsNotTouched) {
    platform::CloseRegistry();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Database().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // Read after the other program's connection has closed, so this is the finished file that the
    // last comparison relies on.
    std::string theirs = ReadHostFile(Database());
    ASSERT_EQ(theirs[18], 1); // a rollback journal
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software"), 0, KEY_READ, &key), ERROR_BADDB);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &key), ERROR_BADDB);
    platform::CloseRegistry();
    EXPECT_EQ(ReadHostFile(Database()), theirs);
    // Opening the database for write-ahead logging would leave this file behind even if the main
    // file kept its bytes.
    EXPECT_FALSE(fs::exists(Database() + "-wal"));
}

// SQLite takes a leading U+FEFF or U+FFFE of UTF-16 text for a byte-order mark, and unpaired
// surrogates do not survive its UTF-8: every name must come back unit for unit all the same.
TEST_F(RegistryTest, KeepsEveryNameUnitForUnit) {
    HKEY parent = Create(HKEY_CURRENT_USER, TEXT("Software\\Names"));
    // The lone units are a high surrogate, a low surrogate, and a low surrogate between two
    // letters. The emoji is a proper pair and "plain" an ordinary name, to show that such names
    // are still kept as they are.
    const std::u16string names[] = {
        u"\ufeff",
        u"\ufeffabc",
        u"\ufffeab",
        u"\ufffe",
        std::u16string(1, char16_t(0xD800)),
        std::u16string(1, char16_t(0xDFFF)),
        std::u16string{u'a', char16_t(0xDC2F), u'b'},
        u"\U0001F600",
        u"plain",
    };
    // Each name serves as a subkey, as a value name and as the data, so all three ways into the
    // database are covered.
    for (const std::u16string& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        HKEY key = Create(parent, name.c_str());
        ASSERT_EQ(SetString(key, name.c_str(), name.c_str()), ERROR_SUCCESS);
        ASSERT_EQ(SetString(parent, name.c_str(), name.c_str()), ERROR_SUCCESS);
    }
    std::vector<std::u16string> keys, values;
    for (DWORD i = 0;; ++i) {
        WCHAR name[32];
        DWORD length = 32;
        if (RegEnumKeyExW(parent, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        // Built from the returned length and not up to the first null, so a wrong length shows up
        // as a difference.
        keys.emplace_back(name, length);
    }
    for (DWORD i = 0;; ++i) {
        WCHAR name[32];
        DWORD length = 32;
        if (RegEnumValueW(parent, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        values.emplace_back(name, length);
    }
    std::vector<std::u16string> expected(std::begin(names), std::end(names));
    EXPECT_EQ(values, expected); // in the order they were set
    // The order of subkeys is not the point here, so both lists are sorted by code unit before
    // they are compared.
    std::sort(keys.begin(), keys.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    // Listing the names correctly is not enough: each must also be found again when it is looked
    // up.
    for (const std::u16string& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        HKEY key = Open(parent, name.c_str(), KEY_READ);
        EXPECT_EQ(QueryString(key, name.c_str()), name);
        EXPECT_EQ(QueryString(parent, name.c_str()), name);
    }
}

TEST_F(RegistryTest, AnUnopenableDatabaseGivesAnError) {
    platform::CloseRegistry();
    // SQLite cannot open a directory as a database. That is reported apart from a file that opens
    // but holds damaged content, and the directory must be left in place.
    fs::create_directory(Database());
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software"), 0, KEY_READ, &key),
              ERROR_CANTOPEN);
    EXPECT_TRUE(fs::is_directory(Database()));
}

TEST_F(RegistryTest, DamagedPagesNeverCrashAReader) {
    HKEY key = Create(HKEY_CURRENT_USER, TEXT("Software\\Pages"));
    // Each value takes (400 + 1) * 2 = 802 bytes, so the 200 of them fill many database pages.
    std::u16string text(400, u'v');
    for (int i = 0; i < 200; ++i) {
        // The letter repeats every 26 values and the run of x grows by one each time, which keeps
        // the names distinct: 0 gives "valueAx", 26 gives "valueAxx" and 199 gives "valueR" with
        // eight x.
        std::u16string name = u"value" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                              std::u16string(static_cast<size_t>(i / 26 + 1), u'x');
        ASSERT_EQ(SetString(key, name.c_str(), text.c_str()), ERROR_SUCCESS);
        Create(key, name.c_str());
    }
    platform::CloseRegistry();
    std::string content = ReadHostFile(Database());
    ASSERT_GT(content.size(), 4096u * 8);
    // Damages every second block of 4096 bytes, starting with the second. The first block stays
    // whole because it holds SQLite's header, without which the file would be refused at once and
    // the damage deeper down would go unread.
    for (size_t page = 1; page * 4096 < content.size(); page += 2)
        for (size_t i = 0; i < 4096; i += 7)
            content[page * 4096 + i] = static_cast<char>(i * 31 + page);
    WriteHostFile(Database(), content);

    // Whatever the damage, every call returns; errors are the database's own.
    WCHAR name[64];
    // The bound is above the 200 values stored, so an intact list would end by itself, while
    // damage that makes it seem endless cannot hang the test.
    for (DWORD i = 0; i < 300; ++i) {
        DWORD length = 64;
        LSTATUS status = RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) {
            // A deleted key is a fair answer too, since the damage may hit the key's own row.
            EXPECT_TRUE(status == ERROR_NO_MORE_ITEMS || status == ERROR_BADDB ||
                        status == ERROR_KEY_DELETED)
                << status;
            break;
        }
    }
    HKEY other = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Pages\\New"), 0, nullptr, 0,
                                     KEY_ALL_ACCESS, nullptr, &other, nullptr);
    // Success is allowed because the pages needed for this key may have escaped the damage.
    EXPECT_TRUE(status == ERROR_SUCCESS || status == ERROR_BADDB) << status;
    RegCloseKey(other);
}

// Starts the worker program with its output in `output`; the process id, or 0.
pid_t StartWorker(const std::vector<std::string>& arguments, const std::string& output) {
    std::vector<char*> argv;
    std::string program = REGISTRY_WORKER;
    argv.push_back(program.data());
    // posix_spawn wants pointers to writable characters, so the arguments are copied. The list is
    // complete before any pointer is taken, since growing it later could move the strings.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is the worker's standard output. Truncating matters where a test uses one
    // output file for several runs, or text of an earlier run could remain.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error directly instead of setting errno, and the process id is not
    // meaningful after a failure.
    return result == 0 ? pid : 0;
}

// Gives the exit code, or -1 if waiting failed or a signal ended the process, so a crashed worker
// cannot pass for one that returned 0.
int WaitFor(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(RegistryTest, EightProcessesWriteAndReadOneKeyAtOnce) {
    constexpr int kWorkers = 8;
    pid_t workers[kWorkers];
    // The workers are all started before the first is waited for, so that they overlap. Each has
    // its own output file, which keeps their counts apart.
    for (int i = 0; i < kWorkers; ++i) {
        workers[i] = StartWorker({"stress", std::to_string(i), "3000"},
                                 m_root + "/worker" + std::to_string(i));
        ASSERT_NE(workers[i], 0);
    }
    int counts[kWorkers];
    for (int i = 0; i < kWorkers; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(WaitFor(workers[i]), 0);
        // The worker's output is the number of values it claims to have written. Empty or
        // unreadable output gives 0, which the next check rejects.
        counts[i] = std::atoi(ReadHostFile(m_root + "/worker" + std::to_string(i)).c_str());
        EXPECT_GT(counts[i], 0);
    }
    HKEY key = Open(HKEY_CURRENT_USER, TEXT("Software\\Stress"), KEY_READ);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    DWORD expected = 1; // "shared"
    for (int i = 0; i < kWorkers; ++i) {
        expected += static_cast<DWORD>(counts[i]);
        // Worker 3 with a count of 2 must have left "w3-0" holding 0 and "w3-1" holding 1, so a
        // lost or mixed-up write is traced to its name.
        for (int serial = 0; serial < counts[i]; ++serial) {
            std::string text = std::string("w")
                                   .append(std::to_string(i))
                                   .append("-")
                                   .append(std::to_string(serial));
            std::u16string name(text.begin(), text.end());
            // Starts with a value that no serial number reaches, so data left unwritten by the
            // query does not match.
            DWORD data = 0xFFFFFFFF, size = sizeof data;
            ASSERT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&data), &size),
                      ERROR_SUCCESS)
                << text;
            ASSERT_EQ(data, static_cast<DWORD>(serial)) << text;
        }
    }
    // Each claimed value was found above; the equal total shows that nothing else was written to
    // the key.
    EXPECT_EQ(values, expected);
}

TEST_F(RegistryTest, TheAnsiCodePageIsReadFromTheRegistryAtStart) {
    // A number is taken over if it is a usable code page. A missing value, 0, 99999 and text that
    // is not a number all fall back to 1252.
    struct {
        const WCHAR* setting; // null: no value
        const char* expected;
    } cases[] = {
        {nullptr, "1252"},        {TEXT("1251"), "1251"}, {TEXT("932"), "932"},
        {TEXT("65001"), "65001"}, {TEXT("0"), "1252"},    {TEXT("99999"), "1252"},
        {TEXT("cp1250"), "1252"},
    };
    HKEY key =
        Create(HKEY_LOCAL_MACHINE, TEXT("SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        if (c.setting != nullptr)
            ASSERT_EQ(SetString(key, TEXT("ACP"), c.setting), ERROR_SUCCESS);
        else
            RegDeleteValueW(key, TEXT("ACP"));
        std::string output = m_root + "/acp";
        // The setting is read when a process starts, so each case needs a new one; this process
        // would not notice the change.
        pid_t pid = StartWorker({"acp"}, output);
        ASSERT_NE(pid, 0);
        ASSERT_EQ(WaitFor(pid), 0);
        EXPECT_EQ(ReadHostFile(output), std::string(c.expected) + "\n");
    }
}

} // namespace
