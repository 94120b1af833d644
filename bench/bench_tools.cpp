// The browser's image tools on a 24-megapixel picture: red-eye removal over the whole picture (goal under
// 150 ms; printed also for a picture that is red all over, the worker's worst case); grey, negative and
// equalisation (goal under 300 ms each); Floyd-Steinberg dithering and a half-size fast-linear resample (goal
// under 1000 ms). Each run works on a fresh copy; only the tool is timed.
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <random>

#include "BenchStats.h"

#include "platform/image/TImageProc.h"

namespace {

// A camera-sized photo: mixed tones with grain, so no histogram is flat, and forty red eyes (pupils of 40
// pixels radius) for the red-eye worker to darken; the rest is left alone by it, as most of a photograph is.
TIEBitmap MakePhoto(bool allRed) {
    TIEBitmap b(6000, 4000);
    std::mt19937 random(11);
    for (int y = 0; y < b.Height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(b.Image().scanLine(y));
        for (int x = 0; x < b.Width(); ++x) {
            const int grain = int(random() % 33) - 16;
            const bool eye = (x % 600 - 300) * (x % 600 - 300) + (y % 1000 - 500) * (y % 1000 - 500) < 1600;
            const bool red = allRed || eye;
            const int r = std::clamp((red ? 200 : 60 + x / 40) + grain, 0, 255);
            const int g = std::clamp((red ? 40 : 70 + y / 25) + grain, 0, 255);
            const int bl = std::clamp((red ? 45 : 80 + (x + y) / 60) + grain, 0, 255);
            row[x] = qRgb(r, g, bl);
        }
    }
    return b;
}

const TIEBitmap& Photo() {
    static const TIEBitmap photo = MakePhoto(false);
    return photo;
}

// The worst case for the red-eye worker: every pixel strongly red, each one computed and changed.
const TIEBitmap& AllRed() {
    static const TIEBitmap photo = MakePhoto(true);
    return photo;
}

void TimeTool(benchmark::State& state, const std::function<void(TIEBitmap&)>& tool,
              const TIEBitmap& picture = Photo()) {
    for (auto _ : state) {
        TIEBitmap work = picture;
        work.Image().detach();
        const auto start = std::chrono::steady_clock::now();
        tool(work);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(work.Pixel(0, 0));
        state.SetIterationTime(took.count());
    }
}

void BM_RedEyeWhole24Mp(benchmark::State& state) {
    TimeTool(state, [](TIEBitmap& b) { TImageProc::RemoveRedEyes(b, nullptr); });
}
void BM_RedEyeAllRed24Mp(benchmark::State& state) {
    TimeTool(
        state, [](TIEBitmap& b) { TImageProc::RemoveRedEyes(b, nullptr); }, AllRed());
}
void BM_Grey24Mp(benchmark::State& state) {
    TimeTool(state, [](TIEBitmap& b) { TImageProc::ConvertToGray(b); });
}
void BM_Negative24Mp(benchmark::State& state) {
    TimeTool(state, [](TIEBitmap& b) { TImageProc::Negative(b); });
}
void BM_Equalize24Mp(benchmark::State& state) {
    TimeTool(state, [](TIEBitmap& b) { TImageProc::AutoEqualize(b); });
}
void BM_FloydSteinberg24Mp(benchmark::State& state) {
    TimeTool(state, [](TIEBitmap& b) { TImageProc::ConvertToBWFloydSteinberg(b); });
}
void BM_HalfSizeFastLinear24Mp(benchmark::State& state) {
    TimeTool(state,
             [](TIEBitmap& b) { TImageProc::Resample(b, b, b.Width() / 2, b.Height() / 2, rfFastLinear); });
}

BENCHMARK(BM_RedEyeWhole24Mp)->UseManualTime()->QV_P95_AND_MAX(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedEyeAllRed24Mp)->UseManualTime()->QV_P95_AND_MAX(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grey24Mp)->UseManualTime()->QV_P95_AND_MAX(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Negative24Mp)->UseManualTime()->QV_P95_AND_MAX(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Equalize24Mp)->UseManualTime()->QV_P95_AND_MAX(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloydSteinberg24Mp)->UseManualTime()->QV_P95_AND_MAX(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalfSizeFastLinear24Mp)->UseManualTime()->QV_P95_AND_MAX(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
