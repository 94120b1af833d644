// Rendering a video: ten 12-megapixel JPEGs (two of them portrait) at 1920x1080, 25 fps, 3 s each with a
// one-second cross fade (750 frames), with MJPG and FMP4; against the same video made by an ffmpeg filter
// graph (scale, pad, loop, xfade, fade) and against the encoder alone on the 750 frames already in memory
// (every frame coded, and as the writer codes them: MJPG writes a held slide's packet again instead of coding
// it again); the peak memory of a 40-slide video against a 10-slide one; and every compressor's time per
// frame at 800 x 600. Our video and the encoder alone run in turns, twenty times each; other times are of
// three runs. Each is printed as the best run beside the p95 and the maximum.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <vector>

#include "BenchMemory.h"
#include "BenchStats.h"
#include "platform/core/MemoryBudget.h"

extern "C" {
#include <libavutil/frame.h>
}
#include "platform/core/Paths.h"
#include "platform/image/TImageIO.h"
#include "platform/media/AviWriter.h"
#include "projects/VideoMaker.h"
#include "show/SettingsStore.h"

namespace {

constexpr int kSlides = 10;
constexpr int kRuns = 3;
// Runs of our video and of the encoder alone, taken in turns: enough that the 95th percentile is not the
// slowest run.
constexpr int kPairedRuns = 20;
constexpr int kFrames = 750;

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// Photo-like content: soft gradients and shapes under a little sensor noise; each picture its own.
QString Picture(int i) {
    const QString path = Folder().filePath(QStringLiteral("s%1.jpg").arg(i));
    if (QFile::exists(path)) return path;
    const bool portrait = i == 3 || i == 7;
    const int w = portrait ? 3000 : 4000, h = portrait ? 4000 : 3000;
    TIEBitmap b(w, h);
    uint32_t seed = 2654435761u * uint32_t(i + 1);
    const int cx = w / 3 + i * 97, cy = h / 2 - i * 53;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = b.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 29) - 4;
            const int dx = x - cx, dy = y - cy;
            const int disc = dx * dx + dy * dy < (h / 4) * (h / 4) ? 60 : 0;
            const int r = std::clamp(40 + x * 160 / w + disc + noise, 0, 255);
            const int g = std::clamp(70 + y * 120 / h + noise + i * 8, 0, 255);
            const int bl = std::clamp(200 - (x + y) * 140 / (w + h) - disc / 2 + noise, 0, 255);
            row[x] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(bl);
        }
    }
    TImageIO().SaveToFile(path, b, nullptr, 90);
    return path;
}

TVideoJob Job(const QString& fourcc, int slides) {
    TVideoJob job;
    job.OutputPath = Folder().filePath(QStringLiteral("ours.avi"));
    for (int j = 0; j < slides; ++j) job.Slides.push_back({Picture(j % kSlides), 0, 3.0});
    job.Effects.assign(size_t(slides), 1); // Cross Fade
    job.ResX = 1920;
    job.ResY = 1080;
    job.FrameRate = 25;
    job.DurationMs = 1000;
    job.FourCC = fourcc;
    return job;
}

struct TStats {
    double Best = 0, P95 = 0, Max = 0;
};
// p95 by nearest rank: of three runs it is the slowest.
TStats Stats(const std::vector<double>& seconds) {
    if (seconds.empty()) return {};
    return {*std::min_element(seconds.begin(), seconds.end()), BenchStats::P95(seconds),
            BenchStats::Max(seconds)};
}

std::map<QString, TStats> gOurs, gPeer, gEncoder, gEncoderRepeats;

double RenderOnce(const TVideoJob& job, benchmark::State& state) {
    QElapsedTimer timer;
    timer.start();
    const TVideoResult result = MakeVideo(job);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (result.Outcome != TVideoOutcome::Completed || result.Frames != int(job.Slides.size()) * 75)
        state.SkipWithError("the video was not made");
    return seconds;
}

// The 750 frames of the video, rendered once into memory (a held slide is one frame written many times),
// kept for BM_Video to encode alone; the preparation alone (decoding, scaling, transitions, conversion) is
// timed as it renders them.
std::map<QString, std::vector<std::pair<std::shared_ptr<const TAviFrame>, int64_t>>> gFrames;

void BM_PreparedFrames(benchmark::State& state, const QString& fourcc) {
    if (TempDir.isEmpty()) TempDir = Paths::TempDir();
    const TVideoJob job = Job(fourcc, kSlides);
    TAviWriter probe;
    const QString path = Folder().filePath(QStringLiteral("encoder.avi"));
    QFile::remove(path);
    probe.Open(path, job.ResX, job.ResY, job.FrameRate, fourcc);
    auto& frames = gFrames[fourcc];
    // The pictures are made before any run is timed: the figures are the preparation's alone.
    for (int i = 0; i < kSlides; ++i) Picture(i);
    std::vector<double> prepare;
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = BenchStats::CpuSeconds();
        for (int r = 0; r < kRuns; ++r) {
            frames.clear();
            QElapsedTimer timer;
            timer.start();
            RenderVideoFrames(job, *probe.MakeConverter(), [&](auto frame, int64_t repeat, int) {
                if (frame) frames.emplace_back(std::move(frame), repeat);
                return true;
            });
            prepare.push_back(timer.nsecsElapsed() / 1e9);
        }
        cpu = (BenchStats::CpuSeconds() - cpuBefore) / kRuns;
        state.SetIterationTime(Stats(prepare).Best);
    }
    probe.Close();
    QFile::remove(path);
    const TStats p = Stats(prepare);
    // The first run writes every kept frame into memory the process has never used (each new page costs a
    // fault); later runs reuse what the one before gave back, as a video's frames do.
    std::printf(
        "preparation alone %s (the first run touches fresh memory for the frames it keeps): best %.2f "
        "s, p95 %.2f s, max %.2f s; processor time %.2f s per run\n",
        qPrintable(fourcc), p.Best, p.P95, p.Max, cpu);
}

// Our video against the encoder alone on the frames in memory, in turns, so that both meet the same machine:
// every frame coded, and as the writer codes them.
void BM_Video(benchmark::State& state, const QString& fourcc) {
    const TVideoJob job = Job(fourcc, kSlides);
    const auto& frames = gFrames[fourcc];
    if (frames.empty()) {
        state.SkipWithError("no frames in memory: BM_PreparedFrames runs first");
        return;
    }
    const QString path = Folder().filePath(QStringLiteral("encoder.avi"));
    // A second frame of the same pixels for every held slide: appended alternately with the first, every
    // frame is coded, as an encoder must that cannot repeat a packet.
    std::vector<std::shared_ptr<const TAviFrame>> twins;
    for (const auto& [frame, repeat] : frames) {
        auto twin = std::make_shared<TAviFrame>();
        if (repeat > 1 && av_frame_ref(twin->Frame(), frame->Frame()) < 0) state.SkipWithError("no memory");
        twins.push_back(std::move(twin));
    }
    auto encode = [&](bool everyFrameCoded) {
        QElapsedTimer timer;
        timer.start();
        TAviWriter writer;
        QFile::remove(path);
        writer.Open(path, job.ResX, job.ResY, job.FrameRate, fourcc);
        for (size_t i = 0; i < frames.size(); ++i)
            for (int64_t k = 0; k < frames[i].second; ++k)
                writer.AppendFrame(everyFrameCoded && k % 2 ? *twins[i] : *frames[i].first);
        if (!writer.Close() || writer.FramesWritten() != kFrames) state.SkipWithError("encoding failed");
        return timer.nsecsElapsed() / 1e9;
    };
    // Processor time of each of the three, summed over the runs.
    double cpu[3] = {0, 0, 0};
    auto timed = [&](int which, const auto& run) {
        const double before = BenchStats::CpuSeconds();
        const double seconds = run();
        cpu[which] += BenchStats::CpuSeconds() - before;
        return seconds;
    };
    std::vector<double> ours, every, asWritten;
    for (auto _ : state) {
        for (int r = 0; r < kPairedRuns; ++r) {
            ours.push_back(timed(0, [&] { return RenderOnce(job, state); }));
            every.push_back(timed(1, [&] { return encode(true); }));
            asWritten.push_back(timed(2, [&] { return encode(false); }));
        }
        gOurs[fourcc] = Stats(ours);
        gEncoder[fourcc] = Stats(every);
        gEncoderRepeats[fourcc] = Stats(asWritten);
        state.SetIterationTime(gOurs[fourcc].Best);
    }
    QFile::remove(path);
    twins.clear();
    gFrames.erase(fourcc);
    // The frames kept for the encoder alone go back to the system (the program's policy keeps freed memory
    // otherwise), so that the peak memory measured afterwards is a video's, not theirs.
    malloc_trim(0);
    const TStats o = gOurs[fourcc], s = gEncoder[fourcc], t = gEncoderRepeats[fourcc];
    state.counters["frames_per_s"] = kFrames / o.Best;
    std::printf(
        "video %s: best %.2f s (%.1f frames/s), p95 %.2f s, max %.2f s; processor time %.2f s per run\n",
        qPrintable(fourcc), o.Best, kFrames / o.Best, o.P95, o.Max, cpu[0] / kPairedRuns);
    std::printf("encoder alone %s, all 750 frames coded: best %.2f s, p95 %.2f s, max %.2f s; processor time "
                "%.2f s per run\n",
                qPrintable(fourcc), s.Best, s.P95, s.Max, cpu[1] / kPairedRuns);
    std::printf("encoder alone %s, as the writer codes them (a repeated frame coded once where the encoder "
                "allows): best %.2f s, p95 %.2f s, max %.2f s; processor time %.2f s per run\n",
                qPrintable(fourcc), t.Best, t.P95, t.Max, cpu[2] / kPairedRuns);
}

// The same video made by one ffmpeg filter graph.
void BM_FfmpegPipeline(benchmark::State& state, const QString& fourcc, const QString& encoder,
                       const QString& pixelFormat) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        state.SkipWithError("no ffmpeg");
        return;
    }
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y")};
    QString graph;
    for (int i = 0; i < kSlides; ++i) {
        args << QStringLiteral("-i") << Picture(i);
        graph += QStringLiteral("[%1:v]scale=1920:1080:force_original_aspect_ratio=decrease,"
                                "pad=1920:1080:(ow-iw)/2:(oh-ih)/2,setsar=1,format=%2,"
                                "loop=loop=%3:size=1:start=0,setpts=N/25/TB[v%1];")
                     .arg(i)
                     .arg(pixelFormat)
                     .arg(i == 0 ? 74 : 99);
    }
    graph += QStringLiteral("[v0][v1]xfade=transition=fade:duration=1:offset=2[x1];");
    for (int i = 2; i <= 8; ++i)
        graph += QStringLiteral("[x%1][v%2]xfade=transition=fade:duration=1:offset=%3[x%2];")
                     .arg(i - 1)
                     .arg(i)
                     .arg(3 * i - 1);
    graph += QStringLiteral("[x8][v9]xfade=transition=fade:duration=1:offset=26,fade=t=out:st=29:d=1[out]");
    const QString out = Folder().filePath(QStringLiteral("peer.avi"));
    args << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map") << QStringLiteral("[out]")
         << QStringLiteral("-r") << QStringLiteral("25") << QStringLiteral("-c:v") << encoder
         << QStringLiteral("-q:v") << QStringLiteral("3") << QStringLiteral("-pix_fmt") << pixelFormat << out;
    for (auto _ : state) {
        std::vector<double> runs;
        for (int r = 0; r < kRuns; ++r) {
            QElapsedTimer timer;
            timer.start();
            QProcess process;
            process.start(ffmpeg, args);
            process.waitForFinished(-1);
            runs.push_back(timer.nsecsElapsed() / 1e9);
            if (process.exitCode() != 0) state.SkipWithError(process.readAllStandardError().constData());
        }
        gPeer[fourcc] = Stats(runs);
        state.SetIterationTime(gPeer[fourcc].Best);
    }
    const int frames = ProbeMediaFile(out, true).VideoFrames;
    QFile::remove(out);
    const TStats s = gPeer[fourcc];
    std::printf("ffmpeg pipeline %s/%s: best %.2f s, p95 %.2f s, max %.2f s (%d frames)\n",
                qPrintable(encoder), qPrintable(pixelFormat), s.Best, s.P95, s.Max, frames);
    if (gOurs.count(fourcc) && gEncoder.count(fourcc)) {
        const TStats o = gOurs[fourcc], e = gEncoder[fourcc];
        const TStats t = gEncoderRepeats[fourcc];
        std::printf(
            "%s: ours / ffmpeg pipeline %.2f (goal <= 0.5), ours / encoder alone coding all 750 frames "
            "%.2f (goal <= 1.5); by p95: %.2f and %.2f; ours / encoder alone as the writer codes them "
            "%.2f (p95 %.2f)\n",
            qPrintable(fourcc), o.Best / s.Best, o.Best / e.Best, o.P95 / s.P95, o.P95 / e.P95,
            o.Best / t.Best, o.P95 / t.P95);
        state.counters["ratio_to_pipeline"] = o.Best / s.Best;
        state.counters["ratio_to_encoder"] = o.Best / e.Best;
    }
}

// Peak memory of the 1080p MJPG video with 10 and with 40 slides, three runs of each taken in turn, each from
// what the process held when the run started.
void BM_MemoryFlat(benchmark::State& state) {
    std::vector<double> peaks[2];
    // One video first, so that every measured run starts from what a program that has made a video holds,
    // whatever ran before this benchmark.
    RenderOnce(Job(QStringLiteral("MJPG"), kSlides), state);
    for (auto _ : state) {
        double seconds = 0;
        for (int r = 0; r < kRuns; ++r)
            for (int k = 0; k < 2; ++k) {
                const TVideoJob job = Job(QStringLiteral("MJPG"), k == 0 ? 10 : 40);
                ResetPeakRss();
                seconds += RenderOnce(job, state);
                peaks[k].push_back(PeakRssKb() / 1024.0);
            }
        state.SetIterationTime(seconds);
    }
    QFile::remove(Folder().filePath(QStringLiteral("ours.avi")));
    const TStats ten = Stats(peaks[0]), forty = Stats(peaks[1]);
    state.counters["peak_10_MB"] = ten.Max;
    state.counters["peak_40_MB"] = forty.Max;
    std::printf("peak memory, 1080p MJPG, 10 slides: least %.1f MB, p95 %.1f MB, max %.1f MB (goal < 300)\n",
                ten.Best, ten.P95, ten.Max);
    std::printf("peak memory, 1080p MJPG, 40 slides: least %.1f MB, p95 %.1f MB, max %.1f MB (goal < 300)\n",
                forty.Best, forty.P95, forty.Max);
    std::printf("peak memory growth from 10 to 40 slides: %.1f MB by the maxima, %.1f MB by the least "
                "(goal <= 16)\n",
                forty.Max - ten.Max, forty.Best - ten.Best);
}

// Every compressor on the same frames: a cross fade between two photos at 800 x 600 (each frame differs from
// the one before, as in a transition), the time per frame averaged over a run of frames (a slow compressor's
// run is shorter), and what a 32-second video at 25 frames per second (800 frames) would take.
void BM_CompressorSpeed(benchmark::State& state) {
    constexpr int kWidth = 800, kHeight = 600;
    TIEBitmap a, b;
    PrepareVideoFrame(Picture(0), 0, kWidth, kHeight, false, a);
    PrepareVideoFrame(Picture(3), 0, kWidth, kHeight, false, b);
    const QString path = Folder().filePath(QStringLiteral("speed.avi"));
    for (auto _ : state) {
        double total = 0;
        for (const TVideoCodec& codec : AvailableVideoCodecs()) {
            const bool slow = codec.FourCC == QLatin1String("cvid");
            const int frames = slow ? 4 : 50;
            std::vector<double> perFrame;
            for (int r = 0; r < kRuns; ++r) {
                TAviWriter writer;
                QFile::remove(path);
                if (!writer.Open(path, kWidth, kHeight, 25, codec.FourCC).isEmpty()) {
                    state.SkipWithError("a compressor refused 800 x 600");
                    return;
                }
                const std::unique_ptr<TAviFrameConverter> converter = writer.MakeConverter();
                std::vector<std::shared_ptr<const TAviFrame>> fade;
                for (int f = 0; f < frames; ++f) {
                    TIEBitmap mix(kWidth, kHeight);
                    const int w = 256 * f / frames;
                    for (int y = 0; y < kHeight; ++y) {
                        const uint32_t *pa = a.ScanLine(y), *pb = b.ScanLine(y);
                        uint32_t* d = mix.ScanLine(y);
                        for (int x = 0; x < kWidth; ++x) {
                            uint32_t out = 0xFF000000u;
                            for (int sh : {0, 8, 16})
                                out |= ((((pa[x] >> sh) & 255) * uint32_t(256 - w) +
                                         ((pb[x] >> sh) & 255) * uint32_t(w)) >>
                                        8)
                                       << sh;
                            d[x] = out;
                        }
                    }
                    fade.push_back(converter->Convert(mix));
                }
                QElapsedTimer timer;
                timer.start();
                for (const auto& frame : fade) writer.AppendFrame(*frame);
                if (!writer.Close()) state.SkipWithError("encoding failed");
                perFrame.push_back(timer.nsecsElapsed() / 1e9 / frames);
            }
            const TStats st = Stats(perFrame);
            total += st.Best;
            std::printf("compressor %s: %.3f s a frame at 800 x 600 (p95 %.3f, max %.3f); a 32 s video at 25 "
                        "frames/s: about %.1f min\n",
                        qPrintable(codec.FourCC), st.Best, st.P95, st.Max, st.Best * 800 / 60);
        }
        state.SetIterationTime(total);
    }
    QFile::remove(path);
}

} // namespace

BENCHMARK_CAPTURE(BM_PreparedFrames, MJPG, QStringLiteral("MJPG"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Video, MJPG, QStringLiteral("MJPG"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegPipeline, MJPG, QStringLiteral("MJPG"), QStringLiteral("mjpeg"),
                  QStringLiteral("yuvj420p"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PreparedFrames, FMP4, QStringLiteral("FMP4"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Video, FMP4, QStringLiteral("FMP4"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegPipeline, FMP4, QStringLiteral("FMP4"), QStringLiteral("mpeg4"),
                  QStringLiteral("yuv420p"))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryFlat)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressorSpeed)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The memory policy of the program that makes the videos.
    TMemoryBudget::KeepFreedMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
