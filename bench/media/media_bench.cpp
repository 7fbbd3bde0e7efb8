// The costs at the media bridge's door: activating a registered in-process class (create,
// ask for an interface, release both) against one plain virtual call, and classifying a
// picture's name, which never reaches the component, against taking its extension.
#include <benchmark/benchmark.h>
#include <objbase.h>
#include <GlobalFunc.h>
#include "component.h"
#include "own_prefix.h"
#include "paired.h"

namespace {

// The benchmark's class, registered by the host path of its module in a registry of the
// run's own.
bool RegisterBenchObject() {
    static const bool registered = [] {
        if (!bench::UseOwnPrefix())
            return false;
        WCHAR path[512] = {};
        MultiByteToWideChar(CP_UTF8, 0, BENCH_COMPONENT, -1, path, 512);
        WCHAR key[80] = TEXT("CLSID\\");
        StringFromGUID2(CLSID_BenchObject, key + 6, 74);
        CString serverKey = CString(key) + TEXT("\\InprocServer32");
        HKEY server = nullptr;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, serverKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &server, nullptr) != ERROR_SUCCESS)
            return false;
        DWORD bytes = static_cast<DWORD>((CString(path).GetLength() + 1) * sizeof(WCHAR));
        bool written = RegSetValueExW(server, nullptr, 0, REG_SZ,
                                      reinterpret_cast<const BYTE*>(path), bytes) == ERROR_SUCCESS;
        RegCloseKey(server);
        return written;
    }();
    return registered;
}

// A virtual call the compiler cannot see through.
struct Counter {
    virtual ~Counter() = default;
    virtual int Next() { return ++m_count; }
    int m_count = 0;
};

void BM_CoCreateInstance(benchmark::State& state) {
    if (!RegisterBenchObject() || FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        state.SkipWithError("the benchmark's class cannot be registered");
        return;
    }
    Counter counter;
    Counter* volatile call = &counter;
    bench::Paired(
        state, [&] { benchmark::DoNotOptimize(call->Next()); },
        [&] {
            IUnknown* object = nullptr;
            CoCreateInstance(CLSID_BenchObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object));
            IPersist* persist = nullptr;
            object->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist));
            persist->Release();
            object->Release();
        });
    CoUninitialize();
}
PAIRED_BENCHMARK(BM_CoCreateInstance);

void BM_FindMediaType(benchmark::State& state) {
    const CString name(TEXT("C:\\Users\\Ana\\Pictures\\Handset\\beach at dawn.jpg"));
    bench::Paired(
        state, [&] { benchmark::DoNotOptimize(CGlobalFunc::FindExtension(name)); },
        [&] { benchmark::DoNotOptimize(CGlobalFunc::FindMediaType(name)); });
}
PAIRED_BENCHMARK(BM_FindMediaType);

} // namespace
