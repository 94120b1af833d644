// Slide decodes on a fixed set of worker threads, handed back to the window's thread by queued calls.
#include "show/SlideLoader.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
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

// The threads every slide loader of the process decodes on. A worker, once started, stays and takes the next
// decode, so a run of slides starts no thread and its decodes reuse the memory the ones before freed. There
// are as many as decodes ever ran at once (two per loader at most).
class TDecodeWorkers {
public:
    // Never destroyed: its threads run until the process ends.
    static TDecodeWorkers& Get() {
        static auto* workers = new TDecodeWorkers;
        return *workers;
    }
    // Runs task on a free worker, or on a new one when none is free; false when no thread can be started.
    bool Run(std::function<void()> task) {
        std::unique_lock lock(fMutex);
        fTasks.push_back(std::move(task));
        if (fIdle >= int(fTasks.size())) {
            lock.unlock();
            fChanged.notify_one();
            return true;
        }
        try {
            std::thread([this] { Loop(); }).detach();
        } catch (const std::system_error&) {
            fTasks.pop_back();
            return false;
        }
        return true;
    }

private:
    void Loop() {
        std::unique_lock lock(fMutex);
        for (;;) {
            ++fIdle;
            fChanged.wait(lock, [this] { return !fTasks.empty(); });
            --fIdle;
            std::function<void()> task = std::move(fTasks.front());
            fTasks.pop_front();
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
        }
    }

    std::mutex fMutex;
    std::condition_variable fChanged;
    std::deque<std::function<void()>> fTasks;
    int fIdle = 0;
};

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
    quint64 wanted = 0;            // the job whose result is handed over
    quint64 ahead = 0;             // the job decoding ahead, whose result is kept
    bool aheadDone = false;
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

void TSlideLoader::Cancel(bool keepAhead) {
    fDeliver = nullptr;
    fWanted = ++fNextId;
    if (!keepAhead) ForgetAhead();
    std::optional<TJob> dropped;
    const std::lock_guard lock(fShared->mutex);
    fShared->wanted = fWanted;
    if (!keepAhead) {
        fShared->ahead = 0;
        fShared->aheadDone = false;
    }
    // The request waiting for a worker goes, unless it is the decode kept ahead.
    if (fShared->waiting && (!keepAhead || fShared->waiting->id != fShared->ahead)) {
        dropped = std::move(fShared->waiting);
        fShared->waiting.reset();
    }
}

void TSlideLoader::ForgetAhead() {
    fAheadKey.clear();
    fAheadType = nullptr;
    fAheadResult.reset();
    fAheadId = 0;
}

bool TSlideLoader::AheadReady() const {
    if (fAheadId == 0) return false;
    const std::lock_guard lock(fShared->mutex);
    return fShared->ahead == fAheadId && fShared->aheadDone;
}

void TSlideLoader::StartJob(std::function<void()> run, std::function<void()> deliver) {
    const quint64 id = ++fNextId;
    fWanted = id;
    fDeliver = std::move(deliver);
    // What was decoded ahead is not what is shown now.
    ForgetAhead();
    TJob job{id, BeforeDecode, std::move(run)};
    if (RunInline) {
        {
            const std::lock_guard lock(fShared->mutex);
            fShared->wanted = id;
            fShared->ahead = 0;
            fShared->aheadDone = false;
        }
        if (job.gate) job.gate();
        job.run();
        Deliver(id);
        return;
    }
    std::optional<TJob> dropped;
    {
        std::unique_lock lock(fShared->mutex);
        fShared->wanted = id;
        fShared->ahead = 0;
        fShared->aheadDone = false;
        dropped = std::move(fShared->waiting);
        fShared->waiting.reset();
        if (fShared->workers >= kWorkersPerLoader) {
            fShared->waiting = std::move(job);
            return;
        }
        ++fShared->workers;
    }
    Submit(std::move(job));
}

void TSlideLoader::StartAhead(const QString& key, const std::type_info& type, std::shared_ptr<void> result,
                              std::function<void()> run) {
    const quint64 id = ++fNextId;
    fAheadKey = key;
    fAheadType = &type;
    fAheadResult = std::move(result);
    fAheadId = id;
    TJob job{id, BeforeDecode, std::move(run)};
    if (RunInline) {
        if (job.gate) job.gate();
        job.run();
        const std::lock_guard lock(fShared->mutex);
        fShared->ahead = id;
        fShared->aheadDone = true;
        return;
    }
    {
        std::unique_lock lock(fShared->mutex);
        fShared->ahead = id;
        fShared->aheadDone = false;
        if (fShared->workers >= kWorkersPerLoader) {
            // A decode that is to be shown and waits for a worker goes first: then nothing is decoded ahead.
            if (fShared->waiting && fShared->waiting->id == fShared->wanted) {
                fShared->ahead = 0;
                lock.unlock();
                ForgetAhead();
                return;
            }
            fShared->waiting = std::move(job);
            return;
        }
        ++fShared->workers;
    }
    Submit(std::move(job));
}

void TSlideLoader::AdoptAhead(std::function<void()> deliver) {
    const quint64 id = fAheadId;
    ForgetAhead();
    fWanted = id;
    fDeliver = std::move(deliver);
    bool ready = false;
    std::optional<TJob> dropped;
    {
        const std::lock_guard lock(fShared->mutex);
        ready = fShared->ahead == id && fShared->aheadDone;
        fShared->wanted = id;
        fShared->ahead = 0;
        fShared->aheadDone = false;
        // A request still waiting for a worker is superseded, unless it is this very decode.
        if (fShared->waiting && fShared->waiting->id != id) {
            dropped = std::move(fShared->waiting);
            fShared->waiting.reset();
        }
    }
    if (ready) Deliver(id);
}

void TSlideLoader::Submit(TJob job) {
    CountIn();
    // The job is copied into the task: a task that cannot be handed to a worker leaves it here to run.
    if (TDecodeWorkers::Get().Run([shared = fShared, job] { Work(shared, job); })) return;
    // No thread to be had: this one decode runs here rather than never.
    {
        const std::lock_guard lock(fShared->mutex);
        --fShared->workers;
    }
    CountOut();
    if (job.gate) job.gate();
    job.run();
    bool deliver = false;
    {
        const std::lock_guard lock(fShared->mutex);
        if (fShared->wanted == job.id)
            deliver = true;
        else if (fShared->ahead == job.id)
            fShared->aheadDone = true;
    }
    if (deliver) Deliver(job.id);
}

void TSlideLoader::Work(std::shared_ptr<TShared> shared, TJob job) {
    for (;;) {
        if (job.gate) job.gate();
        bool wanted;
        {
            const std::lock_guard lock(shared->mutex);
            wanted = shared->owner && (shared->wanted == job.id || shared->ahead == job.id);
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
        } else if (wanted && shared->ahead == job.id) {
            shared->aheadDone = true;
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
