// Time to put a slide on a 1920 x 1080 view: decode a JPEG (reduced while decoding) and scale it to fit, for
// 2, 12 and 24 megapixel pictures, stored upright or with EXIF orientation 6 turned on load.
#include "platform/image/TImageIO.h"
#include "platform/image/TImageProc.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>

namespace {

const QSize kView(1920, 1080);

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// An APP1 Exif block with orientation 6, placed right after the start-of-image marker.
QByteArray WithOrientation6(QByteArray jpeg) {
    const QByteArray tiff("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 26);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xff));
    jpeg.insert(2, segment + body);
    return jpeg;
}

// Makes (once) a JPEG of about the given megapixels in 3:2 with smooth shading and fine detail, as photos
// have.
QString Picture(int megapixels, bool rotated) {
    static std::map<std::pair<int, bool>, QString> made;
    const auto key = std::make_pair(megapixels, rotated);
    if (auto it = made.find(key); it != made.end()) return it->second;
    const int h = int(std::lround(std::sqrt(megapixels * 1e6 / 1.5))), w = h * 3 / 2;
    TIEBitmap b(w, h);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = b.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t r = uint32_t(x * 255 / w), g = uint32_t(y * 255 / h),
                           bl = uint32_t((x ^ y) & 0x3f) + 96;
            row[x] = 0xff000000u | r << 16 | g << 8 | bl;
        }
    }
    const QString plain = Folder().path() + QStringLiteral("/%1mp.jpg").arg(megapixels);
    TImageIO io;
    io.SaveToFile(plain, b, nullptr, 90);
    QString path = plain;
    if (rotated) {
        QFile in(plain);
        in.open(QIODevice::ReadOnly);
        path = Folder().path() + QStringLiteral("/%1mp-rotated.jpg").arg(megapixels);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(WithOrientation6(in.readAll()));
    }
    made[key] = path;
    return path;
}

// args: megapixels, rotated (0/1), fitting filter (TResampleFilter).
void BM_SlideLoad(benchmark::State& state) {
    const QString path = Picture(int(state.range(0)), state.range(1) != 0);
    const auto filter = TResampleFilter(state.range(2));
    TImageIO io;
    io.AdjustOrientation = true;
    for (auto _ : state) {
        TIEBitmap loaded, shown;
        QString error;
        if (!io.LoadFromFile(path, loaded, &error, kView, TDecodeBound::FitInside)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        const double scale =
            std::min({1.0, double(kView.width()) / loaded.Width(), double(kView.height()) / loaded.Height()});
        TImageProc::Resample(loaded, shown, std::max(1, int(loaded.Width() * scale)),
                             std::max(1, int(loaded.Height() * scale)), filter);
        benchmark::DoNotOptimize(shown.Image().constBits());
    }
}

// The fit alone, from a full 24 megapixel picture, for each filter the settings offer.
void BM_Resample24MpToView(benchmark::State& state) {
    static const TIEBitmap source = [] {
        TIEBitmap b(6000, 4000);
        for (int y = 0; y < 4000; ++y)
            for (int x = 0; x < 6000; ++x)
                b.SetPixel(x, y, 0xff000000u | uint32_t(x & 0xff) << 16 | uint32_t(y & 0xff));
        return b;
    }();
    const auto filter = TResampleFilter(state.range(0));
    for (auto _ : state) {
        TIEBitmap shown;
        TImageProc::Resample(source, shown, 1620, 1080, filter);
        benchmark::DoNotOptimize(shown.Image().constBits());
    }
}

} // namespace

BENCHMARK(BM_SlideLoad)
    ->ArgNames({"MP", "rotated", "filter"})
    ->ArgsProduct({{2, 12, 24}, {0, 1}, {rfFastLinear, rfLanczos3}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample24MpToView)
    ->ArgName("filter")
    ->Arg(rfNone)
    ->Arg(rfFastLinear)
    ->Arg(rfLanczos3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
