/*
 * Turns command-line bytes into UTF-16 text and back, prints lines, and words error codes and
 * paths for the commands. The labelled Print only lays out its line and passes it to the plain
 * one, which encodes it through Utf8 and adds the newline. No function keeps state between calls.
 */
#include "console.h"
#include <io.h>

CString FromArgument(const char* argument) {
    // The strict flag makes the count 0 on malformed UTF-8, such as a lone byte E9, and only then
    // is the ANSI code page tried.
    UINT codePage = CP_UTF8;
    int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, argument, -1, nullptr, 0);
    if (units == 0) {
        codePage = CP_ACP;
        units = MultiByteToWideChar(codePage, 0, argument, -1, nullptr, 0);
    }
    CString text;
    // The count includes the terminating null: "abc" gives 4 units and a length of 3, while an
    // empty argument gives 1 and stays empty.
    if (units > 1) {
        MultiByteToWideChar(codePage, 0, argument, -1, text.GetBufferSetLength(units), units);
        text.ReleaseBuffer(units - 1);
    }
    return text;
}

std::string Utf8(const CString& text) {
    // With an explicit length no terminating null is counted; empty text gives 0 bytes and so an
    // empty string.
    int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string utf8(bytes > 0 ? static_cast<size_t>(bytes) : 0, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), utf8.data(), bytes, nullptr,
                            nullptr);
    return utf8;
}

void Print(const CString& text) {
    std::string line = Utf8(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

void Print(const WCHAR* label, const CString& value) {
    CString line;
    line.Format(TEXT("%-12s%s"), label, value.GetString());
    Print(line);
}

bool IsTerminal(FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

CString ErrorText(DWORD code) {
    static const struct {
        DWORD code;
        const WCHAR* text;
    } kTexts[] = {
        {ERROR_FILE_NOT_FOUND, TEXT("no such file")},
        {ERROR_PATH_NOT_FOUND, TEXT("no such folder")},
        {ERROR_ACCESS_DENIED, TEXT("access denied")},
        {ERROR_WRITE_PROTECT, TEXT("the medium is write-protected")},
        {ERROR_SHARING_VIOLATION, TEXT("the file is in use")},
        {ERROR_HANDLE_DISK_FULL, TEXT("the disk is full")},
        {ERROR_DISK_FULL, TEXT("the disk is full")},
        {ERROR_FILE_EXISTS, TEXT("the file exists")},
        {ERROR_ALREADY_EXISTS, TEXT("the file exists")},
        {ERROR_FILENAME_EXCED_RANGE, TEXT("the name is too long")},
        {ERROR_INVALID_NAME, TEXT("the name is not valid")},
        {ERROR_READ_FAULT, TEXT("the file cannot be read")},
        {ERROR_WRITE_FAULT, TEXT("the copy is incomplete")},
        {ERROR_HANDLE_EOF, TEXT("the file changed while it was read")},
    };
    CString text;
    for (const auto& entry : kTexts) {
        if (entry.code == code) {
            text.Format(TEXT("%s (error %lu)"), entry.text, static_cast<unsigned long>(code));
            return text;
        }
    }
    text.Format(TEXT("error %lu"), static_cast<unsigned long>(code));
    return text;
}

// Falls back to the path as given when it cannot be resolved. Trimming stops at three characters,
// so "C:\" keeps its separator while "C:\data\" loses it.
CString FullPath(const CString& path) {
    DWORD size = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (size == 0)
        return path;
    CString full;
    DWORD length =
        GetFullPathNameW(path, size, full.GetBufferSetLength(static_cast<int>(size)), nullptr);
    // Success returns the length without the null, hence below size; a larger value means the path
    // outgrew the buffer between the calls, so the text is emptied.
    full.ReleaseBuffer(length < size ? static_cast<int>(length) : 0);
    // A folder's trailing separator would double before every name.
    while (full.GetLength() > 3 && full[full.GetLength() - 1] == TEXT('\\'))
        full.Delete(full.GetLength() - 1);
    return full.IsEmpty() ? path : full;
}
