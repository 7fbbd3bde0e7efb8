// The reg tool against registries a careless or hostile process may leave: every backup it
// writes restores the same tree, and what it cannot read is an error, never a short listing.
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <spawn.h>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <windows.h>
#include "host_support.h"
#include "hostpath.h"
#include "keys.h"
#include "own_prefix.h"
#include "text.h"

namespace fs = std::filesystem;

// The tests build keys through the registry API in a prefix of their own, run the reg tool as a
// separate process and judge it by its exit status, its two output streams and the file it leaves.
// The fixture's Reg closes this process's registry before each run, so both sides work on the
// stored data and not on an open view of it. Snapshot reads a whole subtree into a map, which lets
// a tree be compared before and after a round trip. Two tests go below the API and change
// registry.db directly, to give the tool a store the API would not produce.
extern char** environ;

namespace {

// A status of -1 means that the tool was not started or could not be waited for, so it can be
// taken neither for success nor for the tool's own error 1.
struct RegRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A key's values and subkeys, all the way down, as the API lists them.
using Tree = std::map<std::u16string, std::vector<reg::Value>>;

// Fills `tree` depth first, with the full path as the map key. A fatal check leaves just the
// current call, so a failed subkey is reported while its handle is still closed and its siblings
// are still read. Both snapshots to be compared must start from the same `name`, or no key would
// match.
void Snapshot(HKEY key, const std::u16string& name, Tree& tree) {
    std::vector<reg::Value>& values = tree[name];
    ASSERT_EQ(reg::ReadValues(key, values), ERROR_SUCCESS);
    std::vector<std::u16string> subKeys;
    ASSERT_EQ(reg::ReadSubKeys(key, subKeys), ERROR_SUCCESS);
    for (const std::u16string& subKey : subKeys) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegOpenKeyExW(key, subKey.c_str(), 0, KEY_READ, &sub), ERROR_SUCCESS);
        Snapshot(sub, name + u"\\" + subKey, tree);
        RegCloseKey(sub);
    }
}

// Takes the UTF-16 units as raw bytes, two for each, and adds no terminator. A text value that
// should end in NUL must count it in its length: u"default" with length 8 gives 16 bytes.
std::string Bytes(std::u16string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Keys made with Create stay open until TearDown unless a test closes one itself, in which case it
// must also take it out of m_open.
class RegToolTest : public OwnPrefixTest {
protected:
    RegRun Reg(std::vector<std::string> arguments) {
        platform::CloseRegistry(); // the tool's own writes are then seen
        std::string program = REG_TOOL;
        // argv points into `program` and `arguments`, so both have to live until posix_spawn
        // returns, and neither may be changed after this.
        std::vector<char*> argv{program.data()};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // Output goes to files rather than pipes, so the tool cannot block on a full pipe while
        // this process waits for it. O_TRUNC clears what the previous run left.
        std::string out = m_folder / "out", err = m_folder / "err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = 0;
        RegRun run;
        // posix_spawn returns an error number and not -1, so zero is the one result that means a
        // child exists.
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            // A tool killed by a signal gives 128 plus its number, as a shell would: a
            // segmentation fault is 139. That keeps a crash apart from an orderly exit with 1.
            if (waitpid(pid, &status, 0) == pid)
                run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        run.out = ReadHostFile(out);
        run.err = ReadHostFile(err);
        return run;
    }
    // The tool takes Windows paths, while the tests look for the same file in m_folder by its host
    // path.
    std::string WindowsFile(const std::string& name) {
        return platform::ToUtf8(platform::ToWindowsPath(m_folder / name));
    }
    // Creates missing parents on the way, so one call can make a deep path. The handle belongs to
    // m_open and callers must not close it without removing it there.
    HKEY Create(HKEY parent, const std::u16string& path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        m_open.push_back(key);
        return key;
    }
    // The keys are closed before the base class takes the prefix down.
    void TearDown() override {
        for (HKEY key : m_open)
            RegCloseKey(key);
        OwnPrefixTest::TearDown();
    }

    std::vector<HKEY> m_open;
};

TEST_F(RegToolTest, AnExportRestoresTheSameTreeAfterADelete) {
    HKEY top = Create(HKEY_CURRENT_USER, u"Software\\Round");
    // Names that a text format may mangle: quotes and a bracket that could end the key line early,
    // characters outside the basic plane, byte order marks in both orders, and a lone surrogate
    // that has no valid UTF-8 form.
    const std::u16string keys[] = {
        u"plain",
        u"with \"quotes\" and ]",
        u"caf\u00e9 \u65e5\u672c \U0001F600",
        u"\ufeff",
        u"\ufeffbom first",
        u"\ufffe",
        std::u16string{u'a', char16_t(0xD800), u'b'},
        u"plain\\nested\\deeper",
    };
    // The data must come back byte for byte. "no terminator" would gain a NUL if it were written
    // as a quoted string, and a value really named "@" must not turn into the default value, which
    // the format writes as a bare @. Empty data, a type number without a name and a mark as the
    // whole name or text are covered as well.
    struct {
        std::u16string name;
        DWORD type;
        std::string data;
    } values[] = {
        {u"", REG_SZ, Bytes(std::u16string(u"default", 8))},
        {u"text", REG_SZ, Bytes(std::u16string(u"a \"quoted\" \\ text", 18))},
        {u"two lines", REG_SZ, Bytes(std::u16string(u"one\r\ntwo", 9))},
        {u"no terminator", REG_SZ, Bytes(u"abc")},
        {u"expand", REG_EXPAND_SZ, Bytes(std::u16string(u"%PATH%;x", 9))},
        {u"multi", REG_MULTI_SZ, Bytes(std::u16string(u"a\0b\0\0", 5))},
        {u"binary", REG_BINARY, std::string("\x00\xff\x10", 3)},
        {u"empty", REG_BINARY, ""},
        {u"dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
        {u"big endian", REG_DWORD_BIG_ENDIAN, std::string("\x12\x34\x56\x78", 4)},
        {u"qword", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {u"link", REG_LINK, Bytes(u"\\Registry\\Machine")},
        {u"none", REG_NONE, "x"},
        {u"odd type", 0x1234, "xyz"},
        {u"back\\slash \"quote\"", REG_SZ, Bytes(std::u16string(u"v", 2))},
        {u"@", REG_SZ, Bytes(std::u16string(u"at", 3))},
        {u"\ufeff", REG_SZ, Bytes(std::u16string(u"\ufeff", 2))},
        {u"\u00fc\U0001F600", REG_SZ, Bytes(std::u16string(u"\u00fc", 2))},
    };
    for (const std::u16string& path : keys) {
        HKEY key = Create(top, path);
        for (const auto& v : values)
            ASSERT_EQ(RegSetValueExW(key, v.name.c_str(), 0, v.type,
                                     reinterpret_cast<const BYTE*>(v.data.data()),
                                     static_cast<DWORD>(v.data.size())),
                      ERROR_SUCCESS);
    }
    Tree before;
    Snapshot(top, u"HKEY_CURRENT_USER\\Software\\Round", before);
    ASSERT_EQ(before.size(), std::size(keys) + 2); // and the top and "plain\\nested"

    std::string file = WindowsFile("backup.reg");
    RegRun exported = Reg({"export", "HKCU\\Software\\Round", file});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // The tree is deleted and seen to be gone before the import, so that what is found afterwards
    // comes from the file.
    ASSERT_EQ(Reg({"delete", "HKCU\\Software\\Round", "/f"}).status, 0);
    HKEY gone = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Round"), 0, KEY_READ, &gone),
              ERROR_FILE_NOT_FOUND);
    RegRun imported = Reg({"import", file});
    ASSERT_EQ(imported.status, 0) << imported.err;

    HKEY restored = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\Round"), 0, KEY_READ, &restored),
              ERROR_SUCCESS);
    Tree after;
    Snapshot(restored, u"HKEY_CURRENT_USER\\Software\\Round", after);
    RegCloseKey(restored);
    // Comparing the whole maps also catches a key that exists only after the import. The loop
    // below walks the old tree and would miss that, but it tells which key differs.
    EXPECT_TRUE(before == after);
    for (const auto& [name, values] : before) {
        SCOPED_TRACE(testing::PrintToString(name));
        ASSERT_EQ(after.count(name), 1u);
        EXPECT_TRUE(after[name] == values);
    }
}

// The format has no escape for a line break in a name: such a tree is refused, naming the key,
// rather than written to a file that cannot be read back.
TEST_F(RegToolTest, AnExportOfANameWithALineBreakFailsAndWritesNothing) {
    struct {
        const char* what;
        std::u16string key;
        std::u16string value;
    } cases[] = {
        {"a key name with LF", u"Software\\Breaks\\one\ntwo", u"v"},
        {"a key name with CR", u"Software\\Breaks\\one\rtwo", u"v"},
        {"a value name with LF", u"Software\\Breaks\\plain", u"one\ntwo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HKEY key = Create(HKEY_CURRENT_USER, c.key);
        // The value has no data, which leaves its name or the key's name as the only thing the
        // export can object to.
        ASSERT_EQ(RegSetValueExW(key, c.value.c_str(), 0, REG_NONE, nullptr, 0), ERROR_SUCCESS);
        fs::remove(m_folder / "breaks.reg");
        RegRun run = Reg({"export", "HKCU\\Software\\Breaks", WindowsFile("breaks.reg")});
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find("HKEY_CURRENT_USER\\Software\\Breaks"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("line break"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(m_folder / "breaks.reg"));
        // Closed here and removed from m_open, so that TearDown does not close the same handle
        // again.
        RegCloseKey(key);
        m_open.pop_back();
        // Clears the tree for the next case. Otherwise the LF key of the first case would still be
        // there and make the later exports fail for the wrong reason.
        RegDeleteTreeW(HKEY_CURRENT_USER, TEXT("Software\\Breaks"));
    }
}

TEST_F(RegToolTest, ADamagedRegistryIsAnErrorAndNoBackup) {
    Create(HKEY_CURRENT_USER, u"Software\\Kept");
    // This process lets go of the store before its file is replaced underneath it.
    platform::CloseRegistry();
    // The length 16 counts the NUL that ends SQLite's signature. The file thus looks like a
    // database at its start, and the damage shows only when the rest is read.
    WriteHostFile(m_root + "/registry.db",
                  std::string("SQLite format 3\0", 16) + std::string(8192, 'G'));
    struct {
        std::vector<std::string> arguments;
    } cases[] = {
        {{"query", "HKCU", "/s"}},
        {{"query", "HKCU\\Software"}},
        {{"export", "HKCU", WindowsFile("damaged.reg")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        RegRun run = Reg(c.arguments);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find("ERROR"), std::string::npos) << run.err;
        // Not even the root key's line may be printed, as a caller could take it for the listing
        // of an empty registry.
        EXPECT_EQ(run.out.find("HKEY_CURRENT_USER"), std::string::npos) << run.out;
    }
    EXPECT_FALSE(fs::exists(m_folder / "damaged.reg"));
}

// Windows keeps keys within 512 levels; a deeper tree is refused with an error, never walked
// into the stack's end.
TEST_F(RegToolTest, KeysNestedBeyondWindowsLimitAreAnError) {
    // Deep lies two levels below HKEY_CURRENT_USER, so the last key is at level 522, and 520 below
    // the key the tool is given. The limit of 512 is passed whichever way it is counted.
    std::u16string path = u"Software\\Deep";
    for (int level = 0; level < 520; ++level)
        path += u"\\k";
    Create(HKEY_CURRENT_USER, path);
    for (const char* verb : {"query", "export"}) {
        SCOPED_TRACE(verb);
        std::vector<std::string> arguments{verb, "HKCU\\Software\\Deep"};
        // The query needs /s to go down the tree at all, while the export descends by itself and
        // takes a file name in that place.
        arguments.push_back(std::string(verb) == "query" ? "/s" : WindowsFile("deep.reg"));
        RegRun run = Reg(arguments);
        // Exactly 1, not just a failure: running out of stack would end the tool with a signal,
        // and Reg would then report more than 128.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("deeper than 512 levels"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(m_folder / "deep.reg"));
}

// A key without a name, as an older store left for a name that began with U+FEFF: opening ""
// opens the key itself, so a walk that followed it would never end.
TEST_F(RegToolTest, ANamelessKeyIsAnErrorNotAWayBack) {
    Create(HKEY_CURRENT_USER, u"Software\\Planted\\inner");
    platform::CloseRegistry();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_root + "/registry.db").c_str(), &db), SQLITE_OK);
    // The row is written with SQL to get a key with an empty name under an existing parent, whose
    // id the SELECT looks up. If no path matched, nothing would be inserted and the statement
    // would still succeed; the missing "has no name" error would then show it.
    const char* plant = "INSERT INTO keys (parent, name, path, written)"
                        " SELECT id, x'', x'5a005a00', 0 FROM keys WHERE path = ?1";
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, plant, -1, &statement, nullptr), SQLITE_OK);
    // The path column is matched as a blob of UTF-16 bytes in upper case, so the spelling used
    // with the API, "Software\\Planted", would find no row.
    std::u16string parent = u"HKEY_CURRENT_USER\\SOFTWARE\\PLANTED";
    sqlite3_bind_blob(statement, 1, parent.data(), static_cast<int>(parent.size() * 2),
                      SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_DONE);
    // A connection with an unfinalized statement refuses to close, so the statement goes first.
    // The database is closed before the tool opens it.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    for (const char* verb : {"query", "export"}) {
        SCOPED_TRACE(verb);
        std::vector<std::string> arguments{verb, "HKCU\\Software\\Planted"};
        arguments.push_back(std::string(verb) == "query" ? "/s" : WindowsFile("planted.reg"));
        RegRun run = Reg(arguments);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("has no name"), std::string::npos) << run.err;
    }
}

} // namespace
