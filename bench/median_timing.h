#pragma once
// Manual timing for runs whose time varies from one random start to the next: each benchmark
// iteration times several runs and reports their median.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace vantaro_bench {

inline double median(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

// Calls run(i) for i = 0 .. runs - 1 and reports the median time. REQUIRES: the benchmark
// is registered with UseManualTime().
template <class Run>
void reportMedian(benchmark::State& state, int runs, Run run) {
    for (auto _ : state) {
        std::vector<double> seconds;
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            run(i);
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        state.SetIterationTime(median(seconds));
    }
}

}  // namespace vantaro_bench
