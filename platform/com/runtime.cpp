// Apartments and in-process activation. A thread's apartment is counted on the thread; the
// process counts the threads inside one. While any thread is in the multithreaded apartment,
// threads that never entered one share it, as on Windows. Class modules are loaded once per
// process and kept until they say they are unused or the last apartment ends.
#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <objbase.h>
#include <windows.h>
#include "hostpath.h"
#include "text.h"

namespace {

struct Apartment {
    ULONG entries = 0;
    bool multithreaded = false;
};
thread_local Apartment t_apartment;

typedef HRESULT(STDAPICALLTYPE* GetClassObjectFunction)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT(STDAPICALLTYPE* CanUnloadNowFunction)();

struct Server {
    std::u16string path; // as registered, so that the next activation needs no loader search
    HMODULE module;
    GetClassObjectFunction getClassObject;
    CanUnloadNowFunction canUnloadNow; // null: the module stays until the last apartment ends
};

std::mutex g_mutex;
int g_apartments = 0;
int g_multithreaded = 0;
std::vector<Server> g_servers;

bool InApartment() {
    if (t_apartment.entries > 0)
        return true;
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_multithreaded > 0;
}

void FreeServers(const std::vector<Server>& servers) {
    for (const Server& server : servers)
        FreeLibrary(server.module);
}

// The default value of the class's InprocServer32 key, or nothing when the class has none: a
// Windows path, or a host path of a shared object.
std::optional<std::u16string> RegisteredServer(REFCLSID clsid) {
    WCHAR name[39];
    StringFromGUID2(clsid, name, 39);
    std::u16string path = std::u16string(u"CLSID\\") + name + u"\\InprocServer32";
    HKEY key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::u16string value(MAX_PATH, 0);
    DWORD type = REG_NONE;
    LSTATUS status;
    do {
        DWORD size = static_cast<DWORD>(value.size() * sizeof(WCHAR));
        status = RegQueryValueExW(key, nullptr, nullptr, &type,
                                  reinterpret_cast<BYTE*>(value.data()), &size);
        value.resize(status == ERROR_MORE_DATA ? size / sizeof(WCHAR) + 1 : size / sizeof(WCHAR));
    } while (status == ERROR_MORE_DATA);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    while (!value.empty() && value.back() == 0)
        value.pop_back();
    if (value.empty())
        return std::nullopt;
    return value;
}

template <typename Function> Function Export(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

HRESULT LoadServer(const std::u16string& path, Server& server) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const Server& listed : g_servers)
            if (listed.path == path) {
                server = listed;
                return S_OK;
            }
    }
    // A host path of a shared object is loaded by its Windows name.
    std::u16string windows =
        path[0] == u'/' ? platform::ToWindowsPath(platform::ToUtf8(path)) : path;
    HMODULE module = LoadLibraryW(windows.c_str());
    if (module == nullptr)
        return HRESULT_FROM_WIN32(GetLastError());
    Server loaded = {path, module, Export<GetClassObjectFunction>(module, "DllGetClassObject"),
                     Export<CanUnloadNowFunction>(module, "DllCanUnloadNow")};
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const Server& listed : g_servers)
            if (listed.module == module) {
                loaded = listed;
                known = true;
            }
        if (!known && loaded.getClassObject != nullptr)
            g_servers.push_back(loaded);
    }
    // The list holds one reference to each module it names.
    if (known || loaded.getClassObject == nullptr)
        FreeLibrary(module);
    if (loaded.getClassObject == nullptr)
        return CO_E_ERRORINDLL;
    server = loaded;
    return S_OK;
}

HRESULT GetClassObject(REFCLSID clsid, DWORD context, REFIID riid, LPVOID* object) {
    // Only in-process servers exist here; a class without one is not registered for the
    // contexts asked.
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    std::optional<std::u16string> path = RegisteredServer(clsid);
    if (!path)
        return REGDB_E_CLASSNOTREG;
    Server server = {};
    HRESULT result = LoadServer(*path, server);
    if (FAILED(result))
        return result;
    return server.getClassObject(clsid, riid, object);
}

} // namespace

// As on Windows, the reserved argument and flags other than the threading model are ignored.
HRESULT WINAPI CoInitializeEx(LPVOID, DWORD flags) {
    bool multithreaded = !(flags & COINIT_APARTMENTTHREADED);
    Apartment& apartment = t_apartment;
    if (apartment.entries > 0) {
        if (apartment.multithreaded != multithreaded)
            return RPC_E_CHANGED_MODE;
        ++apartment.entries;
        return S_FALSE;
    }
    apartment = {1, multithreaded};
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_apartments;
    g_multithreaded += multithreaded ? 1 : 0;
    return S_OK;
}

HRESULT WINAPI CoInitialize(LPVOID reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void WINAPI CoUninitialize(void) {
    Apartment& apartment = t_apartment;
    if (apartment.entries == 0 || --apartment.entries > 0)
        return;
    std::vector<Server> unloaded;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_multithreaded -= apartment.multithreaded ? 1 : 0;
        if (--g_apartments == 0)
            unloaded.swap(g_servers);
    }
    FreeServers(unloaded);
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid,
                                LPVOID* object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!InApartment())
        return CO_E_NOTINITIALIZED;
    IClassFactory* factory = nullptr;
    HRESULT result =
        GetClassObject(clsid, context, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(result))
        return result;
    result = factory->CreateInstance(outer, riid, object);
    factory->Release();
    if (FAILED(result))
        *object = nullptr;
    return result;
}

void WINAPI CoFreeUnusedLibraries(void) {
    std::vector<Server> servers;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        servers = g_servers;
    }
    // Asked outside the lock: a module may create objects of its own while it answers.
    std::vector<HMODULE> unused;
    for (const Server& server : servers)
        if (server.canUnloadNow != nullptr && server.canUnloadNow() == S_OK)
            unused.push_back(server.module);
    std::vector<Server> freed;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        std::erase_if(g_servers, [&](const Server& server) {
            if (std::find(unused.begin(), unused.end(), server.module) == unused.end())
                return false;
            freed.push_back(server);
            return true;
        });
    }
    FreeServers(freed);
}
