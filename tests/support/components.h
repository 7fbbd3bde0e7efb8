// COM for the tests: an apartment for the life of an object, and the scripted media component
// (tests/components/scripted) loaded and registered for one test.
#pragma once

#include <objbase.h>
#include <GlobalFunc.h>
#include "scripted.h"

class ComApartment {
public:
    explicit ComApartment(DWORD model = COINIT_APARTMENTTHREADED)
        : m_result(CoInitializeEx(nullptr, model)) {}
    ~ComApartment() {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    HRESULT Result() const { return m_result; }

private:
    HRESULT m_result;
};

// Creates the scripted component's plain class in process.
HRESULT CreatePlain(IPersist** object);

// "CLSID\{...}\InprocServer32", the key that names a class's module.
CString InprocServerKey(REFCLSID clsid);

// Loads the component and registers its classes as regsvr32 does; afterwards unregisters
// them and frees the module. The control block starts cleared.
class ScriptedComponent {
public:
    ScriptedComponent();
    ~ScriptedComponent();
    ScriptedComponent(const ScriptedComponent&) = delete;
    ScriptedComponent& operator=(const ScriptedComponent&) = delete;

    static CString ModulePath();
    bool Loaded() const { return m_state != nullptr; }
    HRESULT Registration() const { return m_registration; }

    // What the component answers; see scripted.h.
    ScriptedState& State() { return *m_state; }
    void Refuse(REFIID iid);
    // The calls it saw since the last Reset, one line each.
    CString Log() const;
    // Clears the answers and the log, keeping the counts of live objects.
    void Reset();
    // True when no object, factory or server lock of the component is alive.
    bool AllReleased() const;

private:
    HMODULE m_module = nullptr;
    ScriptedState* m_state = nullptr;
    HRESULT m_registration = E_FAIL;
};
