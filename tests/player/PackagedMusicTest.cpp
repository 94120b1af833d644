// The packaged music over a fake music device: tracks copied from exactly their ranges into the private
// folder, damaged lines and unplayable tracks passed over and told once, the loop and the synchronised
// mode's single round; and in the player's window: Start/Stop, closing, and the slide reader's place.
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "platform/media/MediaFiles.h"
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

// A package whose sounds are the given files, one after the other from byte 1000 on; the line of each track
// whose number is in damaged has letters where its offset was.
QByteArray SoundsPackage(const QList<QPair<QByteArray, QString>>& sounds, const QList<int>& damaged,
                         int slides = 1) {
    TBuilder b;
    b.bytes += QByteArray(1000 - b.bytes.size(), 't');
    QStringList lines;
    for (qsizetype i = 0; i < sounds.size(); ++i) {
        const QString offset = damaged.contains(int(i)) ? QStringLiteral("xxxx") : QString::number(b.Pos());
        lines << offset + sounds[i].second;
        b.bytes += sounds[i].first;
    }
    b.index = {QStringLiteral("MUSIC=%1").arg(b.Pos())};
    b.bytes += EncodeLines(lines);
    b.index << QStringLiteral("MUSICEND=%1").arg(b.Pos());
    b.Ini("[Options]\nSound Enable=1\nEnable Transition=0\nPanoramaMode=0\n");
    for (int i = 0; i < slides; ++i) b.Record(Png(QColor(40 * i, 0x50, 0x60)), true, QString(), 0);
    return b.Finish();
}

QByteArray Le(quint32 v, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
    return out;
}

QByteArray Be(quint32 v, int bytes) {
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
    return out;
}

// Sounds laid out as their formats lay them out; the sound data itself is filler, as the player's own
// decoder is not what is looked at here.
QByteArray Wav(int dataBytes, bool trailingChunk = false, quint32 sizeField = 0xFFFFFFFF) {
    QByteArray body = "WAVE" + WavHeader(8000, 1, 16, quint32(dataBytes)).mid(12, 24) + "data" +
                      Le(quint32(dataBytes), 4) + QByteArray(dataBytes, '\x11');
    // An odd-sized chunk with its pad byte.
    if (trailingChunk) body += "LIST" + Le(5, 4) + QByteArray("INFOx", 5) + QByteArray(1, '\0');
    return "RIFF" + Le(sizeField == 0xFFFFFFFF ? quint32(body.size()) : sizeField, 4) + body;
}

QByteArray Midi() {
    const QByteArray events = QByteArray("\x00\x90\x3C\x64\x60\x80\x3C\x40\x00\xFF\x2F\x00", 12);
    return "MThd" + Be(6, 4) + Be(1, 2) + Be(2, 2) + Be(96, 2) + "MTrk" + Be(quint32(events.size()), 4) +
           events + "XFIH" + Be(3, 4) + "abc" + "MTrk" + Be(quint32(events.size()), 4) + events;
}

// MPEG-1 layer III frames at 128 kbit/s and 44.1 kHz (417 bytes, 418 with padding), an ID3v2 tag with zero
// padding in front and, when asked, APE and ID3v1 tags behind.
QByteArray Mp3(int frames, bool tags) {
    QByteArray out = QByteArray("ID3\x03\x00\x00", 6) + Be(30, 4) + "TIT2" + Be(6, 4) + QByteArray(2, '\0') +
                     QByteArray("\0title", 6) + QByteArray(10, '\0') + QByteArray(7, '\0');
    for (int i = 0; i < frames; ++i) {
        const bool padded = i % 3 == 1;
        out += QByteArray("\xFF\xFB", 2) + char(padded ? 0x92 : 0x90) + char(0x64);
        out += QByteArray(padded ? 414 : 413, char(0x20 + i));
    }
    if (tags) {
        const QByteArray item = Le(5, 4) + Le(0, 4) + "Title" + QByteArray(1, '\0') + "hello";
        const quint32 size = quint32(item.size() + 32);
        out += "APETAGEX" + Le(2000, 4) + Le(size, 4) + Le(1, 4) + Le(0xA0000000u, 4) + QByteArray(8, '\0');
        out += item + "APETAGEX" + Le(2000, 4) + Le(size, 4) + Le(1, 4) + Le(0x80000000u, 4) +
               QByteArray(8, '\0');
        out += "TAG" + QByteArray(125, 'm');
    }
    return out;
}

QByteArray OggPage(quint8 flags, quint32 serial, quint32 sequence, int bodyBytes) {
    QByteArray lacing;
    for (int left = bodyBytes; left >= 0; left -= 255) lacing += char(left >= 255 ? 255 : left);
    return "OggS" + QByteArray(1, '\0') + char(flags) + Le(sequence * 1000, 4) + Le(0, 4) + Le(serial, 4) +
           Le(sequence, 4) + Le(0x12345678, 4) + char(lacing.size()) + lacing + QByteArray(bodyBytes, 'v');
}

// Two streams, the second ending after the first.
QByteArray Ogg() {
    return OggPage(0x02, 7, 0, 30) + OggPage(0x02, 9, 0, 20) + OggPage(0x00, 7, 1, 600) +
           OggPage(0x04, 7, 2, 100) + OggPage(0x00, 9, 1, 40) + OggPage(0x04, 9, 2, 10);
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

TEST_F(PackagedMusicWindowTest, TrackBeforeADamagedLineEndsWhereItsOwnFileEnds) {
    const QByteArray noise = Wav(3000);
    const QByteArray last = Midi();
    struct Case {
        const char* name;
        QByteArray sound;
        QString ext;
        bool ownEnd; // else the structure tells nothing, and the track ends at the next line with a place
    };
    const Case cases[] = {
        {"wav", Wav(2000), QStringLiteral(".wav"), true},
        {"wav with a padded chunk after the data", Wav(2000, true), QStringLiteral(".WAV"), true},
        {"mid", Midi(), QStringLiteral(".mid"), true},
        {"mp3 with ID3v2", Mp3(9, false), QStringLiteral(".mp3"), true},
        {"mp3 with ID3v2, APE and ID3v1", Mp3(9, true), QStringLiteral(".mp3"), true},
        {"ogg of two streams", Ogg(), QStringLiteral(".ogg"), true},
        {"wav written while streaming (no size)", Wav(2000, false, 0), QStringLiteral(".wav"), false},
        {"mp3 whose name says wav", Mp3(4, false), QStringLiteral(".wav"), true},
    };
    for (const Case& c : cases) {
        CurrentTrack = -1;
        device.Opened.clear();
        device.OpenedBytes.clear();
        // The sound, a track whose line is damaged, the last track.
        auto form = Open(SoundsPackage(
            {{c.sound, c.ext}, {noise, QStringLiteral(".wav")}, {last, QStringLiteral(".mid")}}, {1}));
        ASSERT_EQ(device.OpenedBytes.size(), 1) << c.name;
        const QByteArray expected = c.ownEnd ? c.sound : c.sound + noise;
        EXPECT_EQ(device.OpenedBytes[0].size(), expected.size()) << c.name;
        EXPECT_TRUE(device.OpenedBytes[0] == expected) << c.name;
        TrackEnds();
        ASSERT_EQ(device.OpenedBytes.size(), 2) << c.name;
        EXPECT_TRUE(device.OpenedBytes[1] == last) << c.name;
        form->close();
    }
    // The last line damaged: the track before it ends where its file ends, not at the music list.
    CurrentTrack = -1;
    device.OpenedBytes.clear();
    auto form =
        Open(SoundsPackage({{Mp3(5, true), QStringLiteral(".mp3")}, {noise, QStringLiteral(".wav")}}, {1}));
    ASSERT_EQ(device.OpenedBytes.size(), 1);
    EXPECT_EQ(device.OpenedBytes[0].size(), Mp3(5, true).size());
    form->close();
}

TEST_F(PackagedMusicWindowTest, PackageWithoutSoundOnPlaysNothing) {
    auto form = Open(MusicPackage({QStringLiteral("1000.mp3")}, "[Options]\nSound Enable=0\n", 1));
    EXPECT_TRUE(MusicList.isEmpty());
    EXPECT_TRUE(device.Opened.isEmpty());
    EXPECT_EQ(CurrentTrack, -1);
    form->close();
}
