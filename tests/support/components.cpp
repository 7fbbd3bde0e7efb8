/*
 * Loads the scripted media DLL from the test program's folder, registers it through its own
 * exports, and undoes both on destruction. The constructor fetches a pointer to the DLL's control
 * block, which Refuse, Log, Reset and AllReleased use directly, so they need Loaded() to be true.
 * CreatePlain goes through COM instead and depends on the registration being in place.
 */
#include "components.h"

#include <cstring>
#include "test_support.h"

HRESULT CreatePlain(IPersist** object) {
    return CoCreateInstance(CLSID_ScriptedPlain, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                            reinterpret_cast<void**>(object));
}

CString InprocServerKey(REFCLSID clsid) {
    // A GUID in braces takes 38 characters, and the terminating zero makes 39.
    WCHAR text[39];
    StringFromGUID2(clsid, text, 39);
    return CString(TEXT("CLSID\\")) + text + TEXT("\\InprocServer32");
}

namespace {

template <typename Function> Function* Export(HMODULE module, const char* name) {
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

typedef HRESULT STDAPICALLTYPE RegistrationFunction();

} // namespace

CString ScriptedComponent::ModulePath() {
    return TestProgramFolder() + TEXT("ScriptedMedia.dll");
}

ScriptedComponent::ScriptedComponent() : m_module(LoadLibraryW(ModulePath())) {
    if (m_module == nullptr)
        return;
    if (auto* control = Export<ScriptedControlFunction>(m_module, "ScriptedControl"))
        m_state = control();
    if (auto* registerServer = Export<RegistrationFunction>(m_module, "DllRegisterServer"))
        m_registration = registerServer();
    if (m_state != nullptr)
        Reset();
}

ScriptedComponent::~ScriptedComponent() {
    // Unregistering has to come before FreeLibrary, because the function called lives in the
    // module.
    if (m_module == nullptr)
        return;
    if (auto* unregisterServer = Export<RegistrationFunction>(m_module, "DllUnregisterServer"))
        unregisterServer();
    FreeLibrary(m_module);
}

void ScriptedComponent::Refuse(REFIID iid) {
    // At most four interfaces are kept; a fifth call leaves the list as it is.
    if (m_state->refusedCount < 4)
        m_state->refused[m_state->refusedCount++] = iid;
}

CString ScriptedComponent::Log() const {
    return CString(m_state->log);
}

void ScriptedComponent::Reset() {
    ScriptedState& state = *m_state;
    state.getClassObject = S_OK;
    state.createInstance = S_OK;
    for (HRESULT& status : state.status)
        status = S_OK;
    // The next Refuse then writes to entry 0 again.
    state.refusedCount = 0;
    state.writeStreams = false;
    state.writeRecord = false;
    state.logLength = 0;
    state.log[0] = 0;
}

bool ScriptedComponent::AllReleased() const {
    return m_state->liveObjects == 0 && m_state->liveFactories == 0 && m_state->serverLocks == 0;
}
