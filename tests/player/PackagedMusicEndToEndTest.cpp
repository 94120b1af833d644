// End to end: a package made by the real writer with two sounds of its own, played by the real player
// window and the real sound window on the SDL backend (silent driver): the tracks open in turn, each with
// exactly its own bytes, their positions rise, and the first comes round again after the second.
#include <QApplication>
#include <QFileInfo>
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

class PackagedMusicEndToEnd : public TPlayerTestBase {};

} // namespace

TEST_F(PackagedMusicEndToEnd, TwoWavTracksPlayInTurnAndComeRound) {
    if (TempDir.isEmpty()) TempDir = Paths::TempDir();
    const QString first = Tone(dir.filePath(QStringLiteral("low.wav")), 440, 400);
    const QString second = Tone(dir.filePath(QStringLiteral("high.wav")), 660, 600);
    TIEBitmap picture(64, 48);
    picture.Fill(QColor(0x40, 0x80, 0xC0));
    const QString slide = dir.filePath(QStringLiteral("slide.png"));
    ASSERT_TRUE(TImageIO().SaveToFile(slide, picture, nullptr));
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
    job.Sounds = {first, second};
    const TPackageResult written = WriteSlidePackage(job);
    ASSERT_TRUE(written.Ok) << written.Error.toStdString();

    Settings = TSettings();
    TFormSound sound;
    FormSound = &sound;
    TDeviceLog device;
    sound.MediaPlayer1->SetBackend(
        std::make_unique<TWatchingBackend>(CreateDefaultAudioBackend(), device, *sound.MediaPlayer1));
    {
        TFormMain form(job.TargetPath);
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
