// The module's entry points: class objects, unloading, and registration as regsvr32 does it.
#include <objbase.h>
#include <windows.h>
#include <QelMedia.h>
#include "filter.h"
#include "qelmedia_export.h"

namespace media {
namespace {

// The class object for one class identifier, which CreateInstance passes on to CreateFilter. It
// counts in g_moduleReferences like a filter, so DllCanUnloadNow answers S_FALSE while a client
// holds a factory.
class Factory final : public IClassFactory {
public:
    explicit Factory(REFCLSID clsid) : m_clsid(clsid) { ++g_moduleReferences; }
    ~Factory() { --g_moduleReferences; }
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        return CreateFilter(m_clsid, iid, object);
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        // Each lock must be matched by one unlock: the count is shared with living objects, and an
        // unmatched unlock would cancel one of them.
        g_moduleReferences += lock ? 1 : -1;
        return S_OK;
    }

private:
    // A copy, not a reference: the identifier passed to DllGetClassObject need not outlive that
    // call, while the factory does.
    const CLSID m_clsid;
    std::atomic<ULONG> m_references{1};
};

struct Registration {
    const CLSID& clsid;
    const WCHAR* name;
};
// Keep in step with kClasses in classes.cpp: a class registered here but absent there is refused
// by DllGetClassObject.
const Registration kRegistrations[] = {
    {CLSID_QelMediaReader, TEXT("Qel Media Reader")},
    {CLSID_QelMediaTagWriter, TEXT("Qel Media Tag Writer")},
    {CLSID_QelOggReader, TEXT("Qel Ogg Reader")},
};

// "CLSID\{...}" of a class.
void ClassKey(REFCLSID clsid, WCHAR (&key)[48]) {
    // Copies the 6 characters of the prefix without its terminator. StringFromGUID2 then writes 38
    // characters and a terminator, so 6 + 39 = 45 of the 48 places are used.
    const WCHAR prefix[] = TEXT("CLSID\\");
    for (int i = 0; i < 6; ++i)
        key[i] = prefix[i];
    StringFromGUID2(clsid, key + 6, 48 - 6);
}

LSTATUS SetText(HKEY key, const WCHAR* name, const WCHAR* text) {
    DWORD length = 0;
    while (text[length] != 0)
        ++length;
    // The size is in bytes and includes the terminator: "Both" gives (4 + 1) * 2 = 10. A null name
    // sets the key's default value.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          (length + 1) * sizeof(WCHAR));
}

LSTATUS WriteRegistration(const Registration& registration, const WCHAR* modulePath) {
    WCHAR name[48];
    ClassKey(registration.clsid, name);
    HKEY classKey, serverKey;
    LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, name, 0, nullptr, 0, KEY_ALL_ACCESS,
                                     nullptr, &classKey, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    status = SetText(classKey, nullptr, registration.name);
    if (status == ERROR_SUCCESS)
        status = RegCreateKeyExW(classKey, TEXT("InprocServer32"), 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &serverKey, nullptr);
    // Closed before the status is examined, so success and failure both release it. serverKey is
    // open only if the status is still ERROR_SUCCESS.
    RegCloseKey(classKey);
    if (status != ERROR_SUCCESS)
        return status;
    status = SetText(serverKey, nullptr, modulePath);
    // "Both" lets COM create the objects directly in either kind of apartment, which is why the
    // reference counts are atomic and OggReader has a lock.
    if (status == ERROR_SUCCESS)
        status = SetText(serverKey, TEXT("ThreadingModel"), TEXT("Both"));
    RegCloseKey(serverKey);
    return status;
}

} // namespace
} // namespace media

using namespace media;

extern "C" {

QELMEDIA_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                         LPVOID* object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!IsServedClass(clsid))
        return CLASS_E_CLASSNOTAVAILABLE;
    // The same counting as in CreateFilter: the first reference is dropped after QueryInterface,
    // leaving the caller's or, on failure, deleting the factory.
    Factory* factory = new Factory(clsid);
    HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}

QELMEDIA_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return g_moduleReferences == 0 ? S_OK : S_FALSE;
}

// Registers the three classes with this very module as their server.
QELMEDIA_EXPORT HRESULT STDAPICALLTYPE DllRegisterServer() {
    HMODULE self = nullptr;
    WCHAR path[MAX_PATH + 1] = {};
    // With the address flag the name argument is an address inside the module, here this
    // function's own. The other flag leaves the module's load count alone, so no FreeLibrary is
    // due.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&DllRegisterServer), &self))
        return HRESULT_FROM_WIN32(GetLastError());
    DWORD length = GetModuleFileNameW(self, path, MAX_PATH + 1);
    // The buffer holds 261 characters, so a path of up to 260 fits with its terminator. A longer
    // one is cut and reported as 261, which must not reach the registry.
    if (length == 0 || length > MAX_PATH)
        return HRESULT_FROM_WIN32(length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER);
    for (const Registration& registration : kRegistrations) {
        LSTATUS status = WriteRegistration(registration, path);
        if (status != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(status);
    }
    return S_OK;
}

QELMEDIA_EXPORT HRESULT STDAPICALLTYPE DllUnregisterServer() {
    for (const Registration& registration : kRegistrations) {
        WCHAR name[48];
        ClassKey(registration.clsid, name);
        // The whole tree goes, since InprocServer32 lies below the class key.
        LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, name);
        // A missing key counts as removed, so unregistering succeeds when repeated or when only
        // some classes were registered.
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            return HRESULT_FROM_WIN32(status);
    }
    return S_OK;
}

} // extern "C"
