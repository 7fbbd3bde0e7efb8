// Size texts against formatting the same number with the C library, in one run.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <GlobalFunc.h>

namespace {

// Times four ways of turning a number into text: two direct format calls and two library
// functions. Each benchmark walks the same five values in turn with an index of its own, so all
// four convert the same mix, from 500 up to 2^40.
constexpr ULONGLONG kSizes[] = {500, 1234567, 1073741823, 5000000000ULL, 1099511627776ULL};

void BM_Baseline_snprintf(benchmark::State& state) {
    char text[32];
    size_t i = 0;
    for (auto _ : state) {
        // Dividing by 2^20 turns 1234567 into 1.177, printed as 1.18 GB; the largest entry prints
        // as 1048576.00 GB, which fits the 32 bytes.
        double value = static_cast<double>(kSizes[i++ % std::size(kSizes)]) / 1048576.0;
        std::snprintf(text, sizeof text, "%.02f GB",
                      static_cast<double>(static_cast<float>(value)));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_Baseline_snprintf);

void BM_Baseline_CStringFormat(benchmark::State& state) {
    CString text;
    size_t i = 0;
    for (auto _ : state) {
        double value = static_cast<double>(kSizes[i++ % std::size(kSizes)]) / 1048576.0;
        text.Format(TEXT("%.02f GB"), static_cast<double>(static_cast<float>(value)));
        benchmark::DoNotOptimize(text.GetString());
    }
}
BENCHMARK(BM_Baseline_CStringFormat);

void BM_GetSizeStrFromLONG(benchmark::State& state) {
    CString text;
    size_t i = 0;
    for (auto _ : state) {
        CGlobalFunc::GetSizeStrFromLONG(kSizes[i++ % std::size(kSizes)], text);
        benchmark::DoNotOptimize(text.GetString());
    }
}
BENCHMARK(BM_GetSizeStrFromLONG);

void BM_GetKBFromStr(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        // A new CString comes back on each pass, so its creation and release are timed too.
        CString text = CGlobalFunc::GetKBFromStr(kSizes[i++ % std::size(kSizes)]);
        benchmark::DoNotOptimize(text.GetString());
    }
}
BENCHMARK(BM_GetKBFromStr);

} // namespace
