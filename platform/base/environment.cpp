// Environment variables over the process's own (setenv), with Windows' case-insensitive names.
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <windows.h>
#include "errors.h"
#include "text.h"

using namespace platform;

namespace {

std::u16string Folded(std::u16string text) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// The host's name of the variable Windows would find under `name`: an exact match first.
std::optional<std::string> HostName(std::u16string_view name) {
    std::string exact = ToUtf8(name);
    if (getenv(exact.c_str()) != nullptr)
        return exact;
    std::u16string wanted = Folded(std::u16string(name));
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        std::string_view host = text.substr(0, text.find('='));
        if (Folded(FromUtf8(host)) == wanted)
            return std::string(host);
    }
    return std::nullopt;
}

// A name may start with "=" (the hidden per-drive folders), but hold none after that.
bool IsValidName(LPCWSTR name) {
    return name != nullptr && *name != 0 &&
           std::u16string_view(name).find(u'=', 1) == std::u16string_view::npos;
}

} // namespace

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
    std::optional<std::string> host = IsValidName(name) ? HostName(name) : std::nullopt;
    if (!host) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return CopyToBuffer(FromUtf8(getenv(host->c_str())), buffer, size);
}

BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
    if (!IsValidName(name))
        return Fail(ERROR_INVALID_PARAMETER);
    std::optional<std::string> host = HostName(name);
    if (host)
        unsetenv(host->c_str());
    if (value == nullptr)
        return TRUE;
    return setenv(ToUtf8(name).c_str(), ToUtf8(value).c_str(), 1) == 0
               ? TRUE
               : Fail(ERROR_NOT_ENOUGH_MEMORY);
}
