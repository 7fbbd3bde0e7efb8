// The Linux COM runtime where Windows' answers cannot be checked under Wine, which differs:
// the codes of modules that do not load, host paths of shared objects as servers, and modules
// unloaded as soon as they say they are unused.
#include <climits>
#include <string>
#include <unistd.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>
#include "components.h"
#include "test_support.h"

namespace {

// The host path of the scripted component, beside the test program.
CString ScriptedHostPath() {
    char program[PATH_MAX] = {};
    ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    std::string path(program, length > 0 ? static_cast<size_t>(length) : 0);
    path = path.substr(0, path.rfind('/') + 1) + "ScriptedMedia.dll";
    WCHAR wide[PATH_MAX] = {};
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide, PATH_MAX);
    return wide;
}

TEST(CoCreateInstance, ReportsWhyAModuleDoesNotServe) {
    ScriptedComponent component;
    ASSERT_TRUE(component.Loaded());
    ComApartment apartment;
    TempFolder temp;
    ASSERT_TRUE(WriteTestFile(temp / TEXT("notes.dll"), "not a library\n"));
    const CLSID clsid = {
        0x1D0A41C4, 0x6E0B, 0x4F2D, {0x9A, 0x3E, 0x51, 0x27, 0x0C, 0x88, 0x1B, 0x44}};
    CString hostPath = ScriptedHostPath();
    struct {
        const char* name;
        CString server; // the default value of InprocServer32
        DWORD context;
        HRESULT expected;
    } cases[] = {
        {"a module that is missing", temp / TEXT("missing.dll"), CLSCTX_INPROC_SERVER,
         HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        {"a file that is no library", temp / TEXT("notes.dll"), CLSCTX_INPROC_SERVER,
         HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT)},
        {"a library without DllGetClassObject", TestProgramFolder() + TEXT("Lang\\Fixture_DEU.dll"),
         CLSCTX_INPROC_SERVER, CO_E_ERRORINDLL},
        // With no other kind of server here, any context reports the in-process failure.
        {"any context, a module that is missing", temp / TEXT("missing.dll"), CLSCTX_ALL,
         HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        {"an empty value", TEXT(""), CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
        {"a local server asked for", ScriptedComponent::ModulePath(), CLSCTX_LOCAL_SERVER,
         REGDB_E_CLASSNOTREG},
        {"a host path", hostPath, CLSCTX_INPROC_SERVER, CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryValue server(HKEY_CLASSES_ROOT, InprocServerKey(clsid), nullptr, c.server);
        IUnknown* object = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, c.context, IID_IUnknown,
                                   reinterpret_cast<void**>(&object)),
                  c.expected);
        EXPECT_EQ(object, nullptr);
    }
}

TEST(CoCreateInstance, LoadsAServerNamedByItsHostPath) {
    ScriptedComponent component;
    ASSERT_TRUE(component.Loaded());
    ComApartment apartment;
    CString hostPath = ScriptedHostPath();
    RegistryValue server(HKEY_CLASSES_ROOT, InprocServerKey(CLSID_ScriptedPlain), nullptr,
                         hostPath);
    IPersist* object = nullptr;
    ASSERT_EQ(CreatePlain(&object), S_OK);
    object->Release();
    EXPECT_EQ(
        CoCreateInstance(CLSID_ScriptedPlain, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist, nullptr),
        E_POINTER);
}

TEST(CoFreeUnusedLibraries, UnloadsModulesThatSaySoAtOnce) {
    CString path = ScriptedComponent::ModulePath();
    ComApartment apartment;
    IClassFactory* factory = nullptr;
    {
        ScriptedComponent component; // frees its own reference at the end
        IPersist* object = nullptr;
        ASSERT_EQ(CreatePlain(&object), S_OK);
        object->Release();
    }
    ASSERT_NE(GetModuleHandleW(path), nullptr) << "kept after the last object went";
    CoFreeUnusedLibraries();
    EXPECT_EQ(GetModuleHandleW(path), nullptr);

    // A locked server stays.
    {
        ScriptedComponent component;
        IPersist* object = nullptr;
        ASSERT_EQ(CreatePlain(&object), S_OK);
        object->Release();
        auto* getClassObject = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, LPVOID*)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(path), "DllGetClassObject")));
        ASSERT_EQ(getClassObject(CLSID_ScriptedPlain, IID_IClassFactory,
                                 reinterpret_cast<void**>(&factory)),
                  S_OK);
        factory->LockServer(TRUE);
        factory->Release();
    }
    CoFreeUnusedLibraries();
    EXPECT_NE(GetModuleHandleW(path), nullptr);
    // The factory is gone; the lock is released through the module's control block.
    auto* control = reinterpret_cast<ScriptedControlFunction*>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(path), "ScriptedControl")));
    control()->serverLocks = 0;
    CoFreeUnusedLibraries();
    EXPECT_EQ(GetModuleHandleW(path), nullptr);
}

} // namespace
