// The video maker: frames prepared and transitions rendered on a worker thread (the next slides decoded on
// threads of their own) while the calling thread encodes, polls for Esc after every frame and keeps the
// window painting; then the sound step through ffmpeg and the project manager's command.
#include "projects/VideoMaker.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/core/MemoryBudget.h"
#include "platform/core/OwnedTemporaries.h"
#include "platform/core/Paths.h"
#include "platform/core/PlainText.h"
#include "platform/core/SafeReplace.h"
#include "platform/gdi/GdiDraw.h"
#include "platform/image/TImageIO.h"
#include "platform/image/TImageProc.h"
#include "platform/media/AviWriter.h"
#include "projects/LongJob.h"
#include "projects/UnitMakeVideo.h"
#include "projects/UnitProject1.h"
#include "projects/VideoFrames.h"
#include "show/LangChanger.h"
#include "show/MainWindowLink.h"
#include "show/SettingsStore.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "transitions/TImageProcTransitions.h"

std::function<void(int frames)> VideoFrameHook;
std::function<void(int slide)> VideoSlideDecodeHook;
std::function<void(int slide)> VideoDecodeBeginsHook;

namespace {

// Frames waiting between the worker and the encoder (one frame in the encoder's format each): enough to keep
// both busy, few enough that the memory held does not depend on how the two happen to take turns.
constexpr size_t kQueueDepth = 8;
// Slides being decoded or decoded beyond the one on screen: the next one, which the transition ends on, and
// the one after it, decoded while that transition renders. Every decoded slide is a frame-sized picture.
constexpr int kSlidesAhead = 2;
// What is kept of the ffmpeg runs' output.
constexpr qsizetype kOutputTail = 4096;

// What the worker hands the encoder: one frame to write Repeat times, the end of a slide, the end of the
// video, or a failure.
struct TQueued {
    std::shared_ptr<const TAviFrame> Frame;
    int64_t Repeat = 0;
    int SlideDone = -1;
    bool End = false;
    QString Error;
};

class TFrameQueue {
public:
    // Waits while the queue is full; false when the encoder has stopped taking frames.
    bool Push(TQueued item) {
        std::unique_lock lock(fMutex);
        fNotFull.wait(lock, [&] { return fStopped || fItems.size() < kQueueDepth; });
        if (fStopped) return false;
        fItems.push_back(std::move(item));
        fNotEmpty.notify_one();
        return true;
    }
    std::optional<TQueued> Pop(int timeoutMs) {
        std::unique_lock lock(fMutex);
        if (!fNotEmpty.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !fItems.empty(); }))
            return std::nullopt;
        TQueued item = std::move(fItems.front());
        fItems.pop_front();
        fNotFull.notify_one();
        return item;
    }
    void Stop() {
        std::lock_guard lock(fMutex);
        fStopped = true;
        fItems.clear();
        fNotFull.notify_all();
    }
    bool Stopped() {
        std::lock_guard lock(fMutex);
        return fStopped;
    }

private:
    std::mutex fMutex;
    std::condition_variable fNotFull, fNotEmpty;
    std::deque<TQueued> fItems;
    bool fStopped = false;
};

struct TPrepared {
    TIEBitmap Frame;
    bool Ok = false;
};

// Slides decoded on a thread kept for the whole video: a thread per slide would leave an allocator arena
// behind each, and memory would grow with the number of slides.
class TSlidePreparer {
public:
    // Two decodes at a time: the first transition waits for both of its slides. Later the next slide is
    // mostly decoded long before its turn, and a second decode runs only while both are needed soon.
    explicit TSlidePreparer(const TVideoJob& job) : fJob(job) { fPool.setMaxThreadCount(2); }
    ~TSlidePreparer() { fPool.waitForDone(); }

    std::future<TPrepared> Prepare(int j) {
        auto promise = std::make_shared<std::promise<TPrepared>>();
        std::future<TPrepared> future = promise->get_future();
        const TVideoSlide slide = fJob.Slides[size_t(j)];
        const int resX = fJob.ResX, resY = fJob.ResY;
        const bool adjust = fJob.AdjustOrientation;
        fPool.start([promise, slide, resX, resY, adjust, j] {
            try {
                if (VideoDecodeBeginsHook) VideoDecodeBeginsHook(j);
                TPrepared prepared;
                prepared.Ok =
                    PrepareVideoFrame(slide.Path, slide.ImageIndex, resX, resY, adjust, prepared.Frame);
                promise->set_value(std::move(prepared));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        return future;
    }

private:
    const TVideoJob& fJob;
    QThreadPool fPool;
};

// While a video renders, blocks of 2 MB and more are mapped from the system and returned to it when freed,
// unless the program keeps its freed memory in one heap (TMemoryBudget::KeepFreedMemory). Every slide
// allocates and frees pictures of several megabytes on several threads; with the allocator's own rule (its
// mapping threshold rises to the largest block freed) they stay in its arenas, fragmented, and the memory
// held grows with the number of slides. Afterwards the threshold goes to the ceiling the allocator's own rule
// reaches, so the live transitions, which allocate large blocks per frame, keep reusing them, and the video's
// memory goes back to the system when it held more than the process keeps. Less than that stays: the next
// video or picture would touch all of it afresh, which costs more than rendering it.
class TLargeBlocksMapped {
public:
    TLargeBlocksMapped() { mallopt(M_MMAP_THRESHOLD, 2 << 20); }
    ~TLargeBlocksMapped() { mallopt(M_MMAP_THRESHOLD, 32 << 20); }
    TLargeBlocksMapped(const TLargeBlocksMapped&) = delete;
    TLargeBlocksMapped& operator=(const TLargeBlocksMapped&) = delete;
};

// The program's private temporary folder (set at start; made here when a caller runs without the main
// window).
QString TemporaryFolder() {
    return TempDir.isEmpty() ? Paths::TempDir() : TempDir;
}

QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Gives the finished video the output's name, replacing an earlier file in one step.
bool MoveOver(const QString& from, const QString& to, QString& error) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    error = QStringLiteral("Cannot save \"%1\": %2.").arg(to, SystemError());
    QFile::remove(from);
    return false;
}

// The permissions a new file of the user gets (the temporary file was made readable by its owner only).
void GiveUsualPermissions(const QString& path) {
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) mask = mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    ::chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
}

void KeepTail(QByteArray& log, const QByteArray& more) {
    log += more;
    if (log.size() > kOutputTail) log = log.right(kOutputTail);
}

// Runs a program with an argument list, its input the null device, while poll keeps the window painting.
// The exit code, or -1 when it could not start, crashed or was stopped by poll. The program never outlives
// this one: it is killed when poll stops it or this function is left, and by the system when this process
// dies (killed, crashed), so it cannot go on writing files nobody waits for.
int RunAndWait(const QString& program, const QStringList& arguments, const std::function<bool()>& poll,
               QByteArray& log) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        // Between fork and exec: only system calls. A parent that died before the request was made is no
        // longer the parent.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
    });
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(TemporaryFolder());
    process.start();
    if (!process.waitForStarted()) {
        KeepTail(log, process.errorString().toLocal8Bit() + '\n');
        return -1;
    }
    while (!process.waitForFinished(20) && process.state() != QProcess::NotRunning) {
        KeepTail(log, process.readAll());
        if (poll && !poll()) {
            process.kill();
            process.waitForFinished();
            KeepTail(log, process.readAll());
            return -1;
        }
    }
    KeepTail(log, process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// How the sound step ended: the sound is in the output; it could not be added (the silent video is to take
// the output's name); or ffmpeg made a muxed file that is not whole (a full disk), which must replace
// nothing.
enum class TMuxed { Added, NotAdded, Cut };

// The last line ffmpeg printed: with "-loglevel error" every line it prints is an error.
QString LastLine(const QByteArray& output) {
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromLocal8Bit(lines.last().trimmed());
}

// The two ffmpeg runs: the sound cut to the video's length, then muxed with the video into a temporary file
// beside the output, which replaces the output only when ffmpeg succeeded without an error and the file
// holds an audio stream and every frame of the silent video, as long as it. ffmpeg may end with success
// after it could not finish its file ("Error writing trailer ...: No space left on device"): such a file is
// Cut, and why says what ffmpeg said. The temporary files are gone either way.
TMuxed MuxSound(const TVideoJob& job, const QString& video, int frames, const QString& out, qint64 lengthMs,
                const std::function<bool()>& poll, QByteArray& log, QString& why) {
    const QString suffix = QFileInfo(job.Sound).suffix();
    const QString ext = suffix.isEmpty() ? QString() : u'.' + suffix;
    // A MIDI file holds no sound ffmpeg can copy into a video, and a cut to 00:00:00 holds nothing.
    if (job.FfmpegProgram.isEmpty() || ext.compare(QLatin1String(".mid"), Qt::CaseInsensitive) == 0 ||
        lengthMs < 1000)
        return TMuxed::NotAdded;
    const QString t1 = TemporaryFolder() + QStringLiteral("/qvtm_misic_temp1") + ext;
    const QString t2 = TemporaryFolder() + QStringLiteral("/qvtm_misic_temp2") + ext;
    QFile::remove(t1);
    QFile::remove(t2);
    TMuxed outcome = TMuxed::NotAdded;
    if (QFile::copy(job.Sound, t1)) {
        const QString hms = FormatHms(lengthMs / 1000);
        const int cut = RunAndWait(job.FfmpegProgram,
                                   {QStringLiteral("-i"), t1, QStringLiteral("-ss"),
                                    QStringLiteral("00:00:00"), QStringLiteral("-to"), hms,
                                    QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-y"), t2},
                                   poll, log);
        TSafeReplace muxed(out);
        QString replaceError;
        if (cut == 0 && QFileInfo(t2).isFile() && muxed.Open(&replaceError)) {
            // The temporary's name says nothing of its format: "-f avi" does.
            QByteArray said;
            const int mux =
                RunAndWait(job.FfmpegProgram,
                           {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), video,
                            QStringLiteral("-i"), t2, QStringLiteral("-acodec"), QStringLiteral("copy"),
                            QStringLiteral("-vcodec"), QStringLiteral("copy"), QStringLiteral("-f"),
                            QStringLiteral("avi"), QStringLiteral("-y"), muxed.TempPath()},
                           poll, said);
            KeepTail(log, said);
            if (mux == 0) {
                const TMediaFileInfo info = ProbeMediaFile(muxed.TempPath(), true);
                const TMediaFileInfo silent = ProbeMediaFile(video);
                const qint64 frameMs = 1000 / std::max(job.FrameRate, 1) + 1;
                if (!LastLine(said).isEmpty()) {
                    outcome = TMuxed::Cut;
                    why = LastLine(said);
                } else if (info.HasVideo &&
                           (info.VideoFrames != frames || info.DurationMs < silent.DurationMs - frameMs)) {
                    outcome = TMuxed::Cut;
                    why = QStringLiteral("the video with sound holds %1 of its %2 frames")
                              .arg(info.VideoFrames)
                              .arg(frames);
                } else if (info.HasVideo && info.HasAudio && muxed.Commit(&replaceError)) {
                    outcome = TMuxed::Added;
                }
            }
        }
        if (!replaceError.isEmpty()) KeepTail(log, replaceError.toLocal8Bit() + '\n');
    }
    QFile::remove(t1);
    QFile::remove(t2);
    return outcome;
}

} // namespace

bool PrepareVideoFrame(const QString& path, int imageIndex, int resX, int resY, bool adjustOrientation,
                       TIEBitmap& frame, QString* error) {
    resX = std::max(resX, 1);
    resY = std::max(resY, 1);
    const bool quarterTurn = imageIndex == 1 || imageIndex == 3;
    TImageIO io;
    io.AdjustOrientation = adjustOrientation;
    // Made at its size in the frame as it is decoded, when it is larger; on this thread, as the encoder's
    // threads keep the other cores busy.
    io.FitFilter = rfTriangle;
    io.ScaleBeside = false;
    TIEBitmap picture;
    // The bound applies to the picture before the project's turn.
    const QSize bound = quarterTurn ? QSize(resY, resX) : QSize(resX, resY);
    if (!io.LoadFromFile(path, picture, error, bound, TDecodeBound::FitInside) || picture.IsEmpty()) {
        frame.Allocate(resX, resY);
        frame.Fill(Qt::black);
        return false;
    }
    QColor average = TImageProc::CalcAverageRGB(picture, 500);
    average.setAlpha(255);
    if (imageIndex == 1)
        TImageProc::Rotate(picture, -90);
    else if (imageIndex == 3)
        TImageProc::Rotate(picture, 90);
    else if (imageIndex == 2)
        TImageProc::Rotate(picture, 180);

    // Proportions of the picture as stored, not of a reduced decoding (whose sides are rounded up).
    qint64 w = io.Params.OriginalWidth, h = io.Params.OriginalHeight;
    if (w <= 0 || h <= 0) {
        w = picture.Width();
        h = picture.Height();
    } else {
        const bool exifTurned = adjustOrientation && io.Params.EXIF_Orientation >= 5;
        if (exifTurned != quarterTurn) std::swap(w, h);
    }
    int width = resX, height = resY;
    if (w * resY > qint64(resX) * h)
        height = int(std::max<qint64>(1, (qint64(resX) * h * 2 + w) / (2 * w)));
    else
        width = int(std::max<qint64>(1, (qint64(resY) * w * 2 + h) / (2 * h)));
    if (picture.Width() != width || picture.Height() != height)
        TImageProc::Resample(picture, picture, width, height, rfTriangle);
    if (picture.HasAlpha()) picture.Assign(picture.Image().convertToFormat(QImage::Format_RGB32));

    frame.Allocate(resX, resY);
    const QRect shown((resX - width) / 2, (resY - height) / 2, width, height);
    // The average colour around the picture only: the rest is the picture's.
    FillRect(frame, QRect(0, 0, resX, shown.top()), average);
    FillRect(frame, QRect(0, shown.bottom() + 1, resX, resY - shown.bottom() - 1), average);
    FillRect(frame, QRect(0, shown.top(), shown.left(), height), average);
    FillRect(frame, QRect(shown.right() + 1, shown.top(), resX - shown.right() - 1, height), average);
    frame.CopyRect(picture, QRect(0, 0, width, height), shown.left(), shown.top());
    return true;
}

QStringList RenderVideoFrames(const TVideoJob& job, TAviFrameConverter& converter,
                              const TVideoFrameSink& sink) {
    QStringList unreadable;
    const int n = int(job.Slides.size());
    std::vector<double> seconds;
    for (const TVideoSlide& slide : job.Slides) seconds.push_back(slide.Seconds);
    const TVideoSchedule schedule =
        MakeVideoSchedule(seconds, job.FrameRate, job.DurationMs, job.EnableTransition);
    const float d = TransitionSeconds(job.DurationMs);
    auto convert = [&](const TIEBitmap& picture) {
        std::shared_ptr<const TAviFrame> frame = converter.Convert(picture);
        if (!frame) throw std::runtime_error("Out of memory while converting a frame.");
        return frame;
    };
    auto send = [&](std::shared_ptr<const TAviFrame> frame, int64_t repeat) {
        return repeat <= 0 || sink(std::move(frame), repeat, -1);
    };

    TSlidePreparer preparer(job);
    std::deque<std::future<TPrepared>> ahead;
    int launched = 0;
    auto launchUpTo = [&](int last) {
        for (; launched <= last && launched < n; ++launched) {
            if (VideoSlideDecodeHook) VideoSlideDecodeHook(launched);
            ahead.push_back(preparer.Prepare(launched));
        }
    };
    auto next = [&] {
        TPrepared prepared = ahead.front().get();
        ahead.pop_front();
        return prepared;
    };
    TImageProcTransitions processor;
    // The first two slides at once: the first transition needs both.
    launchUpTo(1);
    TPrepared current = n > 0 ? next() : TPrepared();
    // The slide on screen in the writer's format, converted once for its hold and a cross fade from it.
    std::shared_ptr<const TAviFrame> currentCoded;
    for (int j = 0; j < n; ++j) {
        launchUpTo(j + kSlidesAhead);
        const QString& path = job.Slides[size_t(j)].Path;
        if (!current.Ok && !unreadable.contains(path)) unreadable << path;
        const int64_t hold = schedule.Hold[size_t(j)];
        if (hold > 0 && !currentCoded) currentCoded = convert(current.Frame);
        if (!send(currentCoded, hold)) return unreadable;

        TPrepared following;
        if (j + 1 < n) {
            following = next();
        } else {
            following.Frame.Allocate(job.ResX, job.ResY);
            following.Frame.Fill(Qt::black);
            following.Ok = true;
        }
        std::shared_ptr<const TAviFrame> followingCoded;
        if (job.EnableTransition) {
            TTransitionProgress progress(job.FrameRate, d);
            int percent = 0;
            bool more = progress.Next(percent);
            const int effect = j < int(job.Effects.size()) ? job.Effects[size_t(j)] : 1;
            if (more && effect == iettCrossDissolve && converter.BlendsFrames()) {
                // The two slides fade into each other in the writer's format: what the held slides need
                // converted anyway, blended, instead of every faded picture converted.
                if (!currentCoded) currentCoded = convert(current.Frame);
                followingCoded = convert(following.Frame);
                for (; more; more = progress.Next(percent)) {
                    // The ends are the slides themselves: next to the slide's hold, the writer writes the
                    // frame it has just coded again.
                    const int step = TIETransitionEffects::StepAt(float(percent));
                    std::shared_ptr<const TAviFrame> frame =
                        step <= 0      ? currentCoded
                        : step >= 1024 ? followingCoded
                                       : converter.Blend(*currentCoded, *followingCoded, step);
                    if (!frame) throw std::runtime_error("Out of memory while converting a frame.");
                    if (!send(std::move(frame), 1)) return unreadable;
                }
            } else if (more) {
                // The processor scales its pictures in place: it gets shares of its own.
                TIEBitmap start = current.Frame, end = following.Frame;
                processor.PrepareTransitionBitmaps(start, &end, TIETransitionType(effect), job.ResX, job.ResY,
                                                   QColor(), rfFastLinear);
                TIEBitmap frame;
                for (; more; more = progress.Next(percent)) {
                    processor.CreateTransitionBitmap(float(percent), frame);
                    if (!send(convert(frame), 1)) return unreadable;
                }
            }
        } else if (schedule.TransitionFrames > 0) {
            // A cut: the next slide (the last one stays) shows for the transition's time.
            if (j + 1 < n) {
                followingCoded = convert(following.Frame);
                if (!send(followingCoded, schedule.TransitionFrames)) return unreadable;
            } else {
                if (!currentCoded) currentCoded = convert(current.Frame);
                if (!send(currentCoded, schedule.TransitionFrames)) return unreadable;
            }
        }
        if (!sink(nullptr, 0, j)) return unreadable;
        current = std::move(following);
        currentCoded = std::move(followingCoded);
    }
    return unreadable;
}

QString SoundNotAddedText() {
    return QStringLiteral("The sound could not be added; the video was saved without sound.");
}

QString FindFfmpegProgram() {
    const QFileInfo beside(Paths::ProgramFolder() + QStringLiteral("ffmpeg"));
    if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
    const QString found = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    return found.isEmpty() ? QString() : QFileInfo(found).absoluteFilePath();
}

TVideoResult MakeVideo(const TVideoJob& job, const TVideoHooks& hooks) {
    // Declared before the mapping rule: the peak is taken and the memory given back once that rule is
    // restored.
    TJobMemory memory;
    const TLargeBlocksMapped largeBlocksMapped;
    TVideoResult result;
    const QString out = QFileInfo(job.OutputPath).absoluteFilePath();
    const QString folder = QFileInfo(out).absolutePath();
    auto poll = [&] { return !hooks.Poll || hooks.Poll(); };

    // A name of our own beside the output, after this process: an earlier output and unrelated files stay
    // untouched, and what a killed run left there is swept first. The writer writes the file just created
    // through its descriptor, never opening the name again.
    OwnedTemporaries::SweepFolder(folder);
    QString video = OwnedTemporaries::VideoPattern(folder);
    TAviWriter writer;
    {
        const int fd = OwnedTemporaries::CreateFile(video);
        if (fd < 0) {
            result.Error = QStringLiteral("Cannot create a file in \"%1\": %2").arg(folder, SystemError());
            return result;
        }
        GiveUsualPermissions(video);
        result.Error = writer.Open(fd, video, job.ResX, job.ResY, job.FrameRate, job.FourCC);
        ::close(fd);
    }
    if (!result.Error.isEmpty()) {
        QFile::remove(video);
        return result;
    }

    std::vector<double> seconds;
    for (const TVideoSlide& slide : job.Slides) seconds.push_back(slide.Seconds);
    result.VideoLengthMs =
        MakeVideoSchedule(seconds, job.FrameRate, job.DurationMs, job.EnableTransition).VideoLengthMs;
    const int n = int(job.Slides.size());

    TFrameQueue queue;
    std::unique_ptr<TAviFrameConverter> converter = writer.MakeConverter();
    QStringList unreadable;
    std::thread worker;
    if (n > 0)
        worker = std::thread([&] {
            try {
                unreadable =
                    RenderVideoFrames(job, *converter, [&](auto frame, int64_t repeat, int slideDone) {
                        return queue.Push({std::move(frame), repeat, slideDone, false, QString()});
                    });
                queue.Push({nullptr, 0, -1, true, QString()});
            } catch (const std::exception& e) {
                queue.Push({nullptr, 0, -1, false, QString::fromUtf8(e.what())});
            }
        });
    bool aborted = false;
    QString writeError;
    while (n > 0 && !aborted && writeError.isEmpty()) {
        std::optional<TQueued> item = queue.Pop(10);
        if (!item) {
            aborted = !poll();
            continue;
        }
        if (!item->Error.isEmpty()) {
            writeError = item->Error;
            break;
        }
        if (item->End) break;
        for (int64_t r = 0; r < item->Repeat; ++r) {
            if (!writer.AppendFrame(*item->Frame)) {
                writeError = writer.Error();
                break;
            }
            if (hooks.FrameWritten) hooks.FrameWritten(writer.FramesWritten());
            if (!poll()) {
                aborted = true;
                break;
            }
        }
        if (item->SlideDone >= 0) {
            memory.Sample();
            if (hooks.Progress) hooks.Progress(int(100.0 / n * (item->SlideDone + 1)));
        }
    }
    queue.Stop();
    if (worker.joinable()) worker.join();
    result.Unreadable = unreadable;
    result.Frames = writer.FramesWritten();
    result.WrittenMs = qint64(result.Frames) * 1000 / std::max(job.FrameRate, 1);

    const bool closed = writer.Close();
    if (!writeError.isEmpty() || !closed) {
        result.Outcome = TVideoOutcome::WriteFailed;
        result.Error = writeError.isEmpty() ? writer.Error() : writeError;
        QFile::remove(video);
        return result;
    }
    if (!aborted && hooks.Progress) hooks.Progress(100);

    result.SoundAsked = !aborted && !job.Sound.isEmpty();
    if (result.SoundAsked) {
        QByteArray log;
        QString why;
        const TMuxed muxed = MuxSound(job, video, result.Frames, out, result.VideoLengthMs, poll, log, why);
        result.FfmpegOutput = QString::fromLocal8Bit(log);
        if (muxed == TMuxed::Cut) {
            // The disk that could not take the video with sound is no place to go on: the earlier output
            // stays as it was, and nothing of this run is left.
            QFile::remove(video);
            result.Outcome = TVideoOutcome::WriteFailed;
            result.Error = QStringLiteral("ffmpeg could not add the sound: %1").arg(why);
            return result;
        }
        result.SoundAdded = muxed == TMuxed::Added;
    }
    if (result.SoundAdded) {
        QFile::remove(video);
    } else if (!MoveOver(video, out, result.Error)) {
        result.Outcome = TVideoOutcome::WriteFailed;
        return result;
    }
    result.Outcome = aborted ? TVideoOutcome::Aborted : TVideoOutcome::Completed;
    return result;
}

// ---- The project manager's command ----

namespace {

QString VideoOutputPath() {
    QString folder = Settings.FilePath;
    if (!folder.endsWith(u'/')) folder += u'/';
    return QFileInfo(folder + Settings.FileName + QStringLiteral(".avi")).absoluteFilePath();
}

// Settings the dialog cannot produce but a hand-edited settings file can.
QString VideoSettingsProblem() {
    if (Settings.FrameRate < 1 || Settings.FrameRate > 10000) return FrameRateProblemText();
    if (Settings.ResX < 1 || Settings.ResY < 1) return ResolutionProblemText();
    for (const TVideoCodec& codec : AvailableVideoCodecs())
        if (codec.FourCC == Settings.AVICodec) return QString();
    return NoCompressorText();
}

void Tell(TFormProjectNew& form, const QString& text) {
    ProjectMessage(&form, TProjectMessageKind::Information, QApplication::applicationName(), text);
}

void ShowError(TFormProjectNew& form, const QString& text) {
    ProjectMessage(&form, TProjectMessageKind::Error, QApplication::applicationName(), text);
}

int NextEffect() {
    if (Settings.Effect != 0) return Settings.Effect;
    TMainWindowLink* const main = MainWindowLink();
    return main ? main->RandomEffect() : RandomCheckedEffect();
}

// "about 7 min left", rounded up.
QString RemainingText(qint64 ms) {
    const qint64 seconds = (std::max<qint64>(ms, 0) + 999) / 1000;
    if (seconds < 60) return TranslateMessage(QStringLiteral("about %1 s left")).arg(seconds);
    return TranslateMessage(QStringLiteral("about %1 min left")).arg((seconds + 59) / 60);
}

// The video of the project's rows and the settings into out, held still by the long-job guard (Esc stops it).
// With a compressor that takes seconds a frame, the time left is shown beside the progress bar.
TVideoResult RenderProjectVideo(TFormProjectNew& form, const QString& out) {
    std::optional<TLongJobGuard> guard(std::in_place, &form);
    if (!guard->Started()) return TVideoResult();
    TVideoJob job;
    job.OutputPath = out;
    for (const TProjectRow& row : guard->Rows()) {
        double s = 0;
        ReadSecondsText(row.Interval, s);
        job.Slides.push_back({row.Path, row.ImageIndex, std::isfinite(s) ? s : 0.0});
        // Drawn here, on this thread, anew for every transition; the slides' own numbers are not used.
        job.Effects.push_back(NextEffect());
    }
    job.ResX = Settings.ResX;
    job.ResY = Settings.ResY;
    job.FrameRate = Settings.FrameRate;
    job.FourCC = Settings.AVICodec;
    job.DurationMs = Settings.Duration;
    job.EnableTransition = Settings.EnableTransition;
    job.AdjustOrientation = Settings.AdjustOrientation;
    const QStringList sounds = FormSound ? FormSound->SoundList() : QStringList();
    if (!sounds.isEmpty()) {
        job.Sound = sounds.first();
        job.FfmpegProgram = FindFfmpegProgram();
    }

    TVideoHooks hooks;
    hooks.Poll = [&guard] { return guard->Poll(); };
    hooks.Progress = [&form](int percent) { form.ProgressBar1->setValue(percent); };
    bool slow = false;
    for (const TVideoCodec& codec : AvailableVideoCodecs())
        if (codec.FourCC == job.FourCC) slow = codec.Slow;
    std::vector<double> seconds;
    for (const TVideoSlide& slide : job.Slides) seconds.push_back(slide.Seconds);
    const int64_t total =
        MakeVideoSchedule(seconds, job.FrameRate, job.DurationMs, job.EnableTransition).TotalFrames;
    QElapsedTimer clock;
    clock.start();
    hooks.FrameWritten = [&form, &clock, slow, total](int frames) {
        if (slow && frames > 0)
            SetPlainText(form.StatusPanel1, RemainingText(clock.elapsed() * (total - frames) / frames));
        if (VideoFrameHook) VideoFrameHook(frames);
    };
    const TVideoResult result = MakeVideo(job, hooks);
    form.StatusPanel1->clear();
    form.ProgressBar1->setValue(0);
    if (result.Outcome == TVideoOutcome::Completed) guard->SetCompleted();
    return result;
}

// What the user is told after a video was rendered: its failure, or what it lacks, and the question to watch
// it.
void ReportVideo(TFormProjectNew& form, const TVideoResult& result, const QString& out) {
    if (result.Outcome == TVideoOutcome::WriteFailed) {
        ShowError(form, TranslateMessage(QStringLiteral("The video could not be written: ")) + result.Error);
        return;
    }
    if (result.SoundAsked && !result.SoundAdded) Tell(form, TranslateMessage(SoundNotAddedText()));
    if (!result.Unreadable.isEmpty())
        Tell(form, TranslateMessage(QStringLiteral("These pictures could not be read; the video shows black "
                                                   "frames in their place:")) +
                       u'\n' + result.Unreadable.join(u'\n'));
    if (result.Outcome == TVideoOutcome::Aborted) {
        const QString length =
            FormatHms(result.WrittenMs / 1000) + u'.' + QString::number(result.WrittenMs % 1000 / 100);
        Tell(form, TranslateMessage(QStringLiteral("The video was stopped. The saved video is %1 long."))
                       .arg(length));
        return;
    }

    PlayCompletionSound(&form);
    const QString caption = TranslateMessage(QStringLiteral("Process is completed."));
    const QString question = TranslateMessage(QStringLiteral("Would you like to watch the resulting video?"));
    if (ProjectMessage(&form, TProjectMessageKind::Question, caption, question) == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(out));
}

} // namespace

void MakeVideoFromProjectManager(TFormProjectNew& form) {
    if (TLongJobGuard::Running()) return;
    if (form.RowCount() == 0) {
        ShowEmptyProjectMessage(&form);
        return;
    }
    // A video that cannot even be started brings the dialog back, showing what was entered.
    for (;;) {
        {
            TFormMakeVideo dialog(&form);
            LangChangerForMessages()->SetLanguage(Settings.Language);
            LangChangerForMessages()->TranslateForm(&dialog);
            if (dialog.exec() != QDialog::Accepted) return;
        }
        if (const QString problem = VideoSettingsProblem(); !problem.isEmpty()) {
            ShowError(form, TranslateMessage(problem));
            continue;
        }
        const QString out = VideoOutputPath();
        if (QFileInfo::exists(out)) {
            const QString question = TranslateMessage(QStringLiteral("File")) + u' ' + out + u' ' +
                                     TranslateMessage(QStringLiteral("exists")) + QStringLiteral(". \r\n") +
                                     TranslateMessage(QStringLiteral("Do you want to replace it?"));
            if (ProjectMessage(&form, TProjectMessageKind::Question, QApplication::applicationName(),
                               question) != QMessageBox::Yes)
                return;
        }
        const TVideoResult result = RenderProjectVideo(form, out);
        if (result.Outcome == TVideoOutcome::CreateFailed) {
            ShowError(form, TranslateMessage(QStringLiteral("The video cannot be made: ")) + result.Error);
            continue;
        }
        ReportVideo(form, result, out);
        return;
    }
}

void RegisterMakeVideoCommand() {
    RegisterProjectOutput(TProjectOutput::MakeVideo,
                          [](TFormProjectNew& form) { MakeVideoFromProjectManager(form); });
}
