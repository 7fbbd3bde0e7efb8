// Helpers shared by the tests of both targets: printing, UTF-8, temporary folders.
#pragma once

#include <ostream>
#include <string>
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
