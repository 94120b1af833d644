// Thumbnails of camera-size photos: 200 photo-like 6000 x 4000 JPEGs (quality 90, no Exif thumbnail), made
// once in a cache folder. Prints the seconds for 256-pixel thumbnails of all 200 through the grid's own
// loader and through `vipsthumbnail -s 256` on the same files, the ratio of the two; the milliseconds from
// listing the folder to the last visible thumbnail painted in a 1280 x 800 grid of 256-pixel cells; and the
// milliseconds to sort 10,000 files by each kind.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utime.h>

#include "BenchPhotos.h"
#include "BenchStats.h"
#include "browser/BrowseLists.h"
#include "platform/image/TImageIO.h"
#include "platform/image/Thumbnail.h"
#include "widgets/TImageMView.h"

namespace {

// Also printed as the photo count in the summary line at the end; the photo folder's name carries
// no count, so changing this adds or drops names in it on the next run.
constexpr int kPhotos = 200;
constexpr int kSortFiles = 10000;
// Box both our loader and the single-thumbnail run fit into; the vipsthumbnail run passes its own
// "-s 256", so changing this box does not change the peer's size.
const QSize kBox(256, 256);

// The folder of photos, made on first use (on several threads) and kept for later runs.
const QString& PhotoFolder() {
    // Function-local static: the lambda runs once even when several threads call first, and later
    // calls only return the path. The names run DSC0000 to DSC0199, four digits padded with zeros.
    static const QString folder = [] {
        const QString dir = BenchCacheRoot() + "/photos-6000x4000";
        QStringList names;
        for (int i = 0; i < kPhotos; ++i) names << dir + QString("/DSC%1.jpg").arg(i, 4, 10, QChar('0'));
        MakePhotosOnce(dir, names, 6000, 4000);
        return dir;
    }();
    return folder;
}

QStringList PhotoFiles() {
    // Taken from the folder's listing, not from the names made above, and sorted so every run
    // walks the files in the same order.
    QStringList files;
    ListImageFiles(PhotoFolder(), files, nullptr);
    files.sort();
    return files;
}

// Reads every photo once so all runs start from the page cache.
void WarmPageCache(const QStringList& files) {
    for (const QString& f : files) {
        QFile file(f);
        if (file.open(QIODevice::ReadOnly))
            while (!file.read(1 << 20).isEmpty()) {
            }
    }
}

// Seconds of each repetition, kept for the summary main prints after all benchmarks have run.
std::vector<double> gOurs, gVips;

void BM_ThumbnailsOurLoader(benchmark::State& state) {
    const QStringList files = PhotoFiles();
    WarmPageCache(files);
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable done;
        int finished = 0, failed = 0;
        QElapsedTimer timer;
        timer.start();
        {
            // The callback counts under the mutex the waiting thread sleeps on, and a failed
            // thumbnail, a null image, still counts as finished, so the wait below ends once every
            // file has answered.
            TThumbnailLoader loader(0, [&](const TThumbnailKey&, QImage thumbnail, const QString&) {
                std::lock_guard<std::mutex> lock(mutex);
                if (thumbnail.isNull()) ++failed;
                ++finished;
                done.notify_all();
            });
            std::vector<TThumbnailKey> jobs;
            for (const QString& f : files) jobs.push_back({f, 0, 0, kBox});
            loader.SetQueue(jobs);
            std::unique_lock<std::mutex> lock(mutex);
            // The timer is read only after this block closes, so the loader's destruction falls
            // inside the timed span.
            done.wait(lock, [&] { return finished == int(files.size()); });
        }
        const double seconds = timer.nsecsElapsed() * 1e-9;
        state.SetIterationTime(seconds);
        gOurs.push_back(seconds);
        // Checked after the time is recorded, so a failing repetition still adds its seconds to
        // gOurs.
        if (failed) state.SkipWithError("a thumbnail failed");
    }
    state.counters["photos"] = double(files.size());
}

void BM_ThumbnailsVipsthumbnail(benchmark::State& state) {
    const QStringList files = PhotoFiles();
    const QString vips = QStandardPaths::findExecutable("vipsthumbnail");
    if (vips.isEmpty()) {
        state.SkipWithError("vipsthumbnail is not installed (Debian package libvips-tools)");
        return;
    }
    WarmPageCache(files);
    for (auto _ : state) {
        // Declared inside the loop: each repetition writes into an empty folder, and the folder is
        // removed at the end of the repetition, outside the timed span.
        QTemporaryDir out;
        QStringList args = {"-s", "256", "-o", out.path() + "/%s.jpg"};
        args += files;
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(vips, args);
        // Waits with no time limit; the exit code is checked only after the time is taken.
        process.waitForFinished(-1);
        const double seconds = timer.nsecsElapsed() * 1e-9;
        state.SetIterationTime(seconds);
        gVips.push_back(seconds);
        if (process.exitCode() != 0) state.SkipWithError("vipsthumbnail failed");
    }
}

// One thumbnail on one thread: what each photo costs a core.
void BM_OneThumbnail(benchmark::State& state) {
    const QStringList files = PhotoFiles();
    // Only the first ten photos are warmed, and the loop below cycles through just those ten (i++
    // % 10).
    WarmPageCache(files.mid(0, 10));
    int i = 0;
    for (auto _ : state) {
        QImage thumbnail;
        QElapsedTimer timer;
        timer.start();
        if (!LoadThumbnail(files[i++ % 10], kBox, thumbnail, nullptr))
            state.SkipWithError("a thumbnail failed");
        state.SetIterationTime(timer.nsecsElapsed() * 1e-9);
    }
}

// From the listing command to the last visible thumbnail painted, in a fresh grid (empty cache).
void BM_ListingToLastVisibleThumbnail(benchmark::State& state) {
    WarmPageCache(PhotoFiles());
    for (auto _ : state) {
        // A new grid each repetition, so no thumbnail is cached from the run before.
        TImageMView grid;
        grid.SetThumbSize(kBox.width(), kBox.height());
        grid.SetBorders(5, 5);
        grid.resize(1280, 800);
        grid.show();
        // Lets the grid show and lay out before the timer starts, so the window's first appearance
        // is not counted.
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        QStringList files;
        ListImageFiles(PhotoFolder(), files, nullptr);
        files = SortedList(files, skName, false);
        for (int i = 0; i < files.size(); ++i)
            grid.AppendImage(files[i], QString::number(i + 1), QFileInfo(files[i]).fileName(), i);
        grid.SetSelectedImage(0);
        // Sleeps until the next event (a thumbnail arriving), so the wait takes no core from the decoders.
        while (grid.WaitingVisible() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Forces the paint now, so the last thumbnails are drawn within the timed span rather than
        // at some later event.
        grid.viewport()->repaint();
        state.SetIterationTime(timer.nsecsElapsed() * 1e-9);
        int inView = 0;
        // Counts the thumbnails in the visible range [first, second), as a check that the timed
        // wait really covered them.
        for (int i = grid.VisibleRange().first; i < grid.VisibleRange().second; ++i)
            inView += grid.ThumbnailInView(i);
        state.counters["thumbnails_in_view"] = inView;
    }
}

const QString& SortFolder() {
    static QTemporaryDir dir;
    static const QString path = [] {
        // 7919 shares no factor with 10000, so (i * 7919) % 10000 visits every number once: names
        // are distinct but out of order, e.g. i = 1 gives "Photo 7919.png" and i = 2 gives "Photo
        // 5838.JPG".
        for (int i = 0; i < kSortFiles; ++i) {
            static const char* kinds[] = {"jpg", "png", "JPG", "tif", "gif"};
            const QByteArray name = QFile::encodeName(
                dir.path() + QString("/Photo %1.%2").arg((i * 7919) % kSortFiles).arg(kinds[i % 5]));
            const int fd = open(name.constData(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) {
                // Sizes spread up to 5,000,000 bytes; i * 104729 stays below the int limit for i <
                // 10000. A failed truncate is only reported, and the file stays at size zero.
                if (ftruncate(fd, (i * 104729) % 5000000) != 0) std::perror("ftruncate");
                close(fd);
            }
            // The long long factor is needed: i * 15485863 exceeds int range for large i, e.g.
            // 9999 gives about 1.5e11.
            const time_t t = 1600000000 + (i * 15485863LL) % 40000000;
            utimbuf u{t, t};
            utime(name.constData(), &u);
        }
        return dir.path();
    }();
    return path;
}

void BM_Sort10000(benchmark::State& state) {
    QStringList files;
    ListImageFiles(SortFolder(), files, nullptr);
    // The sort kind comes from the argument each registration in main gives.
    const auto kind = TSortKind(state.range(0));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QStringList sorted = SortedList(files, kind, false);
        state.SetIterationTime(timer.nsecsElapsed() * 1e-9);
        // A sorted list of a different length than the folder holds marks the run as failed.
        if (sorted.size() != kSortFiles) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(sorted);
    }
}

// Every benchmark here times itself with SetIterationTime and runs one iteration per repetition.
template <typename B> B* Timed(B* b, int repetitions) {
    return b->UseManualTime()->Iterations(1)->QV_P95_AND_MAX(repetitions);
}

} // namespace

int main(int argc, char** argv) {
    // Set unconditionally, overriding any platform already chosen in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Timed(benchmark::RegisterBenchmark("Thumbnails200/our_loader", BM_ThumbnailsOurLoader), 5)
        ->Unit(benchmark::kSecond);
    Timed(benchmark::RegisterBenchmark("Thumbnails200/vipsthumbnail", BM_ThumbnailsVipsthumbnail), 5)
        ->Unit(benchmark::kSecond);
    Timed(benchmark::RegisterBenchmark("OneThumbnail", BM_OneThumbnail), 20)->Unit(benchmark::kMillisecond);
    Timed(benchmark::RegisterBenchmark("ListingToLastVisibleThumbnail", BM_ListingToLastVisibleThumbnail), 10)
        ->Unit(benchmark::kMillisecond);
    // The same name registered four times, told apart by the "kind" argument.
    for (int kind : {skName, skType, skDate, skSize})
        Timed(benchmark::RegisterBenchmark("Sort10000", BM_Sort10000), 10)
            ->Arg(kind)
            ->ArgName("kind")
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Printed only when both thumbnail runs recorded times; a missing vipsthumbnail leaves gVips
    // empty and skips the summary.
    if (!gOurs.empty() && !gVips.empty()) {
        std::printf(
            "thumbnails of %d photos: ours p95 %.2f s (max %.2f s), vipsthumbnail p95 %.2f s (max %.2f s)\n",
            kPhotos, BenchStats::P95(gOurs), BenchStats::Max(gOurs), BenchStats::P95(gVips),
            BenchStats::Max(gVips));
        // Peer over ours, so higher is better: 10 s against 4 s prints 2.50, meeting the goal.
        std::printf("ratio vipsthumbnail / ours, by p95: %.2f (goal at least 2)\n",
                    BenchStats::P95(gVips) / BenchStats::P95(gOurs));
    }
    return 0;
}
