// The ".reg" text format of "Windows Registry Editor Version 5.00", and the older "REGEDIT4"
// for reading.
#pragma once

#include <string>
#include <vector>
#include <windows.h>

namespace reg {

struct Operation {
    enum Kind { CreateKey, DeleteKey, SetValue, DeleteValue } kind;
    std::u16string key; // the full name, with the root's long name
    std::u16string name;
    DWORD type = REG_NONE;
    std::string data;
};

// Reads a file's bytes: UTF-16 (either order, with its mark) or UTF-8, or a REGEDIT4 file in
// the ANSI code page, whose strings become UTF-16 as they are stored. False, with the line
// that could not be read in `error`, when the text is not a registry file.
bool Parse(const std::string& bytes, std::vector<Operation>& operations, std::string& error);

// One key's header and values in the format, lines ending in CRLF.
std::u16string FormatKey(const std::u16string& key);
std::u16string FormatValue(const std::u16string& name, DWORD type, const std::string& data);

extern const char16_t kHeader[];

// UTF-16LE with its mark, as files in the format are written.
std::string ToFileBytes(const std::u16string& text);

} // namespace reg
