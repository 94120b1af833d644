// Contact sheets: a 3 x 5 sheet for a Letter page at 300 dpi from 15 photo-like 4000 x 3000 JPEGs (made
// once in a cache folder), composed and handed to a printer that keeps nothing, as the Print command does;
// prints its milliseconds and the growth of the peak resident memory. Then the print dialog's preview of
// that sheet composed again from the thumbnails it keeps (a margin or gamma changed), and composed the
// first time (nothing kept yet).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <thread>

#include "BenchMemory.h"
#include "BenchPhotos.h"
#include "BenchStats.h"
#include "platform/image/TImageIO.h"
#include "platform/print/PrintJobs.h"

namespace {

constexpr int kPhotos = 15;
// Letter at 300 dpi, and a print dialog's preview view.
const QSize kLetter300(2550, 3300);
const QSize kPreviewView(360, 440);

QStringList PhotoFiles() {
    static const QStringList files = [] {
        const QString dir = BenchCacheRoot() + "/photos-4000x3000";
        QStringList names;
        for (int i = 0; i < kPhotos; ++i) names << dir + QString("/IMG%1.jpg").arg(i, 2, 10, QChar('0'));
        MakePhotosOnce(dir, names, 4000, 3000);
        for (const QString& f : names) {
            QFile file(f); // from the page cache in every run
            if (file.open(QIODevice::ReadOnly)) file.readAll();
        }
        return names;
    }();
    return files;
}

// A Letter page at 300 dpi that takes every page and keeps nothing.
class TNullPrinter : public TPrinter {
public:
    bool Begin(const QString&, QString*) override { return true; }
    bool NewPage(QString*) override { return true; }
    bool SetOrientation(TPageOrientation) override { return true; }
    TPageOrientation Orientation() const override { return TPageOrientation::Portrait; }
    QSize PageSizePx() const override { return kLetter300; }
    int Dpi() const override { return 300; }
    bool Draw(const QImage& image, const QRect&, QString*) override {
        benchmark::DoNotOptimize(image.constBits());
        return true;
    }
    bool End(QString*) override { return true; }
    void Abort() override {}
};

std::vector<double> gSheetMs, gRssMb;

void BM_ContactSheetLetter300(benchmark::State& state) {
    const QStringList files = PhotoFiles();
    for (auto _ : state) {
        ResetPeakRss();
        const long before = PeakRssKb();
        TNullPrinter printer;
        QElapsedTimer timer;
        timer.start();
        const TPrintOutcome outcome = PrintContactSheets(printer, "Thumbnails", files, 3, 5, TPrintLayout());
        const double seconds = timer.nsecsElapsed() * 1e-9;
        state.SetIterationTime(seconds);
        const double grownMb = double(PeakRssKb() - before) / 1024.0;
        gSheetMs.push_back(seconds * 1000);
        gRssMb.push_back(grownMb);
        state.counters["rss_growth_MB"] = grownMb;
        if (outcome.Pages != 1 || !outcome.Unreadable.isEmpty())
            state.SkipWithError("the sheet was not printed");
    }
}

// The preview's sheet as the dialog composes it: at the paper's size in the view, from kept thumbnails.
QImage PreviewOfSheet(TSheetPictures& kept, const QStringList& files) {
    const TPrintLayout layout;
    const TPrintPage page{QRect(QPoint(0, 0), kLetter300), kLetter300, 300};
    const TPreviewGeometry geometry = PreviewGeometry(kPreviewView, page, layout, kLetter300, 300, 300);
    const QImage sheet = ComposeContactSheet(
        kLetter300.scaled(geometry.Printable.size(), Qt::KeepAspectRatio), 3, 5, files, &kept, nullptr);
    return PreviewPrintImage(kPreviewView, page, {sheet, kLetter300, 300, 300}, layout, Qt::lightGray);
}

void BM_PreviewRecomposedFromKeptThumbnails(benchmark::State& state) {
    const QStringList files = PhotoFiles();
    TSheetPictures kept;
    PreviewOfSheet(kept, files);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QImage preview = PreviewOfSheet(kept, files);
        state.SetIterationTime(timer.nsecsElapsed() * 1e-9);
        benchmark::DoNotOptimize(preview.constBits());
    }
}

void BM_PreviewFirstComposition(benchmark::State& state) {
    const QStringList files = PhotoFiles();
    for (auto _ : state) {
        TSheetPictures kept;
        QElapsedTimer timer;
        timer.start();
        const QImage preview = PreviewOfSheet(kept, files);
        state.SetIterationTime(timer.nsecsElapsed() * 1e-9);
        benchmark::DoNotOptimize(preview.constBits());
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PhotoFiles();
    benchmark::RegisterBenchmark("ContactSheet3x5/Letter300dpi/15x4000x3000", BM_ContactSheetLetter300)
        ->UseManualTime()
        ->Iterations(1)
        ->QV_P95_AND_MAX(10)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PreviewSheet/recomposed_from_kept_thumbnails",
                                 BM_PreviewRecomposedFromKeptThumbnails)
        ->UseManualTime()
        ->Iterations(20)
        ->QV_P95_AND_MAX(10)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PreviewSheet/first_composition", BM_PreviewFirstComposition)
        ->UseManualTime()
        ->Iterations(1)
        ->QV_P95_AND_MAX(10)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "contact sheet 3 x 5, Letter at 300 dpi, 15 photos 4000 x 3000: p95 %.0f ms (max %.0f ms), goal "
        "600 ms; peak memory growth p95 %.0f MB (max %.0f MB), goal 100 MB\n",
        BenchStats::P95(gSheetMs), BenchStats::Max(gSheetMs), BenchStats::P95(gRssMb),
        BenchStats::Max(gRssMb));
    return 0;
}
