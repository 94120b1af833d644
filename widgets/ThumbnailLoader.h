// What the picture grid decodes its thumbnails with: worker threads that take jobs from a queue the grid
// replaces as the user scrolls (so cells scrolled away are never decoded), and a cache of finished
// thumbnails bounded in bytes, least recently used first out. Only the loader's own threads and the queue
// are shared; the cache belongs to the thread that owns the grid.
#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

// A thumbnail is known by its file as it was when asked for (path, size, modification time) and the box it
// was fitted into; a changed file gives a new key.
struct TThumbnailKey {
    QString Path;
    qint64 Size = -1;
    qint64 ModifiedNs = 0;
    QSize Box;
    bool operator==(const TThumbnailKey& other) const = default;
};
size_t qHash(const TThumbnailKey& key, size_t seed = 0);

class TThumbnailCache {
public:
    explicit TThumbnailCache(qint64 maxBytes) : fMaxBytes(maxBytes) {}
    // The thumbnail of key, made the most recently used; null when it is not cached.
    const QImage* Find(const TThumbnailKey& key);
    // Stores a thumbnail, then drops the least recently used ones until the bound holds again (a thumbnail
    // larger than the whole bound is not kept).
    void Insert(const TThumbnailKey& key, QImage image);
    void SetMaxBytes(qint64 maxBytes);
    qint64 MaxBytes() const { return fMaxBytes; }
    qint64 Bytes() const { return fBytes; }
    int Count() const { return int(fIndex.size()); }
    void Clear();

private:
    using TItems = std::list<std::pair<TThumbnailKey, QImage>>;
    void Trim();
    qint64 fMaxBytes;
    qint64 fBytes = 0;
    TItems fItems; // most recently used first
    QHash<TThumbnailKey, TItems::iterator> fIndex;
};

class TThumbnailLoader {
public:
    // Called on a worker thread for every finished job: the thumbnail, or a null image and the reason. The
    // receiver reports with Received once the result has reached it.
    using TDone = std::function<void(const TThumbnailKey& key, QImage thumbnail, const QString& error)>;
    // threads below 1 means one per processor core available to the program.
    TThumbnailLoader(int threads, TDone done);
    // Drops the queued jobs, stops the running ones that wait for memory and waits for the others; done is
    // not called for a job that ends after this began, nor after this returns.
    ~TThumbnailLoader();
    TThumbnailLoader(const TThumbnailLoader&) = delete;
    TThumbnailLoader& operator=(const TThumbnailLoader&) = delete;

    // Replaces the waiting jobs by these, taken in this order; a job running, or finished and not yet
    // received, is not queued again.
    void SetQueue(std::vector<TThumbnailKey> jobs);
    // The result of a job has reached its receiver, so asking for the key again means decoding anew.
    void Received(const TThumbnailKey& key);
    int ThreadCount() const { return int(fThreads.size()); }
    // The cores this program may run on.
    static int AvailableCores();

private:
    void Work();

    TDone fDone;
    mutable std::mutex fMutex;
    std::condition_variable fWake;
    std::vector<TThumbnailKey> fQueue; // taken from the front
    size_t fNext = 0;
    std::vector<TThumbnailKey> fRunning;
    std::vector<TThumbnailKey> fHandedOver; // finished, the result on its way to the receiver
    bool fStop = false;
    // Set with fStop: a job that waits for memory gives up.
    std::atomic<bool> fCancel{false};
    std::vector<std::thread> fThreads;
};
