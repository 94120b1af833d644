// Writing an executable slide show: seconds per slide for 50 twelve-megapixel JPEGs against decoding and
// re-encoding the same JPEG with libjpeg-turbo alone, and the copy speed and peak memory for a 200 MB sound.
#include "BenchMemory.h"
#include "platform/core/Paths.h"
#include "platform/image/TImageIO.h"
#include "projects/PackageWriter.h"
#include "show/SettingsStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace {

constexpr int kSlides = 50;
constexpr int kWidth = 4000, kHeight = 3000; // twelve megapixels
constexpr qint64 kSoundBytes = qint64(200) << 20;

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

double gSecondsPerSlide = 0;
double gTurboSeconds = 0;

QString Template() {
    static QString path;
    if (!path.isEmpty()) return path;
    path = Folder().filePath(QStringLiteral("player.sld"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(1 << 20, 'T'));
    return path;
}

// Smooth shading with fine detail, as photos have; each picture a little different.
QString Picture(int i) {
    const QString path = Folder().filePath(QStringLiteral("photo%1.jpg").arg(i));
    if (QFile::exists(path)) return path;
    TIEBitmap b(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        uint32_t* row = b.ScanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t r = uint32_t((x + i * 37) * 255 / (kWidth + kSlides * 37)),
                           g = uint32_t(y * 255 / kHeight), bl = uint32_t(((x ^ y) + i) & 0x3f) + 96;
            row[x] = 0xff000000u | r << 16 | g << 8 | bl;
        }
    }
    TImageIO().SaveToFile(path, b, nullptr, 90);
    return path;
}

void Prepare() {
    if (TempDir.isEmpty()) TempDir = Paths::TempDir();
    Settings = TSettings();
}

// The reference: one JPEG decoded and encoded again by libjpeg-turbo, in the same pixel layout and quality.
void BM_JpegTurboDecodeEncode(benchmark::State& state) {
    const QString path = Picture(0);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray data = f.readAll();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        jpeg_decompress_struct d{};
        jpeg_error_mgr err{};
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(data.constData()),
                     static_cast<unsigned long>(data.size()));
        jpeg_read_header(&d, TRUE);
        d.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&d);
        std::vector<unsigned char> pixels(size_t(d.output_width) * d.output_height * 4);
        while (d.output_scanline < d.output_height) {
            unsigned char* row = pixels.data() + size_t(d.output_scanline) * d.output_width * 4;
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_compress_struct c{};
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        unsigned char* out = nullptr;
        unsigned long outSize = 0;
        jpeg_mem_dest(&c, &out, &outSize);
        c.image_width = d.output_width;
        c.image_height = d.output_height;
        c.input_components = 4;
        c.in_color_space = JCS_EXT_BGRX;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 90, TRUE);
        jpeg_start_compress(&c, TRUE);
        while (c.next_scanline < c.image_height) {
            unsigned char* row = pixels.data() + size_t(c.next_scanline) * c.image_width * 4;
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        jpeg_destroy_decompress(&d);
        std::free(out);
        benchmark::DoNotOptimize(outSize);
        gTurboSeconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(gTurboSeconds);
    }
    state.counters["s_per_picture"] = gTurboSeconds;
}

void BM_PackageOf50TwelveMegapixelJpegs(benchmark::State& state) {
    Prepare();
    TPackageJob job;
    job.TemplatePath = Template();
    job.TargetPath = Folder().filePath(QStringLiteral("show.exe"));
    for (int i = 0; i < kSlides; ++i) job.Rows.push_back({Picture(i), QString(), QStringLiteral("0"), 3000});
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const TPackageResult result = WriteSlidePackage(job);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!result.Ok) state.SkipWithError(result.Error.toUtf8().constData());
        gSecondsPerSlide = seconds / kSlides;
        state.SetIterationTime(seconds);
    }
    QFile::remove(job.TargetPath);
    state.counters["s_per_slide"] = gSecondsPerSlide;
    if (gTurboSeconds > 0) state.counters["ratio_to_turbo"] = gSecondsPerSlide / gTurboSeconds;
    std::printf("seconds per slide: %.3f (libjpeg-turbo decode + encode alone: %.3f, ratio %.2f)\n",
                gSecondsPerSlide, gTurboSeconds, gTurboSeconds > 0 ? gSecondsPerSlide / gTurboSeconds : 0.0);
}

void BM_PackageWith200MbSound(benchmark::State& state) {
    Prepare();
    Settings.SoundEnable = true;
    const QString sound = Folder().filePath(QStringLiteral("music.wav"));
    {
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
        TPackageJob plain = job;
        plain.Sounds.clear();
        QElapsedTimer timer;
        timer.start();
        WriteSlidePackage(plain);
        baseSeconds = timer.nsecsElapsed() / 1e9;
        QFile::remove(plain.TargetPath);
        Settings.SoundEnable = true;
    }
    double mbPerSecond = 0;
    long peakGrowthKb = 0;
    for (auto _ : state) {
        ResetPeakRss();
        const long before = PeakRssKb();
        QElapsedTimer timer;
        timer.start();
        const TPackageResult result = WriteSlidePackage(job);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!result.Ok) state.SkipWithError(result.Error.toUtf8().constData());
        peakGrowthKb = PeakRssKb() - before;
        mbPerSecond = (kSoundBytes / 1048576.0) / std::max(seconds - baseSeconds, 1e-6);
        state.SetIterationTime(seconds);
        QFile::remove(job.TargetPath);
    }
    QFile::remove(sound);
    state.counters["sound_MB_per_s"] = mbPerSecond;
    state.counters["peak_rss_growth_MB"] = peakGrowthKb / 1024.0;
    std::printf("sound copy: %.0f MB/s, peak memory growth %.1f MB for a 200 MB sound\n", mbPerSecond,
                peakGrowthKb / 1024.0);
}

} // namespace

BENCHMARK(BM_PackageWith200MbSound)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegTurboDecodeEncode)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackageOf50TwelveMegapixelJpegs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
