// The Windows version that the platform plays, chosen by name in the registry.
#include <cstring>
#include <string>
#include <windows.h>
#include "errors.h"
#include "registry.h"

using namespace platform;

namespace {

// Answers GetVersionExW from a table of Windows releases, using the row that a registry setting
// names. A call first checks the structure size that the caller declared, then reads the setting,
// finds its row and copies the row's fields into the caller's structure. Nothing is cached, so a
// changed setting shows at the next call. A missing or unknown name falls back to one fixed row,
// so the lookup has no failure to report.
struct WindowsVersion {
    const char16_t* name;
    DWORD platform;
    DWORD major;
    DWORD minor;
    DWORD build;
    const char16_t* servicePack;
    WORD servicePackMajor;
    BYTE productType;
};

// Names must be in lower case, as SameName folds just the setting's side. Builds are stored plain
// and packed on output for 9x rows: win98 is reported as (4 << 24) | (10 << 16) | 1998 =
// 0x040A07CE.
constexpr WindowsVersion kVersions[] = {
    {u"win31", VER_PLATFORM_WIN32s, 3, 10, 0, u"Win32s 1.3", 0, 0},
    {u"win95", VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950, u"", 0, 0},
    {u"win95osr2", VER_PLATFORM_WIN32_WINDOWS, 4, 0, 1111, u" B", 0, 0},
    {u"win95osr25", VER_PLATFORM_WIN32_WINDOWS, 4, 0, 1212, u" C", 0, 0},
    {u"win98", VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, u"", 0, 0},
    {u"win98se", VER_PLATFORM_WIN32_WINDOWS, 4, 10, 2222, u" A ", 0, 0},
    {u"winme", VER_PLATFORM_WIN32_WINDOWS, 4, 90, 3000, u" ", 0, 0},
    {u"nt40", VER_PLATFORM_WIN32_NT, 4, 0, 1381, u"Service Pack 6a", 6, VER_NT_WORKSTATION},
    {u"win2k", VER_PLATFORM_WIN32_NT, 5, 0, 2195, u"Service Pack 4", 4, VER_NT_WORKSTATION},
    {u"winxp", VER_PLATFORM_WIN32_NT, 5, 1, 2600, u"Service Pack 3", 3, VER_NT_WORKSTATION},
    {u"win2003", VER_PLATFORM_WIN32_NT, 5, 2, 3790, u"Service Pack 2", 2, VER_NT_SERVER},
    {u"vista", VER_PLATFORM_WIN32_NT, 6, 0, 6002, u"Service Pack 2", 2, VER_NT_WORKSTATION},
    {u"win7", VER_PLATFORM_WIN32_NT, 6, 1, 7601, u"Service Pack 1", 1, VER_NT_WORKSTATION},
    {u"win8", VER_PLATFORM_WIN32_NT, 6, 2, 9200, u"", 0, VER_NT_WORKSTATION},
    {u"win81", VER_PLATFORM_WIN32_NT, 6, 3, 9600, u"", 0, VER_NT_WORKSTATION},
    {u"win10", VER_PLATFORM_WIN32_NT, 10, 0, 19045, u"", 0, VER_NT_WORKSTATION},
};
// Index 12, counted from 0, is win7; adding or removing a row above it changes the default.
constexpr const WindowsVersion& kDefaultVersion = kVersions[12];

// Folds A to Z in `b`, so "WinXP" matches "winxp". The final test needs both texts to end
// together, which keeps "win95" apart from "win95osr2".
bool SameName(const char16_t* a, std::u16string_view b) {
    size_t i = 0;
    for (; a[i] != 0 && i < b.size(); ++i)
        if (a[i] != (b[i] >= u'A' && b[i] <= u'Z' ? b[i] - u'A' + u'a' : b[i]))
            return false;
    return a[i] == 0 && i == b.size();
}

const WindowsVersion& EmulatedVersion() {
    std::u16string name = ReadSetting(HKEY_LOCAL_MACHINE, u"Software\\GlobalFunc", u"Version", 31);
    for (const WindowsVersion& version : kVersions)
        if (SameName(version.name, name))
            return version;
    return kDefaultVersion;
}

} // namespace

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
    if (info == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    const WindowsVersion& version = EmulatedVersion();
    info->dwMajorVersion = version.major;
    info->dwMinorVersion = version.minor;
    // Windows 9x keeps its version in the build number's high word.
    info->dwBuildNumber = version.platform == VER_PLATFORM_WIN32_WINDOWS
                              ? (version.major << 24) | (version.minor << 16) | version.build
                              : version.build;
    info->dwPlatformId = version.platform;
    // Clearing the field first supplies the terminator, since the copy below takes the text
    // without one.
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::char_traits<char16_t>::copy(info->szCSDVersion, version.servicePack,
                                     std::char_traits<char16_t>::length(version.servicePack));
    if (size == sizeof(OSVERSIONINFOEXW)) {
        // The larger size is the caller's word that these fields exist; with the smaller one,
        // writing them would run past the structure.
        auto* extended = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
        extended->wServicePackMajor = version.servicePackMajor;
        extended->wServicePackMinor = 0;
        extended->wSuiteMask = 0;
        extended->wProductType = version.productType;
        extended->wReserved = 0;
    }
    return TRUE;
}
