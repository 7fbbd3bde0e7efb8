// The registry's database: one SQLite file in the prefix, shared by every process of the user.
// Keys are rows with their parent and their full path in upper case (the lookup key, so that
// opening a key is one indexed read whatever its depth); values are rows of their key.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::registry {

using KeyId = int64_t;

// The form in which names are compared: each unit in upper case.
std::u16string Fold(std::u16string_view name);

struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::string data;
};

struct KeyInfo {
    DWORD subKeys = 0;
    DWORD maxSubKeyLength = 0;
    DWORD values = 0;
    DWORD maxValueNameLength = 0;
    DWORD maxValueLength = 0;
    ULONGLONG written = 0;
};

// The calling process's connection, held for the duration of one operation. Every operation
// returns ERROR_SUCCESS or a Win32 code; the database is never rewritten to recover.
class Store {
public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // ERROR_SUCCESS when the database could be opened and is ours.
    LSTATUS Status() const { return m_status; }

    LSTATUS FindKey(std::u16string_view path, KeyId& id);
    LSTATUS KeyExists(KeyId id);
    // Opens or creates the keys `parts` below the key at `basePath`. Without `mayCreate` a
    // missing key gives ERROR_ACCESS_DENIED.
    LSTATUS CreateKey(std::u16string_view basePath, const std::vector<std::u16string>& parts,
                      bool mayCreate, KeyId& id, std::u16string& path, bool& created);
    // Deletes a key without subkeys, or with `tree` the key and everything below it.
    LSTATUS DeleteKey(KeyId id, bool tree);
    // Deletes the values and subkeys of a key, keeping the key.
    LSTATUS DeleteContents(KeyId id);

    LSTATUS GetValue(KeyId key, std::u16string_view name, DWORD& type, std::string& data);
    LSTATUS SetValue(KeyId key, std::u16string_view name, DWORD type, std::string_view data);
    LSTATUS DeleteValue(KeyId key, std::u16string_view name);

    LSTATUS SubKeyAt(KeyId key, DWORD index, std::u16string& name, ULONGLONG& written);
    LSTATUS ValueAt(KeyId key, DWORD index, Value& value);
    LSTATUS Info(KeyId key, KeyInfo& info);

private:
    class Statement;
    class Transaction;
    LSTATUS Touch(KeyId id);
    // The values of a key and of every key below it, those keys, and unless kept the key.
    LSTATUS DeleteBelow(KeyId id, bool keepKey);

    std::unique_lock<std::mutex> m_lock;
    sqlite3* m_db = nullptr;
    LSTATUS m_status = ERROR_SUCCESS;
};

} // namespace platform::registry
