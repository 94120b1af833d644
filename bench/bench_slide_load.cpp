// Time to put a slide on the main window's view through the viewer's own load path (read on the slide
// loader's worker, handed back to the window), against Qt's scaled reader (QImageReader with setScaledSize)
// asked for the picture as the view shows it and against "djpeg -scale 1/n" started as a program. Camera-like
// JPEGs of 4000 x 2667 and 6000 x 4000 pixels, baseline and progressive, with film grain, for a 1920 x 1080
// and a 3840 x 2160 view; the pan-on path, whose motion reuses the one decode; and a running show's slide
// change in the real main window, from the tick to its transition's start, the next slide decoded during the
// delay (goal: 20 ms, one frame). The viewer's, Qt's and djpeg's loads of a case run in turns, so that a
// noisy second of the shared machine meets all three. Each figure is the 95th percentile and the maximum over
// the repetitions, beside the processor time and page faults per load; the last lines print our p95 over each
// peer's (goal: 1.1 at most). Pinned to two cores as the other benchmarks are: taskset -c 0,1
// bench_slide_load.
#include "BenchPhotos.h"
#include "BenchStats.h"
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

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <jpeglib.h>
#include <map>
#include <memory>
#include <random>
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

// One load of the photo for the view, by one of the three ways compared; false, with the reason, when it
// failed.
using TLoad = std::function<bool(std::string& error)>;

// The main window's load of a slide, as its display asks for it: read on the slide loader's worker and handed
// back to this thread; with the motion on, also the start frame it cuts from that picture (the motion
// afterwards shows the same picture: one decode per slide). The picture before is let go when the next one
// arrives, as the view lets it go.
TLoad ViewerLoader(const TPhoto& photo, QSize view, bool motion) {
    struct TState {
        TSlideLoader loader;
        TIEBitmap shown;
    };
    auto state = std::make_shared<TState>();
    state->loader.RunInline = false;
    const QString path = PhotoFile(photo);
    const TSettings settings = ViewerSettings(motion);
    const TDecodeRequest request = SlideDecodeRequest(view, QString(), settings);
    return [=](std::string& error) {
        QEventLoop wait;
        TSlidePicture picture;
        state->loader.Start<TSlidePicture>(
            [path, request] { return ReadSlidePicture(path, request, true, true, true); },
            [&](TSlidePicture& result) {
                picture = std::move(result);
                wait.quit();
            });
        if (state->loader.Pending()) wait.exec();
        if (!picture.Ok) {
            error = picture.Error.toStdString();
            return false;
        }
        state->shown = std::move(picture.Bitmap);
        if (motion) {
            TIEBitmap startFrame = state->shown;
            MakeZoomStartFrame(startFrame, float(view.width()) / view.height(), settings.ZoomVal, view);
            benchmark::DoNotOptimize(startFrame.Image().constBits());
        }
        benchmark::DoNotOptimize(state->shown.Image().constBits());
        return true;
    };
}

// Qt's reader asked for the picture as the view shows it.
TLoad QtLoader(const TPhoto& photo, QSize view) {
    const QString path = PhotoFile(photo);
    const QSize size = Fitted(photo, view);
    return [=](std::string& error) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        reader.setScaledSize(size);
        const QImage img = reader.read();
        if (img.isNull()) {
            error = reader.errorString().toStdString();
            return false;
        }
        benchmark::DoNotOptimize(img.constBits());
        return true;
    };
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
TLoad DjpegLoader(const TPhoto& photo, QSize view) {
    const QByteArray djpeg = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("djpeg")));
    const QByteArray path = QFile::encodeName(PhotoFile(photo));
    const QByteArray scale = "1/" + QByteArray::number(PeerScaleDenominator(photo, view));
    return [=](std::string& error) {
        if (djpeg.isEmpty()) {
            error = "djpeg (libjpeg-turbo-progs) is not installed";
            return false;
        }
        const char* argv[] = {djpeg.constData(), "-scale", scale.constData(), "-outfile", "/dev/null",
                              path.constData(),  nullptr};
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            error = "djpeg failed";
            return false;
        }
        return true;
    };
}

// The pan-on path alone: the viewer's load with the motion's start frame.
void PanOnLoad(benchmark::State& state, const TPhoto& photo, QSize view) {
    const TLoad load = ViewerLoader(photo, view, true);
    std::string error;
    // A running program has shown slides before: the first load, which touches its memory for the first
    // time, is not timed.
    load(error);
    const TUsage before = Usage(RUSAGE_SELF);
    for (auto _ : state)
        if (!load(error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    CountUsage(state, RUSAGE_SELF, before);
}

// What one way of loading measured in a case: its times in milliseconds, and its processor time and page
// faults per load.
struct TLoadFigures {
    std::vector<double> ms;
    double cpuMs = 0, faults = 0;
};
constexpr const char* kWays[] = {"viewer", "qt", "djpeg"};
// By case ("4000x2667-baseline/1920x1080"), then by way.
std::map<std::string, std::map<std::string, TLoadFigures>> gLoads;

// The viewer's load beside Qt's reader and djpeg, in turns, so that the three meet the same machine: on a
// shared machine the noise of a second moves a whole run of one of them otherwise. The order turns round
// every repetition, so that none always follows another.
void LoadsInTurns(benchmark::State& state, const TPhoto& photo, QSize view, const std::string& name) {
    const TLoad loads[] = {ViewerLoader(photo, view, false), QtLoader(photo, view), DjpegLoader(photo, view)};
    std::string error;
    // A running program has shown slides before: the first load of each, which touches its memory for the
    // first time, is not timed. djpeg is a new process every time.
    loads[0](error);
    loads[1](error);
    std::map<std::string, TLoadFigures>& figures = gLoads[name];
    for (auto _ : state) {
        for (int r = 0; r < kRepetitions; ++r)
            for (int k = 0; k < 3; ++k) {
                const int way = (r + k) % 3;
                const int who = way == 2 ? RUSAGE_CHILDREN : RUSAGE_SELF;
                TLoadFigures& f = figures[kWays[way]];
                const TUsage before = Usage(who);
                QElapsedTimer timer;
                timer.start();
                if (!loads[way](error)) {
                    state.SkipWithError((std::string(kWays[way]) + ": " + error).c_str());
                    return;
                }
                f.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
                const TUsage after = Usage(who);
                f.cpuMs += (after.cpuMs - before.cpuMs) / kRepetitions;
                f.faults += (after.faults - before.faults) / kRepetitions;
            }
        state.SetIterationTime(BenchStats::P95(figures["viewer"].ms) / 1e3);
    }
    for (const char* way : kWays) {
        const TLoadFigures& f = figures[way];
        state.counters[std::string(way) + "_p95_ms"] = BenchStats::P95(f.ms);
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
    // The show decoded its next slide ahead after the last tick: that decode must not run into the figures
    // taken after this one (a 6000 x 4000 progressive photo takes 0.4 s, eight of the loads timed next).
    if (!TSlideLoader::WaitForDecodes(60000)) state.SkipWithError("a slide decode did not end");
}

std::string ViewName(QSize view) {
    return std::to_string(view.width()) + "x" + std::to_string(view.height());
}

// Prints the benchmarks' rows as usual, and at the end every way's p95 and maximum with its processor time
// and page faults per load, and our p95 over each peer's, for every photo and view.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    TRatioReporter() : ConsoleReporter(OO_Tabular) {}
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nLoads in turns, %d of each: p95 (max), processor time and page faults per load:\n",
                    kRepetitions);
        for (const auto& [name, ways] : gLoads) {
            std::printf("  %s\n", name.c_str());
            for (const auto& [way, f] : ways)
                if (!f.ms.empty())
                    std::printf("    %-7s %6.1f ms (%6.1f)  cpu %6.1f ms  faults %7.0f\n", way.c_str(),
                                BenchStats::P95(f.ms), BenchStats::Max(f.ms), f.cpuMs, f.faults);
        }
        for (const char* peer : {"qt", "djpeg"}) {
            std::printf("\np95 (max) of the viewer's load over %s (goal: at most 1.1 at p95):\n",
                        std::string(peer) == "qt" ? "Qt's scaled reader"
                                                  : "djpeg -scale 1/n, n the largest of 1, 2, 4, 8 that "
                                                    "still covers the view");
            for (const auto& [name, ways] : gLoads) {
                const auto ours = ways.find("viewer"), theirs = ways.find(peer);
                if (ours == ways.end() || theirs == ways.end() || ours->second.ms.empty() ||
                    theirs->second.ms.empty())
                    continue;
                const double a = BenchStats::P95(ours->second.ms), b = BenchStats::P95(theirs->second.ms);
                std::printf("  %-40s %6.1f ms (%6.1f) / %6.1f ms (%6.1f) = %.2fx\n", name.c_str(), a,
                            BenchStats::Max(ours->second.ms), b, BenchStats::Max(theirs->second.ms), a / b);
            }
        }
    }
};

void Register() {
    // The photos are made before any timing starts: writing them must not disturb the first figures.
    for (const TPhoto& photo : kPhotos) PhotoFile(photo);
    auto repeated = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->QV_P95_AND_MAX(kRepetitions);
    };
    // The slide changes first, with the heap as a show leaves it: the peers' loads below leave theirs.
    for (const QSize view : kViews)
        for (const TPhoto& photo : kPhotos)
            repeated(benchmark::RegisterBenchmark(
                ("slide-change/" + photo.Name() + "/" + ViewName(view)).c_str(), SlideChange, photo, view));
    for (const QSize view : kViews)
        for (const TPhoto& photo : kPhotos) {
            const std::string name = photo.Name() + "/" + ViewName(view);
            benchmark::RegisterBenchmark(("loads-in-turns/" + name).c_str(), LoadsInTurns, photo, view, name)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseManualTime();
            if (!photo.progressive)
                repeated(benchmark::RegisterBenchmark(("pan-on/" + name).c_str(), PanOnLoad, photo, view));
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
