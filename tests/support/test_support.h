// Helpers shared by the tests of both targets: printing, UTF-8, temporary folders.
#pragma once

#include <ostream>
#include <string>
#include <vector>
#include <GlobalFunc.h>

std::string ToUtf8(const WCHAR* text);
void PrintTo(const CString& text, std::ostream* out);

// Writes a file with the API, replacing one that exists; false when it cannot be made.
bool WriteTestFile(const CString& path, const std::string& content = std::string());
// The content of a file read with the API, or "<missing>".
std::string ReadTestFile(const CString& path);

// A fresh folder under the system's temporary folder, removed with its content at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder with a trailing backslash.
    const CString& Path() const { return m_path; }
    CString operator/(const WCHAR* name) const { return m_path + name; }

private:
    CString m_path;
};

// Sets a registry value for the life of the object, or removes it with a null text; afterwards
// the value, and any key made for it, are as they were.
class RegistryValue {
public:
    RegistryValue(HKEY root, const WCHAR* key, const WCHAR* name, const WCHAR* text);
    ~RegistryValue();
    RegistryValue(const RegistryValue&) = delete;
    RegistryValue& operator=(const RegistryValue&) = delete;

    // Changes the value while the object lives; a null text removes it.
    void Set(const WCHAR* text);

private:
    HKEY m_root;
    CString m_key;
    CString m_name;
    CString m_createdKey; // the outermost key that did not exist before, or empty
    bool m_hadValue = false;
    DWORD m_oldType = REG_NONE;
    std::vector<BYTE> m_oldData;
};

// The folder of the running test program, with a trailing backslash; the fixtures the build
// makes (the PE file with a version, the language library) lie there.
CString TestProgramFolder();
