// Offline frame times of the transition effects: every implemented effect prepared with
// PrepareTransitionBitmaps and drawn with CreateTransitionBitmap at 1920x1080 and 3840x2160, 50 increasing
// steps each, drawn as the program draws them (large faces in bands on up to four of the cores it may use;
// `taskset` narrows them). Prints one line per effect (median and maximum milliseconds per frame), then the
// overall median. Google Benchmark runs the per-effect benchmarks when given a --benchmark_filter.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "transitions/EffectsPanZoom.h"
#include "transitions/TImageProcTransitions.h"

namespace {

// The effects that draw their own frames today; QV_BENCH_EFFECTS="1,25" narrows the table.
std::vector<int> ImplementedEffects() {
    std::vector<int> list;
    if (const char* only = std::getenv("QV_BENCH_EFFECTS")) {
        for (const QByteArray& n : QByteArray(only).split(',')) list.push_back(n.toInt());
        return list;
    }
    for (int t = 1; t <= 30; ++t)
        if (t != 6 && t != 8 && t != 10 && t != 12) list.push_back(t);
    for (int t = 219; t <= 222; ++t) list.push_back(t);
    // Wipes, slides and expansions; bars, blinds and random blocks.
    for (int t = 31; t <= 76; ++t) list.push_back(t);
    for (int t = 85; t <= 113; ++t) list.push_back(t);
    for (int t = 119; t <= 132; ++t) list.push_back(t);
    for (int t = 147; t <= 168; ++t) list.push_back(t);
    for (int t : {185, 227, 241}) list.push_back(t);
    // Shape wipes and word effects.
    for (int t : {114, 115, 116, 117, 118, 181, 182, 183}) list.push_back(t);
    for (int t = 192; t <= 214; ++t) list.push_back(t);
    for (int t = 242; t <= 246; ++t) list.push_back(t);
    // Sweeps, diagonals, zigzags, turning shapes, twists, Pacman, page flips and cube rotations.
    for (int t : {6, 8, 10, 12}) list.push_back(t);
    for (int t = 77; t <= 84; ++t) list.push_back(t);
    for (int t = 133; t <= 146; ++t) list.push_back(t);
    for (int t = 169; t <= 180; ++t) list.push_back(t);
    for (int t : {184, 186, 187, 188, 189, 190, 191}) list.push_back(t);
    for (int t = 215; t <= 218; ++t) list.push_back(t);
    for (int t = 223; t <= 240; ++t)
        if (t != 227) list.push_back(t);
    for (int t = 247; t <= 249; ++t) list.push_back(t);
    return list;
}

QImage Picture(int w, int h, int salt) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | uint32_t((x + salt) & 255) << 16 | uint32_t((y * 3 + salt) & 255) << 8 |
                     uint32_t((x ^ y) & 255);
    }
    return img;
}

struct TTimes {
    double Median, Max;
};

// Median and maximum milliseconds of 50 increasing frames of a prepared transition.
TTimes TimeFrames(TImageProcTransitions& proc, TIEBitmap& frame) {
    std::vector<double> ms;
    for (int i = 0; i < 50; ++i) {
        const float percent = float(i * 100.0 / 49);
        const auto t0 = std::chrono::steady_clock::now();
        proc.CreateTransitionBitmap(percent, frame);
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {(ms[24] + ms[25]) / 2, ms.back()};
}

TTimes RenderEffect(int effect, const QImage& start, const QImage& end, bool alternative, TIEBitmap& frame) {
    TImageProcTransitions proc;
    TIETransitionParams params;
    params.AlternativeStyle = alternative;
    TIEBitmap a(start), b(end);
    proc.PrepareTransitionBitmaps(a, &b, TIETransitionType(effect), -1, -1, QColor(Qt::black), rfFastLinear,
                                  &params);
    return TimeFrames(proc, frame);
}

void PrintTable() {
    const QSize sizes[] = {{1920, 1080}, {3840, 2160}};
    for (const QSize& size : sizes) {
        const QImage start = Picture(size.width(), size.height(), 0);
        const QImage end = Picture(size.width(), size.height(), 97);
        std::vector<double> medians;
        // The caller's frame bitmap is reused from effect to effect, as the video maker does.
        TIEBitmap frame;
        std::printf("# %dx%d, 50 frames per effect, milliseconds per frame\n", size.width(), size.height());
        for (int effect : ImplementedEffects()) {
            if (effect == iettPanZoom) continue; // needs a full-size picture: its own table below
            for (bool alternative : {false, true}) {
                const TTimes t = RenderEffect(effect, start, end, alternative, frame);
                medians.push_back(t.Median);
                std::printf("%dx%d effect %3d %-28s %s median %6.2f ms max %6.2f ms\n", size.width(),
                            size.height(), effect, IETransitionList[effect - 1].Name,
                            alternative ? "alt  " : "plain", t.Median, t.Max);
                std::fflush(stdout);
            }
        }
        std::sort(medians.begin(), medians.end());
        if (medians.empty()) continue;
        std::printf("%dx%d overall median %.2f ms\n", size.width(), size.height(),
                    medians[medians.size() / 2]);
    }
}

// The pan-zoom motion over a 6000x4000 picture: presets with the largest and smallest visible rectangles,
// both fast filters, smoothing 96.
TTimes RenderPanZoom(const QImage& full, QSize size, TIEPanZoomType preset, TResampleFilter filter,
                     TIEBitmap& frame) {
    TImageProcTransitions proc;
    QRect startRect, endRect;
    GetPanZoomEffectStartEndRects(size.width(), size.height(), full.width(), full.height(), preset, 20,
                                  startRect, endRect);
    TIEBitmap start(full);
    proc.PrepareTransitionBitmaps(start, nullptr, iettPanZoom, startRect, endRect, true, size.width(),
                                  size.height(), false, QColor(Qt::black), filter, 96, iettLinear);
    return TimeFrames(proc, frame);
}

void PrintPanZoomTable() {
    if (const char* only = std::getenv("QV_BENCH_EFFECTS"))
        if (!QByteArray(only).split(',').contains(QByteArray::number(int(iettPanZoom)))) return;
    const QImage full = Picture(6000, 4000, 31);
    const QSize sizes[] = {{1920, 1080}, {3840, 2160}};
    const TIEPanZoomType presets[] = {iepzPanTopLeftToBottomRight, iepzPanLeftToRightOrTopToBottom,
                                      iepzZoomInToCenter, iepzFullZoomInToCenter, iepzFullZoomOutFromTopLeft};
    for (const QSize& size : sizes) {
        TIEBitmap frame;
        std::printf("# effect 250 over a 6000x4000 picture at %dx%d, smoothing 96, milliseconds per frame\n",
                    size.width(), size.height());
        for (TResampleFilter filter : {rfNone, rfFastLinear})
            for (TIEPanZoomType preset : presets) {
                const TTimes t = RenderPanZoom(full, size, preset, filter, frame);
                std::printf("%dx%d effect 250 %-36s %-12s median %6.2f ms max %6.2f ms\n", size.width(),
                            size.height(), IEPanZoomEffectNames[preset],
                            filter == rfNone ? "rfNone" : "rfFastLinear", t.Median, t.Max);
                std::fflush(stdout);
            }
    }
}

void BM_TransitionFrames1080(benchmark::State& state) {
    const QImage start = Picture(1920, 1080, 0), end = Picture(1920, 1080, 97);
    TIEBitmap frame;
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderEffect(int(state.range(0)), start, end, false, frame));
}

} // namespace

BENCHMARK(BM_TransitionFrames1080)->DenseRange(1, 30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionFrames1080)
    ->DenseRange(31, 76)
    ->DenseRange(85, 113)
    ->DenseRange(119, 132)
    ->DenseRange(147, 168)
    ->Arg(185)
    ->Arg(227)
    ->Arg(241)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The word effects draw text, which needs a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    {
        // The program's windows have loaded the fonts long before a transition runs; do the same here, so
        // the first frame of a word effect does not carry that one-time cost.
        QImage warm(64, 32, QImage::Format_RGB32);
        QPainter painter(&warm);
        painter.setFont(QFont(QStringLiteral("Arial"), 20, QFont::Bold));
        painter.drawText(0, 24, QStringLiteral("A"));
    }
    bool filtered = false;
    for (int i = 1; i < argc; ++i) filtered |= std::strncmp(argv[i], "--benchmark_filter", 18) == 0;
    if (!filtered) {
        PrintTable();
        PrintPanZoomTable();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
