#include "platform/core/Parallel.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Memory bandwidth, not arithmetic, limits frame drawing: beyond a few cores more bands gain nothing.
constexpr int kMostBands = 4;
// The fewest pixels worth a band of their own.
constexpr long long kBandPixels = 128 * 1024;

// The number of bands set by SetParallelBands; 0 when the machine's count holds.
std::atomic<int> gBandsSet{0};

// What the threads of one RunBands call share. A pool thread may start after every band is drawn and the
// call has returned: it then finds no band left and touches nothing but this state, which it co-owns.
struct TBandsState {
    const std::function<void(int)>* Band = nullptr;
    int Count = 0;
    std::atomic<int> Next{0};
    std::mutex Lock;
    std::condition_variable AllDone;
    int Done = 0;

    // Draws bands until none is left to take.
    void Work() {
        for (int i = Next.fetch_add(1); i < Count; i = Next.fetch_add(1)) {
            (*Band)(i);
            std::lock_guard<std::mutex> guard(Lock);
            if (++Done == Count) AllDone.notify_one();
        }
    }
};

QThreadPool& Pool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool; // lives until the process ends: its threads may outlast static objects
        p->setMaxThreadCount(std::max(1, std::min(QThread::idealThreadCount(), kMostBands) - 1));
        p->setExpiryTimeout(5000);
        return p;
    }();
    return *pool;
}

} // namespace

int ParallelBands() {
    static const int machine = std::clamp(QThread::idealThreadCount(), 1, kMostBands);
    const int set = gBandsSet.load(std::memory_order_relaxed);
    return set > 0 ? set : machine;
}

int BandsForPixels(long long pixels) {
    return int(std::clamp<long long>(pixels / kBandPixels, 1, ParallelBands()));
}

void RunRowBands(int top, int bottom, long long pixels, const std::function<void(int y0, int y1)>& rows,
                 int align) {
    if (bottom <= top) return;
    const int bands = BandsForPixels(pixels);
    align = std::max(align, 1);
    const int bandRows = ((bottom - top + bands - 1) / bands + align - 1) / align * align;
    RunBands(bands, [&](int band) {
        const int y0 = top + band * bandRows, y1 = std::min(y0 + bandRows, bottom);
        if (y0 < y1) rows(y0, y1);
    });
}

void SetParallelBands(int bands) {
    gBandsSet.store(std::max(bands, 0), std::memory_order_relaxed);
}

void RunBands(int count, const std::function<void(int band)>& band) {
    if (count <= 0) return;
    if (count == 1) return band(0);
    auto state = std::make_shared<TBandsState>();
    state->Band = &band;
    state->Count = count;
    const int helpers = std::min(count, ParallelBands()) - 1;
    for (int i = 0; i < helpers; ++i)
        if (!Pool().tryStart([state] { state->Work(); })) break;
    state->Work();
    std::unique_lock<std::mutex> guard(state->Lock);
    state->AllDone.wait(guard, [&] { return state->Done == state->Count; });
}

bool TryRunAside(std::function<void()> task) {
    if (ParallelBands() < 2) return false;
    return Pool().tryStart(std::move(task));
}
