// Offline frame times of the transition effects: every implemented effect prepared with
// PrepareTransitionBitmaps and drawn with CreateTransitionBitmap at 1920x1080 and 3840x2160, 50 increasing
// steps each, single-threaded. Prints one line per effect (median and maximum milliseconds per frame), then
// the overall median. Google Benchmark runs the per-effect benchmarks when given a --benchmark_filter.
#include <benchmark/benchmark.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

TTimes RenderEffect(int effect, const QImage& start, const QImage& end, bool alternative, TIEBitmap& frame) {
    TImageProcTransitions proc;
    TIETransitionParams params;
    params.AlternativeStyle = alternative;
    TIEBitmap a(start), b(end);
    proc.PrepareTransitionBitmaps(a, &b, TIETransitionType(effect), -1, -1, QColor(Qt::black), rfFastLinear,
                                  &params);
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
        std::printf("%dx%d overall median %.2f ms\n", size.width(), size.height(),
                    medians[medians.size() / 2]);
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

int main(int argc, char** argv) {
    bool filtered = false;
    for (int i = 1; i < argc; ++i) filtered |= std::strncmp(argv[i], "--benchmark_filter", 18) == 0;
    if (!filtered) {
        PrintTable();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
