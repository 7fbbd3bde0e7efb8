/*
 * Finds the folder that holds the drives and builds its skeleton on demand. The location comes
 * from the environment, or failing that from the user's home, and is made absolute and normalized
 * as text. Folders and drive links are then made under a lock, and a prefix is remembered only
 * once both links are there.
 */
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include "pathparts.h"
#include "prefix.h"

namespace platform {

namespace {

void EnsurePrefix(const std::string& prefix) {
    static std::mutex mutex;
    static std::set<std::string> ensured;
    std::lock_guard<std::mutex> lock(mutex);
    struct stat info;
    // The disk is checked even for a remembered prefix, so one deleted while the process runs is
    // built again.
    if (ensured.count(prefix) != 0 && stat((prefix + "/dosdevices").c_str(), &info) == 0)
        return;
    MakeHostFolders(prefix, 0700);
    mkdir((prefix + "/drive_c").c_str(), 0755);
    // If this folder cannot be made, the first symlink fails with an error other than EEXIST; the
    // prefix stays unremembered and the next call tries again.
    mkdir((prefix + "/dosdevices").c_str(), 0755);
    // An existing link is the user's choice and is kept.
    if (symlink("../drive_c", (prefix + "/dosdevices/c:").c_str()) != 0 && errno != EEXIST)
        return;
    if (symlink("/", (prefix + "/dosdevices/z:").c_str()) != 0 && errno != EEXIST)
        return;
    ensured.insert(prefix);
}

} // namespace

std::string JoinHost(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Works on the text alone: "/a/b//../c" becomes "/a/c" even if b is a link to elsewhere. The
// result always starts with "/".
std::string NormalizeHost(std::string_view path) {
    std::string out;
    AppendParts(out, ResolvedParts(path, '/'), '/');
    return out.empty() ? "/" : out;
}

std::string CurrentHostFolder() {
    // glibc sizes the buffer itself, however deep the folder is.
    std::unique_ptr<char, decltype(&free)> folder(getcwd(nullptr, 0), &free);
    return folder != nullptr ? folder.get() : std::string();
}

bool MakeHostFolders(const std::string& path, unsigned mode) {
    // Starting at 1 skips the root's slash: "/a/b" makes "/a", then "/a/b" when no slash is left.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        if (mkdir(path.substr(0, slash).c_str(), mode) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

std::string HomeFolder() {
    const char* home = getenv("HOME");
    if (home != nullptr && *home == '/')
        return home;
    struct passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

std::string DataHome() {
    const char* configured = getenv("XDG_DATA_HOME");
    if (configured != nullptr && *configured == '/')
        return configured;
    return JoinHost(HomeFolder(), ".local/share");
}

std::string PrefixLocation() {
    const char* configured = getenv("GLOBALFUNC_PREFIX");
    std::string prefix =
        configured != nullptr && *configured != 0 ? configured : JoinHost(DataHome(), "globalfunc");
    // A relative setting depends on the working folder at each call: "x" in /home gives /home/x.
    if (prefix[0] != '/')
        prefix = JoinHost(CurrentHostFolder(), prefix);
    return NormalizeHost(prefix);
}

std::string PrefixPath() {
    std::string prefix = PrefixLocation();
    EnsurePrefix(prefix);
    return prefix;
}

} // namespace platform
