// The project manager over a three-level tree of 10,000 empty picture files: "Add all" with sub-folders, and
// "Sort" of the resulting list; prints milliseconds per run.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <unistd.h>

#include "projects/UnitProject1.h"
#include "show/SettingsStore.h"

namespace {
// This matches the tree of 10 × 10 × 100 files, and both benchmarks check RowCount against it.
constexpr int kFiles = 10000;

// The tree is built on the first call only. The static folder keeps it until the program exits.
const QString& Tree() {
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        // 10 folders of 10 folders of 100 files; names numbered out of order so sorting has work to do.
        std::vector<int> numbers(kFiles);
        for (int i = 0; i < kFiles; ++i) numbers[size_t(i)] = i;
        // The fixed seed gives the same order on every run. Each number appears once, so every
        // file name is unique.
        std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
        int n = 0;
        for (int a = 0; a < 10; ++a)
            for (int b = 0; b < 10; ++b) {
                const QString folder = dir.path() + QString("/Trip %1/Day %2").arg(a).arg(b);
                QDir().mkpath(folder);
                for (int c = 0; c < 100; ++c, ++n) {
                    // n cycles the extensions .JPG, .jpg, .png, so mixed case and two formats
                    // appear in every folder.
                    const QString ext = n % 3 == 0 ? ".JPG" : n % 3 == 1 ? ".jpg" : ".png";
                    const QByteArray name = QFile::encodeName(
                        folder + QString("/IMG_%1").arg(numbers[size_t(n)], 5, 10, QChar('0')) + ext);
                    // open with O_CREAT makes an empty file, and the descriptor is closed at once.
                    const int fd = open(name.constData(), O_CREAT | O_WRONLY, 0644);
                    if (fd >= 0) close(fd);
                }
            }
        made = true;
    }
    static const QString path = dir.path();
    return path;
}

// The form is kept global so both benchmarks use one shown window. main resets it before the
// application is destroyed.
std::unique_ptr<TFormProjectNew> gForm;

TFormProjectNew& Form() {
    // Shown, as the user sees it, so the list's own drawing is part of the figure.
    if (!gForm) {
        gForm = std::make_unique<TFormProjectNew>();
        gForm->resize(1200, 800);
        gForm->show();
        // Processing events lets the show and first layout finish before any timing.
        QApplication::processEvents();
    }
    return *gForm;
}

void BM_AddAllSubfolders(benchmark::State& state) {
    Settings.IncludeSubfolders = true;
    TFormProjectNew& form = Form();
    form.ShowFolder(Tree());
    for (auto _ : state) {
        // Emptying the list is outside the timed part, so only Add all is measured.
        state.PauseTiming();
        form.BitBtnRemoveAllClick();
        state.ResumeTiming();
        form.BitBtnAddAllClick();
        if (form.RowCount() != kFiles) state.SkipWithError("wrong count");
    }
}

void BM_SortProjectList(benchmark::State& state) {
    TFormProjectNew& form = Form();
    Settings.IncludeSubfolders = true;
    form.ShowFolder(Tree());
    form.BitBtnRemoveAllClick();
    form.BitBtnAddAllClick();
    QList<TProjectRow> rows = form.Rows();
    for (auto _ : state) {
        state.PauseTiming();
        // rows is shuffled in place from the previous iteration's order, so each iteration sorts a
        // different order, and all runs see the same sequence.
        std::shuffle(rows.begin(), rows.end(), std::mt19937(11));
        form.SetRows(rows);
        state.ResumeTiming();
        form.BitBtnSortingClick();
        if (form.RowCount() != kFiles) state.SkipWithError("wrong count");
    }
}
} // namespace

BENCHMARK(BM_AddAllSubfolders)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SortProjectList)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    // The offscreen platform is used only when the caller has not chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The form is destroyed here, while app still exists, because Qt widgets must not outlive the
    // QApplication.
    gForm.reset();
    return 0;
}
