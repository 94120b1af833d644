// The music player's device semantics over a fake sound device, and the real device on small files made
// here (the tests run on SDL's silent driver).
#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>

#include "EventWait.h"
#include "TestFiles.h"
#include "platform/core/Application.h"
#include "platform/media/FakeAudioBackend.h"
#include "platform/media/MediaErrors.h"
#include "platform/media/MediaFiles.h"
#include "platform/media/SdlAudioBackend.h"
#include "platform/media/TMediaPlayer.h"

namespace {
// Each test drives a player whose backend is the fake and whose clock is fNow, so positions and
// end checks follow the sums on fNow alone rather than real time.
class MediaPlayerFake : public ::testing::Test {
protected:
    void SetUp() override {
        // The raw pointer is kept before the unique_ptr moves into SetBackend; the player then
        // owns the fake, and fFake stays usable for as long as fPlayer lives.
        auto fake = std::make_unique<TFakeAudioBackend>();
        fFake = fake.get();
        // Only these two paths load; any other path makes the fake's Load fail with
        // MediaErrFileNotFound.
        fFake->lengths = {{"/m/a.wav", 2000}, {"/m/b.mp3", 3000}};
        fPlayer.SetBackend(std::move(fake));
        // Tests move time by adding to fNow; no timer runs, so CheckEnd must be called by hand
        // wherever the player's timer would look.
        fPlayer.SetClock([this] { return fNow; });
        // The position is read inside the handler, so a test can check where the player stood at
        // the moment it reported the end.
        QObject::connect(&fPlayer, &TMediaPlayer::OnNotify, [this] {
            ++fNotifications;
            fPositionAtNotify = fPlayer.Position();
        });
    }
    void OpenFile(const QString& path) {
        fPlayer.SetFileName(path);
        fPlayer.Open();
    }
    // The decoder runs out and the player's timer looks.
    void EndOfMedia() {
        fFake->EndOfMedia();
        fPlayer.CheckEnd();
    }

    TMediaPlayer fPlayer;
    TFakeAudioBackend* fFake = nullptr;
    // Starts away from zero, so Position reading 500 after fNow += 500 shows that the position
    // counts from the start of play, not from the clock's zero.
    qint64 fNow = 1000;
    int fNotifications = 0;
    int fPositionAtNotify = -1;
};
} // namespace

TEST_F(MediaPlayerFake, OpenMeasuresAndAMissingFileRaisesTheDeviceError) {
    OpenFile("/m/b.mp3");
    EXPECT_NE(fPlayer.DeviceID(), 0);
    EXPECT_EQ(fPlayer.Length(), 3000);
    EXPECT_EQ(fPlayer.Position(), 0);
    EXPECT_EQ(fPlayer.Mode(), mpStopped);

    // This path is not in the fake's table, so the open fails inside the fake's Load.
    fPlayer.SetFileName("/m/gone.wav");
    try {
        fPlayer.Open();
        FAIL() << "no error raised";
    } catch (const EMCIDeviceError& e) {
        EXPECT_EQ(e.Code(), MediaErrFileNotFound);
        EXPECT_EQ(e.BoxText(), QString("Error 275: ") + MediaErrorText(MediaErrFileNotFound));
    }
    EXPECT_EQ(fPlayer.Error(), MediaErrFileNotFound);
    // The failed open still closed the device that was opened for b.mp3 before it.
    EXPECT_EQ(fPlayer.DeviceID(), 0) << "the old device was closed by the new open";
    EXPECT_EQ(fPlayer.Mode(), mpNotReady);
    // With the mode at mpNotReady, Play raises rather than doing nothing.
    EXPECT_THROW(fPlayer.Play(), EMCIDeviceError);
}

TEST_F(MediaPlayerFake, NotifyingPlayReportsItsEndOnceWithPositionAtLength) {
    OpenFile("/m/a.wav");
    fPlayer.SetNotify(true);
    fPlayer.Play();
    // The clock is now 1500 and play began at 1000, so Position gives 500.
    fNow += 500;
    EXPECT_EQ(fPlayer.Position(), 500);
    // The fake is still active, so this check finds no end.
    fPlayer.CheckEnd();
    EXPECT_EQ(fNotifications, 0) << "still playing";
    EndOfMedia();
    EXPECT_EQ(fNotifications, 1);
    // Only 500 ms passed on the clock, yet the end is reported at the full length of 2000.
    EXPECT_EQ(fPositionAtNotify, 2000);
    EXPECT_EQ(fPlayer.Mode(), mpStopped);
    // A second check after the end finds nothing more, because the play is already over.
    fPlayer.CheckEnd();
    EXPECT_EQ(fNotifications, 1) << "one notification per play";

    // Played again at the end of its media, the device ends at once (no rewind) and reports it.
    fPlayer.Play();
    // The fake's Start is not called again, so started still holds one entry; the end is reported
    // by the next CheckEnd.
    EXPECT_EQ(fFake->started.size(), 1);
    fPlayer.CheckEnd();
    EXPECT_EQ(fNotifications, 2);
}

TEST_F(MediaPlayerFake, StoppedOrUnrequestedPlaysReportNothing) {
    OpenFile("/m/a.wav");
    fPlayer.Play();
    // The end is reached with notify still off, so the handler never runs.
    EndOfMedia();
    EXPECT_EQ(fNotifications, 0) << "notify was off";

    OpenFile("/m/a.wav");
    fPlayer.SetNotify(true);
    fPlayer.Play();
    // The play runs for 700 ms before Stop, so Position is 700 and it stays there while the clock
    // moves on.
    fNow += 700;
    fPlayer.Stop();
    EXPECT_EQ(fPlayer.Mode(), mpStopped);
    EXPECT_EQ(fPlayer.Position(), 700);
    fNow += 5000;
    EXPECT_EQ(fPlayer.Position(), 700) << "a stopped device keeps its place";
    fPlayer.CheckEnd();
    EXPECT_EQ(fNotifications, 0);

    // Play goes on from the place where it stopped, on the same stream.
    fPlayer.Play();
    // Play after Stop calls the backend's Start again, which clears paused, instead of using
    // Resume.
    EXPECT_EQ(fFake->started.size(), 2);
    EXPECT_FALSE(fFake->paused);
    fNow += 300;
    // The 700 ms held at the stop plus 300 ms of new play gives 1000.
    EXPECT_EQ(fPlayer.Position(), 1000);
}

TEST_F(MediaPlayerFake, PauseHoldsThePositionAndResumes) {
    OpenFile("/m/b.mp3");
    fPlayer.Play();
    // After 1200 ms of play, the 10 s spent paused add nothing to the position.
    fNow += 1200;
    fPlayer.Pause();
    EXPECT_EQ(fPlayer.Mode(), mpPaused);
    EXPECT_TRUE(fFake->paused);
    fNow += 10000;
    EXPECT_EQ(fPlayer.Position(), 1200);
    // A second Pause on a paused device goes back to playing.
    fPlayer.Pause();
    EXPECT_EQ(fPlayer.Mode(), mpPlaying);
    fNow += 100;
    // 1200 held plus 100 ms of play gives 1300.
    EXPECT_EQ(fPlayer.Position(), 1300);
}

TEST_F(MediaPlayerFake, ASoundingTailIsCutOffAfterTheMeasuredLength) {
    // A synthesiser still sounding after its last event: the clock ends the play.
    OpenFile("/m/a.wav");
    fPlayer.SetNotify(true);
    fPlayer.Play();
    fNow += 2000;
    // At exactly the measured 2000 ms, with the fake still active, no end is reported yet.
    fPlayer.CheckEnd();
    EXPECT_EQ(fNotifications, 0);
    fNow += 1000;
    // At 3000 ms the clock alone ends the play: the player halts the fake and reports the position
    // as the length, 2000, not 3000.
    fPlayer.CheckEnd();
    EXPECT_EQ(fNotifications, 1);
    EXPECT_FALSE(fFake->active);
    EXPECT_EQ(fPositionAtNotify, 2000);
}

TEST_F(MediaPlayerFake, RecordingWritesAWaveFileOfTheCapturedSound) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/rec.wav";
    fFake->captured.sampleRate = 8000;
    // 8000 * 3 / 2 = 12000 samples at 8000 Hz, which is 1.5 s.
    fFake->captured.samples.assign(8000 * 3 / 2, 100); // 1.5 s
    fPlayer.SetFileName(path);
    fPlayer.StartRecording();
    EXPECT_EQ(fPlayer.Mode(), mpRecording);
    EXPECT_TRUE(QFile::exists(path)) << "the empty wave file is made at once";
    // 44 bytes is the wave header alone, with no samples yet.
    EXPECT_EQ(QFileInfo(path).size(), 44);
    fPlayer.Stop();
    fPlayer.Save();
    // 12000 samples / 8000 Hz = 1500 ms.
    EXPECT_EQ(fPlayer.Length(), 1500);
    // Each 16-bit sample takes 2 bytes: 44 + 24000 = 24044 bytes.
    EXPECT_EQ(QFileInfo(path).size(), 44 + 8000 * 3 / 2 * 2);
}

TEST_F(MediaPlayerFake, RecordingWithoutACaptureDeviceFailsClearlyAndLeavesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/keep.wav";
    // "old content" is 11 bytes; the failed start must leave the file at that size.
    ASSERT_TRUE(WriteAll(path, "old content"));
    fFake->captureAvailable = false;
    fPlayer.SetFileName(path);
    try {
        fPlayer.StartRecording();
        FAIL() << "no error raised";
    } catch (const EMCIDeviceError& e) {
        EXPECT_EQ(e.Code(), MediaErrNoCaptureDevice);
        EXPECT_TRUE(e.Message().contains("recording device"));
    }
    EXPECT_EQ(fPlayer.Mode(), mpNotReady);
    EXPECT_EQ(QFileInfo(path).size(), 11);
}

TEST_F(MediaPlayerFake, ButtonsRunTheirActionUnlessTheClickHandlerDeclines) {
    OpenFile("/m/a.wav");
    bool decline = true;
    QList<TMPBtnType> clicks;
    // The handler gets the button and doDefault by reference; setting doDefault to false keeps the
    // button's own action from running.
    QObject::connect(&fPlayer, &TMediaPlayer::OnClick, [&](TMPBtnType b, bool& doDefault) {
        clicks << b;
        if (decline) doDefault = false;
    });
    auto* play = fPlayer.findChild<QAbstractButton*>("PlayButton");
    ASSERT_NE(play, nullptr);
    play->click();
    // The first click was declined, so the mode is still stopped.
    EXPECT_EQ(fPlayer.Mode(), mpStopped);
    decline = false;
    play->click();
    EXPECT_EQ(fPlayer.Mode(), mpPlaying);
    fPlayer.findChild<QAbstractButton*>("StopButton")->click();
    EXPECT_EQ(fPlayer.Mode(), mpStopped);
    // The handler sees every click, including the one it declined.
    EXPECT_EQ(clicks, (QList<TMPBtnType>{btPlay, btPlay, btStop}));

    // With automatic enabling the buttons follow the mode.
    fPlayer.SetAutoEnable(true);
    // The device is stopped, so Play is enabled and Pause is not.
    EXPECT_TRUE(play->isEnabled());
    EXPECT_FALSE(fPlayer.findChild<QAbstractButton*>("PauseButton")->isEnabled());
}

namespace {
// A mono 16-bit sine of the given length.
TPcmBuffer Sine(int ms, int rate = 22050) {
    TPcmBuffer pcm;
    pcm.sampleRate = rate;
    // Integer division truncates: 22050 * 1234 / 1000 = 27209 samples.
    const int n = rate * ms / 1000;
    pcm.samples.resize(size_t(n));
    // A 440 Hz tone at amplitude 8000, which stays well inside the 16-bit range.
    for (int i = 0; i < n; ++i) pcm.samples[size_t(i)] = int16_t(8000 * std::sin(i * 2 * M_PI * 440 / rate));
    return pcm;
}

// The real device runs on SDL's silent driver unless the run chose another.
void UseSilentDriver() {
    // The variable is only set when it is empty, so a driver chosen for the run is kept.
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
}

// Each call opens a fresh player and closes it again, so a test can measure the same file more
// than once.
int RealLength(const QString& path) {
    TMediaPlayer player;
    player.SetFileName(path);
    player.Open();
    const int length = player.Length();
    player.Close();
    return length;
}
} // namespace

TEST(MediaPlayerReal, MeasuresWavMp3AndMidiFiles) {
    UseSilentDriver();
    QTemporaryDir dir;
    const QString wav = dir.path() + "/tone.wav";
    ASSERT_TRUE(WriteWavFile(wav, Sine(1234)));
    EXPECT_NEAR(RealLength(wav), 1234, 50);

    // Two beats at 120 per minute, then two at 240: 1.5 s.
    QByteArray events = QByteArray("\x00\x90\x3C\x64", 4) + QByteArray("\x87\x40\x80\x3C\x40", 5) +
                        QByteArray("\x00\xFF\x51\x03\x03\xD0\x90", 7) + QByteArray("\x00\x90\x3E\x64", 4) +
                        QByteArray("\x87\x40\x80\x3E\x40", 5) + QByteArray("\x00\xFF\x2F\x00", 4);
    QByteArray midi = QByteArray("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14) + "MTrk";
    // The track length goes in as four big-endian bytes, taken from the size of the events.
    for (int i = 3; i >= 0; --i) midi.append(char((events.size() >> (8 * i)) & 0xFF));
    midi += events;
    const QString mid = dir.path() + "/song.MID";
    ASSERT_TRUE(WriteAll(mid, midi));
    EXPECT_NEAR(RealLength(mid), 1500, 50);

    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    // The WAV and MIDI checks above have already run before this skip.
    if (ffmpeg.isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
    auto encode = [&](const QString& from, const QString& to, const QStringList& options) {
        QProcess p;
        p.start(ffmpeg,
                QStringList{"-hide_banner", "-loglevel", "error", "-y", "-i", from, "-c:a", "libmp3lame"} +
                    options + QStringList{to});
        // Success needs the process to finish within 60 s, exit normally and return code 0.
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    const QString cbr = dir.path() + "/tone.mp3";
    ASSERT_TRUE(encode(wav, cbr, {"-b:a", "64k"}));
    EXPECT_NEAR(RealLength(cbr), 1234, 50);

    // One quiet second, then two of noise, at a variable bit rate with no summary frame: a length guessed
    // from the first frames' bit rate would be far off.
    TPcmBuffer varied;
    varied.sampleRate = 44100;
    varied.samples.assign(44100, 0);
    // A fixed seed gives the same noise on every run; (seed >> 16) & 0x3FFF lies in 0..16383, and
    // subtracting 0x2000 centres it on -8192..8191.
    quint32 seed = 12345;
    for (int i = 0; i < 2 * 44100; ++i) {
        seed = seed * 1103515245u + 12345u;
        varied.samples.push_back(int16_t((seed >> 16) & 0x3FFF) - 0x2000);
    }
    const QString variedWav = dir.path() + "/varied.wav";
    ASSERT_TRUE(WriteWavFile(variedWav, varied));
    const QString vbr = dir.path() + "/varied.mp3";
    ASSERT_TRUE(encode(variedWav, vbr, {"-q:a", "0", "-write_xing", "0"}));
    // One second of silence plus two seconds of noise gives 3000 ms.
    EXPECT_NEAR(RealLength(vbr), 3000, 50);
}

TEST(MediaPlayerReal, DamagedAndMissingFilesRaiseDeviceErrors) {
    UseSilentDriver();
    QTemporaryDir dir;
    const QString bad = dir.path() + "/noise.mp3";
    // 3000 copies of one byte value, with no valid frames in them.
    ASSERT_TRUE(WriteAll(bad, QByteArray(3000, '\x5A')));
    TMediaPlayer player;
    player.SetFileName(bad);
    EXPECT_THROW(player.Open(), EMCIDeviceError);
    EXPECT_EQ(player.DeviceID(), 0);
    player.SetFileName(dir.path() + "/absent.wav");
    EXPECT_THROW(player.Open(), EMCIDeviceError);
    EXPECT_EQ(player.Error(), MediaErrFileNotFound);
}

TEST(MediaPlayerReal, APlayToTheEndNotifiesOnce) {
    UseSilentDriver();
    QTemporaryDir dir;
    const QString wav = dir.path() + "/short.wav";
    ASSERT_TRUE(WriteWavFile(wav, Sine(200)));
    TMediaPlayer player;
    int notifications = 0;
    int position = -1;
    QObject::connect(&player, &TMediaPlayer::OnNotify, [&] {
        ++notifications;
        position = player.Position();
    });
    player.SetFileName(wav);
    player.Open();
    player.SetNotify(true);
    player.Play();
    ASSERT_TRUE(WaitForEvent([&] { return notifications > 0; }));
    // Once: the play is over and its timer stopped, so nothing is left that could tell of an end again.
    EXPECT_EQ(player.Mode(), mpStopped);
    // Delivering the posted events gives any second notification the chance to arrive before it is
    // counted.
    ASSERT_TRUE(DeliverPosted());
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(position, player.Length());
}

TEST(MediaPlayerReal, WithoutAnOutputDeviceMusicPlaysSilentlyAfterOneNotice) {
    UseSilentDriver();
    // Shutting the mixer down makes the next open start it again under the driver set below.
    TSdlAudioBackend::ShutdownMixer();
    const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    QStringList notices;
    TSdlAudioBackend::SetNoticeSink([&](const QString& text) { notices << text; });
    QTemporaryDir dir;
    const QString wav = dir.path() + "/tone.wav";
    ASSERT_TRUE(WriteWavFile(wav, Sine(300)));
    // The file is measured twice, yet only one notice is expected from the two opens.
    EXPECT_NEAR(RealLength(wav), 300, 50);
    EXPECT_NEAR(RealLength(wav), 300, 50);
    EXPECT_TRUE(TSdlAudioBackend::Silent());
    EXPECT_EQ(notices.size(), 1);

    TMediaPlayer recorder;
    recorder.SetFileName(dir.path() + "/rec.wav");
    EXPECT_THROW(recorder.StartRecording(), EMCIDeviceError) << "nothing to record from";

    TSdlAudioBackend::SetNoticeSink(nullptr);
    // The mixer, the notice sink and the driver are put back, so later tests start the mixer on
    // the driver that was in use before.
    TSdlAudioBackend::ShutdownMixer();
    qputenv("SDL_AUDIODRIVER", driver);
}

TEST(MediaPlayerReal, TheNoSoundDeviceNoticeKeepsNoClosedProgramRunning) {
    // A program whose main window is shown but not active (a full-screen show coming up, another program
    // in front) is told; when its window then closes, its message loop ends with the notice unanswered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in a child process: exit codes 3 to 6 tell which step failed, and 0 means the message
    // loop ended after the main window closed.
    EXPECT_EXIT(
        {
            QTemporaryDir dir;
            const QString wav = dir.path() + "/tone.wav";
            if (!WriteWavFile(wav, Sine(300))) std::_Exit(4);
            QMainWindow main;
            main.show();
            QCoreApplication::processEvents();
            QApplication::setActiveWindow(nullptr);
            TSdlAudioBackend::ShutdownMixer();
            TSdlAudioBackend::SetNoticeSink(nullptr);
            qputenv("SDL_AUDIODRIVER", "no-such-driver");
            TMediaPlayer player;
            player.SetFileName(wav);
            player.Open();
            QWidget* notice = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &main && w->isVisible()) notice = w;
            if (!notice) std::_Exit(5);
            // A window over its program's window, which window managers keep above it.
            if (!notice->windowHandle() || notice->windowHandle()->transientParent() != main.windowHandle())
                std::_Exit(6);
            QTimer::singleShot(0, &main, &QWidget::close);
            QTimer::singleShot(30000, [] { std::_Exit(3); });
            QApplication::exec();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MediaPlayerReal, TheSoundDeviceLeavesTheEndingSignalsAlone) {
    UseSilentDriver();
    TSdlAudioBackend::ShutdownMixer();
    struct sigaction before[2]{};
    // The handlers are read before the mixer starts, so the comparison below catches any handler
    // that EnsureMixer installs.
    sigaction(SIGTERM, nullptr, &before[0]);
    sigaction(SIGINT, nullptr, &before[1]);
    ASSERT_TRUE(TSdlAudioBackend::EnsureMixer());
    struct sigaction after[2]{};
    sigaction(SIGTERM, nullptr, &after[0]);
    sigaction(SIGINT, nullptr, &after[1]);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(after[i].sa_handler, before[i].sa_handler) << i;
    TSdlAudioBackend::ShutdownMixer();
}
