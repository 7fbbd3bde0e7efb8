#include "systemfolder.h"

#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>
#include "hostpath.h"
#include "prefix.h"

namespace platform {
namespace {

// The folder of the installed tools: bin/ beside the platform's library, installed or in the
// build tree, which keep their tools at different distances from it.
std::string ToolsFolder() {
    Dl_info info = {};
    if (dladdr(reinterpret_cast<void*>(&SystemFolder), &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    std::string library = info.dli_fname;
    std::string folder = library.substr(0, library.rfind('/'));
    for (const char* relative : {TOOLS_FROM_INSTALLED_LIBRARY, TOOLS_FROM_BUILT_LIBRARY}) {
        std::string tools = NormalizeHost(JoinHost(folder, relative));
        struct stat status = {};
        if (stat((tools + "/notepad.exe").c_str(), &status) == 0)
            return tools;
    }
    return std::string();
}

bool IsProgram(const std::string& path) {
    struct stat status = {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Links each program of `tools` into `system`, under its name and with ".exe" where it has no
// extension; a link that leads nowhere is made again.
void LinkTools(const std::string& tools, const std::string& system) {
    DIR* listing = opendir(tools.c_str());
    if (listing == nullptr)
        return;
    while (dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        std::string target = tools + "/" + name;
        if (name[0] == '.' || !IsProgram(target))
            continue;
        std::string link =
            system + "/" + (name.find('.') == std::string::npos ? name + ".exe" : name);
        struct stat status = {};
        if (stat(link.c_str(), &status) == 0)
            continue;
        unlink(link.c_str());
        symlink(target.c_str(), link.c_str());
    }
    closedir(listing);
}

} // namespace

std::string SystemFolder() {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::optional<HostPath> folder = ToHostPath(u"C:\\windows\\system32");
    if (!folder || !MakeHostFolders(folder->host, 0755))
        return std::string();
    std::string tools = ToolsFolder();
    if (!tools.empty())
        LinkTools(tools, folder->host);
    return folder->host;
}

} // namespace platform
