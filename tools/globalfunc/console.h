// Text between the library's UTF-16 and the command line's bytes, for every command.
#pragma once

#include <cstdio>
#include <string>
#include <GlobalFunc.h>

// An argument as typed: UTF-8 where the system speaks it, else in the ANSI code page.
CString FromArgument(const char* argument);
std::string Utf8(const CString& text);
// A line on standard output.
void Print(const CString& text);
// A line "label       value", the label padded to twelve columns.
void Print(const WCHAR* label, const CString& value);
bool IsTerminal(FILE* stream);
// A path as typed, made absolute, without a trailing separator.
CString FullPath(const CString& path);
// A text for a Windows error code: a short phrase for the codes a file copy meets, else the
// number alone.
CString ErrorText(DWORD code);
