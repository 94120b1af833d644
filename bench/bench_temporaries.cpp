// What the sweep of killed programs' temporaries costs a write: a folder of 100,000 camera-named photos
// swept alone, and a small file replaced in it again and again (sweep at rest, write, sync, rename); prints
// milliseconds.
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "BenchStats.h"
#include "platform/core/OwnedTemporaries.h"
#include "platform/core/SafeReplace.h"

namespace {
constexpr int kFiles = 100000;

const QString& Folder() {
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        for (int i = 0; i < kFiles; ++i) {
            const QByteArray name =
                QFile::encodeName(dir.path() + QString("/IMG_%1.JPG").arg(i + 1, 5, 10, QChar('0')));
            const int fd = open(name.constData(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) close(fd);
        }
        made = true;
    }
    static const QString path = dir.path();
    return path;
}

void BM_SweepFolderOfPhotos(benchmark::State& state) {
    const QString folder = Folder();
    // A folder of its own name each time, so that none is at rest.
    int round = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(OwnedTemporaries::SweepFolder(folder + QString(++round, u'/')));
}

void BM_ReplaceFileInFolderOfPhotos(benchmark::State& state) {
    const QString target = Folder() + QStringLiteral("/settings.ini");
    const QByteArray content(4096, 's');
    for (auto _ : state)
        if (!SafeReplaceFile(target, content, nullptr)) state.SkipWithError("not written");
}
} // namespace

BENCHMARK(BM_SweepFolderOfPhotos)->Unit(benchmark::kMillisecond)->Iterations(5)->QV_P95_AND_MAX(10);
BENCHMARK(BM_ReplaceFileInFolderOfPhotos)->Unit(benchmark::kMillisecond)->Iterations(5)->QV_P95_AND_MAX(10);
BENCHMARK_MAIN();
