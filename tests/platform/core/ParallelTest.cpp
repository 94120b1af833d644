// Work split into bands: every band runs once and is finished when the call returns, however many cores
// the machine has and however deeply calls nest.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/Parallel.h"

namespace {

// Restores the machine's band count when a test ends.
struct TBandsSetting {
    explicit TBandsSetting(int bands) { SetParallelBands(bands); }
    ~TBandsSetting() { SetParallelBands(0); }
};

} // namespace

TEST(RunBands, EveryBandRunsOnceAndIsDoneOnReturn) {
    for (int bands : {1, 2, 4}) {
        const TBandsSetting setting(bands);
        for (int count : {0, 1, 3, 4, 9}) {
            // Bands take long enough that pool threads take some of them; each marks itself finished last.
            std::vector<int> runs(size_t(count), 0), finished(size_t(count), 0);
            RunBands(count, [&](int i) {
                ++runs[size_t(i)];
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                finished[size_t(i)] = 1;
            });
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(runs[size_t(i)], 1) << bands << " " << count << " " << i;
                ASSERT_EQ(finished[size_t(i)], 1) << bands << " " << count << " " << i;
            }
        }
    }
}

TEST(RunBands, NestedCallsFinishWhenThePoolIsBusy) {
    // Every pool thread is taken by the outer bands, so the inner calls must draw their bands themselves.
    const TBandsSetting setting(4);
    std::atomic<int> inner{0};
    for (int repeat = 0; repeat < 20; ++repeat)
        RunBands(4, [&](int) { RunBands(5, [&](int) { inner.fetch_add(1); }); });
    EXPECT_EQ(inner.load(), 20 * 4 * 5);
}
