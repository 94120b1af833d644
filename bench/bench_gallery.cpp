// The web gallery of 200 twelve-megapixel JPEGs (Table style, resized with anti-aliasing into the Medium
// boxes 640 x 480 and 75 x 75) against ImageMagick's mogrify making the same images and thumbnails.
#include "BenchStats.h"
#include "platform/core/Parallel.h"
#include "platform/image/TImageIO.h"
#include "projects/WebGallery.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// 200 pictures of 4000 x 3000, twelve megapixels each.
constexpr int kPictures = 200;
constexpr int kWidth = 4000, kHeight = 3000;

// Holds the sources, every gallery and the mogrify output, and is removed with the process.
QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

QString Source() {
    return Folder().filePath(QStringLiteral("src"));
}

// Smooth shading with fine detail, as photos have; each picture a little different. Made once, on every core.
QStringList Pictures() {
    // Filled on the first call; both benchmarks and each Mogrify call reuse these names and files.
    static QStringList paths;
    if (!paths.isEmpty()) return paths;
    QDir().mkpath(Source());
    for (int i = 0; i < kPictures; ++i)
        paths << Source() + QStringLiteral("/photo%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    // Each index builds and saves only its own picture to paths[i], so the shared list is only
    // read inside the lambda.
    RunBands(kPictures, [&](int i) {
        TIEBitmap b(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            uint32_t* row = b.ScanLine(y);
            for (int x = 0; x < kWidth; ++x) {
                // Red shifts by 37 per picture: at x = 0 picture 199 gives 7363 * 255 / 11400 =
                // 164; green runs 0 to 254 down the rows; blue stays 96 to 159 from the low six
                // bits of (x ^ y) + i.
                const uint32_t r = uint32_t((x + i * 37) * 255 / (kWidth + kPictures * 37)),
                               g = uint32_t(y * 255 / kHeight), bl = uint32_t(((x ^ y) + i) & 0x3f) + 96;
                row[x] = 0xff000000u | r << 16 | g << 8 | bl;
            }
        }
        TImageIO().SaveToFile(paths[i], b, nullptr, 90);
    });
    return paths;
}

// Set by the gallery benchmark; the mogrify benchmark prints the ratio only when both are above 0,
// so the gallery one must run first.
double gGallerySeconds = 0; // the 95th percentile of the repetitions
double gMogrifySeconds = 0;

void BM_GalleryOf200TwelveMegapixelJpegs(benchmark::State& state) {
    const QStringList slides = Pictures();
    TWebGalleryOptions options; // Table, resize on, anti-alias on, Medium boxes
    std::vector<double> runs;
    for (auto _ : state) {
        // A new folder per pass, gallery0, gallery1 and so on, removed after timing so disk use
        // stays at one gallery.
        const QString out = Folder().filePath(QStringLiteral("gallery%1").arg(runs.size()));
        QElapsedTimer timer;
        timer.start();
        const TWebGalleryResult result = WriteWebGallery(slides, out, options);
        const double seconds = timer.nsecsElapsed() / 1e9;
        // A single unreadable source also fails the run, since the comparison assumes all 200
        // pictures were written.
        if (!result.Ok || !result.Unreadable.isEmpty())
            state.SkipWithError("the gallery was not written whole");
        state.SetIterationTime(seconds);
        runs.push_back(seconds);
        QDir(out).removeRecursively();
    }
    // With 5 runs, P95 takes index ceil(4.75) - 1 = 4, the slowest run, so p95 equals max here.
    gGallerySeconds = BenchStats::P95(runs);
    std::printf("gallery seconds: p95 %.2f max %.2f (%zu runs)\n", gGallerySeconds, BenchStats::Max(runs),
                runs.size());
}

// One mogrify process over all pictures, writing into outFolder instead of over the sources
// (-path), fitted to size at quality 90.
bool Mogrify(const QString& outFolder, const char* size) {
    QStringList args{QStringLiteral("-path"),    outFolder,
                     QStringLiteral("-resize"),  QString::fromLatin1(size),
                     QStringLiteral("-quality"), QStringLiteral("90")};
    args << Pictures();
    QDir().mkpath(outFolder);
    QProcess process;
    process.start(QStringLiteral("/usr/bin/mogrify"), args);
    // Waits without a time limit; a missing program, a crash or a non-zero exit code all return
    // false.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void BM_MogrifyImagesAndThumbnails(benchmark::State& state) {
    Pictures();
    std::vector<double> runs;
    for (auto _ : state) {
        const QString out = Folder().filePath(QStringLiteral("mogrify"));
        QElapsedTimer timer;
        timer.start();
        // Images then thumbnails, the gallery's two boxes; the thumbnail pass is skipped if the
        // first fails.
        const bool ok = Mogrify(out + QStringLiteral("/Images"), "640x480") &&
                        Mogrify(out + QStringLiteral("/Thumbs"), "75x75");
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!ok) state.SkipWithError("/usr/bin/mogrify failed (package imagemagick)");
        state.SetIterationTime(seconds);
        runs.push_back(seconds);
        QDir(out).removeRecursively();
    }
    // With 2 runs P95 takes index ceil(1.9) - 1 = 1, the slower run.
    gMogrifySeconds = BenchStats::P95(runs);
    std::printf("mogrify seconds: p95 %.2f max %.2f (%zu runs)\n", gMogrifySeconds, BenchStats::Max(runs),
                runs.size());
    if (gGallerySeconds > 0 && gMogrifySeconds > 0)
        std::printf("ratio gallery / mogrify (p95): %.3f (goal at most 0.5)\n",
                    gGallerySeconds / gMogrifySeconds);
}

} // namespace

// Iterations rather than repetitions: one run of 5 or 2 loop passes, whose times each benchmark
// collects itself.
BENCHMARK(BM_GalleryOf200TwelveMegapixelJpegs)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MogrifyImagesAndThumbnails)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
