// The suite's language read through the library (a key opened, read and closed per call)
// against a plain read of the same value on a key kept open.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <GlobalFunc.h>

namespace {

const WCHAR kSuiteKey[] = TEXT("SOFTWARE\\ZORVAN\\Teloria 5");

// A registry of its own for the run, so that the measurement neither needs nor changes the
// user's; removed when the program ends.
void UseOwnRegistry() {
    static const bool ready = [] {
        static std::string prefix =
            (std::filesystem::temp_directory_path() / "gf-bench-XXXXXX").string();
        if (mkdtemp(prefix.data()) == nullptr)
            return false;
        setenv("GLOBALFUNC_PREFIX", prefix.c_str(), 1);
        std::atexit([] { std::filesystem::remove_all(prefix); });
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSuiteKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr);
        RegSetValueExW(key, TEXT("Language"), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(TEXT("040D")), 10);
        RegCloseKey(key);
        return true;
    }();
    (void)ready;
}

void PlainQueryOnOpenKey(benchmark::State& state) {
    UseOwnRegistry();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSuiteKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        state.SkipWithError("the suite's key is missing");
        return;
    }
    for (auto _ : state) {
        WCHAR text[16] = {};
        DWORD size = 16;
        benchmark::DoNotOptimize(RegQueryValueExW(key, TEXT("Language"), nullptr, nullptr,
                                                  reinterpret_cast<BYTE*>(text), &size));
        benchmark::DoNotOptimize(text);
    }
    RegCloseKey(key);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlainQueryOnOpenKey);

void GetResourceLcid(benchmark::State& state) {
    UseOwnRegistry();
    if (CGlobalFunc::GetResourceLcid() != 0x040D)
        state.SkipWithError("the language is not set");
    for (auto _ : state)
        benchmark::DoNotOptimize(CGlobalFunc::GetResourceLcid());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GetResourceLcid);

} // namespace
