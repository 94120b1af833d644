// The process's peak memory with many pictures decoded at once: eight PNGs of 16384 x 16384 pixels (about
// 780 KB each as files, 1 GiB each as pictures), made once in the cache folder, through the browser's
// thumbnail loader with its preview of the first, and through the package writer. Prints the peak resident
// size of the process for each (goal: under 1.5 GB) and the seconds each took, and the milliseconds to read
// an icon whose 64 entries all name one PNG of 2048 x 2048 beside the same PNG read alone.
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <zlib.h>

#include "BenchMemory.h"
#include "BenchPhotos.h"
#include "BenchStats.h"
#include "browser/PreviewDocument.h"
#include "platform/core/Paths.h"
#include "projects/PackageWriter.h"
#include "show/SettingsStore.h"
#include "widgets/ThumbnailLoader.h"

namespace {

constexpr int kFiles = 8;
constexpr int kSide = 16384;

void PutBe32(QByteArray& out, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.append(char(v >> shift));
}

void Chunk(QByteArray& out, const char* type, const QByteArray& body) {
    PutBe32(out, uint32_t(body.size()));
    const QByteArray typed = QByteArray(type, 4) + body;
    out += typed;
    PutBe32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
}

// A PNG of side x side pixels of one colour, its rows compressed as they are made.
QByteArray FlatPng(int side) {
    QByteArray header;
    PutBe32(header, uint32_t(side));
    PutBe32(header, uint32_t(side));
    header.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    QByteArray row(1 + side * 3, '\0');
    for (int x = 0; x < side; ++x) {
        row[1 + x * 3] = char(30);
        row[2 + x * 3] = char(120);
        row[3 + x * 3] = char(200);
    }
    z_stream z{};
    deflateInit(&z, 9);
    QByteArray data, buffer(1 << 20, '\0');
    for (int y = 0; y < side; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            data.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", data);
    Chunk(png, "IEND", {});
    return png;
}

const QStringList& Files() {
    static QStringList files;
    if (!files.isEmpty()) return files;
    const QString dir = BenchCacheRoot() + "/flat-16384";
    QDir().mkpath(dir);
    for (int i = 0; i < kFiles; ++i) files << dir + QString("/flat%1.png").arg(i);
    if (!QFile::exists(files.last())) {
        const QByteArray png = FlatPng(kSide);
        for (const QString& f : files) {
            QFile file(f);
            file.open(QIODevice::WriteOnly);
            file.write(png);
        }
    }
    return files;
}

double gBrowserPeakMb = 0, gBrowserSeconds = 0, gPackagePeakMb = 0, gPackageSeconds = 0;
std::vector<double> gIconMs, gPngMs;

// What the browser does on listing the folder: every thumbnail asked of the loader (one thread per core) and
// the first picture loaded into the preview.
void BM_BrowserThumbnailsAndPreview(benchmark::State& state) {
    const QStringList& files = Files();
    for (auto _ : state) {
        ResetPeakRss();
        QElapsedTimer timer;
        timer.start();
        std::mutex mutex;
        std::condition_variable done;
        int arrived = 0;
        {
            TThumbnailLoader loader(0, [&](const TThumbnailKey&, QImage, const QString&) {
                std::lock_guard<std::mutex> lock(mutex);
                ++arrived;
                done.notify_all();
            });
            std::vector<TThumbnailKey> jobs;
            for (const QString& f : files) jobs.push_back({f, QFileInfo(f).size(), 0, QSize(256, 256)});
            loader.SetQueue(jobs);
            TPreviewDocument preview;
            QString error;
            if (!preview.Load(files.first(), &error)) state.SkipWithError(error.toUtf8().constData());
            std::unique_lock<std::mutex> lock(mutex);
            done.wait(lock, [&] { return arrived == kFiles; });
        }
        gBrowserSeconds = timer.nsecsElapsed() / 1e9;
        gBrowserPeakMb = PeakRssKb() / 1024.0;
        state.SetIterationTime(gBrowserSeconds);
    }
    state.counters["peak_rss_mb"] = gBrowserPeakMb;
}

void BM_PackageWriter(benchmark::State& state) {
    if (TempDir.isEmpty()) TempDir = Paths::TempDir();
    Settings = TSettings();
    static QTemporaryDir out;
    const QString player = out.filePath("player.sld");
    {
        QFile f(player);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(1 << 16, 'T'));
    }
    TPackageJob job;
    job.TemplatePath = player;
    job.TargetPath = out.filePath("show.exe");
    for (const QString& f : Files()) job.Rows.push_back({f, QString(), QStringLiteral("0"), 3000});
    for (auto _ : state) {
        ResetPeakRss();
        QElapsedTimer timer;
        timer.start();
        const TPackageResult result = WriteSlidePackage(job);
        if (!result.Ok) state.SkipWithError(result.Error.toUtf8().constData());
        gPackageSeconds = timer.nsecsElapsed() / 1e9;
        gPackagePeakMb = PeakRssKb() / 1024.0;
        state.SetIterationTime(gPackageSeconds);
    }
    QFile::remove(job.TargetPath);
    state.counters["peak_rss_mb"] = gPackagePeakMb;
}

// An icon of 64 entries that all name one PNG, against the PNG alone.
void BM_IconOfRepeatedEntries(benchmark::State& state) {
    QImage image(2048, 2048, QImage::Format_ARGB32);
    image.fill(qRgba(200, 50, 20, 255));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    QByteArray icon;
    auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) icon.append(char(v >> (8 * i)));
    };
    le(0, 2), le(1, 2), le(64, 2);
    for (int i = 0; i < 64; ++i)
        le(0, 4), le(1, 2), le(32, 2), le(uint32_t(png.size()), 4), le(6 + 16 * 64, 4);
    icon += png;
    for (auto _ : state) {
        TIEBitmap picture;
        QElapsedTimer timer;
        timer.start();
        TImageIO().LoadFromMemory(icon, picture, nullptr, {}, TDecodeBound::EachSide, "i.ico");
        gIconMs.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        TImageIO().LoadFromMemory(png, picture, nullptr, {}, TDecodeBound::EachSide, "i.png");
        gPngMs.push_back(timer.nsecsElapsed() / 1e6);
        state.SetIterationTime(gIconMs.back() / 1e3);
    }
}

} // namespace

BENCHMARK(BM_BrowserThumbnailsAndPreview)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PackageWriter)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IconOfRepeatedEntries)->QV_P95_AND_MAX(5)->Iterations(1)->UseManualTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("browser: peak resident %.0f MB (goal under 1536) for %d thumbnails of %dx%d PNGs and the "
                "preview of one, %.1f s\n",
                gBrowserPeakMb, kFiles, kSide, kSide, gBrowserSeconds);
    std::printf("package writer: peak resident %.0f MB (goal under 1536) for %d such PNGs, %.1f s\n",
                gPackagePeakMb, kFiles, gPackageSeconds);
    if (!gIconMs.empty())
        std::printf(
            "icon of 64 entries naming one 2048x2048 PNG: %.1f ms p95, %.1f max; the PNG alone %.1f ms "
            "p95, %.1f max\n",
            BenchStats::P95(gIconMs), BenchStats::Max(gIconMs), BenchStats::P95(gPngMs),
            BenchStats::Max(gPngMs));
    return 0;
}
