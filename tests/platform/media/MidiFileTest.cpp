// Playing times of MIDI files from their tempo maps, and the WAV writer.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/media/MediaFiles.h"

namespace {
// Writes 7 bits per byte, with the high bit set on every byte but the last; for example 480 = 3 *
// 128 + 96 gives bytes 0x83 0x60, and 0 gives a single zero byte.
QByteArray Vlq(quint32 n) {
    QByteArray b(1, char(n & 0x7F));
    while (n >>= 7) b.prepend(char((n & 0x7F) | 0x80));
    return b;
}
// Writes v most significant byte first, in the given number of bytes.
QByteArray Be(quint32 v, int bytes) {
    QByteArray b;
    for (int i = bytes - 1; i >= 0; --i) b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}
// A set-tempo meta event after delta ticks, holding microseconds per beat in three bytes.
QByteArray Tempo(quint32 delta, quint32 micros) {
    return Vlq(delta) + "\xFF\x51\x03" + Be(micros, 3);
}
// A note-on at delta and its note-off length ticks later, so the note advances the track by delta
// + length ticks.
QByteArray Note(quint32 delta, quint32 length) {
    return Vlq(delta) + QByteArray("\x90\x3C\x64", 3) + Vlq(length) + QByteArray("\x80\x3C\x40", 3);
}
QByteArray EndOfTrack(quint32 delta = 0) {
    return Vlq(delta) + QByteArray("\xFF\x2F\x00", 3);
}
QByteArray Track(const QByteArray& events) {
    return "MTrk" + Be(quint32(events.size()), 4) + events;
}
// The header's length field is always 6, followed by format, track count and division.
QByteArray Midi(int format, quint16 division, const QList<QByteArray>& tracks) {
    QByteArray d =
        "MThd" + Be(6, 4) + Be(quint32(format), 2) + Be(quint32(tracks.size()), 2) + Be(division, 2);
    for (const QByteArray& t : tracks) d += Track(t);
    return d;
}
} // namespace

TEST(MidiLength, TempoMapCases) {
    struct Case {
        const char* name;
        QByteArray file;
        int ms;
    };
    // Running status: a second note-on without its status byte.
    const QByteArray running = Vlq(0) + QByteArray("\x90\x3C\x64", 3) + Vlq(480) + QByteArray("\x3C\x00", 2) +
                               Vlq(480) + QByteArray("\x3E\x64", 2) + Vlq(960) + QByteArray("\x3E\x00", 2);
    const QByteArray rmidBody = Midi(0, 480, {Note(0, 960) + EndOfTrack()});
    // Unlike the big-endian MIDI fields, the data chunk's length below is written little-endian.
    QByteArray rmid = "RIFF" + QByteArray(4, '\0') + "RMID" + "data";
    for (int i = 0; i < 4; ++i) rmid.append(char((rmidBody.size() >> (8 * i)) & 0xFF));
    rmid += rmidBody;
    // Worked sums: 960 ticks at 480 per beat is 2 beats at the default 500 ms each, so 1000 ms. In
    // the tempo-change case, 480 ticks at 1 s plus 960 ticks at 250 ms is 1000 + 500. In the
    // format 1 case, the notes end at tick 2880: 960 ticks at 600 ms per beat plus 1920 ticks at
    // 300 ms per beat. The time-code division means 25 * 40 = 1000 ticks per second. In the format
    // 2 case, the second sequence's 480 ticks count at the default tempo, not the first
    // sequence's.
    const Case cases[] = {
        {"default tempo, two beats", Midi(0, 480, {Note(0, 960) + EndOfTrack()}), 1000},
        {"tempo change halfway",
         Midi(0, 480, {Tempo(0, 1000000) + Note(0, 480) + Tempo(0, 250000) + Note(0, 960) + EndOfTrack()}),
         1000 + 500},
        {"end-of-track delta counts", Midi(0, 96, {Note(0, 96) + EndOfTrack(96)}), 1000},
        {"format 1, tempo map in the first track, notes later",
         Midi(1, 480,
              {Tempo(0, 600000) + Tempo(960, 300000) + EndOfTrack(),
               Note(0, 960) + Note(0, 1920) + EndOfTrack()}),
         1200 + 1200},
        {"running status", Midi(0, 480, {running + EndOfTrack()}), 2000},
        {"time code division: 25 frames of 40 ticks",
         Midi(0, quint16((0x100 - 25) << 8 | 40), {Note(0, 2500) + EndOfTrack()}), 2500},
        {"format 2 plays its sequences one after another",
         Midi(2, 480, {Tempo(0, 250000) + Note(0, 960) + EndOfTrack(), Note(0, 480) + EndOfTrack()}),
         500 + 500},
        {"RIFF wrapper", rmid, 1000},
    };
    for (const Case& c : cases) EXPECT_EQ(MidiLengthMs(c.file), c.ms) << c.name;
}

TEST(MidiLength, DamagedFilesAreRefused) {
    const QByteArray good = Midi(0, 480, {Note(0, 960) + EndOfTrack()});
    // A wave header, not a MIDI file.
    EXPECT_EQ(MidiLengthMs(QByteArray("RIFF....WAVEfmt ")), -1);
    // Dropping 5 bytes leaves fewer bytes than the track's length field promises.
    EXPECT_EQ(MidiLengthMs(good.left(good.size() - 5)), -1) << "track cut short";
    EXPECT_EQ(MidiLengthMs(Midi(0, 0, {Note(0, 960) + EndOfTrack()})), -1) << "zero division";
    EXPECT_EQ(MidiLengthMs(Midi(0, 480, {QByteArray("\x00\x3C\x64", 3) + EndOfTrack()})), -1)
        << "data byte with no running status";
    EXPECT_EQ(MidiLengthMs(Midi(0, 480, {})), -1) << "no track";
    EXPECT_EQ(MidiFileLengthMs("/nonexistent/song.mid"), -1);
}

TEST(WavWriter, HeaderFieldsAndSamplesLittleEndian) {
    const QByteArray h = WavHeader(22050, 2, 16, 1000);
    ASSERT_EQ(h.size(), 44);
    auto u32 = [&h](int at) {
        return quint32(uchar(h[at])) | quint32(uchar(h[at + 1])) << 8 | quint32(uchar(h[at + 2])) << 16 |
               quint32(uchar(h[at + 3])) << 24;
    };
    auto u16 = [&h](int at) { return quint32(uchar(h[at])) | quint32(uchar(h[at + 1])) << 8; };
    EXPECT_EQ(h.left(4), "RIFF");
    // 1036 is 36 plus the 1000 data bytes.
    EXPECT_EQ(u32(4), 1036u);
    EXPECT_EQ(h.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1u);     // PCM
    EXPECT_EQ(u16(22), 2u);     // channels
    EXPECT_EQ(u32(24), 22050u); // sample rate
    // 22050 samples * 2 channels * 2 bytes = 88200 bytes per second, and 2 * 2 = 4 gives the block
    // align.
    EXPECT_EQ(u32(28), 88200u); // bytes per second
    EXPECT_EQ(u16(32), 4u);     // block align
    EXPECT_EQ(u16(34), 16u);    // bits
    EXPECT_EQ(h.mid(36, 4), "data");
    EXPECT_EQ(u32(40), 1000u);

    QTemporaryDir dir;
    TPcmBuffer pcm;
    pcm.sampleRate = 8000;
    pcm.samples = {0x1234, -2, 0x7F00};
    const QString path = dir.path() + "/rec.wav";
    QString error;
    ASSERT_TRUE(WriteWavFile(path, pcm, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // 3 samples of 2 bytes give a data size of 6.
    EXPECT_EQ(all.left(44), WavHeader(8000, 1, 16, 6));
    // Each sample is written low byte first: 0x1234 becomes 34 12, -2 becomes FE FF, and 0x7F00
    // becomes 00 7F.
    EXPECT_EQ(all.mid(44), QByteArray("\x34\x12\xFE\xFF\x00\x7F", 6));
}

TEST(WavWriter, UnwritableTargetFailsWithoutAFile) {
    QTemporaryDir dir;
    TPcmBuffer pcm;
    pcm.samples.assign(100, 7);
    QString error;
    // The missing directory is not created, so the write fails, sets an error text and leaves no
    // file behind.
    EXPECT_FALSE(WriteWavFile(dir.path() + "/missing/rec.wav", pcm, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.path() + "/missing/rec.wav"));
}
