// The packaged music over a fake music device: tracks copied from exactly their ranges into the private
// folder, damaged lines and unplayable tracks passed over and told once, the loop and the synchronised
// mode's single round; and in the player's window: Start/Stop, closing, and the slide reader's place.
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "player/PackagedMusic.h"
#include "player/Unit1.h"
#include "show/SettingsStore.h"
#include "show/UnitSound.h"

using namespace SlidePackage;

namespace {

class TFakeMusicDevice final : public TMusicDevice {
public:
    bool Open(const QString& path, QString* error) override {
        Close();
        for (const QString& ext : Refused)
            if (path.endsWith(ext)) {
                if (error) *error = QStringLiteral("Error 263: the file cannot be played.");
                return false;
            }
        Opened << path;
        OpenedBytes << ReadAll(path);
        fOpen = true;
        fPosition = 0;
        return true;
    }
    void Play() override { fPlaying = fOpen; }
    void Stop() override { fPlaying = false; }
    void Close() override { fOpen = fPlaying = false; }
    bool IsOpen() const override { return fOpen; }
    bool IsPlaying() const override { return fPlaying; }
    int Length() const override { return 1000; }
    int Position() const override { return fPosition; }
    // The track played to its end.
    void RunToEnd() {
        fPosition = 1000;
        fPlaying = false;
    }

    QStringList Refused;
    QStringList Opened;
    QList<QByteArray> OpenedBytes;

private:
    bool fOpen = false;
    bool fPlaying = false;
    int fPosition = 0;
};

// A package whose sounds fill bytes 1000 to 8999 (each byte telling its place) with the music list at 9000.
QByteArray MusicPackage(const QStringList& lines, const QByteArray& options = "[Options]\nSound Enable=1\n",
                        int slides = 0) {
    TBuilder b;
    b.bytes += QByteArray(1000 - b.bytes.size(), 't');
    for (int i = 1000; i < 9000; ++i) b.bytes += char(0x80 + i % 101);
    b.bytes += EncodeLines(lines);
    b.index = {QStringLiteral("MUSIC=9000"), QStringLiteral("MUSICEND=%1").arg(b.Pos())};
    b.Ini(options);
    for (int i = 0; i < slides; ++i) b.Record(Png(QColor(40 * i, 0x50, 0x60)), true, QString(), 0);
    return b.Finish();
}

class PackagedMusicTest : public TPlayerTestBase {
protected:
    void SetUp() override {
        TPlayerTestBase::SetUp();
        CurrentTrack = -1;
        MusicPlaying = true;
    }
    // The music of a package read by the reader alone, into a folder of the test's own.
    TPackagedMusic& Music(const QByteArray& package) {
        EXPECT_EQ(reader.Open(Put(package)), TSlidePackageReader::TState::Package);
        music = std::make_unique<TPackagedMusic>(reader, folder.path(),
                                                 [this](const QString& text) { reports << text; });
        music->SetDevice(&device);
        music->Load();
        return *music;
    }
    QByteArray Bytes(int from, int to) const {
        QByteArray out;
        for (int i = from; i < to; ++i) out += char(0x80 + i % 101);
        return out;
    }

    TSlidePackageReader reader;
    QTemporaryDir folder;
    TFakeMusicDevice device;
    QStringList reports;
    std::unique_ptr<TPackagedMusic> music;
};

} // namespace

TEST_F(PackagedMusicTest, TracksComeFromTheirRangesIntoThePrivateFolder) {
    TPackagedMusic& m = Music(MusicPackage({QStringLiteral("1000.mp3"), QStringLiteral("5000.wav")}));
    m.Start(true, false);
    EXPECT_EQ(CurrentTrack, 0);
    EXPECT_TRUE(device.IsPlaying());
    device.RunToEnd();
    m.TrackEnded(false);
    EXPECT_EQ(CurrentTrack, 1);
    EXPECT_TRUE(device.IsPlaying());
    ASSERT_EQ(device.Opened.size(), 2);
    EXPECT_EQ(device.Opened, QStringList({folder.filePath(QStringLiteral("quorvane.mp3")),
                                          folder.filePath(QStringLiteral("quorvane.wav"))}));
    EXPECT_EQ(device.OpenedBytes[0], Bytes(1000, 5000));
    EXPECT_EQ(device.OpenedBytes[1], Bytes(5000, 9000));
    for (const QByteArray& bytes : device.OpenedBytes) EXPECT_FALSE(bytes.contains("1000.mp3"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
    // After the last track the first plays again.
    device.RunToEnd();
    m.TrackEnded(false);
    EXPECT_EQ(CurrentTrack, 0);
    EXPECT_EQ(device.OpenedBytes.last(), Bytes(1000, 5000));
    EXPECT_TRUE(reports.isEmpty());
    // A notification before the end of the track is not its end.
    const qsizetype opened = device.Opened.size();
    m.TrackEnded(false);
    EXPECT_EQ(device.Opened.size(), opened);
}

TEST_F(PackagedMusicTest, OneTrackLoops) {
    TPackagedMusic& m = Music(MusicPackage({QStringLiteral("1000.mp3")}));
    m.Start(true, false);
    for (int round = 0; round < 3; ++round) {
        device.RunToEnd();
        m.TrackEnded(false);
        EXPECT_EQ(CurrentTrack, 0);
        EXPECT_TRUE(device.IsPlaying());
    }
    EXPECT_EQ(device.Opened.size(), 4);
    EXPECT_EQ(device.OpenedBytes.last(), Bytes(1000, 9000));
}

TEST_F(PackagedMusicTest, EmptyTrackIsPassedOverAndToldOnce) {
    TPackagedMusic& m = Music(
        MusicPackage({QStringLiteral("1000.mp3"), QStringLiteral("1000.wav"), QStringLiteral("5000.mid")}));
    ASSERT_EQ(m.Tracks().size(), 2u);
    m.Start(true, false);
    ASSERT_EQ(device.Opened.size(), 1);
    EXPECT_EQ(device.Opened.first(), folder.filePath(QStringLiteral("quorvane.wav")));
    EXPECT_EQ(device.OpenedBytes.first(), Bytes(1000, 5000));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().contains(QStringLiteral("1000.mp3")));
    for (int round = 0; round < 3; ++round) {
        device.RunToEnd();
        m.TrackEnded(false);
        m.Start(true, false);
    }
    EXPECT_EQ(device.OpenedBytes[1], Bytes(5000, 9000));
    EXPECT_EQ(reports.size(), 1);
}

TEST_F(PackagedMusicTest, UnplayableTrackIsPassedOverAndToldOnce_NoPlayableTrackIsSilence) {
    TPackagedMusic& m = Music(MusicPackage({QStringLiteral("1000.wav"), QStringLiteral("5000.mid")}));
    device.Refused = {QStringLiteral(".mid")};
    m.Start(true, false);
    for (int round = 0; round < 3; ++round) {
        device.RunToEnd();
        m.TrackEnded(false);
        EXPECT_EQ(CurrentTrack, 0) << "the track that cannot play is passed over";
        EXPECT_TRUE(device.IsPlaying());
    }
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().contains(QStringLiteral("Music track 2")));

    CurrentTrack = -1;
    device.Close();
    device.Refused = {QStringLiteral(".wav"), QStringLiteral(".mid")};
    m.Start(true, false);
    EXPECT_FALSE(device.IsOpen());
    m.TrackEnded(false);
    EXPECT_FALSE(device.IsPlaying());
    EXPECT_EQ(reports.size(), 2); // the first track now, once
}

TEST_F(PackagedMusicTest, SynchronisedMusicEndsAfterTheLastTrack) {
    TPackagedMusic& m = Music(MusicPackage({QStringLiteral("1000.mp3"), QStringLiteral("5000.wav")}));
    m.Start(true, true);
    device.RunToEnd();
    m.TrackEnded(true);
    EXPECT_TRUE(device.IsPlaying());
    device.RunToEnd();
    m.TrackEnded(true);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(CurrentTrack, 0);
    EXPECT_EQ(device.Opened.size(), 2);
    // No further show-state update starts it again by itself.
    m.Start(true, true);
    EXPECT_EQ(device.Opened.size(), 2);
}

// ---- in the player's window ----

class PackagedMusicWindowTest : public PackagedMusicTest {
protected:
    void SetUp() override {
        PackagedMusicTest::SetUp();
        sound = std::make_unique<TFormSound>();
        FormSound = sound.get();
    }
    void TearDown() override {
        FormSound = nullptr;
        sound.reset();
        PackagedMusicTest::TearDown();
    }
    std::unique_ptr<TFormMain> Open(const QByteArray& package) {
        auto form = std::make_unique<TFormMain>(Put(package));
        form->SetMusicDevice(&device);
        ShowPlayer(*form);
        return form;
    }
    // The media player's end notification, as the sound window hands it on.
    void TrackEnds() {
        device.RunToEnd();
        FormSound->MediaPlayer1Notify();
    }
    std::unique_ptr<TFormSound> sound;
};

TEST_F(PackagedMusicWindowTest, SynchronisedShowRestartedFromALaterSlideBeginsAtTheFirstTrack) {
    auto form = Open(MusicPackage({QStringLiteral("1000.mp3"), QStringLiteral("5000.wav")},
                                  "[Options]\nSound Enable=1\nSound Synhro Mode=1\nEnable Transition=0\n"
                                  "PanoramaMode=0\nRepeat=1\n",
                                  3));
    EXPECT_EQ(CurrentTrack, 0);
    EXPECT_TRUE(device.IsPlaying());
    TrackEnds();
    TrackEnds();
    EXPECT_FALSE(device.IsPlaying());
    form->Timer1Timer();
    ASSERT_EQ(CurrentSlideIndex, 1);
    // Stopped with the Down key at the second slide, then started with the Start command.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &down);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_FALSE(device.IsPlaying());
    form->ButtonStartClick();
    EXPECT_EQ(CurrentSlideIndex, 0);
    EXPECT_EQ(CurrentTrack, 0);
    EXPECT_TRUE(device.IsPlaying());
    EXPECT_EQ(device.OpenedBytes.last(), Bytes(1000, 5000));
    EXPECT_TRUE(form->Timer1->isActive());
    form->close();
    EXPECT_FALSE(device.IsPlaying());
}

TEST_F(PackagedMusicWindowTest, StoppingTheShowOutsideSynchronisedModeKeepsTheMusic) {
    auto form = Open(MusicPackage({QStringLiteral("1000.mp3")},
                                  "[Options]\nSound Enable=1\nEnable Transition=0\nPanoramaMode=0\n", 2));
    EXPECT_TRUE(form->ShowRunning());
    form->ButtonStartClick();
    EXPECT_FALSE(form->ShowRunning());
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_TRUE(device.IsPlaying());
    // Closing the window stops it, and the sound window no longer hands the end of a track to it.
    form->close();
    EXPECT_FALSE(device.IsPlaying());
    EXPECT_FALSE(FormSound->EndOfTrackHook);
}

TEST_F(PackagedMusicWindowTest, ExtractingNeitherEndsNorProlongsTheShow) {
    auto form =
        Open(MusicPackage({QStringLiteral("1000.mp3"), QStringLiteral("5000.wav")},
                          "[Options]\nSound Enable=1\nEnable Transition=0\nPanoramaMode=0\nRepeat=0\n", 2));
    // On the first slide a track change leaves the slide reader at the second record.
    const qint64 next = form->PackageStream().Position();
    TrackEnds();
    EXPECT_EQ(form->PackageStream().Position(), next);
    form->Timer1Timer();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(CurrentSlideIndex, 1);
    // On the last one the next tick still ends the show.
    TrackEnds();
    EXPECT_EQ(form->PackageStream().Position(), form->PackageStream().IndexOffset());
    form->Timer1Timer();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PackagedMusicWindowTest, DamagedLineIsPassedOverAloneTheTrackBeforeItPlays) {
    auto form = Open(MusicPackage(
        {QStringLiteral("1000.mp3"), QStringLiteral("junk.wav"), QStringLiteral("5000.mid")},
        "[Options]\nSound Enable=1\nEnable Transition=0\nPanoramaMode=0\nShow the Prompt Bar=1\n", 1));
    ASSERT_FALSE(device.Opened.isEmpty());
    // The track before the damaged line ends where the next line with a place begins.
    EXPECT_TRUE(device.Opened.first().endsWith(QStringLiteral("/quorvane.mp3")));
    EXPECT_EQ(device.OpenedBytes.first(), Bytes(1000, 5000));
    EXPECT_TRUE(form->PromptPanel0->text().contains(QStringLiteral("junk.wav")));
    EXPECT_FALSE(form->PromptPanel0->text().contains(QStringLiteral("1000.mp3")));
    TrackEnds();
    ASSERT_EQ(device.OpenedBytes.size(), 2);
    EXPECT_TRUE(device.Opened.last().endsWith(QStringLiteral("/quorvane.mid")));
    EXPECT_EQ(device.OpenedBytes.last(), Bytes(5000, 9000));
    form->close();
}

TEST_F(PackagedMusicWindowTest, PackageWithoutSoundOnPlaysNothing) {
    auto form = Open(MusicPackage({QStringLiteral("1000.mp3")}, "[Options]\nSound Enable=0\n", 1));
    EXPECT_TRUE(MusicList.isEmpty());
    EXPECT_TRUE(device.Opened.isEmpty());
    EXPECT_EQ(CurrentTrack, -1);
    form->close();
}
