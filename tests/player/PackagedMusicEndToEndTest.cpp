// End to end: a package made by the real writer with sounds of its own, played by the real player window and
// the real sound window on the SDL backend (silent driver): the tracks open in turn, each with exactly its
// own bytes, their positions rise, and the first comes round again after the last; so too when lines of the
// music list are damaged.
#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "EventWait.h"
#include "PackageFixture.h"
#include "WatchedAudioDevice.h"
#include "platform/media/MediaFiles.h"
#include "player/Unit1.h"
#include "projects/PackageWriter.h"
#include "show/SettingsStore.h"
#include "show/UnitSound.h"

namespace {

QString Tone(const QString& path, double hz, int ms) {
    TPcmBuffer pcm;
    pcm.sampleRate = 8000;
    pcm.channels = 1;
    for (int i = 0; i < pcm.sampleRate * ms / 1000; ++i)
        pcm.samples.push_back(int16_t(8000 * std::sin(2 * M_PI * hz * i / pcm.sampleRate)));
    EXPECT_TRUE(WriteWavFile(path, pcm));
    return path;
}

class PackagedMusicEndToEnd : public TPlayerTestBase {
protected:
    // A package of one slide with the given sounds, written by the real writer.
    QString WritePackage(const QStringList& sounds) {
        if (TempDir.isEmpty()) TempDir = Paths::TempDir();
        TIEBitmap picture(64, 48);
        picture.Fill(QColor(0x40, 0x80, 0xC0));
        const QString slide = dir.filePath(QStringLiteral("slide.png"));
        EXPECT_TRUE(TImageIO().SaveToFile(slide, picture, nullptr));
        Settings.SoundEnable = true;
        Settings.ShowDelay = 2000;
        Settings.Repeat = true;
        Settings.PanoramaMode = false;
        TPackageJob job;
        job.TemplatePath = Put(QByteArray("\x7F"
                                          "ELF the player") +
                                   QByteArray(64, 'p'),
                               QStringLiteral("quorvane.sld"));
        job.TargetPath = dir.filePath(QStringLiteral("music.exe"));
        job.Rows.push_back({slide, QString(), QStringLiteral("0"), 0});
        job.Sounds = sounds;
        const TPackageResult written = WriteSlidePackage(job);
        EXPECT_TRUE(written.Ok) << written.Error.toStdString();
        Settings = TSettings();
        return job.TargetPath;
    }
    // Plays the package in the player's window until the device has loaded count files; what it loaded.
    QList<QByteArray> Play(const QString& package, int count) {
        TFormSound sound;
        FormSound = &sound;
        TDeviceLog device;
        sound.MediaPlayer1->SetBackend(
            std::make_unique<TWatchingBackend>(CreateDefaultAudioBackend(), device, *sound.MediaPlayer1));
        {
            TFormMain form(package);
            EXPECT_TRUE(form.InPackageMode());
            form.show();
            EXPECT_TRUE(WaitForEvent([&] { return device.loads.size() >= count; }));
            form.close();
        }
        FormSound = nullptr;
        return device.loads;
    }
};

} // namespace

TEST_F(PackagedMusicEndToEnd, TwoWavTracksPlayInTurnAndComeRound) {
    const QString first = Tone(dir.filePath(QStringLiteral("low.wav")), 440, 400);
    const QString second = Tone(dir.filePath(QStringLiteral("high.wav")), 660, 600);
    const QString package = WritePackage({first, second});

    TFormSound sound;
    FormSound = &sound;
    TDeviceLog device;
    sound.MediaPlayer1->SetBackend(
        std::make_unique<TWatchingBackend>(CreateDefaultAudioBackend(), device, *sound.MediaPlayer1));
    {
        TFormMain form(package);
        ASSERT_TRUE(form.InPackageMode());
        ASSERT_EQ(form.Music().Tracks().size(), 2u);
        form.show();
        ASSERT_TRUE(WaitForEvent([&] { return device.loads.size() >= 3 && device.plays.size() >= 2; }));
        EXPECT_EQ(device.loads[0], ReadAll(first));
        EXPECT_EQ(device.loads[1], ReadAll(second));
        EXPECT_EQ(device.loads[2], ReadAll(first));
        // Each track's position, as the player saw it while the track played, rose from its start.
        for (size_t track = 0; track < 2; ++track) {
            const std::vector<int>& seen = device.plays[track].positions;
            ASSERT_FALSE(seen.empty()) << "track " << track;
            EXPECT_GT(seen.back(), 0) << "track " << track;
            EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "track " << track;
        }
        form.close();
        EXPECT_NE(sound.MediaPlayer1->Mode(), mpPlaying);
    }
    FormSound = nullptr;
}

TEST_F(PackagedMusicEndToEnd, TrackBeforeADamagedLinePlaysItsOwnFileOnly) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
    const QString wav = Tone(dir.filePath(QStringLiteral("low.wav")), 440, 400);
    const QString mp3 = dir.filePath(QStringLiteral("low.mp3"));
    QProcess encode;
    encode.start(ffmpeg,
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), mp3});
    ASSERT_TRUE(encode.waitForFinished(60000) && encode.exitCode() == 0)
        << encode.readAllStandardError().data();
    const QString high = Tone(dir.filePath(QStringLiteral("high.wav")), 660, 300);
    const QString lost1 = Tone(dir.filePath(QStringLiteral("lost1.wav")), 3100, 2000);
    const QString lost2 = Tone(dir.filePath(QStringLiteral("lost2.wav")), 2900, 2000);
    const QString package = WritePackage({mp3, lost1, high, lost2});

    // The offsets of the second and the last line made unreadable.
    QByteArray bytes = ReadAll(package);
    SlidePackage::TSlidePackageReader reader;
    ASSERT_EQ(reader.Open(package), SlidePackage::TSlidePackageReader::TState::Package);
    const qint64 music = reader.Value(QStringLiteral("MUSIC")).toLongLong();
    const QStringList lines = reader.MusicList();
    reader.Close();
    ASSERT_EQ(lines.size(), 4);
    for (int damaged : {1, 3}) {
        const QString line = lines[damaged];
        const qsizetype at = bytes.indexOf(line.toLatin1(), music);
        ASSERT_GE(at, music);
        bytes.replace(at, line.indexOf(u'.'), QByteArray(line.indexOf(u'.'), 'x'));
    }
    ASSERT_TRUE(WriteAll(package, bytes));

    const QList<QByteArray> loads = Play(package, 3);
    ASSERT_GE(loads.size(), 3);
    EXPECT_EQ(loads[0].size(), ReadAll(mp3).size());
    EXPECT_TRUE(loads[0] == ReadAll(mp3));
    EXPECT_EQ(loads[1].size(), ReadAll(high).size());
    EXPECT_TRUE(loads[1] == ReadAll(high));
    EXPECT_TRUE(loads[2] == ReadAll(mp3));
}
