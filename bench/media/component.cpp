// The smallest in-process class, so that the benchmark measures activation itself: one object
// that offers IPersist, made by a factory that lives as long as the module.
#include <objbase.h>
#include <windows.h>
#include "component.h"

// Serves one class from a shared library. DllGetClassObject hands out a static factory, whose
// CreateInstance makes an Object and queries it for the interface wanted. Object counts its
// references and deletes itself at zero; the factory counts none, which works because it is static
// and DllCanUnloadNow keeps the module loaded.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class Object final : public IPersist {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        // One pointer answers for both interfaces, so a query for IUnknown gives the same identity
        // each time.
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IPersist)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IPersist*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is copied out first, since the member is gone once the object has deleted
        // itself.
        ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    STDMETHODIMP GetClassID(CLSID* classId) override {
        *classId = CLSID_BenchObject;
        return S_OK;
    }

private:
    ULONG m_references = 1;
};

class Factory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        Object* created = new Object;
        HRESULT result = created->QueryInterface(iid, object);
        // Drops the reference the object starts with. After a successful query the caller's
        // remains, 1 + 1 - 1 = 1; after a refused one the count reaches 0 and the object is
        // deleted.
        created->Release();
        return result;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

} // namespace

EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    if (!IsEqualCLSID(clsid, CLSID_BenchObject)) {
        *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return g_factory.QueryInterface(iid, object);
}

EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return S_FALSE;
}
