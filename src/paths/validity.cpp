#include <cstring>
#include <io.h>
#include <GlobalFunc.h>

namespace {

// In the order they are tested; the same set serves wide and narrow names.
constexpr char kForbidden[] = {'\\', '/', ':', '*', '?', '"', '<', '>', '|'};

// The narrow buffers hold a name or path of the ANSI code page with its terminator.
constexpr int kNarrowBuffer = 260;

template <typename Char> bool IsForbidden(Char c) {
    for (char forbidden : kForbidden)
        if (c == static_cast<Char>(forbidden))
            return true;
    return false;
}

// The ANSI form of `text` in the zero-filled `buffer` (left empty when the conversion fails),
// or false, with nothing written, when it needs more than the buffer holds. A character the
// code page cannot hold becomes "?", never a look-alike: "\u0141.txt" is not "L.txt", a name
// that may belong to another file.
bool ToAnsi(const CString& text, char (&buffer)[kNarrowBuffer]) {
    constexpr DWORD kFlags = WC_NO_BEST_FIT_CHARS;
    int size = WideCharToMultiByte(CP_ACP, kFlags, text, -1, nullptr, 0, nullptr, nullptr);
    if (size > kNarrowBuffer)
        return false;
    if (size != 0)
        WideCharToMultiByte(CP_ACP, kFlags, text, -1, buffer, size, nullptr, nullptr);
    return true;
}

} // namespace

int CGlobalFunc::ValidFileName(CString& name, WCHAR replacement) {
    int valid = 1;
    for (int i = 0; i < name.GetLength(); ++i) {
        if (IsForbidden(name[i])) {
            name.SetAt(i, replacement);
            valid = 0;
        }
    }
    return valid;
}

int CGlobalFunc::ValidFileName(char* name, char replacement) {
    int valid = 1;
    size_t length = strlen(name);
    for (size_t i = 0; i < length; ++i) {
        if (IsForbidden(name[i])) {
            name[i] = replacement;
            valid = 0;
        }
    }
    return valid;
}

int CGlobalFunc::CheckFileSpecialChar(CString name) {
    for (int i = 0; i < name.GetLength(); ++i)
        if (IsForbidden(name[i]))
            return 1;
    return 0;
}

CString CGlobalFunc::GetFixedQoute(CString& text) {
    CString quoted = text;
    quoted.Replace(TEXT("'"), TEXT("''"));
    return quoted;
}

int CGlobalFunc::CheckFileWithMBS(CString path) {
    if (_waccess(path, 0) == -1)
        return 1;
    // An ANSI path longer than the buffer cannot be used by narrow callers at all.
    char narrow[kNarrowBuffer] = {};
    if (!ToAnsi(path, narrow))
        return 2;
    return _access(narrow, 0) == -1 ? 2 : 0;
}

int CGlobalFunc::CheckFileWithMBS(CString path, CString& substitute, int skipExistenceTest) {
    if (!skipExistenceTest && _waccess(path, 0) == -1)
        return 1;
    substitute.Empty();
    CString name = path.Mid(path.ReverseFind(TEXT('\\')) + 1);
    // A name whose ANSI form overflows the buffer is unsafe, and no substitute can be made
    // from it: the substitute stays empty and nothing is created.
    char narrow[kNarrowBuffer] = {};
    if (!ToAnsi(name, narrow))
        return 2;
    if (ValidFileName(narrow, '~'))
        return 0;
    CString temp = GetAppPath() + TEXT("Temp");
    if (_waccess(temp, 0) == -1)
        CreateDirectoryW(temp, nullptr);
    WCHAR repaired[kNarrowBuffer] = {};
    MBtoWC(narrow, repaired);
    substitute = temp + TEXT("\\") + repaired;
    return 2;
}
