// Peak memory of a slide show as the user runs it: the real program, full screen on a 1920 x 1080 X server
// of its own (Xvfb), showing ten 24-megapixel photos in turn with its transitions, beside feh showing the
// same photos full screen for as long. A two-minute show of 3 s slides (40 slides) is driven at twice the
// speed: 1.5 s a slide for one minute. Each program's peak resident size (VmHWM) is printed beside the
// other's (goal: ours at most 1.4 times feh's), with the peak of each half of the run, which stay level when
// the memory a show holds is flat.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "BenchPhotos.h"
#include "platform/core/Paths.h"

namespace {

constexpr int kPhotos = 10;
constexpr int kSlides = 40;    // two minutes of 3 s slides
constexpr int kSlideMs = 1500; // driven at twice the speed
constexpr int kSampleMs = 100;

QStringList PhotoFiles() {
    const QString dir = BenchCacheRoot() + "/show-6000x4000";
    QStringList names;
    for (int i = 0; i < kPhotos; ++i) names << dir + QString("/photo%1.jpg").arg(i, 2, 10, QChar('0'));
    MakePhotosOnce(dir, names, 6000, 4000);
    return names;
}

// A value in kilobytes of /proc/<pid>/status; -1 once the process is gone.
long StatusKb(qint64 pid, const char* key) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

// Processor seconds the process has used so far.
double CpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command's name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

struct TPeaks {
    double whole = 0, firstHalf = 0, secondHalf = 0; // megabytes
    double cpuSeconds = 0;
    QString error;
};

// Runs the program for the show's time, sampling its resident size, then ends it with SIGTERM.
TPeaks Run(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    TPeaks peaks;
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForStarted(30000)) {
        peaks.error = program + QStringLiteral(" did not start");
        return peaks;
    }
    const qint64 pid = process.processId();
    const qint64 showMs = qint64(kSlides) * kSlideMs;
    QElapsedTimer clock;
    clock.start();
    long last = 0;
    while (clock.elapsed() < showMs && process.state() == QProcess::Running) {
        const long rss = StatusKb(pid, "VmRSS:");
        if (rss < 0) break;
        double& half = clock.elapsed() < showMs / 2 ? peaks.firstHalf : peaks.secondHalf;
        half = std::max(half, rss / 1024.0);
        last = std::max(last, StatusKb(pid, "VmHWM:"));
        QThread::msleep(kSampleMs);
    }
    peaks.whole = last / 1024.0;
    peaks.cpuSeconds = CpuSeconds(pid);
    if (process.state() != QProcess::Running) {
        peaks.error = program + QStringLiteral(" ended during the show");
        return peaks;
    }
    ::kill(pid_t(pid), SIGTERM);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(30000);
    }
    return peaks;
}

void BM_ShowPeakMemory(benchmark::State& state) {
    const QString feh = QStandardPaths::findExecutable(QStringLiteral("feh"));
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (feh.isEmpty() || xvfb.isEmpty()) {
        state.SkipWithError("feh and Xvfb are needed (scripts/setup.sh installs them)");
        for (auto _ : state) {
        }
        return;
    }
    const QStringList photos = PhotoFiles();
    for (auto _ : state) {
        QProcess server;
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                            QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray display;
        while (!display.contains('\n') && server.waitForReadyRead(30000))
            display += server.readAllStandardOutput();
        if (!display.contains('\n')) {
            state.SkipWithError("Xvfb gave no display");
            break;
        }
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
            const QString sub = home.filePath(QString::fromLatin1(name));
            QDir().mkpath(sub);
            QFile::setPermissions(sub,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            env.insert(QString::fromLatin1(name), sub);
        }
        const QString folder = QFileInfo(photos.first()).absolutePath();
        const TPeaks ours = Run(Paths::ProgramFolder() + QStringLiteral("quorvane"),
                                {folder, QStringLiteral("/fullscr"), QStringLiteral("/start"),
                                 QStringLiteral("/showdelay=%1").arg(kSlideMs)},
                                env);
        const TPeaks theirs =
            Run(feh,
                QStringList{QStringLiteral("--fullscreen"), QStringLiteral("--slideshow-delay"),
                            QString::number(kSlideMs / 1000.0)} +
                    photos,
                env);
        server.terminate();
        server.waitForFinished(30000);
        if (!ours.error.isEmpty() || !theirs.error.isEmpty()) {
            state.SkipWithError((ours.error + theirs.error).toUtf8().constData());
            break;
        }
        state.counters["ours_MB"] = ours.whole;
        state.counters["feh_MB"] = theirs.whole;
        std::printf("show of %d slides of 3 s (ten 6000 x 4000 photos) at %d ms a slide, 1920 x 1080 full "
                    "screen:\n",
                    kSlides, kSlideMs);
        std::printf("  peak memory: ours %.1f MB, feh %.1f MB; ratio %.2f (goal at most 1.4)\n", ours.whole,
                    theirs.whole, ours.whole / theirs.whole);
        std::printf("  peak resident size by half of the show: ours %.1f MB then %.1f MB, feh %.1f MB then "
                    "%.1f MB (flat: the second no higher than the first)\n",
                    ours.firstHalf, ours.secondHalf, theirs.firstHalf, theirs.secondHalf);
        std::printf("  processor time over the show: ours %.1f s, feh %.1f s\n", ours.cpuSeconds,
                    theirs.cpuSeconds);
        state.SetIterationTime(2.0 * kSlides * kSlideMs / 1000.0);
    }
}

} // namespace

BENCHMARK(BM_ShowPeakMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
