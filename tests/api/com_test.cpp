// The COM runtime as components and the media bridge meet it: apartments counted per thread,
// in-process activation through the registry with Windows' failure codes, modules kept until
// unused, identifier strings, task memory and counted strings.
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include <objbase.h>
#include <oleauto.h>
#include <strmif.h>
#include <windows.h>
#include "components.h"
#include "test_support.h"

namespace {

// Runs `body` on a thread of its own, which starts outside any apartment.
template <typename Body> void OnFreshThread(Body body) {
    // The join comes before the return, so a body may capture the caller's locals by reference. A
    // failed ASSERT inside a body leaves that body alone, and the test carries on after the thread
    // ends.
    std::thread thread(body);
    thread.join();
}

// Every case needs a fresh thread because the apartment model belongs to the thread and would
// carry over from one case to the next. Repeating the same model gives S_FALSE, which still counts
// as an entry, while asking for the other model is refused and leaves the count unchanged.
TEST(CoInitializeEx, CountsEntriesAndKeepsTheModel) {
    const DWORD STA = COINIT_APARTMENTTHREADED, MTA = COINIT_MULTITHREADED;
    // For a leaving step the model and the expected result are not looked at, since CoUninitialize
    // returns nothing.
    struct Step {
        bool enter; // false: CoUninitialize
        DWORD model;
        HRESULT expected;
    };
    struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"apartment twice", {{true, STA, S_OK}, {true, STA, S_FALSE}}},
        {"multithreaded twice", {{true, MTA, S_OK}, {true, MTA, S_FALSE}}},
        {"apartment, then multithreaded", {{true, STA, S_OK}, {true, MTA, RPC_E_CHANGED_MODE}}},
        {"multithreaded, then apartment", {{true, MTA, S_OK}, {true, STA, RPC_E_CHANGED_MODE}}},
        {"a refused change does not count",
         {{true, STA, S_OK}, {true, MTA, RPC_E_CHANGED_MODE}, {false, 0, S_OK}, {true, MTA, S_OK}}},
        {"balanced calls leave the apartment",
         {{true, STA, S_OK},
          {true, STA, S_FALSE},
          {false, 0, S_OK},
          {false, 0, S_OK},
          {true, MTA, S_OK}}},
        {"one leave of two stays inside",
         {{true, MTA, S_OK},
          {true, MTA, S_FALSE},
          {false, 0, S_OK},
          {true, STA, RPC_E_CHANGED_MODE}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnFreshThread([&] {
            int entered = 0;
            for (const Step& step : c.steps) {
                if (!step.enter) {
                    CoUninitialize();
                    --entered;
                    continue;
                }
                HRESULT result = CoInitializeEx(nullptr, step.model);
                EXPECT_EQ(result, step.expected);
                // S_FALSE passes SUCCEEDED and so must be balanced, while RPC_E_CHANGED_MODE must
                // not be. After S_OK and a refused change the count is 1, and one leave brings the
                // thread outside.
                entered += SUCCEEDED(result) ? 1 : 0;
            }
            // Leaves the entries a case keeps open, so that the thread ends outside any apartment.
            for (; entered > 0; --entered)
                CoUninitialize();
        });
    }
}

TEST(CoCreateInstance, NeedsAnApartment) {
    ScriptedComponent component;
    ASSERT_TRUE(component.Loaded());
    OnFreshThread([] {
        // A pointer that is not null beforehand shows that the failed call itself clears the
        // output.
        IPersist* object = reinterpret_cast<IPersist*>(1);
        EXPECT_EQ(CreatePlain(&object), CO_E_NOTINITIALIZED);
        EXPECT_EQ(object, nullptr);
    });
    // The creation has to be refused before the component is reached, so its log stays empty.
    EXPECT_EQ(component.Log(), CString());
}

TEST(CoCreateInstance, ThreadsOutsideAnApartmentShareTheMultithreadedOne) {
    ScriptedComponent component;
    ASSERT_TRUE(component.Loaded());
    OnFreshThread([] {
        // This apartment outlives the inner thread, because the inner OnFreshThread joins before
        // returning. The inner thread makes no CoInitializeEx call of its own and can create
        // objects just because the multithreaded apartment exists meanwhile.
        ComApartment multithreaded(COINIT_MULTITHREADED);
        ASSERT_EQ(multithreaded.Result(), S_OK);
        OnFreshThread([] {
            IPersist* object = nullptr;
            ASSERT_EQ(CreatePlain(&object), S_OK);
            object->Release();
        });
    });
    EXPECT_TRUE(component.AllReleased());
}

TEST(CoCreateInstance, CreatesRegisteredClassesAndReportsWhyNot) {
    ScriptedComponent component;
    ASSERT_TRUE(component.Loaded());
    ASSERT_EQ(component.Registration(), S_OK);
    ComApartment apartment;
    // A class registered to the scripted module, which does not serve it, and one not
    // registered at all.
    const CLSID foreign = {
        0x1D0A41C2, 0x6E0B, 0x4F2D, {0x9A, 0x3E, 0x51, 0x27, 0x0C, 0x88, 0x1B, 0x44}};
    // Differs from `foreign` in the last digit of its first field and gets no registry value, so
    // the lookup fails before any module is asked.
    const CLSID unregistered = {
        0x1D0A41C3, 0x6E0B, 0x4F2D, {0x9A, 0x3E, 0x51, 0x27, 0x0C, 0x88, 0x1B, 0x44}};
    RegistryValue server(HKEY_CLASSES_ROOT, InprocServerKey(foreign), nullptr,
                         ScriptedComponent::ModulePath());
    const DWORD inproc = CLSCTX_INPROC_SERVER;
    // `classObject` and `create` are the results scripted for the two stages of activation, first
    // obtaining the class object and then creating the instance. Setting one of them to a failure
    // shows that its code reaches the caller unchanged: E_OUTOFMEMORY from the first stage,
    // E_ACCESSDENIED from the second.
    struct {
        const char* name;
        const CLSID& clsid;
        HRESULT classObject, create;
        DWORD context;
        const IID& iid;
        HRESULT expected;
    } cases[] = {
        {"registered class", CLSID_ScriptedPlain, S_OK, S_OK, inproc, IID_IPersist, S_OK},
        {"any context", CLSID_ScriptedPlain, S_OK, S_OK, CLSCTX_ALL, IID_IUnknown, S_OK},
        {"interface not offered", CLSID_ScriptedPlain, S_OK, S_OK, inproc, IID_IBaseFilter,
         E_NOINTERFACE},
        {"class object refused", CLSID_ScriptedPlain, E_OUTOFMEMORY, S_OK, inproc, IID_IPersist,
         E_OUTOFMEMORY},
        {"creation refused", CLSID_ScriptedPlain, S_OK, E_ACCESSDENIED, inproc, IID_IPersist,
         E_ACCESSDENIED},
        {"module without the class", foreign, S_OK, S_OK, inproc, IID_IPersist,
         CLASS_E_CLASSNOTAVAILABLE},
        {"not registered", unregistered, S_OK, S_OK, inproc, IID_IPersist, REGDB_E_CLASSNOTREG},
        {"not registered, any context", unregistered, S_OK, S_OK, CLSCTX_ALL, IID_IPersist,
         REGDB_E_CLASSNOTREG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset and the two assignments come before the call, so a failure scripted for one
        // row does not reach the next.
        component.Reset();
        component.State().getClassObject = c.classObject;
        component.State().createInstance = c.create;
        IUnknown* object = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(
            CoCreateInstance(c.clsid, nullptr, c.context, c.iid, reinterpret_cast<void**>(&object)),
            c.expected);
        // The object must be released before the check for leftovers below, or a successful row
        // would count as a leak.
        if (SUCCEEDED(c.expected)) {
            ASSERT_NE(object, nullptr);
            object->Release();
        } else {
            EXPECT_EQ(object, nullptr);
        }
        EXPECT_TRUE(component.AllReleased());
    }
}

// The object is declared outside the inner block so that it outlives the component helper. After
// that block the object alone is what keeps the module in use.
TEST(CoCreateInstance, ModulesStayWhileTheirObjectsLive) {
    CString path = ScriptedComponent::ModulePath();
    ComApartment apartment;
    IPersist* object = nullptr;
    {
        ScriptedComponent component; // registers, and frees its own reference at the end
        ASSERT_EQ(CreatePlain(&object), S_OK);
    }
    // Asks COM to unload modules that report themselves unused. Doing so while the object lives is
    // the point of the test: unloading now would leave its method table pointing at memory that is
    // gone.
    CoFreeUnusedLibraries();
    EXPECT_NE(GetModuleHandleW(path), nullptr) << "an object of the module lives";
    CLSID classId = {};
    // A real call into the module, which needs its code to be still mapped.
    EXPECT_EQ(object->GetClassID(&classId), S_OK);
    EXPECT_TRUE(IsEqualCLSID(classId, CLSID_ScriptedPlain));
    object->Release();
}

// Locals are destroyed in reverse order, so the component goes before the apartment, and leaving
// the apartment is the thread's last COM step. The handle is looked up after the join, when that
// has happened. GetModuleHandleW takes no reference, so the lookup does not keep the module
// loaded.
TEST(CoCreateInstance, TheLastApartmentUnloadsModules) {
    CString path = ScriptedComponent::ModulePath();
    OnFreshThread([&] {
        ComApartment apartment;
        ScriptedComponent component;
        IPersist* object = nullptr;
        ASSERT_EQ(CreatePlain(&object), S_OK);
        object->Release();
    });
    EXPECT_EQ(GetModuleHandleW(path), nullptr);
}

// The form has 32 digits, 4 hyphens and 2 braces, 38 characters, and the terminator makes 39. A
// size of 38 is therefore one short and must give 0, and the zeroed buffer must still read as
// empty.
TEST(StringFromGUID2, WritesTheBracedForm) {
    const GUID guid = {
        0x56A868A6, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
    struct {
        int size;
        int expected;
        const WCHAR* text;
    } cases[] = {
        {39, 39, TEXT("{56A868A6-0AD4-11CE-B03A-0020AF0BA770}")},
        {64, 39, TEXT("{56A868A6-0AD4-11CE-B03A-0020AF0BA770}")},
        {38, 0, TEXT("")},
        {0, 0, TEXT("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        WCHAR buffer[64] = {};
        EXPECT_EQ(StringFromGUID2(guid, buffer, c.size), c.expected);
        EXPECT_EQ(CString(buffer), CString(c.text));
    }
}

// The registry value set up first is what lets the name "GlobalFuncTest.Filter" resolve to the
// same identifier as the braced text. The refused rows each break the form in one way, such as a
// digit too few or too many, a wrong separator, a letter beyond F or absent braces.
TEST(CLSIDFromString, ReadsBracedFormsAndProgIds) {
    const GUID expected = {
        0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
    RegistryValue progId(HKEY_CLASSES_ROOT, TEXT("GlobalFuncTest.Filter\\CLSID"), nullptr,
                         TEXT("{56A86895-0AD4-11CE-B03A-0020AF0BA770}"));
    struct {
        const WCHAR* text;
        HRESULT result;
    } cases[] = {
        {TEXT("{56A86895-0AD4-11CE-B03A-0020AF0BA770}"), S_OK},
        {TEXT("{56a86895-0ad4-11ce-b03a-0020af0ba770}"), S_OK},
        {TEXT("GlobalFuncTest.Filter"), S_OK},
        {TEXT("GlobalFuncTest.Missing"), CO_E_CLASSSTRING},
        {TEXT("{56A86895-0AD4-11CE-B03A-0020AF0BA77}"), CO_E_CLASSSTRING},
        {TEXT("{56A86895-0AD4-11CE-B03A-0020AF0BA7700}"), CO_E_CLASSSTRING},
        {TEXT("{56A86895+0AD4-11CE-B03A-0020AF0BA770}"), CO_E_CLASSSTRING},
        {TEXT("{56A86895-0AD4-11CE-B03A-0020AF0BA77G}"), CO_E_CLASSSTRING},
        {TEXT("56A86895-0AD4-11CE-B03A-0020AF0BA770"), CO_E_CLASSSTRING},
        {TEXT("{"), CO_E_CLASSSTRING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        CLSID clsid = {};
        EXPECT_EQ(CLSIDFromString(c.text, &clsid), c.result);
        // The output is compared on success alone, as a refused text promises no particular
        // identifier.
        if (c.result == S_OK) {
            EXPECT_TRUE(IsEqualCLSID(clsid, expected));
        }
    }
}

TEST(SysAllocString, CountsItsCharacters) {
    BSTR text = SysAllocString(TEXT("Teloria"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 7u);
    // The byte length is 7 units of 2 bytes, without the terminator.
    EXPECT_EQ(SysStringByteLen(text), 14u);
    EXPECT_EQ(CString(text), CString(TEXT("Teloria")));
    SysFreeString(text);

    // A counted string may hold zeros, and without a source its characters are zero.
    BSTR spaced = SysAllocStringLen(TEXT("a\0b"), 3);
    ASSERT_NE(spaced, nullptr);
    // The length comes from the stored count and not from a search for zero, which would stop
    // after the first character.
    EXPECT_EQ(SysStringLen(spaced), 3u);
    EXPECT_EQ(spaced[2], TEXT('b'));
    // Index 3 lies just past the counted characters and holds the terminator that
    // SysAllocStringLen adds.
    EXPECT_EQ(spaced[3], 0);
    SysFreeString(spaced);
    BSTR blank = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(SysStringLen(blank), 4u);
    SysFreeString(blank);

    // Null is valid throughout: it copies to null, has length 0 and may be freed.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(CoTaskMemAlloc, GrowsAndFreesBlocks) {
    BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(16));
    ASSERT_NE(block, nullptr);
    block[15] = 9;
    // Growing may move the block, so the returned pointer replaces the old one, which must not be
    // used or freed afterwards. The mark in the last of the 16 original bytes shows that the whole
    // old content came along.
    block = static_cast<BYTE*>(CoTaskMemRealloc(block, 100000));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[15], 9);
    CoTaskMemFree(block);
    CoTaskMemFree(nullptr);
}

} // namespace
