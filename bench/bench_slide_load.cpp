// Time to put a slide on the main window's view through the viewer's own load path (read on the slide
// loader's worker, handed back to the window), against Qt's scaled reader (QImageReader with setScaledSize)
// asked for the picture as the view shows it and against "djpeg -scale 1/n" started as a program. Camera-like
// JPEGs of 4000 x 2667 and 6000 x 4000 pixels, baseline and progressive, with film grain, for a 1920 x 1080
// and a 3840 x 2160 view; the pan-on path, whose motion reuses the one decode; and a running show's slide
// change in the real main window, from the tick to its transition's start, the next slide decoded during the
// delay (goal: 20 ms, one frame). Each figure is the 95th percentile and the maximum over the repetitions,
// beside the processor time and page faults per load; the last lines print our p95 over each peer's (goal:
// 1.1 at most). Pinned to two cores as the other benchmarks are: taskset -c 0,1 bench_slide_load.
#include "BenchPhotos.h"
#include "platform/core/Application.h"
#include "platform/core/IniFile.h"
#include "platform/core/MemoryBudget.h"
#include "platform/core/Paths.h"
#include "platform/image/TIEBitmap.h"
#include "platform/image/TImageIO.h"
#include "show/SettingsStore.h"
#include "show/SlideDisplay.h"
#include "show/SlideLoader.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "viewer/Unit1.h"

#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <jpeglib.h>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRepetitions = 20;

struct TPhoto {
    int width, height;
    bool progressive;
    std::string Name() const {
        return std::to_string(width) + "x" + std::to_string(height) +
               (progressive ? "-progressive" : "-baseline");
    }
};
const TPhoto kPhotos[] = {{4000, 2667, false}, {4000, 2667, true}, {6000, 4000, false}, {6000, 4000, true}};
const QSize kViews[] = {QSize(1920, 1080), QSize(3840, 2160)};

// The photos are made once and kept in the benchmarks' cache folder: djpeg reads the same files.
QString Folder() {
    static const QString dir = [] {
        const QString path = BenchCacheRoot() + QStringLiteral("/slide-load");
        QDir().mkpath(path);
        return path;
    }();
    return dir;
}

// A scene of soft light and a few shapes under luminance and colour grain, as a camera sensor gives: the
// grain keeps the coded size and the decoding work of a real photo, which smooth test pictures do not have.
QImage GrainyScene(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    std::mt19937 random(uint32_t(w * 7919 + h));
    std::normal_distribution<float> luma(0.0f, 7.0f), chroma(0.0f, 2.5f);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        const float fy = float(y) / h;
        for (int x = 0; x < w; ++x) {
            const float fx = float(x) / w;
            float r = 70 + 120 * fx * (1 - fy), g = 90 + 80 * fy, b = 150 - 90 * fx;
            const float dx = fx - 0.62f, dy = fy - 0.4f;
            if (dx * dx + dy * dy < 0.02f) r += 60, g += 40;              // a bright disc
            if (fy > 0.7f && std::fmod(fx * 23.0f, 1.0f) < 0.5f) g -= 35; // a fence
            const float n = luma(random);
            auto clamp = [](float v) { return std::clamp(int(v), 0, 255); };
            row[x] = qRgb(clamp(r + n + chroma(random)), clamp(g + n), clamp(b + n + chroma(random)));
        }
    }
    return img;
}

bool WriteJpeg(const QString& path, const QImage& img, bool progressive) {
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out) return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = JDIMENSION(img.width());
    cinfo.image_height = JDIMENSION(img.height());
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 92, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(img.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(out) == 0;
}

QString PhotoFile(const TPhoto& photo) {
    static std::map<std::string, QString> made;
    if (auto it = made.find(photo.Name()); it != made.end()) return it->second;
    const QString path = Folder() + u'/' + QString::fromStdString(photo.Name()) + QStringLiteral(".jpg");
    // Written under a temporary name first, so a run stopped while writing leaves no half photo behind.
    if (!QFile::exists(path)) {
        const QString part = path + QStringLiteral(".part");
        if (WriteJpeg(part, GrainyScene(photo.width, photo.height), photo.progressive))
            QFile::rename(part, path);
    }
    return made[photo.Name()] = path;
}

// The picture fitted into the view, as the screen shows it.
QSize Fitted(const TPhoto& photo, QSize view) {
    return QSize(photo.width, photo.height).scaled(view, Qt::KeepAspectRatio);
}

TSettings ViewerSettings(bool motion) {
    TSettings s;
    s.Reduce = true;
    s.PanoramaMode = false;
    s.ZoomMode = motion;
    s.ZoomIn = motion;
    s.ZoomOut = false;
    s.ZoomVal = 25;
    return s;
}

// Processor time and page faults (first touches of memory) so far, of this process (all its threads) or of
// its ended children: on a busy machine they compare the work itself, which the wall clock does not.
struct TUsage {
    double cpuMs = 0, faults = 0;
};
TUsage Usage(int who) {
    rusage u{};
    getrusage(who, &u);
    return {(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3,
            double(u.ru_minflt + u.ru_majflt)};
}
// Sets the counters cpu_ms and faults to the means per iteration since before.
void CountUsage(benchmark::State& state, int who, const TUsage& before) {
    const TUsage after = Usage(who);
    const double n = std::max<double>(1, double(state.iterations()));
    state.counters["cpu_ms"] = (after.cpuMs - before.cpuMs) / n;
    state.counters["faults"] = (after.faults - before.faults) / n;
}

// True the first time a benchmark of that name runs in this process.
bool WarmUp(const std::string& name) {
    static std::set<std::string> warmed;
    return warmed.insert(name).second;
}

// The main window's load of a slide, as its display asks for it: read on the slide loader's worker and handed
// back to this thread; with the motion on, also the start frame it cuts from that picture (the motion
// afterwards shows the same picture: one decode per slide). The picture before is let go when the next one
// arrives, as the view lets it go.
void ViewerLoad(benchmark::State& state, const TPhoto& photo, QSize view, bool motion) {
    const QString path = PhotoFile(photo);
    const TSettings settings = ViewerSettings(motion);
    const TDecodeRequest request = SlideDecodeRequest(view, QString(), settings);
    TSlideLoader loader;
    loader.RunInline = false;
    TIEBitmap shown;
    auto load = [&] {
        QEventLoop wait;
        TSlidePicture picture;
        loader.Start<TSlidePicture>(
            [path, request] { return ReadSlidePicture(path, request, true, true, true); },
            [&](TSlidePicture& result) {
                picture = std::move(result);
                wait.quit();
            });
        if (loader.Pending()) wait.exec();
        return picture;
    };
    // A running program has shown slides before: the first load of each case, which touches its memory for
    // the first time, is not timed.
    if (WarmUp("viewer" + photo.Name() + std::to_string(view.width()) + (motion ? "motion" : ""))) load();
    const TUsage before = Usage(RUSAGE_SELF);
    for (auto _ : state) {
        TSlidePicture picture = load();
        if (!picture.Ok) {
            state.SkipWithError(picture.Error.toStdString().c_str());
            break;
        }
        shown = std::move(picture.Bitmap);
        if (motion) {
            TIEBitmap startFrame = shown;
            MakeZoomStartFrame(startFrame, float(view.width()) / view.height(), settings.ZoomVal, view);
            benchmark::DoNotOptimize(startFrame.Image().constBits());
        }
        state.counters["decoded_width"] = shown.Width();
        benchmark::DoNotOptimize(shown.Image().constBits());
    }
    CountUsage(state, RUSAGE_SELF, before);
}

// The smallest of libjpeg's power-of-two scales that still covers the fitted picture, as Qt's reader and a
// user of djpeg would pick it.
int PeerScaleDenominator(const TPhoto& photo, QSize view) {
    const QSize fitted = Fitted(photo, view);
    for (int denominator : {8, 4, 2})
        if ((photo.width + denominator - 1) / denominator >= fitted.width() &&
            (photo.height + denominator - 1) / denominator >= fitted.height())
            return denominator;
    return 1;
}

// The peer of the command line: "djpeg -scale 1/n" started as a program, its picture written to /dev/null.
void DjpegLoad(benchmark::State& state, const TPhoto& photo, QSize view) {
    static const QByteArray djpeg =
        QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("djpeg")));
    if (djpeg.isEmpty()) {
        state.SkipWithError("djpeg (libjpeg-turbo-progs) is not installed");
        for (auto _ : state) {
        }
        return;
    }
    const QByteArray path = QFile::encodeName(PhotoFile(photo));
    const QByteArray scale = "1/" + QByteArray::number(PeerScaleDenominator(photo, view));
    const TUsage before = Usage(RUSAGE_CHILDREN);
    for (auto _ : state) {
        const char* argv[] = {djpeg.constData(), "-scale", scale.constData(), "-outfile", "/dev/null",
                              path.constData(),  nullptr};
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("djpeg failed");
            break;
        }
    }
    CountUsage(state, RUSAGE_CHILDREN, before);
}

void QtLoad(benchmark::State& state, const TPhoto& photo, QSize view) {
    const QString path = PhotoFile(photo);
    const QSize size = Fitted(photo, view);
    auto read = [&](QImageReader& reader) {
        reader.setAutoTransform(true);
        reader.setScaledSize(size);
        return reader.read();
    };
    if (WarmUp("qt" + photo.Name() + std::to_string(view.width()))) {
        QImageReader reader(path);
        read(reader);
    }
    for (auto _ : state) {
        QImageReader reader(path);
        const QImage img = read(reader);
        if (img.isNull()) {
            state.SkipWithError(reader.errorString().toStdString().c_str());
            break;
        }
        state.counters["decoded_width"] = img.width();
        benchmark::DoNotOptimize(img.constBits());
    }
}

// A running show's slide change in the main window itself, at the view's size: three copies of the photo
// shown in turn with a cross fade, the show's delay given by the benchmark (each tick comes once the next
// slide is ready, as a delay longer than a decode gives it). The figure is the time from the tick until the
// transition has started and the window's thread is free again (goal: one frame, 20 ms).
void SlideChange(benchmark::State& state, const TPhoto& photo, QSize view) {
    static QTemporaryDir folder;
    const QString dir = folder.filePath(QString::fromStdString(photo.Name()));
    QDir().mkpath(dir);
    for (int i = 0; i < 3; ++i) {
        const QString copy = dir + QStringLiteral("/slide%1.jpg").arg(i);
        if (!QFile::exists(copy)) QFile::copy(PhotoFile(photo), copy);
        // Files that have lain still: nothing is still writing them.
        const timeval hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        utimes(QFile::encodeName(copy).constData(), hourAgo);
    }
    QFile::remove(Paths::SettingsFile());
    TIniFile ini(Paths::SettingsFile());
    ini.WriteString("Options", "Enable Transition", "1");
    ini.WriteString("Options", "Effect", "1"); // cross fade
    ini.WriteString("Options", "Repeat", "1");
    ini.UpdateFile();
    TFormMain main({dir, QStringLiteral("/showdelay=3600000")});
    TFormSound sound(&main);
    FormSound = &sound;
    TFormTransitionList transitions(&main);
    FormTransitionList = &transitions;
    main.show();
    main.resize(main.size() + view - main.ImageView1->size());
    auto settle = [&] {
        QEventLoop loop;
        while (main.SlideLoading() || main.ImageView1->TransitionRunning() ||
               (Settings.Timed && !main.SlideLoader->AheadReady()) || main.ImageView1->size() != view)
            loop.processEvents(QEventLoop::AllEvents, 10);
    };
    settle();
    main.ButtonStartClick();
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        state.ResumeTiming();
        main.Timer1Timer();
        if (!main.ImageView1->TransitionRunning())
            state.SkipWithError("the transition did not start at the tick");
    }
    main.ButtonStartClick();
    main.close();
    FormSound = nullptr;
    FormTransitionList = nullptr;
}

double Percentile95(const std::vector<double>& v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s[size_t(std::max(0.0, std::ceil(0.95 * double(s.size())) - 1))];
}

double Maximum(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

std::string ViewName(QSize view) {
    return std::to_string(view.width()) + "x" + std::to_string(view.height());
}

// Prints the aggregates as usual, and at the end our p95 over each peer's, beside the maxima, for every photo
// and view.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    TRatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "p95") fP95[run.run_name.function_name] = run.GetAdjustedRealTime();
            if (run.aggregate_name == "max") fMax[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* peer : {"qt", "djpeg"}) {
            std::printf("\np95 (max) of the viewer's load over %s (goal: at most 1.1 at p95):\n",
                        std::string(peer) == "qt" ? "Qt's scaled reader"
                                                  : "djpeg -scale 1/n, n the largest of 1, 2, 4, 8 that "
                                                    "still covers the view");
            for (const auto& [name, ours] : fP95) {
                if (name.rfind("viewer/", 0) != 0) continue;
                const std::string key = std::string(peer) + "/" + name.substr(7);
                const auto theirs = fP95.find(key);
                if (theirs == fP95.end() || theirs->second <= 0) continue;
                std::printf("  %-40s %6.1f ms (%6.1f) / %6.1f ms (%6.1f) = %.2fx\n", name.substr(7).c_str(),
                            ours, fMax[name], theirs->second, fMax[key], ours / theirs->second);
            }
        }
    }

private:
    std::map<std::string, double> fP95, fMax;
};

void Register() {
    // The photos are made before any timing starts: writing them must not disturb the first figures.
    for (const TPhoto& photo : kPhotos) PhotoFile(photo);
    auto configure = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(kRepetitions)
            ->UseRealTime()
            ->ComputeStatistics("p95", Percentile95)
            ->ComputeStatistics("max", Maximum)
            ->ReportAggregatesOnly(true);
    };
    // The slide changes first, with the heap as a show leaves it: the peers' loads below leave theirs.
    for (const QSize view : kViews)
        for (const TPhoto& photo : kPhotos)
            configure(benchmark::RegisterBenchmark(
                ("slide-change/" + photo.Name() + "/" + ViewName(view)).c_str(), SlideChange, photo, view));
    for (const QSize view : kViews)
        for (const TPhoto& photo : kPhotos) {
            const std::string name = photo.Name() + "/" + ViewName(view);
            configure(
                benchmark::RegisterBenchmark(("viewer/" + name).c_str(), ViewerLoad, photo, view, false));
            configure(benchmark::RegisterBenchmark(("qt/" + name).c_str(), QtLoad, photo, view));
            configure(benchmark::RegisterBenchmark(("djpeg/" + name).c_str(), DjpegLoad, photo, view));
            if (!photo.progressive)
                configure(
                    benchmark::RegisterBenchmark(("pan-on/" + name).c_str(), ViewerLoad, photo, view, true));
        }
}

} // namespace

int main(int argc, char** argv) {
    // The memory policy of the programs whose load path this times.
    TMemoryBudget::KeepFreedMemory();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The main window's settings and temporaries in folders of this run.
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        const QString sub = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(sub);
        QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, QFile::encodeName(sub));
    }
    qputenv("SDL_AUDIODRIVER", "dummy");
    TApplication app(argc, argv);
    TempDir = Paths::TempDir();
    benchmark::Initialize(&argc, argv);
    Register();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Paths::RemoveTempDir();
    return 0;
}
