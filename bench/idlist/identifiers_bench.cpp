// Identifier lists of n items against the plain string work they stand on, in one run.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <GlobalFunc.h>

namespace {

// Times library functions that build and read identifier lists in which each item is written as
// !n?, with a snprintf loop as the baseline for building. List makes the input for the reading
// side, giving !0?!7?!14? for 3 items, and the building benchmarks start from the same multiples
// of 7. Input lists and arrays are made before the timed loop, so their cost stays out of the
// result.
CString List(int count) {
    CString list;
    for (int i = 0; i < count; ++i)
        list.AppendFormat(TEXT("!%d?"), i * 7);
    return list;
}

// Writing n items with the C library into a std::string: the floor for building a list.
void BM_Baseline_snprintf_items(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string list;
        // The largest item is 1023 * 7 = 7161, and !7161? takes 7 bytes with its terminator.
        char item[16];
        for (int i = 0; i < count; ++i) {
            std::snprintf(item, sizeof item, "!%d?", i * 7);
            list += item;
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_Baseline_snprintf_items)->Range(8, 1024);

void BM_MakeKeywordIDAdd(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    CUIntArray identifiers;
    for (int i = 0; i < count; ++i)
        identifiers.Add(static_cast<UINT>(i * 7));
    for (auto _ : state) {
        CString list;
        CGlobalFunc::MakeKeywordIDAdd(identifiers, list);
        benchmark::DoNotOptimize(list.GetString());
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_MakeKeywordIDAdd)->Range(8, 1024);

void BM_get_id_count_fromstr(benchmark::State& state) {
    CString list = List(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CGlobalFunc::get_id_count_fromstr(list));
}
BENCHMARK(BM_get_id_count_fromstr)->Range(8, 1024);

void BM_get_new_stringid_except(benchmark::State& state) {
    CString list = List(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // 7 is the second item List writes, so the identifier passed is present at each size from
        // 8 up.
        CString rebuilt = CGlobalFunc::get_new_stringid_except(7, list);
        benchmark::DoNotOptimize(rebuilt.GetString());
    }
}
BENCHMARK(BM_get_new_stringid_except)->Range(8, 1024);

} // namespace
