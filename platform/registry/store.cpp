#include "store.h"

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <new>
#include <pthread.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "prefix.h"
#include "registry.h"

namespace platform::registry {
namespace {

// Writers wait this long for each other before a call gives up with ERROR_BUSY.
constexpr int kBusyTimeoutMs = 10000;
constexpr int kSchemaVersion = 3;

// Names are stored as the bytes of their UTF-16 units: SQLite takes a leading U+FEFF or U+FFFE
// of text bound as UTF-16 for a byte-order mark and drops or swaps it, and its UTF-8 path
// replaces unpaired surrogates. Bytes compare as UTF-16 text did (SQLite's binary collation is
// memcmp), so the order of names is kept.
static_assert(std::endian::native == std::endian::little, "names are stored as UTF-16LE");

const char* const kSchema[] = {
    // Ids are never reused, so a handle to a deleted key cannot reach a key made after it.
    "CREATE TABLE keys (id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER, name BLOB NOT NULL,"
    " path BLOB NOT NULL UNIQUE, written INTEGER NOT NULL)",
    "CREATE INDEX keys_by_parent ON keys (parent, path)",
    "CREATE TABLE key_values (key INTEGER NOT NULL, name BLOB NOT NULL, folded BLOB NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE (key, folded))",
    // Rows of one key in the order they were added, as Windows enumerates them.
    "CREATE INDEX key_values_in_order ON key_values (key)",
};

struct Root {
    const char16_t* name;
    const char16_t* path;
    const char16_t* parentPath;
};

// Made with the database and never deleted.
constexpr Root kRoots[] = {
    {u"HKEY_LOCAL_MACHINE", u"HKEY_LOCAL_MACHINE", nullptr},
    {u"HKEY_CURRENT_USER", u"HKEY_CURRENT_USER", nullptr},
    {u"Software", u"HKEY_LOCAL_MACHINE\\SOFTWARE", u"HKEY_LOCAL_MACHINE"},
    {u"Classes", u"HKEY_LOCAL_MACHINE\\SOFTWARE\\CLASSES", u"HKEY_LOCAL_MACHINE\\SOFTWARE"},
};

struct SqliteError {
    int code;
    LSTATUS status;
};

constexpr SqliteError kSqliteErrors[] = {
    {SQLITE_CORRUPT, ERROR_BADDB},
    {SQLITE_NOTADB, ERROR_BADDB},
    {SQLITE_FORMAT, ERROR_BADDB},
    {SQLITE_SCHEMA, ERROR_BADDB},
    {SQLITE_CANTOPEN, ERROR_CANTOPEN},
    {SQLITE_READONLY, ERROR_ACCESS_DENIED},
    {SQLITE_PERM, ERROR_ACCESS_DENIED},
    {SQLITE_AUTH, ERROR_ACCESS_DENIED},
    {SQLITE_BUSY, ERROR_BUSY},
    {SQLITE_LOCKED, ERROR_BUSY},
    {SQLITE_FULL, ERROR_DISK_FULL},
    {SQLITE_NOMEM, ERROR_OUTOFMEMORY},
    {SQLITE_TOOBIG, ERROR_INVALID_PARAMETER},
};

LSTATUS FromSqlite(int code) {
    if (code == SQLITE_OK)
        return ERROR_SUCCESS;
    for (const SqliteError& error : kSqliteErrors)
        if (error.code == (code & 0xFF))
            return error.status;
    return ERROR_REGISTRY_IO_FAILED;
}

ULONGLONG Now() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    constexpr ULONGLONG kSecondsFrom1601 = 11644473600ULL;
    return (static_cast<ULONGLONG>(now.tv_sec) + kSecondsFrom1601) * 10000000ULL +
           static_cast<ULONGLONG>(now.tv_nsec) / 100;
}

// The process's connection. A child made by fork must not use its parent's connection, so it
// forgets the inherited one, unclosed, and opens its own.
struct Connection {
    std::mutex mutex;
    sqlite3* db = nullptr;
    std::map<const char*, sqlite3_stmt*> statements;

    void Close() {
        for (auto& entry : statements)
            sqlite3_finalize(entry.second);
        statements.clear();
        sqlite3_close(db);
        db = nullptr;
    }
    // In a child of fork: another thread of the parent may have held the mutex.
    void Forget() {
        new (&mutex) std::mutex;
        statements.clear();
        db = nullptr;
    }
};

Connection& TheConnection() {
    static Connection* connection = [] {
        pthread_atfork(nullptr, nullptr, [] { TheConnection().Forget(); });
        return new Connection;
    }();
    return *connection;
}

void BindName(sqlite3_stmt* statement, int index, std::u16string_view name) {
    sqlite3_bind_blob(statement, index, name.empty() ? u"" : name.data(),
                      static_cast<int>(name.size() * sizeof(char16_t)), SQLITE_STATIC);
}

int Execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

int ReadInteger(sqlite3* db, const char* sql, sqlite3_int64& value) {
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (result == SQLITE_OK) {
        result = sqlite3_step(statement);
        if (result == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
            result = SQLITE_OK;
        }
    }
    sqlite3_finalize(statement);
    return result;
}

int CreateSchema(sqlite3* db) {
    for (const char* sql : kSchema)
        if (int result = Execute(db, sql); result != SQLITE_OK)
            return result;
    sqlite3_stmt* insert = nullptr;
    int result = sqlite3_prepare_v2(db,
                                    "INSERT INTO keys (parent, name, path, written)"
                                    " VALUES ((SELECT id FROM keys WHERE path = ?1), ?2, ?3, ?4)",
                                    -1, &insert, nullptr);
    for (const Root& root : kRoots) {
        if (result != SQLITE_OK)
            break;
        if (root.parentPath != nullptr)
            BindName(insert, 1, root.parentPath);
        else
            sqlite3_bind_null(insert, 1);
        BindName(insert, 2, root.name);
        BindName(insert, 3, root.path);
        sqlite3_bind_int64(insert, 4, static_cast<sqlite3_int64>(Now()));
        result = sqlite3_step(insert) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (result == SQLITE_OK)
        result = Execute(db, "PRAGMA user_version = 3");
    return result;
}

struct Upgrade {
    int from;
    std::vector<const char*> steps;
};

const Upgrade kUpgrades[] = {
    // Version 1 reused the ids of deleted keys; its keys move into a table that does not.
    // SQLite cannot add AUTOINCREMENT to a table, so the table is rebuilt.
    {1,
     {
         "CREATE TABLE keys_2 (id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER,"
         " name TEXT NOT NULL, path TEXT NOT NULL UNIQUE, written INTEGER NOT NULL)",
         "INSERT INTO keys_2 (id, parent, name, path, written)"
         " SELECT id, parent, name, path, written FROM keys",
         "DROP TABLE keys",
         "ALTER TABLE keys_2 RENAME TO keys",
         "CREATE INDEX keys_by_parent ON keys (parent, path)",
         "PRAGMA user_version = 2",
     }},
    // Version 2 kept names as text; their bytes in the database's encoding (UTF-16LE) are what
    // version 3 keeps.
    {2,
     {
         "UPDATE keys SET name = CAST(name AS BLOB), path = CAST(path AS BLOB)",
         "UPDATE key_values SET name = CAST(name AS BLOB), folded = CAST(folded AS BLOB)",
         "PRAGMA user_version = 3",
     }},
};

int UpgradeFrom(sqlite3* db, sqlite3_int64 version) {
    for (const Upgrade& upgrade : kUpgrades) {
        if (upgrade.from < version)
            continue;
        for (const char* sql : upgrade.steps)
            if (int result = Execute(db, sql); result != SQLITE_OK)
                return result;
    }
    return SQLITE_OK;
}

bool IsOlderVersion(sqlite3_int64 version) {
    return version >= 1 && version < kSchemaVersion;
}

// An empty database gets the schema and one of an older version is upgraded; one that holds
// anything else is not ours and is left.
LSTATUS PrepareSchema(sqlite3* db) {
    sqlite3_int64 version = 0;
    if (int result = ReadInteger(db, "PRAGMA user_version", version); result != SQLITE_OK)
        return FromSqlite(result);
    if (version == kSchemaVersion)
        return ERROR_SUCCESS;
    if (version != 0 && !IsOlderVersion(version))
        return ERROR_BADDB;
    if (int result = Execute(db, "BEGIN IMMEDIATE"); result != SQLITE_OK)
        return FromSqlite(result);
    sqlite3_int64 objects = 0;
    int result = ReadInteger(db, "PRAGMA user_version", version);
    if (result == SQLITE_OK)
        result = ReadInteger(db, "SELECT count(*) FROM sqlite_master", objects);
    LSTATUS status = FromSqlite(result);
    if (result == SQLITE_OK && version == 0 && objects == 0) {
        result = CreateSchema(db);
        status = FromSqlite(result);
    } else if (result == SQLITE_OK && IsOlderVersion(version)) {
        result = UpgradeFrom(db, version);
        status = FromSqlite(result);
    } else if (result == SQLITE_OK) {
        status = version == kSchemaVersion ? ERROR_SUCCESS : ERROR_BADDB;
    }
    if (result == SQLITE_OK && Execute(db, "COMMIT") == SQLITE_OK)
        return status;
    Execute(db, "ROLLBACK");
    return result == SQLITE_OK ? FromSqlite(sqlite3_errcode(db)) : status;
}

// SQLite takes a file shorter than its header for an empty database and would replace it; only
// an empty file is new. (Whether a database is ours is read from it before anything is written.)
LSTATUS CheckHeader(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTOPEN;
    char header[100];
    struct stat info;
    bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ssize_t length = regular ? pread(fd, header, sizeof header, 0) : -1;
    close(fd);
    if (!regular)
        return ERROR_CANTOPEN;
    if (length == 0)
        return ERROR_SUCCESS;
    if (length != sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0)
        return ERROR_BADDB;
    return ERROR_SUCCESS;
}

// Settings and schema of a newly opened connection. Nothing is written before the database is
// known to be ours or empty.
LSTATUS Prepare(sqlite3* db) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The encoding only takes effect on a new database; it must come before anything writes.
    int result = Execute(db, "PRAGMA encoding = 'UTF-16le'");
    // Both in one read, as another process may be making the database meanwhile.
    sqlite3_int64 version = 0, objects = 0;
    if (result == SQLITE_OK)
        result = Execute(db, "BEGIN");
    if (result == SQLITE_OK)
        result = ReadInteger(db, "PRAGMA user_version", version);
    if (result == SQLITE_OK)
        result = ReadInteger(db, "SELECT count(*) FROM sqlite_master", objects);
    Execute(db, result == SQLITE_OK ? "COMMIT" : "ROLLBACK");
    if (result != SQLITE_OK)
        return FromSqlite(result);
    if (version != kSchemaVersion && !IsOlderVersion(version) && !(version == 0 && objects == 0))
        return ERROR_BADDB;
    result = Execute(db, "PRAGMA journal_mode = WAL");
    if (result == SQLITE_OK)
        result = Execute(db, "PRAGMA synchronous = NORMAL");
    return result == SQLITE_OK ? PrepareSchema(db) : FromSqlite(result);
}

LSTATUS Open(Connection& connection) {
    // Counting SQLite's memory takes a global lock on every allocation; a process that
    // started SQLite already keeps its own setting.
    static const int unused = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)unused;
    std::string path = PrefixPath() + "/registry.db";
    // Made here rather than by SQLite so that it is private to the user from the start.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        close(fd);
    if (LSTATUS status = CheckHeader(path); status != ERROR_SUCCESS)
        return status;
    // Processes that open a new database together can meet where SQLite gives up at once
    // rather than wait (while one turns on the write-ahead log), so setting up is retried.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (int attempt = 0;; ++attempt) {
        sqlite3* db = nullptr;
        int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                     nullptr);
        LSTATUS status = result == SQLITE_OK ? Prepare(db) : FromSqlite(result);
        if (status == ERROR_SUCCESS) {
            connection.db = db;
            return ERROR_SUCCESS;
        }
        sqlite3_close(db);
        if (status != ERROR_BUSY || std::chrono::steady_clock::now() > deadline)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt % 10));
    }
}

} // namespace

std::u16string Fold(std::u16string_view name) {
    std::u16string folded(name);
    bool ascii = true;
    for (char16_t& c : folded) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        else if (c >= 0x80)
            ascii = false;
    }
    if (!ascii)
        CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    return folded;
}

// A cached prepared statement, reset when it goes out of use.
class Store::Statement {
public:
    Statement(Store& store, const char* sql) : m_store(store) {
        Connection& connection = TheConnection();
        auto found = connection.statements.find(sql);
        if (found != connection.statements.end()) {
            m_statement = found->second;
            return;
        }
        m_result = sqlite3_prepare_v3(store.m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement,
                                      nullptr);
        if (m_result == SQLITE_OK)
            connection.statements.emplace(sql, m_statement);
        else
            m_statement = nullptr;
    }
    ~Statement() {
        if (m_statement != nullptr)
            sqlite3_reset(m_statement);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, sqlite3_int64 value) {
        if (m_statement != nullptr)
            sqlite3_bind_int64(m_statement, index, value);
        return *this;
    }
    Statement& Bind(int index, std::u16string_view name) {
        if (m_statement != nullptr)
            BindName(m_statement, index, name);
        return *this;
    }
    Statement& BindBlob(int index, std::string_view data) {
        if (m_statement != nullptr)
            sqlite3_bind_blob(m_statement, index, data.empty() ? "" : data.data(),
                              static_cast<int>(data.size()), SQLITE_STATIC);
        return *this;
    }

    // True for a row; false at the end or on failure, which Status() then tells apart.
    bool Step() {
        if (m_statement == nullptr)
            return false;
        int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            return true;
        m_result = result == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(m_store.m_db);
        return false;
    }
    LSTATUS Status() const { return m_result == SQLITE_OK ? ERROR_SUCCESS : FromSqlite(m_result); }
    // The status of a statement that returns no rows.
    LSTATUS Run() {
        while (Step()) {
        }
        return Status();
    }
    int Changes() const { return sqlite3_changes(m_store.m_db); }

    sqlite3_int64 Integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    std::u16string Name(int column) const {
        std::string bytes = Blob(column);
        std::u16string name(bytes.size() / sizeof(char16_t), u'\0');
        std::memcpy(name.data(), bytes.data(), name.size() * sizeof(char16_t));
        return name;
    }
    std::string Blob(int column) const {
        auto data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
        size_t bytes = static_cast<size_t>(sqlite3_column_bytes(m_statement, column));
        return data != nullptr ? std::string(data, bytes) : std::string();
    }

private:
    Store& m_store;
    sqlite3_stmt* m_statement = nullptr;
    int m_result = SQLITE_OK;
};

// A write transaction, taken at once so that a writer never has to upgrade a read lock (which
// fails without waiting when another process wrote in between). Rolled back unless committed.
class Store::Transaction {
public:
    explicit Transaction(Store& store) : m_store(store) {
        m_status = Statement(store, "BEGIN IMMEDIATE").Run();
    }
    ~Transaction() {
        if (m_status == ERROR_SUCCESS && !m_committed)
            Statement(m_store, "ROLLBACK").Run();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    LSTATUS Status() const { return m_status; }
    LSTATUS Commit(LSTATUS status) {
        if (status != ERROR_SUCCESS)
            return status;
        status = Statement(m_store, "COMMIT").Run();
        m_committed = status == ERROR_SUCCESS;
        return status;
    }

private:
    Store& m_store;
    LSTATUS m_status;
    bool m_committed = false;
};

Store::Store() : m_lock(TheConnection().mutex) {
    Connection& connection = TheConnection();
    if (connection.db == nullptr)
        m_status = Open(connection);
    m_db = connection.db;
}

Store::~Store() = default;

LSTATUS Store::FindKey(std::u16string_view path, KeyId& id) {
    Statement find(*this, "SELECT id FROM keys WHERE path = ?1");
    if (!find.Bind(1, path).Step())
        return find.Status() == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : find.Status();
    id = find.Integer(0);
    return ERROR_SUCCESS;
}

LSTATUS Store::KeyExists(KeyId id) {
    Statement find(*this, "SELECT 1 FROM keys WHERE id = ?1");
    if (!find.Bind(1, id).Step())
        return find.Status() == ERROR_SUCCESS ? ERROR_KEY_DELETED : find.Status();
    return ERROR_SUCCESS;
}

LSTATUS Store::Touch(KeyId id) {
    return Statement(*this, "UPDATE keys SET written = ?2 WHERE id = ?1")
        .Bind(1, id)
        .Bind(2, static_cast<sqlite3_int64>(Now()))
        .Run();
}

LSTATUS Store::CreateKey(std::u16string_view basePath, const std::vector<std::u16string>& parts,
                         bool mayCreate, KeyId& id, std::u16string& path, bool& created) {
    created = false;
    path = basePath;
    for (const std::u16string& part : parts)
        path += u'\\' + Fold(part);
    if (LSTATUS status = FindKey(path, id); status != ERROR_FILE_NOT_FOUND)
        return status;
    if (!mayCreate)
        return ERROR_ACCESS_DENIED;

    Transaction transaction(*this);
    if (transaction.Status() != ERROR_SUCCESS)
        return transaction.Status();
    std::u16string at(basePath);
    LSTATUS status = FindKey(at, id);
    if (status == ERROR_FILE_NOT_FOUND)
        status = ERROR_KEY_DELETED;
    for (size_t i = 0; i < parts.size() && status == ERROR_SUCCESS; ++i) {
        at += u'\\' + Fold(parts[i]);
        KeyId parent = id;
        status = FindKey(at, id);
        if (status != ERROR_FILE_NOT_FOUND)
            continue;
        Statement insert(*this, "INSERT INTO keys (parent, name, path, written)"
                                " VALUES (?1, ?2, ?3, ?4)");
        status = insert.Bind(1, parent)
                     .Bind(2, parts[i])
                     .Bind(3, at)
                     .Bind(4, static_cast<sqlite3_int64>(Now()))
                     .Run();
        id = sqlite3_last_insert_rowid(m_db);
        if (status == ERROR_SUCCESS)
            status = Touch(parent);
        created = true;
    }
    return transaction.Commit(status);
}

LSTATUS Store::DeleteKey(KeyId id, bool tree) {
    Transaction transaction(*this);
    if (transaction.Status() != ERROR_SUCCESS)
        return transaction.Status();
    Statement find(*this, "SELECT parent, path FROM keys WHERE id = ?1");
    if (!find.Bind(1, id).Step())
        return find.Status() == ERROR_SUCCESS ? ERROR_KEY_DELETED : find.Status();
    KeyId parent = find.Integer(0);
    std::u16string path = find.Name(1);
    for (const Root& root : kRoots)
        if (path == root.path)
            return ERROR_ACCESS_DENIED;
    LSTATUS status = ERROR_SUCCESS;
    if (!tree) {
        Statement children(*this, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
        if (children.Bind(1, id).Step())
            return ERROR_ACCESS_DENIED;
        status = children.Status();
    }
    if (status == ERROR_SUCCESS)
        status = DeleteBelow(id, false);
    if (status == ERROR_SUCCESS)
        status = Touch(parent);
    return transaction.Commit(status);
}

LSTATUS Store::DeleteContents(KeyId id) {
    Transaction transaction(*this);
    if (transaction.Status() != ERROR_SUCCESS)
        return transaction.Status();
    LSTATUS status = KeyExists(id);
    if (status == ERROR_SUCCESS)
        status = DeleteBelow(id, true);
    if (status == ERROR_SUCCESS)
        status = Touch(id);
    return transaction.Commit(status);
}

LSTATUS Store::DeleteBelow(KeyId id, bool keepKey) {
    LSTATUS status =
        Statement(*this, "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
                         " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
                         " DELETE FROM key_values WHERE key IN tree")
            .Bind(1, id)
            .Run();
    if (status != ERROR_SUCCESS)
        return status;
    // Identities start at 1, so 0 keeps nothing.
    return Statement(*this, "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
                            " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
                            " DELETE FROM keys WHERE id IN tree AND id != ?2")
        .Bind(1, id)
        .Bind(2, keepKey ? id : 0)
        .Run();
}

LSTATUS Store::GetValue(KeyId key, std::u16string_view name, DWORD& type, std::string& data) {
    Statement find(*this, "SELECT type, data FROM key_values WHERE key = ?1 AND folded = ?2");
    if (find.Bind(1, key).Bind(2, Fold(name)).Step()) {
        type = static_cast<DWORD>(find.Integer(0));
        data = find.Blob(1);
        return ERROR_SUCCESS;
    }
    if (find.Status() != ERROR_SUCCESS)
        return find.Status();
    LSTATUS exists = KeyExists(key);
    return exists == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : exists;
}

LSTATUS Store::SetValue(KeyId key, std::u16string_view name, DWORD type, std::string_view data) {
    Transaction transaction(*this);
    if (transaction.Status() != ERROR_SUCCESS)
        return transaction.Status();
    LSTATUS status = KeyExists(key);
    // An existing value keeps its place in the enumeration and the case of its name.
    if (status == ERROR_SUCCESS)
        status = Statement(*this, "INSERT INTO key_values (key, name, folded, type, data)"
                                  " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (key, folded)"
                                  " DO UPDATE SET type = excluded.type, data = excluded.data")
                     .Bind(1, key)
                     .Bind(2, name)
                     .Bind(3, Fold(name))
                     .Bind(4, type)
                     .BindBlob(5, data)
                     .Run();
    if (status == ERROR_SUCCESS)
        status = Touch(key);
    return transaction.Commit(status);
}

LSTATUS Store::DeleteValue(KeyId key, std::u16string_view name) {
    Transaction transaction(*this);
    if (transaction.Status() != ERROR_SUCCESS)
        return transaction.Status();
    LSTATUS status = KeyExists(key);
    if (status == ERROR_SUCCESS) {
        Statement remove(*this, "DELETE FROM key_values WHERE key = ?1 AND folded = ?2");
        status = remove.Bind(1, key).Bind(2, Fold(name)).Run();
        if (status == ERROR_SUCCESS && remove.Changes() == 0)
            status = ERROR_FILE_NOT_FOUND;
    }
    if (status == ERROR_SUCCESS)
        status = Touch(key);
    return transaction.Commit(status);
}

LSTATUS Store::SubKeyAt(KeyId key, DWORD index, std::u16string& name, ULONGLONG& written) {
    Statement find(*this, "SELECT name, written FROM keys WHERE parent = ?1"
                          " ORDER BY path LIMIT 1 OFFSET ?2");
    if (find.Bind(1, key).Bind(2, index).Step()) {
        name = find.Name(0);
        written = static_cast<ULONGLONG>(find.Integer(1));
        return ERROR_SUCCESS;
    }
    if (find.Status() != ERROR_SUCCESS)
        return find.Status();
    LSTATUS exists = KeyExists(key);
    return exists == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : exists;
}

LSTATUS Store::ValueAt(KeyId key, DWORD index, Value& value) {
    Statement find(*this, "SELECT name, type, data FROM key_values WHERE key = ?1"
                          " ORDER BY rowid LIMIT 1 OFFSET ?2");
    if (find.Bind(1, key).Bind(2, index).Step()) {
        value.name = find.Name(0);
        value.type = static_cast<DWORD>(find.Integer(1));
        value.data = find.Blob(2);
        return ERROR_SUCCESS;
    }
    if (find.Status() != ERROR_SUCCESS)
        return find.Status();
    LSTATUS exists = KeyExists(key);
    return exists == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : exists;
}

LSTATUS Store::Info(KeyId key, KeyInfo& info) {
    Statement self(*this, "SELECT written FROM keys WHERE id = ?1");
    if (!self.Bind(1, key).Step())
        return self.Status() == ERROR_SUCCESS ? ERROR_KEY_DELETED : self.Status();
    info.written = static_cast<ULONGLONG>(self.Integer(0));
    // Lengths in UTF-16 units: the bytes of the text in the database's encoding, halved.
    Statement keys(*this, "SELECT count(*), ifnull(max(length(CAST(name AS BLOB))), 0) / 2"
                          " FROM keys WHERE parent = ?1");
    if (!keys.Bind(1, key).Step())
        return keys.Status();
    info.subKeys = static_cast<DWORD>(keys.Integer(0));
    info.maxSubKeyLength = static_cast<DWORD>(keys.Integer(1));
    Statement values(*this, "SELECT count(*), ifnull(max(length(CAST(name AS BLOB))), 0) / 2,"
                            " ifnull(max(length(data)), 0) FROM key_values WHERE key = ?1");
    if (!values.Bind(1, key).Step())
        return values.Status();
    info.values = static_cast<DWORD>(values.Integer(0));
    info.maxValueNameLength = static_cast<DWORD>(values.Integer(1));
    info.maxValueLength = static_cast<DWORD>(values.Integer(2));
    return ERROR_SUCCESS;
}

} // namespace platform::registry

namespace platform {

void CloseRegistry() {
    registry::Connection& connection = registry::TheConnection();
    std::lock_guard<std::mutex> lock(connection.mutex);
    connection.Close();
}

} // namespace platform
