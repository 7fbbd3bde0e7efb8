/*
 * Reads version information from three sources: a file's version resource, the suite's uninstall
 * entry in the registry, and Windows itself. The package version is rebuilt from the registry text
 * into a shorter form with a letter suffix, and a fixed error text stands in when that text is
 * unusable. The Windows version is matched against an ordered table of kinds, where 0 means
 * unknown.
 */
#include <new>
#include <vector>
#include <GlobalFunc.h>

namespace {

// The product code under which the suite's installer registers its uninstall entry.
const GUID kSuiteProductCode = {
    0x6F3A2C1E, 0x84B7, 0x4D2A, {0x9C, 0x15, 0x0E, 0x7B, 0x3D, 0x48, 0xA9, 0x62}};

const WCHAR kVersionError[] = TEXT("3.00 VERR");

// Marks a row that accepts whatever minor version is reported.
constexpr DWORD kAnyMinor = 0xFFFFFFFF;

// One row of the system table. The major version range includes both ends, and a null
// servicePackMarks means that the service-pack text is not looked at. A row with marks must stand
// before the row for the same version without them, or the general row would match first: 4.0 with
// mark B gives 8, and without a mark it gives 7.
struct SystemKind {
    DWORD platform;
    DWORD lowestMajor;
    DWORD highestMajor;
    DWORD minor;
    const WCHAR* servicePackMarks; // accepted second characters of the service-pack text
    int kind;
};

// First match wins; anything else is unknown (0).
const SystemKind kSystemKinds[] = {
    {VER_PLATFORM_WIN32s, 0, 0xFFFFFFFF, kAnyMinor, nullptr, 11}, // Win32s
    {VER_PLATFORM_WIN32_WINDOWS, 4, 4, 0, TEXT("CB"), 8},         // Windows 95 OSR2
    {VER_PLATFORM_WIN32_WINDOWS, 4, 4, 0, nullptr, 7},            // Windows 95
    {VER_PLATFORM_WIN32_WINDOWS, 4, 4, 10, TEXT("A"), 6},         // Windows 98 SE
    {VER_PLATFORM_WIN32_WINDOWS, 4, 4, 10, nullptr, 5},           // Windows 98
    {VER_PLATFORM_WIN32_WINDOWS, 4, 4, 90, nullptr, 9},           // Windows Me
    {VER_PLATFORM_WIN32_NT, 5, 5, 0, nullptr, 2},                 // Windows 2000
    {VER_PLATFORM_WIN32_NT, 5, 5, 1, nullptr, 1},                 // Windows XP
    {VER_PLATFORM_WIN32_NT, 5, 5, 2, nullptr, 3},                 // Server 2003, XP x64
    {VER_PLATFORM_WIN32_NT, 0, 4, kAnyMinor, nullptr, 10},        // NT 4.0 and earlier
    {VER_PLATFORM_WIN32_NT, 6, 6, kAnyMinor, nullptr, 4},         // Vista and other 6.x
};

bool Matches(const SystemKind& row, const OSVERSIONINFOEXW& info) {
    if (row.platform != info.dwPlatformId || info.dwMajorVersion < row.lowestMajor ||
        info.dwMajorVersion > row.highestMajor ||
        (row.minor != kAnyMinor && row.minor != info.dwMinorVersion))
        return false;
    if (row.servicePackMarks == nullptr)
        return true;
    // The second character is compared because Windows 95 and 98 put a blank before the letter, as
    // in " B".
    for (const WCHAR* mark = row.servicePackMarks; *mark != 0; ++mark)
        if (info.szCSDVersion[1] == *mark)
            return true;
    return false;
}

} // namespace

// Returns 1 and fills the record on success. On each failure it returns 0 and leaves the record as
// the caller had it.
int CGlobalFunc::GetFileVersion(WCHAR* path, VS_FIXEDFILEINFO* record) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return 0;
    std::vector<BYTE> buffer(size);
    if (!GetFileVersionInfoW(path, handle, size, buffer.data()))
        return 0;
    LPVOID fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(buffer.data(), TEXT("\\"), &fixed, &length))
        return 0;
    // A record shorter than its structure would be read past the end of the block.
    if (length < sizeof(VS_FIXEDFILEINFO))
        return 0;
    *record = *static_cast<const VS_FIXEDFILEINFO*>(fixed);
    return 1;
}

void CGlobalFunc::GetProgramVersion(CString& packageVersion, CString& programVersion) {
    const GUID& code = kSuiteProductCode;
    CString text;
    // Data3 is printed in lower case, so 0x4D2A appears as 4d2a. The key is still found, since
    // registry key names ignore case.
    text.Format(TEXT("{%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X}"), code.Data1, code.Data2,
                code.Data3, code.Data4[0], code.Data4[1], code.Data4[2], code.Data4[3],
                code.Data4[4], code.Data4[5], code.Data4[6], code.Data4[7]);
    CString keyPath;
    keyPath.Format(TEXT("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s"),
                   text.GetString());
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        key = nullptr;
    // A null key is passed on purpose: GetPackageVer answers it with the error text, so both
    // outputs are set even when the suite has no uninstall entry.
    packageVersion = GetPackageVer(key);
    programVersion = TEXT("5.0.0 HA2");
    if (key != nullptr)
        RegCloseKey(key);
}

// Keeps everything before the last dot and turns the digits after it into a suffix: one digit,
// then up to two, then the rest. "5.0.10112" splits into 1, 01 and 12 and becomes "5.0 AAC". The
// key stays open and remains the caller's to close.
CString CGlobalFunc::GetPackageVer(HKEY key) {
    if (key == nullptr)
        return kVersionError;
    // 256 bytes are read; the unit after them keeps a full buffer terminated.
    WCHAR buffer[129] = {};
    DWORD size = 256;
    // A refused read becomes an empty text, which has no dot and so ends in the error text below.
    if (RegQueryValueExW(key, TEXT("DisplayVersion"), nullptr, nullptr,
                         reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        buffer[0] = 0;
    CString text(buffer);
    int dot = text.ReverseFind(TEXT('.'));
    if (dot < 0)
        return kVersionError;
    CString head = text.Left(dot);
    CString tail = text.Mid(dot + 1);
    int first = _wtoi(tail.Left(1));
    int second = _wtoi(tail.Mid(1, 2));
    int third = _wtoi(tail.Mid(3));
    CString suffix;
    try {
        // The first two numbers become letters by adding 64, so 1 is A and 0 is @. The third is a
        // hexadecimal digit up to 15, and above that adding 55 continues the alphabet: 15 gives F,
        // 16 gives G and 35 gives Z.
        if (third <= 15)
            suffix.Format(TEXT("%c%c%X"), 64 + first, 64 + second, third);
        else
            // Unsigned, so a third number near INT_MAX wraps to its UTF-16 unit instead of
            // overflowing.
            suffix.Format(TEXT("%c%c%c"), 64 + first, 64 + second,
                          static_cast<WCHAR>(static_cast<unsigned>(third) + 55u));
    } catch (const std::bad_alloc&) {
        suffix = TEXT("VERR");
    }
    return head + TEXT(" ") + suffix;
}

int CGlobalFunc::GetOperationSystemEnv() {
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) {
        // Older systems reject the extended structure's size, so the call is repeated with the
        // basic size. The fields used for matching lie in the part both structures share.
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)))
            return 0;
    }
    for (const SystemKind& row : kSystemKinds)
        if (Matches(row, info))
            return row.kind;
    return 0;
}
