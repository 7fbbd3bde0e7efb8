// A separate process for the registry tests: `stress INDEX MILLISECONDS` writes and reads
// values of one key shared with other workers; `acp` prints the ANSI code page.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

namespace {

// Worker 3 in round 12 gets "w3-12". The text is plain ASCII, so widening it char by char is
// enough, and two ints of any value need at most 25 bytes with the terminator.
std::u16string Name(int worker, int serial) {
    char name[32];
    std::snprintf(name, sizeof name, "w%d-%d", worker, serial);
    return std::u16string(name, name + std::strlen(name));
}

// A second status can count as success where a race makes it legitimate; left out, only
// ERROR_SUCCESS passes.
bool Check(LSTATUS status, const char* what, LSTATUS allowed = ERROR_SUCCESS) {
    if (status == ERROR_SUCCESS || status == allowed)
        return true;
    std::fprintf(stderr, "%s failed with %ld\n", what, static_cast<long>(status));
    return false;
}

// Each round opens and closes the key anew, so opening and closing are stressed along with the
// values.
int Stress(int worker, int milliseconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int serial = 0;
    while (std::chrono::steady_clock::now() < end) {
        HKEY key = nullptr;
        if (!Check(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Stress", 0, nullptr, 0,
                                   KEY_ALL_ACCESS, nullptr, &key, nullptr),
                   "create"))
            return 1;
        DWORD data = static_cast<DWORD>(serial);
        std::u16string name = Name(worker, serial);
        // From here on ok short-circuits: after the first failure the later registry calls are
        // skipped, but control still reaches RegCloseKey.
        bool ok = Check(RegSetValueExW(key, name.c_str(), 0, REG_DWORD,
                                       reinterpret_cast<const BYTE*>(&data), sizeof data),
                        "set");
        DWORD read = 0, size = sizeof read;
        ok = ok && Check(RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                                          reinterpret_cast<BYTE*>(&read), &size),
                         "query own");
        if (ok && read != data) {
            std::fprintf(stderr, "read %u for %u\n", read, data);
            ok = false;
        }
        // Another worker's value may not be written yet.
        std::u16string other = Name((worker + 1) % 8, serial);
        // The previous query overwrote size with the length it returned, so the buffer's capacity
        // is set again.
        size = sizeof read;
        ok = ok && Check(RegQueryValueExW(key, other.c_str(), nullptr, nullptr,
                                          reinterpret_cast<BYTE*>(&read), &size),
                         "query other", ERROR_FILE_NOT_FOUND);
        // All workers write this one name, so its content depends on who came last and is not
        // compared.
        ok = ok && Check(RegSetValueExW(key, u"shared", 0, REG_DWORD,
                                        reinterpret_cast<const BYTE*>(&worker), sizeof worker),
                         "set shared");
        WCHAR enumerated[32];
        // In characters, terminator included; the call replaces it with the name's length.
        DWORD length = 32;
        ok = ok && Check(RegEnumValueW(key, static_cast<DWORD>(serial), enumerated, &length,
                                       nullptr, nullptr, nullptr, nullptr),
                         "enumerate", ERROR_NO_MORE_ITEMS);
        // Closed before ok is tested, so a failed round does not leak the handle.
        RegCloseKey(key);
        if (!ok)
            return 1;
        ++serial;
    }
    // Reached only if every round passed: the count of completed rounds.
    std::printf("%d\n", serial);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "stress") == 0)
        return Stress(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc == 2 && std::strcmp(argv[1], "acp") == 0) {
        std::printf("%u\n", GetACP());
        return 0;
    }
    std::fputs("usage: registry_worker stress INDEX MILLISECONDS | acp\n", stderr);
    return 2;
}
