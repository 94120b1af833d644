// Time to put a slide on the main window's view through the viewer's own load path, against Qt's scaled
// reader (QImageReader with setScaledSize) asked for the picture as the view shows it. Camera-like JPEGs of
// 4000 x 2667 and 6000 x 4000 pixels, baseline and progressive, with film grain, for a 1920 x 1080 and a
// 3840 x 2160 view; and the pan-on path, whose motion reuses the one decode. Each figure is the 95th
// percentile and the maximum over the repetitions; the last lines print our p95 over Qt's (goal: 1.1 at
// most).
#include "platform/image/TIEBitmap.h"
#include "platform/image/TImageIO.h"
#include "show/SettingsStore.h"
#include "show/SlideDisplay.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <jpeglib.h>
#include <map>
#include <memory>
#include <random>
#include <string>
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

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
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
    const QString path = Folder().filePath(QString::fromStdString(photo.Name()) + QStringLiteral(".jpg"));
    WriteJpeg(path, GrainyScene(photo.width, photo.height), photo.progressive);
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

// The main window's load of a slide; with the motion on, also the start frame it cuts from that picture (the
// motion afterwards shows the same picture: one decode per slide).
void ViewerLoad(benchmark::State& state, const TPhoto& photo, QSize view, bool motion) {
    const QString path = PhotoFile(photo);
    const TSettings settings = ViewerSettings(motion);
    for (auto _ : state) {
        TIEBitmap picture;
        TIOParams params;
        double scale = 1.0;
        QString error;
        if (!LoadSlideBitmap(path, SlideDecodeRequest(view, QString(), settings), true, picture, params,
                             scale, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        if (motion) {
            TIEBitmap startFrame = picture;
            MakeZoomStartFrame(startFrame, float(view.width()) / view.height(), settings.ZoomVal, view);
            benchmark::DoNotOptimize(startFrame.Image().constBits());
        }
        state.counters["decoded_width"] = picture.Width();
        benchmark::DoNotOptimize(picture.Image().constBits());
    }
}

void QtLoad(benchmark::State& state, const TPhoto& photo, QSize view) {
    const QString path = PhotoFile(photo);
    const QSize size = Fitted(photo, view);
    for (auto _ : state) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        reader.setScaledSize(size);
        const QImage img = reader.read();
        if (img.isNull()) {
            state.SkipWithError(reader.errorString().toStdString().c_str());
            break;
        }
        state.counters["decoded_width"] = img.width();
        benchmark::DoNotOptimize(img.constBits());
    }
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

// Prints the aggregates as usual, and at the end our p95 over Qt's for every photo and view.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    TRatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.aggregate_name == "p95") fP95[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\np95 of the viewer's load over Qt's scaled reader (goal: at most 1.1):\n");
        for (const auto& [name, ours] : fP95) {
            if (name.rfind("viewer/", 0) != 0) continue;
            const auto peer = fP95.find("qt/" + name.substr(7));
            if (peer == fP95.end() || peer->second <= 0) continue;
            std::printf("  %-40s %6.1f ms / %6.1f ms = %.2fx\n", name.substr(7).c_str(), ours, peer->second,
                        ours / peer->second);
        }
    }

private:
    std::map<std::string, double> fP95;
};

void Register() {
    // The photos are made before any timing starts: writing them must not disturb the first figures.
    for (const TPhoto& photo : kPhotos) PhotoFile(photo);
    for (const QSize view : kViews)
        for (const TPhoto& photo : kPhotos) {
            const std::string name = photo.Name() + "/" + ViewName(view);
            auto configure = [](benchmark::internal::Benchmark* b) {
                b->Unit(benchmark::kMillisecond)
                    ->Iterations(1)
                    ->Repetitions(kRepetitions)
                    ->UseRealTime()
                    ->ComputeStatistics("p95", Percentile95)
                    ->ComputeStatistics("max", Maximum)
                    ->ReportAggregatesOnly(true);
            };
            configure(
                benchmark::RegisterBenchmark(("viewer/" + name).c_str(), ViewerLoad, photo, view, false));
            configure(benchmark::RegisterBenchmark(("qt/" + name).c_str(), QtLoad, photo, view));
            if (!photo.progressive)
                configure(
                    benchmark::RegisterBenchmark(("pan-on/" + name).c_str(), ViewerLoad, photo, view, true));
        }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // Qt's image plugins
    benchmark::Initialize(&argc, argv);
    Register();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
