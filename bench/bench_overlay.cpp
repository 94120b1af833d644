// Overlay speed: a five-line text overlay with shadow and frame plus a 1000 x 1000 PNG watermark drawn on a
// 24-megapixel picture (goal under 30 ms), the wrapping of a 2,000-character line (goal under 2 ms), and
// overlays far longer than a picture can show, a megabyte of text and 6,000 characters at 500 points, on a
// 24-megapixel picture and on one decoded at view size for it, the megabyte also with shadow and frame (goal
// under 500 ms each).
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "BenchStats.h"

#include "platform/core/MemoryBudget.h"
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

// An overlay text far longer than any picture shows: words, with a line break now and then.
QString LongText(int characters) {
    QString text;
    text.reserve(characters + 64);
    for (int i = 0; text.size() < characters; ++i)
        text +=
            (i % 40 == 39) ? QStringLiteral("paragraph end{-}") : QStringLiteral("words of varied length ");
    text.truncate(characters);
    return text;
}

// characters of text at fontSize points with the stored defaults (font size growing with the picture's
// height, no shadow, no frame), drawn as the main window draws it: on the picture decoded at shown, in units
// of the 6000 x 4000 original.
void DrawHugeOverlay(benchmark::State& state, int characters, int fontSize, QSize shown,
                     bool shadowAndFrame = false) {
    TFixture f;
    f.settings = TSettings();
    f.settings.txt_str = LongText(characters);
    f.settings.txt_fsize = fontSize;
    f.settings.txt_shad = f.settings.txt_bord = shadowAndFrame;
    TIEBitmap picture(shown.width(), shown.height());
    picture.Fill(QColor(120, 140, 160));
    const QSize units = shown == QSize(6000, 4000) ? QSize() : QSize(6000, 4000);
    for (auto _ : state) {
        DrawTextOverlay(picture, f.dir.filePath("holiday.jpg"), {}, f.settings, units);
        benchmark::DoNotOptimize(picture.Pixel(0, 0));
    }
}

void BM_Overlay1MbTextOn24Mp(benchmark::State& state) {
    DrawHugeOverlay(state, 1 << 20, 14, QSize(6000, 4000));
}
BENCHMARK(BM_Overlay1MbTextOn24Mp)->QV_P95_AND_MAX(10)->Unit(benchmark::kMillisecond);

void BM_Overlay1MbTextAtViewSize(benchmark::State& state) {
    DrawHugeOverlay(state, 1 << 20, 14, QSize(1600, 1067));
}
BENCHMARK(BM_Overlay1MbTextAtViewSize)->QV_P95_AND_MAX(10)->Unit(benchmark::kMillisecond);

void BM_Overlay6000CharactersAt500PointsOn24Mp(benchmark::State& state) {
    DrawHugeOverlay(state, 6000, 500, QSize(6000, 4000));
}
BENCHMARK(BM_Overlay6000CharactersAt500PointsOn24Mp)->QV_P95_AND_MAX(10)->Unit(benchmark::kMillisecond);

void BM_Overlay6000CharactersAt500PointsAtViewSize(benchmark::State& state) {
    DrawHugeOverlay(state, 6000, 500, QSize(1600, 1067));
}
BENCHMARK(BM_Overlay6000CharactersAt500PointsAtViewSize)->QV_P95_AND_MAX(10)->Unit(benchmark::kMillisecond);

void BM_Overlay1MbTextWithShadowAndFrameAtViewSize(benchmark::State& state) {
    DrawHugeOverlay(state, 1 << 20, 14, QSize(1600, 1067), true);
}
BENCHMARK(BM_Overlay1MbTextWithShadowAndFrameAtViewSize)->QV_P95_AND_MAX(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The memory policy of the programs that draw overlays.
    TMemoryBudget::KeepFreedMemory();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
