// Thumbnail workers and cache.
#include "widgets/ThumbnailLoader.h"

#include "platform/core/MemoryBudget.h"
#include "platform/image/Thumbnail.h"

#include <algorithm>
#include <sched.h>

size_t qHash(const TThumbnailKey& key, size_t seed) {
    // Every field of the key goes into the hash, matching the defaulted equality, so keys equal
    // under == hash alike.
    return qHashMulti(seed, key.Path, key.Size, key.ModifiedNs, key.Box.width(), key.Box.height());
}

// ---- cache ----

const QImage* TThumbnailCache::Find(const TThumbnailKey& key) {
    const auto found = fIndex.constFind(key);
    if (found == fIndex.constEnd()) return nullptr;
    // splice moves the found node to the front without copying it; the iterator held in fIndex
    // stays valid because list nodes do not move.
    fItems.splice(fItems.begin(), fItems, found.value());
    return &fItems.front().second;
}

void TThumbnailCache::Insert(const TThumbnailKey& key, QImage image) {
    // A key already stored is removed first and its bytes taken back, so one key never has two
    // entries.
    if (const auto found = fIndex.constFind(key); found != fIndex.constEnd()) {
        fBytes -= found.value()->second.sizeInBytes();
        fItems.erase(found.value());
        fIndex.remove(key);
    }
    fBytes += image.sizeInBytes();
    fItems.emplace_front(key, std::move(image));
    fIndex.insert(key, fItems.begin());
    Trim();
}

void TThumbnailCache::SetMaxBytes(qint64 maxBytes) {
    fMaxBytes = maxBytes;
    Trim();
}

void TThumbnailCache::Clear() {
    fItems.clear();
    fIndex.clear();
    fBytes = 0;
}

void TThumbnailCache::Trim() {
    while (fBytes > fMaxBytes && !fItems.empty()) {
        fBytes -= fItems.back().second.sizeInBytes();
        fIndex.remove(fItems.back().first);
        fItems.pop_back();
    }
}

// ---- workers ----

int TThumbnailLoader::AvailableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts only the cores this process may run on; if the call fails, the
    // hardware count is used, and a 0 from it becomes 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

TThumbnailLoader::TThumbnailLoader(int threads, TDone done) : fDone(std::move(done)) {
    const int count = threads >= 1 ? threads : AvailableCores();
    fThreads.reserve(size_t(count));
    for (int i = 0; i < count; ++i) fThreads.emplace_back([this] { Work(); });
}

TThumbnailLoader::~TThumbnailLoader() {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fStop = true;
        fQueue.clear();
        fNext = 0;
    }
    // Set after the lock is released, and the memory budget is woken, so a decode waiting for
    // memory sees the flag and returns early.
    fCancel = true;
    TMemoryBudget::Process().Wake();
    fWake.notify_all();
    for (std::thread& t : fThreads) t.join();
}

void TThumbnailLoader::SetQueue(std::vector<TThumbnailKey> jobs) {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        // A key running or handed over is dropped from the new queue, so the same thumbnail is
        // never decoded twice at once.
        std::erase_if(jobs, [&](const TThumbnailKey& key) {
            return std::find(fRunning.begin(), fRunning.end(), key) != fRunning.end() ||
                   std::find(fHandedOver.begin(), fHandedOver.end(), key) != fHandedOver.end();
        });
        fQueue = std::move(jobs);
        fNext = 0;
    }
    fWake.notify_all();
}

void TThumbnailLoader::Received(const TThumbnailKey& key) {
    std::lock_guard<std::mutex> lock(fMutex);
    if (const auto it = std::find(fHandedOver.begin(), fHandedOver.end(), key); it != fHandedOver.end())
        fHandedOver.erase(it);
}

void TThumbnailLoader::Work() {
    std::unique_lock<std::mutex> lock(fMutex);
    for (;;) {
        // Workers sleep until stopped or a job lies beyond fNext; the queue is only ever replaced
        // as a whole, with fNext reset to 0.
        fWake.wait(lock, [this] { return fStop || fNext < fQueue.size(); });
        if (fStop) return;
        const TThumbnailKey key = fQueue[fNext++];
        fRunning.push_back(key);
        // The lock is released while decoding, so SetQueue and the other workers can go on
        // meanwhile.
        lock.unlock();
        QImage thumbnail;
        QString error;
        if (!LoadThumbnail(key.Path, key.Box, thumbnail, &error, &fCancel) && error.isEmpty())
            error = QStringLiteral("cannot be read");
        // Marked as handed over before the receiver can hear of it, so its Received always finds the key.
        lock.lock();
        fRunning.erase(std::find(fRunning.begin(), fRunning.end(), key));
        if (fStop) return; // stopped while it waited for memory, or finished for no one
        fHandedOver.push_back(key);
        lock.unlock();
        // fDone runs without the lock, so it may call Received or SetQueue on this thread without
        // deadlocking.
        fDone(key, std::move(thumbnail), error);
        lock.lock();
    }
}
