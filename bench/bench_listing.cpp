// Lists and sorts a folder of 100,000 empty camera-named files, by name and by date; prints milliseconds.
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <utime.h>

#include "show/SlideShow.h"

namespace {
// The count also checked against every listing result.
constexpr int kFiles = 100000;

const QString& Folder() {
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        for (int i = 0; i < kFiles; ++i) {
            const QByteArray name =
                QFile::encodeName(dir.path() + QString("/IMG_%1.JPG").arg(i + 1, 4, 10, QChar('0')));
            const int fd = open(name.constData(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) close(fd);
            // 7919 shares no factor with 100000, so each file gets a different second: i = 1 gets
            // +7919, i = 13 gets 102947 % 100000 = +2947.
            const time_t t = 1600000000 + (i * 7919) % kFiles; // dates not in name order
            utimbuf u{t, t};
            utime(name.constData(), &u);
        }
        made = true;
    }
    // The trailing slash is part of the folder string handed to ListFolderFiles.
    static const QString path = dir.path() + "/";
    return path;
}

void ListAndSort(benchmark::State& state, int sortFiles) {
    const QString folder = Folder();
    TListFolderOptions options;
    options.fileMask = QString::fromLatin1(DefaultFileMask);
    for (auto _ : state) {
        QStringList list;
        ListFolderFiles(folder, list, options);
        SortSlideList(list, sortFiles);
        // A listing that misses or repeats files is reported as an error, not timed as a success.
        if (list.size() != kFiles) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(list);
    }
}

// The listing alone, to tell its share from the sort's.
void BM_ListingUnsorted(benchmark::State& state) {
    ListAndSort(state, 2);
}
void BM_ListingByName(benchmark::State& state) {
    ListAndSort(state, 0);
}
void BM_ListingByDate(benchmark::State& state) {
    ListAndSort(state, 1);
}
} // namespace

BENCHMARK(BM_ListingUnsorted)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListingByName)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListingByDate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
