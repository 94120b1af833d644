// The figures every benchmark prints beside Google Benchmark's own: the 95th percentile and the maximum of
// the repetitions (a busy machine is judged by the 95th percentile).
#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <sys/resource.h>
#include <vector>

namespace BenchStats {

inline double P95(const std::vector<double>& values) {
    if (values.empty()) return 0;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const size_t at = size_t(std::ceil(0.95 * double(sorted.size()))) - 1;
    return sorted[std::min(at, sorted.size() - 1)];
}

inline double Max(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Processor seconds used so far by this process (all its threads) or by its ended children
// (RUSAGE_CHILDREN). On a busy machine these compare the work itself: wall time also counts how the
// scheduler shares the cores.
inline double CpuSeconds(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace BenchStats

// Chained onto BENCHMARK(...): repeats it and reports only the p95 and the maximum of the repetitions.
#define QV_P95_AND_MAX(repetitions)                                                                          \
    Repetitions(repetitions)                                                                                 \
        ->ComputeStatistics("p95", BenchStats::P95)                                                          \
        ->ComputeStatistics("max", BenchStats::Max)                                                          \
        ->ReportAggregatesOnly(true)
