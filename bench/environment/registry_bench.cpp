// The suite's language read through the library (a key opened, read and closed per call)
// against a plain read of the same value on a key kept open.
#include <benchmark/benchmark.h>
#include <GlobalFunc.h>
#include "own_prefix.h"
#include "paired.h"

namespace {

const WCHAR kSuiteKey[] = TEXT("SOFTWARE\\ZORVAN\\Teloria 5");

// The suite's language, in a registry of the run's own.
void UseOwnRegistry() {
    static const bool ready = [] {
        if (!bench::UseOwnPrefix())
            return false;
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

void BM_GetResourceLcid(benchmark::State& state) {
    UseOwnRegistry();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSuiteKey, 0, KEY_READ, &key) != ERROR_SUCCESS ||
        CGlobalFunc::GetResourceLcid() != 0x040D) {
        state.SkipWithError("the suite's language is not set");
        return;
    }
    constexpr int kReads = 1000;
    bench::Paired(
        state,
        [&] {
            for (int i = 0; i < kReads; ++i) {
                WCHAR text[16] = {};
                DWORD size = sizeof text;
                benchmark::DoNotOptimize(RegQueryValueExW(key, TEXT("Language"), nullptr, nullptr,
                                                          reinterpret_cast<BYTE*>(text), &size));
                benchmark::DoNotOptimize(text);
            }
        },
        [&] {
            for (int i = 0; i < kReads; ++i)
                benchmark::DoNotOptimize(CGlobalFunc::GetResourceLcid());
        });
    RegCloseKey(key);
}
PAIRED_BENCHMARK(BM_GetResourceLcid);

} // namespace
