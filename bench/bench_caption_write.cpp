// Writing a description into a twelve-megapixel JPEG and into a four-page twelve-megapixel TIFF
// (uncompressed, 144 MB), each beside the plain copy of the same file through the safe-replace function that
// every write uses (goal: at most 1.5 times the copy), and the peak memory the TIFF adds (goal: at most 32
// MB).
#include "BenchMemory.h"
#include "TestTiff.h"
#include "platform/core/SafeReplace.h"
#include "platform/image/TImageCaptions.h"
#include "platform/image/TImageIO.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "BenchStats.h"

namespace {

// A function-local static, so the photo and the TIFF made in it outlast every benchmark and
// repetition and are removed only when the process exits.
QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// Each repetition's seconds under "jpeg caption", "jpeg copy", "tiff caption" or "tiff copy"; main
// rebuilds these exact keys from the kind, so a renamed key silently drops that kind from the
// printout.
std::map<QString, std::vector<double>> gTimes;
// The largest growth over all TIFF caption repetitions, in megabytes; stays 0 when that benchmark
// is filtered out.
double gTiffPeakGrowthMb = 0;

// A camera-sized photo: soft shapes with grain, which is what makes camera JPEGs large.
QString Jpeg() {
    // Set on the first call, so every later benchmark and repetition gets the same file without
    // encoding it again.
    static QString path;
    if (!path.isEmpty()) return path;
    path = Folder().filePath(QStringLiteral("photo.jpg"));
    TIEBitmap photo(4000, 3000);
    std::mt19937 random(7);
    for (int y = 0; y < 3000; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(photo.Image().scanLine(y));
        for (int x = 0; x < 4000; ++x) {
            // random() % 17 gives 0 to 16, so the grain runs from -8 to 8 and is added alike to
            // all three channels of a pixel; seed 7 makes the same photo on every run.
            const int grain = int(random() % 17) - 8;
            // Red grows with x (x / 16 reaches 249 at x 3999), green with y (2999 / 12 = 249),
            // blue along the diagonal ((3999 + 2999) / 28 = 249); the clamps keep negative grain
            // from going below 0.
            row[x] = qRgb(std::clamp(x / 16 + grain, 0, 255), std::clamp(y / 12 + grain, 0, 255),
                          std::clamp((x + y) / 28 + grain, 0, 255));
        }
    }
    QByteArray data;
    TImageIO::EncodeToMemory(photo, ioJPEG, data, nullptr, 90);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

QString Tiff() {
    static QString path;
    if (!path.isEmpty()) return path;
    // Same file reuse as Jpeg(); the TIFF starts out with a description of its own, and its 16-row
    // strips give many strips per page.
    path = Folder().filePath(QStringLiteral("pages.tif"));
    TTestTiff want;
    want.pages = 4;
    want.width = 4000;
    want.height = 3000;
    want.rowsPerStrip = 16;
    want.description = "First description";
    WriteTestTiff(path, want);
    return path;
}

// Feeds both main's ratio and, because every benchmark here is registered with UseManualTime, the
// time Google Benchmark reports for the iteration.
void Record(benchmark::State& state, const QString& name, double seconds) {
    gTimes[name].push_back(seconds);
    state.SetIterationTime(seconds);
}

// A new text each time, so every run really writes.
void Caption(benchmark::State& state, const QString& path, const QString& name, bool measureMemory) {
    // Shared by both caption benchmarks and never reset, so every write across files and
    // repetitions gets a new text: "Sea view 1", "Sea view 2", and so on.
    static int run = 0;
    for (auto _ : state) {
        // Resetting the high-water mark first makes the later PeakRssKb show this write's peak
        // instead of the one left by making the test files; before only matters when measureMemory
        // is set.
        if (measureMemory) ResetPeakRss();
        const long before = PeakRssKb();
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!TImageCaptions::WriteFileCaption(path, QStringLiteral("Sea view %1").arg(++run), &error))
            state.SkipWithError(error.toUtf8().constData());
        Record(state, name, timer.nsecsElapsed() / 1e9);
        // Both readings are in kilobytes: a peak 40960 KB above before gives 40.0 MB, and only the
        // largest repetition is kept.
        if (measureMemory) gTiffPeakGrowthMb = std::max(gTiffPeakGrowthMb, (PeakRssKb() - before) / 1024.0);
    }
}

void PlainCopy(benchmark::State& state, const QString& path, const QString& name) {
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The whole file is copied through TSafeReplace onto its own path; this time is the
        // denominator of main's ratio, and it includes open, fstat and close.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        ::fstat(fd, &st);
        TSafeReplace out(path);
        QString error;
        // Short-circuits, so a failed Open skips the copy and commit, and the error reported is
        // the one from the step that failed.
        if (!out.Open(&error) || !out.CopyFrom(fd, 0, st.st_size, &error) || !out.Commit(&error))
            state.SkipWithError(error.toUtf8().constData());
        ::close(fd);
        Record(state, name, timer.nsecsElapsed() / 1e9);
    }
}

void BM_CaptionJpeg12Mp(benchmark::State& state) {
    Caption(state, Jpeg(), QStringLiteral("jpeg caption"), false);
}
void BM_CopyJpeg12Mp(benchmark::State& state) {
    PlainCopy(state, Jpeg(), QStringLiteral("jpeg copy"));
}
void BM_CaptionTiff4Pages12Mp(benchmark::State& state) {
    Caption(state, Tiff(), QStringLiteral("tiff caption"), true);
}
void BM_CopyTiff4Pages12Mp(benchmark::State& state) {
    PlainCopy(state, Tiff(), QStringLiteral("tiff copy"));
}

} // namespace

// One iteration per repetition, so each repetition times exactly one write: 20 repetitions for the
// JPEG, 10 for the larger TIFF, copy before caption for each kind.
BENCHMARK(BM_CopyJpeg12Mp)->QV_P95_AND_MAX(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptionJpeg12Mp)
    ->QV_P95_AND_MAX(20)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyTiff4Pages12Mp)
    ->QV_P95_AND_MAX(10)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptionTiff4Pages12Mp)
    ->QV_P95_AND_MAX(10)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Ratio is caption p95 over copy p95, e.g. 30 ms over 25 ms prints 1.20; a kind missing either
    // series is skipped.
    for (const char* kind : {"jpeg", "tiff"}) {
        const auto& caption = gTimes[QStringLiteral("%1 caption").arg(kind)];
        const auto& copy = gTimes[QStringLiteral("%1 copy").arg(kind)];
        if (caption.empty() || copy.empty()) continue;
        std::printf(
            "%s description: %.1f ms p95, %.1f max; plain safe-replace copy %.1f ms p95, %.1f max; ratio at "
            "p95 %.2f (goal at most 1.5)\n",
            kind, 1000 * BenchStats::P95(caption), 1000 * BenchStats::Max(caption),
            1000 * BenchStats::P95(copy), 1000 * BenchStats::Max(copy),
            BenchStats::P95(caption) / BenchStats::P95(copy));
    }
    // Printed even when the TIFF caption benchmark did not run, then as 0.0.
    std::printf("tiff description: peak memory growth %.1f MB (goal at most 32)\n", gTiffPeakGrowthMb);
    return 0;
}
