// The figures every benchmark prints beside Google Benchmark's own: the 95th percentile and the maximum of
// the repetitions (a busy machine is judged by the 95th percentile).
#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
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

} // namespace BenchStats

// Chained onto BENCHMARK(...): repeats it and reports only the p95 and the maximum of the repetitions.
#define QV_P95_AND_MAX(repetitions)                                                                          \
    Repetitions(repetitions)                                                                                 \
        ->ComputeStatistics("p95", BenchStats::P95)                                                          \
        ->ComputeStatistics("max", BenchStats::Max)                                                          \
        ->ReportAggregatesOnly(true)
