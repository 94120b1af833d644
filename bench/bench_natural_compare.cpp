// Sorting a large folder listing in natural order: the figure is the time to sort 100,000 names.
#include <QStringList>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>

#include "platform/core/NaturalCompare.h"

static QStringList MakeNames(int count) {
    // A fixed seed gives the same names every run.
    std::mt19937 gen(1234);
    const char* stems[] = {"IMG_", "img", "DSC", "Photo ", "holiday-2019-", "scan"};
    QStringList names;
    names.reserve(count);
    // Three draws per name: one of six stems, an unpadded number from 0 to 99999, and the
    // extension's case, so one stem carries numbers of different length, e.g. IMG_7 and IMG_42.
    for (int i = 0; i < count; ++i)
        names.append(QString::fromLatin1(stems[gen() % 6]) + QString::number(gen() % 100000) +
                     (gen() % 2 ? QStringLiteral(".jpg") : QStringLiteral(".JPG")));
    return names;
}

static void BM_NaturalSort100k(benchmark::State& state) {
    const QStringList names = MakeNames(100000);
    for (auto _ : state) {
        // Every pass sorts a fresh unsorted copy; copying is inside the timed loop.
        QStringList copy = names;
        std::sort(copy.begin(), copy.end(),
                  [](const QString& a, const QString& b) { return NaturalCompare(a, b) < 0; });
        benchmark::DoNotOptimize(copy.constData());
    }
}
BENCHMARK(BM_NaturalSort100k)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
