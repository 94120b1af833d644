// Slide decodes on worker threads, handed back to the window's thread by queued calls.
#include "show/SlideLoader.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace {

// One decode that is superseded while it runs keeps its worker; the newest request gets a second one at once,
// so the next slide never waits for a slow file the user has already left. Further requests wait for a
// worker to come free, and only the newest of them runs.
constexpr int kWorkersPerLoader = 2;

struct TDecodeCount {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
};

TDecodeCount& DecodeCount() {
    // Never destroyed: a worker that is still running while the program ends counts itself out late.
    static auto* count = new TDecodeCount;
    return *count;
}

void CountIn() {
    TDecodeCount& c = DecodeCount();
    const std::lock_guard lock(c.mutex);
    ++c.running;
}

void CountOut() {
    TDecodeCount& c = DecodeCount();
    const std::lock_guard lock(c.mutex);
    if (--c.running == 0) c.idle.notify_all();
}

} // namespace

bool TSlideLoader::InlineByDefault = false;

struct TSlideLoader::TJob {
    quint64 id = 0;
    std::function<void()> gate, run;
};

// What the loader and its workers share; a worker holds it after the loader is gone.
struct TSlideLoader::TShared {
    std::mutex mutex;
    TSlideLoader* owner = nullptr; // null once the loader is destroyed
    quint64 wanted = 0;
    int workers = 0;
    std::optional<TJob> waiting; // the newest request that has no worker yet
};

TSlideLoader::TSlideLoader(QObject* parent) : QObject(parent), fShared(std::make_shared<TShared>()) {
    fShared->owner = this;
}

TSlideLoader::~TSlideLoader() {
    std::optional<TJob> dropped;
    {
        const std::lock_guard lock(fShared->mutex);
        fShared->owner = nullptr;
        dropped = std::move(fShared->waiting);
        fShared->waiting.reset();
    }
}

void TSlideLoader::Cancel() {
    fDeliver = nullptr;
    ++fWanted;
    std::optional<TJob> dropped;
    const std::lock_guard lock(fShared->mutex);
    fShared->wanted = fWanted;
    dropped = std::move(fShared->waiting);
    fShared->waiting.reset();
}

void TSlideLoader::StartJob(std::function<void()> run, std::function<void()> deliver) {
    const quint64 id = ++fWanted;
    fDeliver = std::move(deliver);
    TJob job{id, BeforeDecode, std::move(run)};
    if (RunInline) {
        if (job.gate) job.gate();
        job.run();
        Deliver(id);
        return;
    }
    std::optional<TJob> dropped;
    {
        std::unique_lock lock(fShared->mutex);
        fShared->wanted = id;
        dropped = std::move(fShared->waiting);
        fShared->waiting.reset();
        if (fShared->workers >= kWorkersPerLoader) {
            fShared->waiting = std::move(job);
            return;
        }
        ++fShared->workers;
    }
    CountIn();
    try {
        // The job is copied into the thread: a thread that cannot be started leaves it here to run.
        std::thread(&TSlideLoader::Work, fShared, job).detach();
        job = TJob();
    } catch (const std::system_error&) {
        // No thread to be had: this one decode runs here rather than never.
        {
            const std::lock_guard lock(fShared->mutex);
            --fShared->workers;
        }
        CountOut();
        if (job.gate) job.gate();
        job.run();
        Deliver(id);
    }
}

void TSlideLoader::Work(std::shared_ptr<TShared> shared, TJob job) {
    for (;;) {
        if (job.gate) job.gate();
        bool wanted;
        {
            const std::lock_guard lock(shared->mutex);
            wanted = shared->owner && shared->wanted == job.id;
        }
        if (wanted) job.run();
        // What the job held goes now: the result lives on only in the window's hand-over.
        job.gate = nullptr;
        job.run = nullptr;
        const std::lock_guard lock(shared->mutex);
        if (wanted && shared->owner && shared->wanted == job.id) {
            // The loader cannot be destroyed while the lock is held; once it is, Qt drops the posted call.
            TSlideLoader* owner = shared->owner;
            const quint64 id = job.id;
            QMetaObject::invokeMethod(
                owner, [owner, id] { owner->Deliver(id); }, Qt::QueuedConnection);
        }
        if (!shared->waiting) {
            --shared->workers;
            break;
        }
        job = std::move(*shared->waiting);
        shared->waiting.reset();
    }
    shared.reset();
    CountOut();
}

void TSlideLoader::Deliver(quint64 id) {
    if (id != fWanted || !fDeliver) return;
    // Moved out first: the hand-over may start the next decode.
    const std::function<void()> deliver = std::move(fDeliver);
    fDeliver = nullptr;
    deliver();
}

int TSlideLoader::RunningDecodes() {
    TDecodeCount& c = DecodeCount();
    const std::lock_guard lock(c.mutex);
    return c.running;
}

bool TSlideLoader::WaitForDecodes(int timeoutMs) {
    TDecodeCount& c = DecodeCount();
    std::unique_lock lock(c.mutex);
    return c.idle.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                           [&c] { return c.running == 0; });
}

void EndWithoutWaitingForDecodes(int status) {
    if (TSlideLoader::WaitForDecodes(250)) return;
    std::fflush(nullptr);
    std::_Exit(status);
}
