// The process-wide decoding budget: waiting in arrival order, no waiting for threads that already hold
// memory, cancellable waits.
#include "platform/core/MemoryBudget.h"

#include <algorithm>
#include <climits>
#include <malloc.h>
#include <unistd.h>
#include <utility>

namespace {
// Half the physical memory (pages times page size), but never more than atMost; when sysconf
// cannot tell, atMost itself. On an 8 GiB machine the limit is min(1152 MiB, 4 GiB) = 1152 MiB and
// the alone limit min(6 GiB, 4 GiB) = 4 GiB.
qint64 HalfTheMachine(qint64 atMost) {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return atMost;
    return std::min(atMost, qint64(pages) * pageSize / 2);
}
} // namespace

TMemoryBudget& TMemoryBudget::Process() {
    // A function-local static, created on the first call with thread-safe initialisation and
    // shared by all later callers.
    static TMemoryBudget budget(DefaultLimit(), DefaultAloneLimit());
    return budget;
}

qint64 TMemoryBudget::DefaultLimit() {
    return HalfTheMachine(qint64(1152) << 20);
}

qint64 TMemoryBudget::DefaultAloneLimit() {
    return HalfTheMachine(qint64(6) << 30);
}

qint64 TMemoryBudget::KeptFreeBytes() {
    // 1152 MiB / 4 = 288 MiB on a machine with at least 2304 MiB of memory.
    return DefaultLimit() / 4;
}

void TMemoryBudget::KeepFreedMemory() {
    // These glibc settings give one arena shared by all threads and no separate mappings for large
    // blocks. The trim threshold is clamped to INT_MAX because mallopt takes an int.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, int(std::min<qint64>(KeptFreeBytes(), INT_MAX)));
}

void TMemoryBudget::TrimFreeMemory() {
    malloc_trim(0);
}

namespace {
// What the allocator has handed out and not yet been given back, mapped blocks included.
qint64 BytesInUse() {
    // uordblks counts heap bytes in use and hblkhd bytes in mapped blocks; their sum is what is
    // handed out.
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}
} // namespace

TJobMemory::TJobMemory() : fStart(BytesInUse()), fPeak(fStart) {}

TJobMemory::~TJobMemory() {
    Sample();
    // Trims only when the job's peak rose above its starting use by more than KeptFreeBytes.
    if (fPeak - fStart > TMemoryBudget::KeptFreeBytes()) TMemoryBudget::TrimFreeMemory();
}

void TJobMemory::Sample() {
    fPeak = std::max(fPeak, BytesInUse());
}

qint64 TMemoryBudget::Limit() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fLimit;
}

qint64 TMemoryBudget::AloneLimit() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fAlone;
}

void TMemoryBudget::SetLimit(qint64 limit, qint64 alone) {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fLimit = limit;
        // Raising alone to at least limit is what makes alone 0 mean the same as limit.
        fAlone = std::max(alone, limit);
    }
    fChanged.notify_all();
}

qint64 TMemoryBudget::InUse() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fInUse;
}

int TMemoryBudget::Waiting() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return int(fQueue.size());
}

void TMemoryBudget::Wake() {
    // Taking the lock orders this after a waiter's look at its flag, so the wake is never lost.
    { std::lock_guard<std::mutex> lock(fMutex); }
    fChanged.notify_all();
}

TMemoryBudget::TGrant TMemoryBudget::Acquire(qint64 bytes, const std::atomic<bool>* cancel) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(fMutex);
    auto grant = [&] {
        fInUse += bytes;
        fHeld[self] += bytes;
        return TGrant::Granted;
    };
    const auto held = fHeld.find(self);
    const qint64 own = held == fHeld.end() ? 0 : held->second;
    // Measured against what the alone limit leaves beside this thread's own holdings: a thread
    // holding 5 GiB under a 6 GiB alone limit is refused 2 GiB more.
    if (bytes > fAlone - own) return TGrant::NeverFits;
    // A thread that already holds memory skips both the queue and the shared limit.
    if (own > 0) return grant();
    const uint64_t ticket = fNextTicket++;
    fQueue.push_back(ticket);
    for (;;) {
        if (cancel && cancel->load()) {
            fQueue.erase(std::find(fQueue.begin(), fQueue.end(), ticket));
            lock.unlock();
            fChanged.notify_all(); // the next in line may fit now
            return TGrant::Cancelled;
        }
        if (bytes > fAlone) { // the limit was lowered while this waited
            fQueue.erase(std::find(fQueue.begin(), fQueue.end(), ticket));
            lock.unlock();
            fChanged.notify_all();
            return TGrant::NeverFits;
        }
        // Only the oldest ticket may go on, and only when the request fits or nothing is held at
        // all. A 2 GiB request under a 1152 MiB limit therefore waits until fInUse is 0. wait may
        // wake without cause, so the loop checks again each time.
        if (fQueue.front() == ticket && (fInUse + bytes <= fLimit || fInUse == 0)) break;
        fChanged.wait(lock);
    }
    fQueue.pop_front();
    grant();
    lock.unlock();
    fChanged.notify_all(); // the next in line may fit beside this one
    return TGrant::Granted;
}

void TMemoryBudget::Release(std::thread::id owner, qint64 bytes) {
    if (bytes <= 0) return;
    bool trim = false;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fInUse -= bytes;
        const auto held = fHeld.find(owner);
        // The thread's entry goes once it holds nothing, so its next request waits in the queue
        // again.
        if (held != fHeld.end() && (held->second -= bytes) <= 0) fHeld.erase(held);
        // The flag stays set until use falls to 0, and then the free memory is trimmed once. The
        // trim happens after the lock is released.
        fLargeReleased = fLargeReleased || bytes > KeptFreeBytes();
        trim = fInUse == 0 && fLargeReleased;
        if (trim) fLargeReleased = false;
    }
    fChanged.notify_all();
    if (trim) TrimFreeMemory();
}

TMemoryLease& TMemoryLease::operator=(TMemoryLease&& other) noexcept {
    if (this != &other) {
        // What this lease held is given back first. fOwner is the thread id recorded when the
        // memory was drawn, so Release credits the right thread whichever thread runs it.
        Release();
        fBudget = std::exchange(other.fBudget, nullptr);
        fOwner = other.fOwner;
        fBytes = std::exchange(other.fBytes, 0);
    }
    return *this;
}

TMemoryBudget::TGrant TMemoryLease::Hold(TMemoryBudget& budget, qint64 bytes,
                                         const std::atomic<bool>* cancel) {
    // A lease that already holds enough from the same budget keeps what it has, even when that is
    // more than asked.
    if (fBudget == &budget && fBytes >= bytes) return TMemoryBudget::TGrant::Granted;
    // Everything is given back before the new amount is drawn, so during the wait the lease holds
    // nothing, and a request of 0 or less leaves it empty and Granted.
    Release();
    if (bytes <= 0) return TMemoryBudget::TGrant::Granted;
    const TMemoryBudget::TGrant grant = budget.Acquire(bytes, cancel);
    if (grant == TMemoryBudget::TGrant::Granted) {
        fBudget = &budget;
        fOwner = std::this_thread::get_id();
        fBytes = bytes;
    }
    return grant;
}

void TMemoryLease::ShrinkTo(qint64 bytes) {
    // A call that asks for as much as the lease holds, or more, changes nothing; 0 or less
    // releases everything.
    if (!fBudget || bytes >= fBytes) return;
    if (bytes <= 0) return Release();
    fBudget->Release(fOwner, fBytes - bytes);
    fBytes = bytes;
}

void TMemoryLease::Release() {
    if (!fBudget) return;
    fBudget->Release(fOwner, fBytes);
    fBudget = nullptr;
    fBytes = 0;
}
