// Time to put a 12 megapixel picture of the formats read through libraries or our own players on a
// 1920 x 1080 view (decoded at the size the view needs where the format allows), and a drawing of an
// enhanced metafile; 95th percentile and maximum of repeated runs.
#include "BenchStats.h"
#include "TestFiles.h"
#include "platform/image/FormatWriters.h"
#include "platform/image/JxrWriter.h"
#include "platform/image/TImageIO.h"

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

// A 4242 x 2828 picture with smooth shading and fine detail, as photos have.
QImage Photo() {
    const int w = 4242, h = 2828;
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = 0xff000000u | uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h) << 8 |
                     (uint32_t((x ^ y) & 0x3f) + 96);
    }
    return image;
}

enum TKind { kWebp, kHeic, kJxr, kDds, kEmf };

// Makes (once) the file of a kind.
QString File(TKind kind) {
    static std::map<TKind, QString> made;
    if (auto it = made.find(kind); it != made.end()) return it->second;
    using namespace FormatWriters;
    static const QImage photo = Photo();
    QString path = Folder().path();
    switch (kind) {
    case kWebp:
        WriteAll(path += "/p.webp", WebpStill(photo, false));
        break;
    case kHeic:
        WriteAll(path += "/p.heic", Heic(photo));
        break;
    case kJxr:
        WriteJxr(path += "/p.jxr", photo);
        break;
    case kDds: {
        QByteArray dds = DdsHeader(photo.width(), photo.height(), 0x40, nullptr, 32, 0xff0000, 0xff00, 0xff);
        dds.append(reinterpret_cast<const char*>(photo.constBits()), photo.sizeInBytes());
        WriteAll(path += "/p.dds", dds);
        break;
    }
    case kEmf: {
        // Two hundred filled rectangles and ellipses over an A4-sized drawing.
        QByteArray records = EmfRecord(37, EmfParams({0x80000008}));
        for (int i = 0; i < 200; ++i) {
            records += EmfRecord(39, EmfParams({1, 0, ColorRef(0xff000000u | uint32_t(i * 97531)), 0})) +
                       EmfRecord(37, EmfParams({1})) +
                       EmfRecord(i % 2 ? 42 : 43, EmfParams({i * 4, i * 3, i * 4 + 300, i * 3 + 200}));
        }
        WriteAll(path += "/p.emf", Emf(1123, 794, records));
        break;
    }
    }
    return made[kind] = path;
}

void BM_PictureToView(benchmark::State& state) {
    const QString path = File(TKind(state.range(0)));
    TImageIO io;
    for (auto _ : state) {
        TIEBitmap loaded;
        QString error;
        if (!io.LoadFromFile(path, loaded, &error, kView, TDecodeBound::FitInside)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(loaded.Image().constBits());
    }
}

} // namespace

// 0 WebP (lossy), 1 HEIC, 2 JPEG XR (through the helper), 3 DDS (uncompressed), 4 EMF (400 shapes).
BENCHMARK(BM_PictureToView)
    ->ArgName("format")
    ->DenseRange(0, 4)
    ->Iterations(1)
    ->QV_P95_AND_MAX(20)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
