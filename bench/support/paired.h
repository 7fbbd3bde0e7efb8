// Measures a piece of work beside its baseline in the same run. Every iteration runs the
// baseline and then the work, so that both see the same state of the machine (caches, load
// from other processes). The figures are three counters: baseline_ms and work_ms, the mean of
// each half per iteration, and ratio = work / baseline. The Time and CPU columns hold both
// halves together and say nothing about the ratio: quote the ratio counter.
#pragma once

#include <benchmark/benchmark.h>
#include <chrono>

namespace bench {

// What the work leaves behind (a region, a file) is released untimed by release().
template <class Baseline, class Work, class Release>
void Paired(benchmark::State& state, Baseline baseline, Work work, Release release) {
    using Clock = std::chrono::steady_clock;
    Clock::duration baselineTotal{}, workTotal{};
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        baseline();
        Clock::time_point middle = Clock::now();
        work();
        Clock::time_point end = Clock::now();
        release();
        baselineTotal += middle - start;
        workTotal += end - middle;
    }
    auto perIteration = [&](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() /
               static_cast<double>(state.iterations());
    };
    state.counters["baseline_ms"] = perIteration(baselineTotal);
    state.counters["work_ms"] = perIteration(workTotal);
    state.counters["ratio"] =
        baselineTotal.count() > 0
            ? static_cast<double>(workTotal.count()) / static_cast<double>(baselineTotal.count())
            : 0.0;
}

template <class Baseline, class Work>
void Paired(benchmark::State& state, Baseline baseline, Work work) {
    Paired(state, baseline, work, [] {});
}

} // namespace bench

// Registers a paired benchmark: five rounds, reported as their mean, median and spread; the
// median's ratio is the figure to quote.
#define PAIRED_BENCHMARK(function)                                                                 \
    BENCHMARK(function)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)
