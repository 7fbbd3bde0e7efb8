/*
 * Gives tests readable strings, files, a temporary folder and registry values that are put back
 * afterwards. TempFolder and RegistryValue work by lifetime: the constructor makes the change and
 * notes what the destructor needs to undo it. Failures are not thrown but show in the results,
 * such as an empty path, false or "<missing>".
 */
#include "test_support.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>
#include <shellapi.h>

std::string ToUtf8(const WCHAR* text) {
    // The count includes the terminating zero, so 1 means empty text and 0 a failed conversion.
    // For "é" it is 3, and the pop_back below leaves its two bytes.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    out.pop_back();
    return out;
}

// GoogleTest finds this overload by its name and prints strings in failure messages with it.
void PrintTo(const CString& text, std::ostream* out) {
    *out << '"' << ToUtf8(text) << '"';
}

bool WriteTestFile(const CString& path, const std::string& content) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok =
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    // A write that succeeds but stores fewer bytes than asked also counts as failure.
    return ok && written == content.size();
}

std::string ReadTestFile(const CString& path) {
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string content;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        content.append(buffer, read);
    CloseHandle(file);
    return content;
}

namespace {

void RemoveTree(const CString& folder) {
    // The shell takes a list of paths, each ended by a zero and the list by a second one.
    std::vector<WCHAR> from(static_cast<size_t>(folder.GetLength()) + 2, 0);
    std::copy_n(folder.GetString(), folder.GetLength(), from.begin());
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.data();
    // The flags keep the shell from showing progress, questions or errors, which would leave a
    // test waiting for a user.
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    SHFileOperationW(&operation);
}

} // namespace

// Tries up to 100 random names. If none can be created, m_path stays empty and the destructor
// removes nothing.
TempFolder::TempFolder() {
    WCHAR temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    std::random_device device;
    std::mt19937_64 random(device() ^
                           static_cast<unsigned long long>(
                               std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        CString candidate;
        candidate.Format(TEXT("%sgf-test-%08llx"), temp,
                         static_cast<unsigned long long>(random() & 0xFFFFFFFFu));
        // Creation fails when the name already exists, so a folder in use by another test run is
        // never adopted.
        if (CreateDirectoryW(candidate, nullptr)) {
            m_path = candidate + TEXT("\\");
            return;
        }
    }
}

TempFolder::~TempFolder() {
    // The stored path ends in a backslash, which is cut off before the folder is handed to the
    // shell.
    if (!m_path.IsEmpty())
        RemoveTree(m_path.Left(m_path.GetLength() - 1));
}

RegistryValue::RegistryValue(HKEY root, const WCHAR* key, const WCHAR* name, const WCHAR* text)
    : m_root(root), m_key(key), m_name(name) {
    // The outermost missing key is deleted afterwards with everything made below it.
    for (int at = 0; at <= m_key.GetLength() && m_createdKey.IsEmpty(); ++at) {
        // Only whole prefixes are probed. For "Software\A\B" with just "Software" present, the
        // loop opens "Software" at 8, fails on "Software\A" at 10 and stops with that as
        // m_createdKey.
        if (at < m_key.GetLength() && m_key[at] != TEXT('\\'))
            continue;
        HKEY probe = nullptr;
        if (RegOpenKeyExW(m_root, m_key.Left(at), 0, KEY_READ, &probe) != ERROR_SUCCESS)
            m_createdKey = m_key.Left(at);
        else
            RegCloseKey(probe);
    }
    HKEY opened = nullptr;
    if (m_createdKey.IsEmpty() &&
        RegOpenKeyExW(m_root, m_key, 0, KEY_READ, &opened) == ERROR_SUCCESS) {
        DWORD size = 0;
        // The first query gives the type and size, the second fetches the data. The type is kept
        // so that a value other than a string can be restored exactly.
        if (RegQueryValueExW(opened, m_name, nullptr, &m_oldType, nullptr, &size) ==
            ERROR_SUCCESS) {
            m_oldData.resize(size);
            m_hadValue = RegQueryValueExW(opened, m_name, nullptr, &m_oldType, m_oldData.data(),
                                          &size) == ERROR_SUCCESS;
        }
        RegCloseKey(opened);
    }
    Set(text);
}

// Creates the key and any parents it lacks. A null text deletes the value, so a test can also
// check what happens without it.
void RegistryValue::Set(const WCHAR* text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(m_root, m_key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    if (text != nullptr)
        RegSetValueExW(key, m_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR)));
    else
        RegDeleteValueW(key, m_name);
    RegCloseKey(key);
}

// When the constructor noted a created key, deleting that tree removes the value as well.
// Otherwise the key was there before, and only the one value is restored or deleted.
RegistryValue::~RegistryValue() {
    if (!m_createdKey.IsEmpty()) {
        RegDeleteTreeW(m_root, m_createdKey);
        return;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(m_root, m_key, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    if (m_hadValue)
        RegSetValueExW(key, m_name, 0, m_oldType, m_oldData.data(),
                       static_cast<DWORD>(m_oldData.size()));
    else
        RegDeleteValueW(key, m_name);
    RegCloseKey(key);
}

CString TestProgramFolder() {
    WCHAR path[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    CString folder(path);
    // The + 1 keeps the trailing backslash, so a file name can be appended directly. If there were
    // no backslash, ReverseFind's -1 would give an empty folder.
    return folder.Left(folder.ReverseFind(TEXT('\\')) + 1);
}
