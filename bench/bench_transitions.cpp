// Frame times of the transition effects.
//
// Offline: every effect prepared with PrepareTransitionBitmaps and drawn with CreateTransitionBitmap at
// 1920x1080 and 3840x2160, 50 increasing steps each, drawn as the program draws them (large faces in bands on
// up to four of the cores it may use; `taskset` narrows them). One line per effect and look: median, 95th
// percentile and maximum milliseconds per frame; then the overall median.
//
// Live: 50 consecutive transitions in one image view (offscreen) at each size, as a slide show runs them:
// the time from the snapshot of the old picture to the first frame drawn (the wait for the first 20 ms tick
// left out), and the frames per second each run shows.
//
// QV_BENCH_EFFECTS="1,25" narrows the effects, QV_BENCH_SIZES="3840x2160" the sizes, QV_BENCH_PARTS="live"
// (or "offline", "panzoom") the parts. Google Benchmark runs the per-effect benchmarks when given a
// --benchmark_filter.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchStats.h"
#include "transitions/EffectsPanZoom.h"
#include "transitions/TImageProcTransitions.h"
#include "widgets/TImageView.h"

namespace {

std::vector<int> Effects() {
    std::vector<int> list;
    if (const char* only = std::getenv("QV_BENCH_EFFECTS")) {
        for (const QByteArray& n : QByteArray(only).split(',')) list.push_back(n.toInt());
        return list;
    }
    for (int t = 1; t <= 249; ++t) list.push_back(t);
    return list;
}

std::vector<QSize> Sizes() {
    std::vector<QSize> sizes;
    if (const char* only = std::getenv("QV_BENCH_SIZES")) {
        for (const QByteArray& wh : QByteArray(only).split(',')) {
            const QList<QByteArray> p = wh.split('x');
            if (p.size() == 2) sizes.emplace_back(p[0].toInt(), p[1].toInt());
        }
        return sizes;
    }
    return {{1920, 1080}, {3840, 2160}};
}

bool PartWanted(const char* part) {
    const char* only = std::getenv("QV_BENCH_PARTS");
    return !only || QByteArray(only).split(',').contains(QByteArray(part));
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
    double Median, P95, Max;
};

TTimes Summary(std::vector<double> ms) {
    if (ms.empty()) return {0, 0, 0};
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    const double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    return {median, BenchStats::P95(ms), ms.back()};
}

double MsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Median, 95th percentile and maximum milliseconds of 50 increasing frames of a prepared transition.
TTimes TimeFrames(TImageProcTransitions& proc, TIEBitmap& frame) {
    std::vector<double> ms;
    for (int i = 0; i < 50; ++i) {
        const float percent = float(i * 100.0 / 49);
        const auto t0 = std::chrono::steady_clock::now();
        proc.CreateTransitionBitmap(percent, frame);
        ms.push_back(MsSince(t0));
    }
    return Summary(ms);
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
    for (const QSize& size : Sizes()) {
        const QImage start = Picture(size.width(), size.height(), 0);
        const QImage end = Picture(size.width(), size.height(), 97);
        std::vector<double> medians;
        // The caller's frame bitmap is reused from effect to effect, as the video maker does.
        TIEBitmap frame;
        std::printf("# %dx%d, 50 frames per effect, milliseconds per frame\n", size.width(), size.height());
        for (int effect : Effects()) {
            if (effect < 1 || effect >= iettPanZoom) continue; // the pan-zoom motion: its own table below
            for (bool alternative : {false, true}) {
                const TTimes t = RenderEffect(effect, start, end, alternative, frame);
                medians.push_back(t.Median);
                std::printf("%dx%d effect %3d %-40s %s median %6.2f ms p95 %6.2f ms max %6.2f ms\n",
                            size.width(), size.height(), effect, IETransitionList[effect - 1].Name,
                            alternative ? "alt  " : "plain", t.Median, t.P95, t.Max);
                std::fflush(stdout);
            }
        }
        std::sort(medians.begin(), medians.end());
        if (medians.empty()) continue;
        std::printf("%dx%d overall median %.2f ms\n", size.width(), size.height(),
                    medians[medians.size() / 2]);
    }
}

// A slide show's live transitions in one view: the old picture is snapshot, the next one put in the view,
// and the effect run; the next transition starts when the last one has stopped.
void PrintLiveRuns() {
    constexpr int kRuns = 50, kDuration = 600;
    for (const QSize& size : Sizes()) {
        // Slides are decoded at the size they are shown, so each fills the view.
        const QImage pictures[2] = {Picture(size.width(), size.height(), 0),
                                    Picture(size.width(), size.height(), 97)};
        TImageView view;
        view.resize(size);
        view.SetBackground(Qt::black);
        view.show();
        view.IEBitmap().Assign(pictures[0]);
        view.Update();
        QApplication::processEvents();
        view.SetupTransition();
        TIETransitionEffects& engine = *view.Transition();
        std::printf("# live: %d consecutive transitions of %d ms in one view at %dx%d\n", kRuns, kDuration,
                    size.width(), size.height());
        std::vector<double> firstFrames, rates;
        for (int i = 0; i < kRuns; ++i) {
            const int effect = 1 + 5 * i; // a spread over the whole catalogue
            std::chrono::steady_clock::time_point tick;
            double frameMs = -1;
            int frames = 0;
            QElapsedTimer running;
            QEventLoop loop;
            engine.SetOnTransitionStep([&](int step) {
                if (step == 0 && frames == 0) tick = std::chrono::steady_clock::now();
            });
            engine.SetOnTransitionPaint([&](TIEBitmap&, TIETransitionEffects&, int step) {
                if (frames++ == 0) frameMs = MsSince(tick);
                if (step == 1024) --frames; // the final copy of the new picture is no frame of the run
            });
            engine.SetOnTransitionStop([&] { loop.quit(); });
            const auto t0 = std::chrono::steady_clock::now();
            view.PrepareTransition();
            view.IEBitmap().Assign(pictures[(i + 1) % 2]);
            view.Update();
            view.RunTransition(TIETransitionType(effect), kDuration);
            const double prepareMs = MsSince(t0);
            running.start();
            loop.exec();
            const double seconds = running.nsecsElapsed() / 1e9;
            const double rate = frames / seconds;
            firstFrames.push_back(prepareMs + frameMs);
            rates.push_back(rate);
            std::printf(
                "%dx%d live run %2d effect %3d %-40s first frame %6.2f ms (prepare %6.2f, frame %6.2f) "
                "%5.1f frames/s\n",
                size.width(), size.height(), i + 1, effect, IETransitionList[effect - 1].Name,
                prepareMs + frameMs, prepareMs, frameMs, rate);
            std::fflush(stdout);
        }
        engine.SetOnTransitionStep(nullptr);
        engine.SetOnTransitionPaint(nullptr);
        engine.SetOnTransitionStop(nullptr);
        const TTimes later = Summary(std::vector<double>(firstFrames.begin() + 1, firstFrames.end()));
        const TTimes fps = Summary(rates);
        std::printf("%dx%d live first frame: first run %.2f ms; later runs median %.2f p95 %.2f max %.2f ms "
                    "(goal under 20)\n",
                    size.width(), size.height(), firstFrames.front(), later.Median, later.P95, later.Max);
        std::printf("%dx%d live frames/s: median %.1f, lowest %.1f (goal 49 or more)\n", size.width(),
                    size.height(), fps.Median, *std::min_element(rates.begin(), rates.end()));
        std::fflush(stdout);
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
    const TIEPanZoomType presets[] = {iepzPanTopLeftToBottomRight, iepzPanLeftToRightOrTopToBottom,
                                      iepzZoomInToCenter, iepzFullZoomInToCenter, iepzFullZoomOutFromTopLeft};
    for (const QSize& size : Sizes()) {
        TIEBitmap frame;
        std::printf("# effect 250 over a 6000x4000 picture at %dx%d, smoothing 96, milliseconds per frame\n",
                    size.width(), size.height());
        for (TResampleFilter filter : {rfNone, rfFastLinear})
            for (TIEPanZoomType preset : presets) {
                const TTimes t = RenderPanZoom(full, size, preset, filter, frame);
                std::printf("%dx%d effect 250 %-36s %-12s median %6.2f ms p95 %6.2f ms max %6.2f ms\n",
                            size.width(), size.height(), IEPanZoomEffectNames[preset],
                            filter == rfNone ? "rfNone" : "rfFastLinear", t.Median, t.P95, t.Max);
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
    // The word effects draw text and the live runs show a view, which need an application; no display is
    // needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
        if (PartWanted("offline")) PrintTable();
        if (PartWanted("panzoom")) PrintPanZoomTable();
        if (PartWanted("live")) PrintLiveRuns();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
