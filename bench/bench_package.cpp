// Writing an executable slide show: seconds per slide for 20 camera-like twelve-megapixel photos (smooth
// scenes with film grain) against "djpeg | cjpeg -quality 90" of the same files, run as many at a time as the
// writer uses threads (goal: at most 1.1 times the peer), and the copy speed and peak memory for a 200 MB
// sound (goal: at least 500 MB/s).
#include "BenchMemory.h"
#include "platform/core/MemoryBudget.h"
#include "platform/core/Paths.h"
#include "platform/image/TImageIO.h"
#include "projects/PackageWriter.h"
#include "show/SettingsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <thread>

#include "BenchStats.h"

namespace {

constexpr int kPhotos = 20;
constexpr int kWidth = 4000, kHeight = 3000; // twelve megapixels
// 200 shifted left by 20 is 209,715,200 bytes. The sound is written as 200 chunks of 1 MiB, and
// the rate counts it as 200 MB (kSoundBytes / 1048576).
constexpr qint64 kSoundBytes = qint64(200) << 20;

// The function-local static makes the folder on first use and keeps it until the program exits.
// Every benchmark here shares it for the template, the photos, the sound and the packages it
// writes.
QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// These hold one sample per iteration. The benchmarks fill them, and main reads them after all
// runs to print the 95th percentile and the maximum.
std::vector<double> gOurs, gPeer, gOursCpu, gPeerCpu, gSoundMbPerSecond;

// This is the largest rise of the peak resident size seen over all sound iterations, in megabytes.
double gPeakGrowthMb = 0;

// The template is made once as 1 MiB of 'T' bytes. The cached static path being non-empty marks
// that the file already exists.
QString Template() {
    static QString path;
    if (!path.isEmpty()) return path;
    path = Folder().filePath(QStringLiteral("player.sld"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(1 << 20, 'T'));
    return path;
}

// A photo as a camera gives it: soft light and shapes, and grain in every pixel, which is what makes camera
// files large and slow to code. Each one differs.
void MakePhoto(int i, const QString& path) {
    TIEBitmap b(kWidth, kHeight);
    // The seed depends on i, so each photo gets its own grain and the same photo comes out the
    // same on every run.
    std::mt19937 random(uint32_t(1234 + i));
    std::normal_distribution<float> grain(0.0f, 9.0f);
    std::vector<float> noise(4096);
    for (float& n : noise) n = grain(random);
    uint32_t pick = uint32_t(i) * 2654435761u;
    // The light's centre moves with i % 10. For i = 0, cx = 4000 * 0.30 = 1200; for i = 9, cx =
    // 4000 * 0.66 = 2640. cy stays at 1350 for every photo.
    const float cx = kWidth * (0.3f + 0.04f * float(i % 10)), cy = kHeight * 0.45f;
    for (int y = 0; y < kHeight; ++y) {
        uint32_t* row = b.ScanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            const float dx = (float(x) - cx) / kWidth, dy = (float(y) - cy) / kHeight;
            // light is 1 at the centre and reaches 0 where 1.6 times the squared normalised
            // distance reaches 1, about 0.79 of the frame away.
            const float light = 1.0f - std::min(1.0f, 1.6f * (dx * dx + dy * dy));
            // sky goes from 1 on the top row down to 1/3000 on the bottom row.
            const float sky = float(kHeight - y) / kHeight;
            pick = pick * 1664525u + 1013904223u;
            const float n = noise[pick >> 20];
            // The same grain value goes into all three channels. The sum is clamped to 0..255
            // before conversion, so strong grain saturates instead of wrapping.
            auto channel = [&](float base) { return uint32_t(std::clamp(base + n, 0.0f, 255.0f)); };
            const uint32_t r = channel(60 + 150 * light * (0.6f + 0.4f * sky));
            const uint32_t g = channel(50 + 140 * light + 30 * std::sin(float(x) * 0.01f + float(i)));
            const uint32_t bl = channel(40 + 170 * sky * light);
            // The pixel is packed as opaque 0xAARRGGBB with alpha fixed at 0xff.
            row[x] = 0xff000000u | r << 16 | g << 8 | bl;
        }
    }
    TImageIO().SaveToFile(path, b, nullptr, 92);
}

// The list is filled before any thread starts, so each thread reads a finished entry. Each photo
// is made on its own thread, and all threads are joined before the first return. Later calls
// return the cached list without making files.
const QStringList& Photos() {
    static QStringList paths;
    if (!paths.isEmpty()) return paths;
    for (int i = 0; i < kPhotos; ++i) paths << Folder().filePath(QStringLiteral("photo%1.jpg").arg(i));
    std::vector<std::thread> makers;
    for (int i = 0; i < kPhotos; ++i) makers.emplace_back([i] { MakePhoto(i, paths[i]); });
    for (std::thread& t : makers) t.join();
    return paths;
}

// Settings is reset to a fresh TSettings on each call, so the SoundEnable that the sound benchmark
// turns on does not carry into the photo run.
void Prepare() {
    if (TempDir.isEmpty()) TempDir = Paths::TempDir();
    Settings = TSettings();
}

void BM_PackageOf20CameraPhotos(benchmark::State& state) {
    Prepare();
    TPackageJob job;
    job.TemplatePath = Template();
    job.TargetPath = Folder().filePath(QStringLiteral("show.exe"));
    for (const QString& photo : Photos()) job.Rows.push_back({photo, QString(), QStringLiteral("0"), 3000});
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // RUSAGE_SELF counts every thread of this process, so the writer's worker threads are in
        // the processor time.
        const double cpuBefore = BenchStats::CpuSeconds(RUSAGE_SELF);
        const TPackageResult result = WriteSlidePackage(job);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!result.Ok) state.SkipWithError(result.Error.toUtf8().constData());
        gOurs.push_back(seconds / kPhotos);
        gOursCpu.push_back((BenchStats::CpuSeconds(RUSAGE_SELF) - cpuBefore) / kPhotos);
        state.SetIterationTime(seconds);
    }
    QFile::remove(job.TargetPath);
    // The counter is the last iteration's seconds per slide, or 0 if no iteration ran.
    state.counters["s_per_slide"] = gOurs.empty() ? 0 : gOurs.back();
}

// The peer: each photo through "djpeg | cjpeg -quality 90", as many pipelines at a time as the writer has
// threads, so both use the same cores the same way.
void BM_DjpegCjpegSameFiles(benchmark::State& state) {
    const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    const QString cjpeg = QStandardPaths::findExecutable(QStringLiteral("cjpeg"));
    if (djpeg.isEmpty() || cjpeg.isEmpty()) {
        state.SkipWithError("djpeg and cjpeg (libjpeg-turbo-progs) are not installed");
        // The state loop is still entered, as the library expects of each benchmark. After
        // SkipWithError it runs no iteration.
        for (auto _ : state) {
        }
        return;
    }
    const QStringList& photos = Photos();
    // The max with 1 keeps at least one pipeline running even when idealThreadCount reports no
    // count.
    const int parallel = std::max(1, QThread::idealThreadCount());
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // RUSAGE_CHILDREN counts only children that have been waited for. Each pipeline is reaped
        // by waitForFinished before the second reading.
        const double cpuBefore = BenchStats::CpuSeconds(RUSAGE_CHILDREN);
        int next = 0;
        std::vector<std::unique_ptr<QProcess>> running;
        while (next < photos.size() || !running.empty()) {
            // running holds two processes per pipeline, so its size halved is the number of
            // pipelines. With 8 threads, up to 16 processes run at once.
            while (next < photos.size() && int(running.size()) / 2 < parallel) {
                auto decode = std::make_unique<QProcess>();
                auto encode = std::make_unique<QProcess>();
                // The pipe has to be set up before either process starts. djpeg's output becomes
                // cjpeg's input, and cjpeg's output is thrown away.
                decode->setStandardOutputProcess(encode.get());
                encode->setStandardOutputFile(QProcess::nullDevice());
                decode->start(djpeg, {photos[next++]});
                encode->start(cjpeg, {QStringLiteral("-quality"), QStringLiteral("90")});
                running.push_back(std::move(decode));
                running.push_back(std::move(encode));
            }
            // The oldest pipeline ends first, near enough: wait for it.
            running[0]->waitForFinished(-1);
            running[1]->waitForFinished(-1);
            // Removing the pair together keeps each decode at an even index with its encode right
            // after it, so indexes 0 and 1 are always the oldest pipeline.
            running.erase(running.begin(), running.begin() + 2);
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        gPeer.push_back(seconds / kPhotos);
        gPeerCpu.push_back((BenchStats::CpuSeconds(RUSAGE_CHILDREN) - cpuBefore) / kPhotos);
        state.SetIterationTime(seconds);
    }
}

void BM_PackageWith200MbSound(benchmark::State& state) {
    Prepare();
    // This comes after Prepare, which would otherwise reset it.
    Settings.SoundEnable = true;
    const QString sound = Folder().filePath(QStringLiteral("music.wav"));
    // The sound is written only when absent, so reruns reuse it. Each 1 MiB chunk holds i * 7
    // truncated to a byte, a repeating pattern, and 200 chunks fill kSoundBytes.
    if (!QFile::exists(sound)) {
        QFile f(sound);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, '\0');
        for (int i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 7);
        for (qint64 n = 0; n < kSoundBytes; n += chunk.size()) f.write(chunk);
    }
    QByteArray tinyJpeg;
    TIEBitmap tiny(16, 16);
    tiny.Fill(QColor(10, 90, 200));
    TImageIO::EncodeToMemory(tiny, ioJPEG, tinyJpeg, nullptr);
    const QString slide = Folder().filePath(QStringLiteral("tiny.jpg"));
    {
        QFile f(slide);
        f.open(QIODevice::WriteOnly);
        f.write(tinyJpeg);
    }
    TPackageJob job;
    job.TemplatePath = Template();
    job.TargetPath = Folder().filePath(QStringLiteral("music.exe"));
    job.Rows.push_back({slide, QString(), QString(), 0});
    job.Sounds = {sound};
    // The same package without the sound: what the copy adds is the copy's own time.
    double baseSeconds = 0;
    {
        // The copy differs only in having no sound. It is written once, untimed by the library, to
        // give the baseline.
        TPackageJob plain = job;
        plain.Sounds.clear();
        QElapsedTimer timer;
        timer.start();
        WriteSlidePackage(plain);
        baseSeconds = timer.nsecsElapsed() / 1e9;
        QFile::remove(plain.TargetPath);
        Settings.SoundEnable = true;
    }
    for (auto _ : state) {
        ResetPeakRss();
        // before is read just after the reset, so the difference is the rise of the peak during
        // this one write.
        const long before = PeakRssKb();
        QElapsedTimer timer;
        timer.start();
        const TPackageResult result = WriteSlidePackage(job);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!result.Ok) state.SkipWithError(result.Error.toUtf8().constData());
        gPeakGrowthMb = std::max(gPeakGrowthMb, (PeakRssKb() - before) / 1024.0);
        // The rate is 200 MB over the time beyond the baseline. For example, 0.5 s with a 0.1 s
        // baseline gives 200 / 0.4 = 500 MB/s. The 1e-6 floor keeps a write no slower than the
        // baseline from dividing by zero or a negative time.
        gSoundMbPerSecond.push_back((kSoundBytes / 1048576.0) / std::max(seconds - baseSeconds, 1e-6));
        state.SetIterationTime(seconds);
        // Each iteration's package is removed, so the next write starts with no target file.
        QFile::remove(job.TargetPath);
    }
}

// The slowest rates are the ones that count: the 5th percentile of a rate is the 95th of its time.
double SlowP95(const std::vector<double>& rates) {
    // For rates of 500 and 250 MB/s the times are 0.002 and 0.004 s per MB. Their 95th percentile
    // lies near 0.004, and its inverse comes out near 250 MB/s.
    std::vector<double> inverse;
    for (double r : rates) inverse.push_back(1.0 / r);
    return 1.0 / BenchStats::P95(inverse);
}

} // namespace

// Benchmarks run in registration order. The sound run comes first, and the photo run's Prepare
// then clears its SoundEnable.
BENCHMARK(BM_PackageWith200MbSound)
    ->QV_P95_AND_MAX(5)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackageOf20CameraPhotos)
    ->QV_P95_AND_MAX(3)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DjpegCjpegSameFiles)
    ->QV_P95_AND_MAX(3)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The memory policy of the program whose writer this times.
    TMemoryBudget::KeepFreedMemory();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Each line is printed only when both sides have samples. The ratio compares the two 95th
    // percentiles against the 1.1 goal.
    if (!gOurs.empty() && !gPeer.empty())
        std::printf(
            "package writer: %.3f s per slide p95, %.3f max; djpeg | cjpeg -quality 90 on the same files, "
            "%d at a time: %.3f p95, %.3f max; ratio at p95 %.2f (goal at most 1.1)\n",
            BenchStats::P95(gOurs), BenchStats::Max(gOurs), QThread::idealThreadCount(),
            BenchStats::P95(gPeer), BenchStats::Max(gPeer), BenchStats::P95(gOurs) / BenchStats::P95(gPeer));
    if (!gOursCpu.empty() && !gPeerCpu.empty())
        std::printf("processor time per slide: package writer %.3f s p95, %.3f max; djpeg | cjpeg %.3f p95, "
                    "%.3f max; "
                    "ratio at p95 %.2f\n",
                    BenchStats::P95(gOursCpu), BenchStats::Max(gOursCpu), BenchStats::P95(gPeerCpu),
                    BenchStats::Max(gPeerCpu), BenchStats::P95(gOursCpu) / BenchStats::P95(gPeerCpu));
    if (!gSoundMbPerSecond.empty())
        std::printf(
            "sound copy: %.0f MB/s at the p95 time, %.0f MB/s at the fastest (goal at least 500); peak "
            "memory growth %.1f MB for a 200 MB sound\n",
            SlowP95(gSoundMbPerSecond), BenchStats::Max(gSoundMbPerSecond), gPeakGrowthMb);
    return 0;
}
