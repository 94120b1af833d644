// Overlay speed: a five-line text overlay with shadow and frame plus a 1000 x 1000 PNG watermark drawn on a
// 24-megapixel picture (goal under 30 ms), and the wrapping of a 2,000-character line (goal under 2 ms).
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "BenchStats.h"

#include "show/Overlays.h"
#include "show/SettingsStore.h"
#include "widgets/TImageVect.h"

namespace {

struct TFixture {
    QTemporaryDir dir;
    TIEBitmap picture{6000, 4000};
    TSettings settings;

    TFixture() {
        picture.Fill(QColor(120, 140, 160));
        QImage logo(1000, 1000, QImage::Format_ARGB32);
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 1000; ++x)
                logo.setPixel(x, y, qRgba(x & 0xff, y & 0xff, (x + y) & 0xff, 200));
        logo.save(dir.filePath("logo.png"));
        settings.txt_str =
            QStringLiteral("{$F}{-}Second line of the overlay{-}Third line{-}Fourth{-}Fifth and last");
        settings.txt_pos = 8;
        settings.txt_shad = true;
        settings.txt_bord = true;
        settings.txt_dynfont = true;
        settings.txt_fsize = 14;
        settings.wmi_i = dir.filePath("logo.png");
        settings.wmi_p = 4;
        settings.wmi_s = 1;
        settings.wmi_t = 180;
    }
};

void BM_OverlayAndWatermark24Mp(benchmark::State& state) {
    TFixture f;
    TBitmapSurface surface(f.picture);
    TImageVect vect(surface);
    const TOverlayPicture shown{f.dir.filePath("holiday.jpg"), {}, 6000, 4000, 0};
    for (auto _ : state) {
        DrawTextOverlay(vect, shown, f.settings);
        DrawImageWatermark(vect, f.settings);
        benchmark::DoNotOptimize(f.picture.Pixel(0, 0));
    }
}
BENCHMARK(BM_OverlayAndWatermark24Mp)->QV_P95_AND_MAX(15)->Unit(benchmark::kMillisecond);

void BM_Wrap2000Characters(benchmark::State& state) {
    QString line;
    while (line.size() < 2000) line += QStringLiteral("words of varied length ");
    line.truncate(2000);
    TIEBitmap picture(1920, 1080);
    TBitmapSurface surface(picture);
    TIEVFont font;
    font.Size = 14;
    const TTextWidth width = [&](const QString& t) { return surface.TextExtent(font, t).width(); };
    for (auto _ : state) benchmark::DoNotOptimize(WrapLines({line}, 1920, width));
}
BENCHMARK(BM_Wrap2000Characters)->QV_P95_AND_MAX(15)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
