// Tests of the video slide and animated GIF player: frames in order with their colours, one end event per
// run, damaged files reported, and stopping or closing in any state without late callbacks.
#include "EventWait.h"
#include "TestFiles.h"
#include "TestGif.h"
#include "VideoSlideProbe.h"
#include "platform/media/TVideoSlide.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The two colours of the test videos (first half, second half); their three channels differ.
const QColor kFirst(190, 70, 40);
const QColor kSecond(40, 130, 210);

bool Near(uint32_t pixel, const QColor& colour) {
    const int tolerance = 14;
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

struct TVideoKind {
    const char* name;
    QStringList codec;
};

const TVideoKind kVideoKinds[] = {
    {"clip.mp4", {"-c:v", "mpeg4", "-q:v", "2", "-pix_fmt", "yuv420p"}},
    {"clip.mkv", {"-c:v", "ffv1", "-pix_fmt", "yuv420p"}},
    {"clip.avi", {"-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj420p"}},
};

// GIF fixture: three full 4 x 3 frames in three colours with delays of 50, 10 (shown as 100) and 300 ms.
const int kGifDelays[3] = {5, 1, 30};

QByteArray MakeGif() {
    QByteArray out;
    GifFileType* gif = OpenGifWriter(out);
    for (int frame = 0; frame < 3; ++frame) {
        const std::vector<GifPixelType> pixels(12, GifPixelType(frame));
        PutGifFrame(gif, {DISPOSE_DO_NOT, false, kGifDelays[frame], NO_TRANSPARENT_COLOR}, 0, 0, 4, 3,
                    pixels.data());
    }
    int error = 0;
    EGifCloseFile(gif, &error);
    return out;
}

// Records what a player sends, the way the main window takes it: the sample's centre pixel per frame.
// onFirstFrame runs inside the handler of the first frame, before anything else the player sent later is
// taken, however slowly the test machine runs.
struct TRecorder {
    std::vector<uint32_t> pixels;
    std::vector<int> events;
    int framesWithoutSample = 0;
    std::function<void()> onFirstFrame;

    void Attach(TIEDirectShow& player, QObject* context) {
        QObject::connect(&player, &TIEDirectShow::NewFrame, context, [this, &player] {
            TIEBitmap sample;
            if (!player.GetSample(sample)) {
                ++framesWithoutSample;
                return;
            }
            EXPECT_EQ(sample.Image().format(), QImage::Format_RGB32);
            pixels.push_back(sample.Pixel(sample.Width() / 2, sample.Height() / 2));
            if (pixels.size() == 1 && onFirstFrame) onFirstFrame();
        });
        QObject::connect(&player, &TIEDirectShow::Event, context, [this, &player](int) {
            int code = 0;
            while (player.GetEventCode(code)) events.push_back(code);
        });
    }
};

class VideoSlideTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return fDir.filePath(name); }

    // Records what the player sends, then opens path in it; Connect's result.
    bool Open(TIEDirectShow& player, TRecorder& recorder, const QString& path) {
        recorder.Attach(player, &fContext);
        player.SetFileInput(path);
        return player.Connect();
    }

    // Runs the ffmpeg program with args and returns output, or "" when it is missing or fails.
    static QString RunFfmpeg(QStringList args, const QString& output) {
        const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
        if (ffmpeg.isEmpty()) return {};
        args = QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args;
        args << output;
        QProcess process;
        process.start(ffmpeg, args);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return {};
        return output;
    }

    // A clip of 64 x 48 frames at 10 per second lasting seconds, its first half in kFirst and the rest in
    // kSecond.
    QString MakeVideo(const TVideoKind& kind, int seconds = 1) {
        const int frames = 10 * seconds;
        for (int i = 0; i < frames; ++i) {
            QImage frame(64, 48, QImage::Format_RGB32);
            frame.fill(i < frames / 2 ? kFirst : kSecond);
            if (!frame.save(Path(QString("frame%1.png").arg(i, 2, 10, QChar('0'))))) return {};
        }
        return RunFfmpeg(QStringList{"-framerate", "10", "-i", Path("frame%02d.png")} + kind.codec,
                         Path(kind.name));
    }

    // Plays path in a player of its own to its end: by then a player started on the same file earlier would
    // have sent all its frames and its end, had it not been stopped. Everything already on its way is
    // delivered too.
    void PlayAlongsideToTheEnd(const QString& path) {
        TIEDirectShow reference;
        TRecorder recorder;
        ASSERT_TRUE(Open(reference, recorder, path)) << reference.LastError().toStdString();
        reference.Run();
        ASSERT_TRUE(WaitForEvent([&] { return !recorder.events.empty(); }));
        reference.Disconnect();
        ASSERT_TRUE(DeliverPosted());
    }

    QTemporaryDir fDir;
    QObject fContext;
};

#define REQUIRE_VIDEO(path, kind)                                                                            \
    const QString path = MakeVideo(kind);                                                                    \
    if (path.isEmpty()) GTEST_SKIP() << "ffmpeg is not available to make the test video"

TEST_F(VideoSlideTest, VideoSlide_PlaysFramesInOrderWithTheirColoursAndEndsOncePerRun) {
    for (const TVideoKind& kind : kVideoKinds) {
        SCOPED_TRACE(kind.name);
        // A player passes over frames it could not show in time: on a busy machine the first second of a
        // run may go unseen, and the first colour lasts longer than that.
        const QString path = MakeVideo(kind, 3);
        if (path.isEmpty()) GTEST_SKIP() << "ffmpeg is not available to make the test video";
        TIEDirectShow player;
        player.SetFileInput(path);
        player.SetEnableSampleGrabber(true);
        player.SetRenderAudio(true); // the test machine has no audio output: the player must cope
        ASSERT_TRUE(player.Connect()) << player.LastError().toStdString();
        EXPECT_TRUE(player.GraphCreated());
        EXPECT_EQ(player.State(), TDShowState::Stopped);
        EXPECT_NEAR(double(player.Duration()), 3000.0, 150.0);

        TRecorder recorder;
        recorder.Attach(player, &fContext);
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            recorder.pixels.clear();
            player.Run();
            EXPECT_EQ(player.State(), TDShowState::Running);
            ASSERT_TRUE(WaitForEvent([&] { return int(recorder.events.size()) == run; }));
            ASSERT_TRUE(DeliverPosted());
            EXPECT_EQ(recorder.events, std::vector<int>(size_t(run), DShowEventComplete));
            EXPECT_EQ(recorder.framesWithoutSample, 0);

            // Every frame is one of the two colours, the first colour comes first and the second last.
            ASSERT_GE(recorder.pixels.size(), 2u);
            EXPECT_TRUE(Near(recorder.pixels.front(), kFirst)) << std::hex << recorder.pixels.front();
            EXPECT_TRUE(Near(recorder.pixels.back(), kSecond)) << std::hex << recorder.pixels.back();
            bool second = false;
            for (uint32_t pixel : recorder.pixels) {
                EXPECT_TRUE(Near(pixel, kFirst) || Near(pixel, kSecond)) << std::hex << pixel;
                if (Near(pixel, kSecond)) second = true;
                EXPECT_FALSE(second && Near(pixel, kFirst)) << "the first colour came back";
            }
            player.Stop();
        }
        player.Disconnect();
        EXPECT_FALSE(player.GraphCreated());
        TIEBitmap sample;
        EXPECT_FALSE(player.GetSample(sample));
    }
}

TEST_F(VideoSlideTest, VideoSlide_StalledPlayerIsReplacedAndPlaysOnFromWhereItStood) {
    REQUIRE_VIDEO(path, kVideoKinds[0]);
    TIEDirectShow player;
    TRecorder recorder;
    ASSERT_TRUE(Open(player, recorder, path)) << player.LastError().toStdString();
    // Stalls at the first frame, and again at the first frame of the new player.
    recorder.onFirstFrame = [&] { TVideoSlideProbe::Stall(player); };
    QObject::connect(&player, &TIEDirectShow::NewFrame, &fContext, [&] {
        if (recorder.pixels.size() == 3) TVideoSlideProbe::Stall(player);
    });
    player.Run();
    ASSERT_TRUE(WaitForEvent([&] { return !recorder.events.empty(); }));
    ASSERT_TRUE(DeliverPosted());
    EXPECT_EQ(recorder.events, std::vector<int>{DShowEventComplete});
    EXPECT_TRUE(player.LastError().isEmpty()) << player.LastError().toStdString();
    ASSERT_GE(recorder.pixels.size(), 4u);
    EXPECT_TRUE(Near(recorder.pixels.front(), kFirst)) << std::hex << recorder.pixels.front();
    EXPECT_TRUE(Near(recorder.pixels.back(), kSecond)) << std::hex << recorder.pixels.back();
}

TEST_F(VideoSlideTest, VideoSlide_PlayerThatKeepsStallingOrCannotBeOpenedAgainEndsTheRunWithTheReason) {
    REQUIRE_VIDEO(path, kVideoKinds[0]);
    for (const bool removeFile : {false, true}) {
        SCOPED_TRACE(removeFile ? "file gone" : "stalls on");
        TIEDirectShow player;
        TRecorder recorder;
        ASSERT_TRUE(Open(player, recorder, path)) << player.LastError().toStdString();
        recorder.onFirstFrame = [&] {
            if (removeFile) {
                ASSERT_TRUE(QFile::remove(path));
            }
            for (int stall = 0; stall < 3 && recorder.events.empty(); ++stall)
                TVideoSlideProbe::Stall(player);
        };
        player.Run();
        ASSERT_TRUE(WaitForEvent([&] { return !recorder.events.empty(); }));
        EXPECT_TRUE(player.LastError().contains(path)) << player.LastError().toStdString();
        // Pause, resume, stop and run again on a player that may have no file any more: nothing breaks,
        // and the new run ends too, from the event loop.
        player.Pause();
        player.Run();
        player.Stop();
        player.Run();
        EXPECT_EQ(recorder.events.size(), 1u) << "an end must not come from inside Run";
        ASSERT_TRUE(WaitForEvent([&] { return recorder.events.size() == 2; }));
        ASSERT_TRUE(DeliverPosted());
        EXPECT_EQ(recorder.events, std::vector<int>(2, DShowEventComplete));
        player.Stop();
        player.Disconnect();
    }
}

TEST_F(VideoSlideTest, VideoSlide_PauseLongerThanTheStallWindowThenRunPlaysOnToTheEnd) {
    REQUIRE_VIDEO(path, kVideoKinds[0]);
    TIEDirectShow player;
    TRecorder recorder;
    ASSERT_TRUE(Open(player, recorder, path)) << player.LastError().toStdString();
    recorder.onFirstFrame = [&] { player.Pause(); };
    player.Run();
    ASSERT_TRUE(WaitForEvent([&] { return !recorder.pixels.empty(); }));
    EXPECT_EQ(player.State(), TDShowState::Paused);
    // A pause is no stall, nor is the stillness it leaves behind when play goes on. The pause lasts longer
    // than the watch's window on the clock (on a slow machine it lasts longer still, which is the same case).
    QElapsedTimer paused;
    paused.start();
    ASSERT_TRUE(WaitForEvent([&] { return paused.elapsed() > TPlaybackWatch::kWindowMs + 600; }));
    EXPECT_TRUE(recorder.events.empty());
    player.Run();
    ASSERT_TRUE(WaitForEvent([&] { return !recorder.events.empty(); }));
    EXPECT_TRUE(player.LastError().isEmpty()) << player.LastError().toStdString();
    EXPECT_EQ(recorder.events, std::vector<int>{DShowEventComplete});
    EXPECT_TRUE(Near(recorder.pixels.back(), kSecond)) << std::hex << recorder.pixels.back();
}

TEST_F(VideoSlideTest, VideoSlide_EndHandlerMayStopDisconnectAndStartAgain) {
    REQUIRE_VIDEO(path, kVideoKinds[0]);
    TIEDirectShow player;
    player.SetFileInput(path);
    int ends = 0;
    // As the main window does: at the end of the stream stop and close; here the first end also opens
    // the file again and plays it once more from inside the handler.
    QObject::connect(&player, &TIEDirectShow::Event, &fContext, [&](int) {
        int code = 0;
        while (player.GetEventCode(code)) {
            if (code != DShowEventComplete) continue;
            ++ends;
            player.Stop();
            player.Disconnect();
            if (ends == 1 && player.Connect()) player.Run();
        }
    });
    ASSERT_TRUE(player.Connect()) << player.LastError().toStdString();
    player.Run();
    ASSERT_TRUE(WaitForEvent([&] { return ends == 2; }));
    ASSERT_TRUE(DeliverPosted());
    EXPECT_EQ(ends, 2);
    EXPECT_FALSE(player.GraphCreated());
}

TEST_F(VideoSlideTest, VideoSlide_FileThatCannotBePlayedIsAnError) {
    REQUIRE_VIDEO(good, kVideoKinds[0]);
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    ASSERT_TRUE(WriteAll(Path("cut.mp4"), whole.left(whole.size() / 3)));
    ASSERT_TRUE(WriteAll(Path("text.mkv"), QByteArray("this is not a video at all\n").repeated(40)));
    ASSERT_TRUE(WriteAll(Path("empty.avi"), QByteArray()));
    ASSERT_TRUE(WriteAll(Path("cut.gif"), MakeGif().left(20)));
    // Sound only, and no sound to be played: nothing would ever end it.
    const QString sound = RunFfmpeg({"-f", "lavfi", "-i", "sine=d=1", "-c:a", "aac"}, Path("sound.mp4"));
    ASSERT_FALSE(sound.isEmpty());

    for (const QString& path : {Path("cut.mp4"), Path("text.mkv"), Path("empty.avi"), Path("cut.gif"), sound,
                                Path("missing.mp4"), QString()}) {
        SCOPED_TRACE(path.toStdString());
        TIEDirectShow player;
        TRecorder recorder;
        recorder.Attach(player, &fContext);
        player.SetFileInput(path);
        player.SetRenderAudio(false);
        EXPECT_FALSE(player.Connect());
        EXPECT_FALSE(player.LastError().isEmpty());
        EXPECT_FALSE(player.GraphCreated());
        EXPECT_EQ(player.Duration(), 0);
        player.Run();
        EXPECT_EQ(player.State(), TDShowState::Stopped);
        player.Stop();
        player.Disconnect();
        ASSERT_TRUE(DeliverPosted());
        EXPECT_TRUE(recorder.pixels.empty());
        EXPECT_TRUE(recorder.events.empty());
    }
}

TEST_F(VideoSlideTest, VideoSlide_StreamCutOffInTheMiddleStillEndsOnce) {
    // Files whose frames stop early: either refused at once, or what is there plays and the end comes once;
    // never a player that waits for ever.
    for (const TVideoKind& kind : {kVideoKinds[1], kVideoKinds[2]}) {
        SCOPED_TRACE(kind.name);
        REQUIRE_VIDEO(path, kind);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        const QString cut = Path(QString("cut-") + kind.name);
        ASSERT_TRUE(WriteAll(cut, whole.left(whole.size() * 6 / 10)));

        TIEDirectShow player;
        TRecorder recorder;
        recorder.Attach(player, &fContext);
        player.SetFileInput(cut);
        if (!player.Connect()) {
            EXPECT_FALSE(player.LastError().isEmpty());
            continue;
        }
        player.Run();
        ASSERT_TRUE(WaitForEvent([&] { return !recorder.events.empty(); }));
        ASSERT_TRUE(DeliverPosted());
        EXPECT_EQ(recorder.events, std::vector<int>{DShowEventComplete});
        for (uint32_t pixel : recorder.pixels)
            EXPECT_TRUE(Near(pixel, kFirst) || Near(pixel, kSecond)) << std::hex << pixel;
    }
}

TEST_F(VideoSlideTest, StopInTheMiddleSendsNoEndAndNoMoreFrames) {
    ASSERT_TRUE(WriteAll(Path("anim.gif"), MakeGif()));
    REQUIRE_VIDEO(video, kVideoKinds[0]);
    for (const QString& path : {video, Path("anim.gif")}) {
        SCOPED_TRACE(path.toStdString());
        TIEDirectShow player;
        TRecorder recorder;
        ASSERT_TRUE(Open(player, recorder, path)) << player.LastError().toStdString();
        recorder.onFirstFrame = [&] {
            player.Stop();
            player.Stop();
        };
        player.Run();
        ASSERT_TRUE(WaitForEvent([&] { return !recorder.pixels.empty(); }));
        EXPECT_EQ(player.State(), TDShowState::Stopped);
        PlayAlongsideToTheEnd(path);
        EXPECT_EQ(recorder.pixels.size(), 1u);
        EXPECT_TRUE(recorder.events.empty());
        int code = 0;
        EXPECT_FALSE(player.GetEventCode(code));
        EXPECT_TRUE(player.GraphCreated());
    }
}

TEST_F(VideoSlideTest, DisconnectAndDestructionAreSafeInAnyStateAndSilenceThePlayer) {
    ASSERT_TRUE(WriteAll(Path("anim.gif"), MakeGif()));
    REQUIRE_VIDEO(video, kVideoKinds[0]);

    TIEDirectShow idle;
    idle.Stop();
    idle.Disconnect();
    idle.Disconnect();
    EXPECT_FALSE(idle.GraphCreated());

    for (const QString& path : {video, Path("anim.gif")}) {
        SCOPED_TRACE(path.toStdString());
        // Closed while running: nothing more arrives.
        TIEDirectShow player;
        TRecorder recorder;
        ASSERT_TRUE(Open(player, recorder, path)) << player.LastError().toStdString();
        player.Disconnect();
        ASSERT_TRUE(player.Connect()) << player.LastError().toStdString();
        recorder.onFirstFrame = [&] {
            player.Disconnect();
            player.Disconnect();
        };
        player.Run();
        ASSERT_TRUE(WaitForEvent([&] { return !recorder.pixels.empty(); }));
        EXPECT_FALSE(player.GraphCreated());
        EXPECT_EQ(player.State(), TDShowState::Stopped);
        player.Run();
        PlayAlongsideToTheEnd(path);
        EXPECT_EQ(recorder.pixels.size(), 1u);
        EXPECT_TRUE(recorder.events.empty());

        // Destroyed while running: no callback reaches the receiver afterwards.
        auto doomed = std::make_unique<TIEDirectShow>();
        int calls = 0;
        QObject::connect(doomed.get(), &TIEDirectShow::NewFrame, &fContext, [&] { ++calls; });
        QObject::connect(doomed.get(), &TIEDirectShow::Event, &fContext, [&] { ++calls; });
        doomed->SetFileInput(path);
        ASSERT_TRUE(doomed->Connect()) << doomed->LastError().toStdString();
        doomed->Run();
        ASSERT_TRUE(WaitForEvent([&] { return calls > 0; }));
        doomed.reset();
        const int callsAtDestruction = calls;
        PlayAlongsideToTheEnd(path);
        EXPECT_EQ(calls, callsAtDestruction);
    }
}

TEST_F(VideoSlideTest, AnimatedGif_PlaysItsFramesInOrderWithTheirDelaysAndEndsOnce) {
    ASSERT_TRUE(WriteAll(Path("anim.gif"), MakeGif()));
    // The extension does not decide: the content is a GIF.
    ASSERT_TRUE(QFile::copy(Path("anim.gif"), Path("anim.bin")));

    TAnimatedGif gif;
    QString error;
    ASSERT_TRUE(gif.Load(Path("anim.gif"), &error)) << error.toStdString();
    ASSERT_EQ(gif.FrameCount(), 3);
    EXPECT_EQ((std::vector<int>{gif.DelayMs(0), gif.DelayMs(1), gif.DelayMs(2)}),
              (std::vector<int>{50, 100, 300}));
    EXPECT_EQ(gif.DurationMs(), 450);

    for (const QString& path : {Path("anim.gif"), Path("anim.bin")}) {
        SCOPED_TRACE(path.toStdString());
        TIEDirectShow player;
        TRecorder recorder;
        ASSERT_TRUE(Open(player, recorder, path)) << player.LastError().toStdString();
        EXPECT_EQ(player.Duration(), 450);
        for (int run = 1; run <= 2; ++run) {
            recorder.pixels.clear();
            player.Run();
            ASSERT_TRUE(WaitForEvent([&] { return int(recorder.events.size()) == run; }));
            ASSERT_TRUE(DeliverPosted());
            EXPECT_EQ(recorder.pixels, (std::vector<uint32_t>{GifColour(0), GifColour(1), GifColour(2)}));
            EXPECT_EQ(recorder.events, std::vector<int>(size_t(run), DShowEventComplete));
            player.Stop();
        }
    }
}

TEST_F(VideoSlideTest, AnimatedGif_PauseHoldsTheFrameAndRunGoesOn) {
    ASSERT_TRUE(WriteAll(Path("anim.gif"), MakeGif()));
    TIEDirectShow player;
    TRecorder recorder;
    ASSERT_TRUE(Open(player, recorder, Path("anim.gif"))) << player.LastError().toStdString();
    recorder.onFirstFrame = [&] { player.Pause(); };
    player.Run();
    ASSERT_TRUE(WaitForEvent([&] { return !recorder.pixels.empty(); }));
    EXPECT_EQ(player.State(), TDShowState::Paused);
    PlayAlongsideToTheEnd(Path("anim.gif"));
    EXPECT_EQ(recorder.pixels.size(), 1u);
    EXPECT_TRUE(recorder.events.empty());
    player.Run();
    ASSERT_TRUE(WaitForEvent([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.pixels, (std::vector<uint32_t>{GifColour(0), GifColour(1), GifColour(2)}));
    EXPECT_EQ(recorder.events, std::vector<int>{DShowEventComplete});
}

// Playback that keeps its position on the clock, however slowly frames come, is never taken for a stall;
// a position that barely moves over a whole window is, wherever it stands.
TEST(PlaybackWatch, TellsAStallFromSlowPlayback) {
    constexpr qint64 kWindow = TPlaybackWatch::kWindowMs;
    struct TCase {
        const char* name;
        double rate;    // position moved per millisecond that passed
        qint64 startAt; // position when the run starts or resumes
        bool stalled;   // by the end of the first whole window
    } const cases[] = {
        {"real time", 1.0, 0, false},
        {"far behind, still moving", 0.1, 0, false},
        {"creeping a millisecond a second", 0.001, 0, true},
        {"stuck at the start", 0.0, 0, true},
        {"stuck after a resume half-way", 0.0, 500, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPlaybackWatch watch;
        const qint64 start = 10000;
        watch.Start(start, c.startAt);
        bool stalled = false;
        for (qint64 t = 500; t <= kWindow; t += 500) {
            stalled = watch.Stalled(start + t, c.startAt + qint64(c.rate * double(t)));
            if (t < kWindow) {
                EXPECT_FALSE(stalled) << "judged before a whole window passed, at " << t;
            }
        }
        EXPECT_EQ(stalled, c.stalled);
    }

    // Every window is judged on its own: a run that played well and then stopped moving is caught within
    // about one window, and a pause in between starts the watch again.
    TPlaybackWatch watch;
    watch.Start(0, 0);
    qint64 t = 0;
    for (; t < 3 * kWindow; t += 500) EXPECT_FALSE(watch.Stalled(t, t));
    const qint64 frozenAt = t;
    while (!watch.Stalled(t, frozenAt) && t < frozenAt + 3 * kWindow) t += 500;
    EXPECT_LE(t - frozenAt, 2 * kWindow);
    watch.Start(t + 60000, frozenAt); // resumed after a minute's pause
    EXPECT_FALSE(watch.Stalled(t + 60000 + kWindow - 1, frozenAt));
    EXPECT_FALSE(watch.Stalled(t + 60000 + kWindow, frozenAt + kWindow));
}

} // namespace
