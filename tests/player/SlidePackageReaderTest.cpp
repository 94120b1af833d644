// The package codec and the player's reader: entry, header and parameter texts, and the table of damaged
// packages, each either a plain template or a clear error, never a read outside its range.
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <elf.h>
#include <functional>
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "platform/core/Paths.h"
#include "platform/image/TImageIO.h"
#include "show/SlidePackage.h"

using namespace SlidePackage;

namespace {

// Smallest valid package: the builder's default settings and one PNG record.
QByteArray Valid() {
    TBuilder b;
    b.Ini();
    b.Record(Png());
    return b.Finish();
}

// A package whose index is replaced by the given lines (offsets relative to a valid body).
QByteArray
WithIndex(const std::function<QStringList(qint64 ini, qint64 image, qint64 first, qint64 end)>& lines) {
    // Notes the offsets of the settings and of the image record so the callback can write index
    // lines pointing at them.
    TBuilder b;
    const qint64 ini = b.Pos();
    b.Ini();
    const qint64 image = b.Pos();
    b.Record(Png());
    // The last value is where the picture's stream ends and its parameter record begins.
    b.index = lines(ini, image, image, image + StreamHeaderSize + Png().size());
    // Clearing the entries means no image entry is added beyond the callback's own lines.
    b.entries.clear();
    return b.Finish();
}

class SlidePackageReaderTest : public TPackageFolderTest {};

} // namespace

// The marker is 18 bytes; the index offset is stored as four bytes, low byte first, as 0x01020304
// turning into 04 03 02 01 shows.
TEST(SlidePackageCodec, MarkerAndTail) {
    EXPECT_EQ(MarkerBytes(), QByteArray("1\0002\0003\0004\0005\0006\0007\0008\0\0\0", 18));
    EXPECT_EQ(IndexOffsetBytes(0x01020304), QByteArray("\x04\x03\x02\x01", 4));
}

TEST(SlidePackageCodec, StreamHeaderLayout) {
    // A stream header is 12 bytes: the type's tag padded with NULs to eight bytes, then the length
    // as four bytes, low byte first.
    const QByteArray h = StreamHeaderBytes(ioJPEG, 0x00010203);
    EXPECT_EQ(h, QByteArray("JFIF\0\0\0\0\x03\x02\x01\0", 12));
    QByteArray tag;
    quint32 length = 0;
    ASSERT_TRUE(ParseStreamHeader(h, tag, length));
    EXPECT_EQ(TypeFromStreamTag(tag), ioJPEG);
    EXPECT_EQ(length, 0x00010203u);
    // One byte short is refused, and so is a 12-byte header whose tag reads JFIFx with a length of
    // zero.
    EXPECT_FALSE(ParseStreamHeader(h.left(11), tag, length));
    EXPECT_FALSE(ParseStreamHeader(QByteArray("JFIFx\0\0\0\0\0\0\0", 12), tag, length));
}

TEST(SlidePackageCodec, ImageEntryTexts) {
    // An entry is five fields joined by '-': image offset, parameter offset, rotation code, effect
    // number and interval.
    EXPECT_EQ(FormatImageEntry(1000, 2000, QStringLiteral("m90"), QStringLiteral("12"), 3000),
              QStringLiteral("1000-2000-m90-12-3000"));
    EXPECT_EQ(FormatImageEntry(1000, 2000, QString(), QStringLiteral("0"), 2500),
              QStringLiteral("1000-2000--0-2500"));
    // Fields that could break the entry apart are written empty.
    EXPECT_EQ(FormatImageEntry(1, 2, QStringLiteral("x-y"), QStringLiteral("-3"), 0),
              QStringLiteral("1-2---0"));
    // An effect number above 250 is written empty too, while 250 itself is kept.
    EXPECT_EQ(FormatImageEntry(1, 2, QString(), QStringLiteral("251"), 0), QStringLiteral("1-2---0"));
    EXPECT_EQ(FormatImageEntry(1, 2, QString(), QStringLiteral("250"), 0), QStringLiteral("1-2--250-0"));

    // In these cases a text parses only with exactly five fields and both offsets as numbers; the
    // last three may be empty, and -5 fails because the leading minus gives six fields with an
    // empty first one.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"1000-2000-m90-12-3000", true},
                 {"1000-2000--0-2500", true},
                 {"1-2---", true},
                 {"1000-2000-m90-12", false},
                 {"-5-2000--0-1", false},
                 {"x-2000--0-1", false},
                 {"1000--m90-12-3000", false},
                 {"", false},
                 {"1-2-3-4-5-6", false}};
    for (const Case& c : cases) {
        TImageEntry e;
        EXPECT_EQ(ParseImageEntry(QString::fromLatin1(c.text), e), c.ok) << c.text;
    }
    TImageEntry e;
    // The last three fields stay texts as written, e.g. IntervalMs is the string 2500, not a
    // number.
    ASSERT_TRUE(ParseImageEntry(QStringLiteral("1000-2000-p180-7-2500"), e));
    EXPECT_EQ(e.ImageOffset, 1000);
    EXPECT_EQ(e.ParamsOffset, 2000);
    EXPECT_EQ(e.RotationCode, QStringLiteral("p180"));
    EXPECT_EQ(e.EffectNumber, QStringLiteral("7"));
    EXPECT_EQ(e.IntervalMs, QStringLiteral("2500"));
}

TEST(SlidePackageCodec, TrackExtensions) {
    // In these cases a dot followed by one to five letters or digits passes, e.g. .abcde, while
    // six characters, a missing dot, or a slash, space, dash or second dot is refused.
    for (const char* ok : {".mp3", ".MID", ".a", ".abcde", ".W4v"})
        EXPECT_TRUE(IsValidTrackExtension(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"", ".", "mp3", ".abcdef", "./x", "./../x", ".mp 3", ".m-p", "..", ".mp3/"})
        EXPECT_FALSE(IsValidTrackExtension(QString::fromLatin1(bad))) << bad;
    qint64 offset = 0;
    QString ext;
    // A music list line is a decimal offset followed directly by the extension; a line with no
    // digits, or with a path after the number, fails.
    ASSERT_TRUE(ParseMusicListLine(QStringLiteral("1234567.mp3"), offset, ext));
    EXPECT_EQ(offset, 1234567);
    EXPECT_EQ(ext, QStringLiteral(".mp3"));
    EXPECT_FALSE(ParseMusicListLine(QStringLiteral(".mp3"), offset, ext));
    EXPECT_FALSE(ParseMusicListLine(QStringLiteral("12/../../x"), offset, ext));
}

TEST(SlidePackageCodec, ParamsBlockRoundTripAndEveryCutOff) {
    // Every field is filled, including non-ASCII text, so the round trip must give back an equal
    // block.
    TParamsBlock p;
    p.FileType = ioGIF;
    p.FileName = QStringLiteral("/home/ann/Bilder/Straße.gif");
    p.PageIndex = 2;
    p.EXIFOrientation = 1;
    p.Width = 640;
    p.Height = 480;
    p.IPTCCaption = QStringLiteral("caption");
    p.TIFFDescription = QStringLiteral("tiff");
    p.TGADescriptor = QStringLiteral("tga");
    p.GIFComment = QStringLiteral("gif comment");
    p.PNMComment = QStringLiteral("pnm");
    p.EXIFTitle = QStringLiteral("Titel");
    const QByteArray bytes = EncodeParamsBlock(p);
    // The block opens with a four-byte magic, version 1 and a zero byte; bytes 6 to 9 hold the
    // body's length, low byte first, so the header is 10 bytes.
    EXPECT_TRUE(bytes.startsWith("QVPB\x01\0"));
    TParamsBlock back;
    qint64 size = 0;
    // Bytes after the block are ignored, and size reports only the block's own length.
    ASSERT_TRUE(DecodeParamsBlock(bytes + "trailing", back, &size, nullptr));
    EXPECT_EQ(back, p);
    EXPECT_EQ(size, bytes.size());
    // Every prefix, from empty to one byte short, must be refused with a non-empty reason.
    for (int n = 0; n < bytes.size(); ++n) {
        QString why;
        EXPECT_FALSE(DecodeParamsBlock(bytes.left(n), back, nullptr, &why)) << n;
        EXPECT_FALSE(why.isEmpty());
    }
    // A later version that appends a field is still read.
    QByteArray newer = bytes;
    newer[4] = 2;
    // The version byte becomes 2 and the length claims four more bytes than the body it had; the
    // appended 'more' is skipped, the known fields decode as before and size covers the whole
    // block.
    const quint32 length = quint32(bytes.size() - 10 + 4);
    for (int i = 0; i < 4; ++i) newer[6 + i] = char((length >> (8 * i)) & 0xFF);
    newer.append("more", 4);
    ASSERT_TRUE(DecodeParamsBlock(newer, back, &size, nullptr));
    EXPECT_EQ(back, p);
    EXPECT_EQ(size, newer.size());
}

TEST_F(SlidePackageReaderTest, ValidPackage_IndexSettingsAndSlide) {
    // Opens the smallest package and reads back what the player takes from it: one slide, the
    // settings text and the first picture with its parameter block.
    TSlidePackageReader r;
    ASSERT_EQ(r.Open(Put(Valid())), TSlidePackageReader::TState::Package) << r.Error().toStdString();
    EXPECT_EQ(r.SlideList().size(), 1);
    QTemporaryDir temp;
    // ExtractIni writes quorvane.ini into the given folder; with an empty folder name it fails.
    ASSERT_TRUE(r.ExtractIni(temp.path(), nullptr));
    QFile ini(temp.path() + QStringLiteral("/quorvane.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), QByteArray("[Options]\nShowDelay=500\n"));
    QByteArray encoded;
    TIOFileType type = ioUnknown;
    TParamsBlock params;
    bool hasParams = false;
    // ReadSlide gives the picture's bytes without the stream header and, since this record has
    // one, its parameter block.
    ASSERT_TRUE(r.ReadSlide(0, encoded, type, params, hasParams, nullptr));
    EXPECT_EQ(encoded, Png());
    EXPECT_TRUE(hasParams);
    EXPECT_EQ(params.FileName, QStringLiteral("/pictures/a.png"));
    EXPECT_FALSE(r.ExtractIni(QString(), nullptr));
}

TEST_F(SlidePackageReaderTest, DamagedInputs_PlainTemplateOrClearError) {
    using S = TSlidePackageReader::TState;
    struct Case {
        const char* name;
        QByteArray bytes;
        S state;
    };
    const QByteArray marker = MarkerBytes();
    // Input too short to hold the marker, or without an exact marker at the end, gives NotAPackage
    // and no error; a marker with a missing or bad offset, or a bad index, gives Damaged.
    const Case cases[] = {
        {"empty file", QByteArray(), S::NotAPackage},
        {"ten bytes", QByteArray(10, 'x'), S::NotAPackage},
        {"seventeen bytes of the marker", marker.right(17), S::NotAPackage},
        {"only the marker", marker, S::Damaged},
        {"marker and a short offset", QByteArray(3, '\0') + marker, S::Damaged},
        {"8-bit marker",
         QByteArray("template") + QByteArray("\0\0\0\0", 4) + QByteArray("12345678\0\0\0\0\0\0\0\0\0\0", 18),
         S::NotAPackage},
        {"marker without its NUL",
         QByteArray("t") + QByteArray("1\0002\0003\0004\0005\0006\0007\0008\0009\0", 18), S::NotAPackage},
        {"negative index offset", TBuilder().Finish([](QByteArray& b, qint64) {
             // The four offset bytes start TailSize bytes before the end; F0 FF FF FF low byte
             // first is -16 as a signed 32-bit value.
             b.replace(b.size() - TailSize, 4, QByteArray("\xF0\xFF\xFF\xFF", 4));
         }),
         S::Damaged},
        {"index offset zero", TBuilder().Finish([](QByteArray& b, qint64) {
             b.replace(b.size() - TailSize, 4, IndexOffsetBytes(0));
         }),
         S::Damaged},
        {"index offset past the end", TBuilder().Finish([](QByteArray& b, qint64) {
             b.replace(b.size() - TailSize, 4, IndexOffsetBytes(b.size() + 10));
         }),
         S::Damaged},
        {"index offset inside the tail", TBuilder().Finish([](QByteArray& b, qint64) {
             // Ten bytes before the end falls within the last TailSize bytes, so the index would
             // overlap the tail itself.
             b.replace(b.size() - TailSize, 4, IndexOffsetBytes(b.size() - 10));
         }),
         S::Damaged},
        {"no INI", WithIndex([](qint64, qint64 image, qint64, qint64) {
             // An index without an INI line is damaged even though its image line is valid.
             return QStringList{QStringLiteral("IMAGE=%1").arg(image)};
         }),
         S::Damaged},
        {"INI not a number", WithIndex([](qint64, qint64 image, qint64, qint64) {
             return QStringList{QStringLiteral("INI=abc"), QStringLiteral("IMAGE=%1").arg(image)};
         }),
         S::Damaged},
        {"negative INI", WithIndex([](qint64, qint64 image, qint64, qint64) {
             return QStringList{QStringLiteral("INI=-5"), QStringLiteral("IMAGE=%1").arg(image)};
         }),
         S::Damaged},
        {"IMAGE before INI", WithIndex([](qint64 ini, qint64 image, qint64, qint64) {
             // The two offsets are swapped so IMAGE lies before INI, which the reader refuses.
             return QStringList{QStringLiteral("INI=%1").arg(image), QStringLiteral("IMAGE=%1").arg(ini)};
         }),
         S::Damaged},
        {"IMAGE past the index", WithIndex([](qint64 ini, qint64, qint64, qint64 end) {
             // IMAGE 1000 bytes beyond where the record ends lies past the index.
             return QStringList{QStringLiteral("INI=%1").arg(ini),
                                QStringLiteral("IMAGE=%1").arg(end + 1000)};
         }),
         S::Damaged},
        {"lower-case keys", WithIndex([](qint64 ini, qint64 image, qint64 first, qint64 end) {
             // Keys match without regard to case, so these lines still give a package whose one
             // slide reads back.
             return QStringList{QStringLiteral("ini=%1").arg(ini), QStringLiteral("Image=%1").arg(image),
                                QStringLiteral("imagepos=%1-%2--0-1000").arg(first).arg(end)};
         }),
         S::Package},
    };
    for (const Case& c : cases) {
        TSlidePackageReader r;
        // Every case checks the same rules: an error text exactly when Damaged, a readable first
        // slide when a Package has slides, and an empty slide list otherwise.
        const S state = r.Open(Put(c.bytes));
        EXPECT_EQ(state, c.state) << c.name;
        EXPECT_EQ(r.Error().isEmpty(), state != S::Damaged) << c.name;
        if (state == S::Damaged) {
            EXPECT_TRUE(r.Error().contains(QStringLiteral("damaged"))) << c.name;
        }
        if (state == S::Package && !r.SlideList().isEmpty()) {
            QByteArray encoded;
            TIOFileType type = ioUnknown;
            TParamsBlock params;
            bool hasParams = false;
            EXPECT_TRUE(r.ReadSlide(0, encoded, type, params, hasParams, nullptr)) << c.name;
            EXPECT_EQ(encoded, Png()) << c.name;
        }
        if (state != S::Package) {
            EXPECT_TRUE(r.SlideList().isEmpty()) << c.name;
        }
    }
}

TEST_F(SlidePackageReaderTest, PackageOnTheRealPlayerCutShortAnywhere_Damaged) {
    // Bytes after the player's own program and no marker at the end: a package that lost its end.
    const QByteArray player = ReadAll(Paths::ProgramFolder() + QStringLiteral("quorvane.sld"));
    ASSERT_FALSE(player.isEmpty()) << "the build puts quorvane.sld beside the test programs";
    TBuilder b;
    b.bytes = player;
    b.Ini();
    // records marks where the image record starts, so cutting at records + 7 lands inside it.
    const qint64 records = b.Pos();
    b.Record(Png());
    const QByteArray whole = b.Finish();
    using S = TSlidePackageReader::TState;
    struct Case {
        const char* name;
        qint64 size;
        S state;
    } cases[] = {
        {"whole", whole.size(), S::Package},
        {"last byte of the marker gone", whole.size() - 1, S::Damaged},
        {"marker gone", whole.size() - MarkerSize, S::Damaged},
        {"tail gone", whole.size() - TailSize, S::Damaged},
        {"cut in the index", whole.size() - TailSize - 5, S::Damaged},
        {"cut in the records", records + 7, S::Damaged},
        {"one byte after the player", player.size() + 1, S::Damaged},
        {"the player alone", player.size(), S::NotAPackage},
    };
    // A cut anywhere after the program's end is Damaged; in this table only the cut exactly at
    // that end is NotAPackage, since then nothing lies past it.
    for (const Case& c : cases) {
        TSlidePackageReader r;
        EXPECT_EQ(r.Open(Put(whole.left(c.size))), c.state) << c.name;
        if (c.state == S::Damaged) {
            EXPECT_TRUE(r.Error().contains(QStringLiteral("damaged"))) << c.name;
        }
    }
}

TEST_F(SlidePackageReaderTest, PlayerHeaderPlacingAPartPastAnyFile_NotAPackageAndNoWrapRound) {
    // A header whose offset and size add up beyond what a file can hold places that part past this file's
    // end, like a player cut short; the sums must not wrap round to a small end, which would call the
    // player's own bytes a package that lost its end.
    const QByteArray player = ReadAll(Paths::ProgramFolder() + QStringLiteral("quorvane.sld"));
    // The program must be at least one 64-bit ELF header long so that header can be copied out and
    // patched.
    ASSERT_GE(player.size(), qsizetype(sizeof(Elf64_Ehdr)));
    Elf64_Ehdr eh;
    std::memcpy(&eh, player.constData(), sizeof eh);
    // At least one program header is needed for the first case to patch.
    ASSERT_GT(eh.e_phnum, 0);
    // Two values far beyond any file size; added in a signed 64-bit type they would overflow.
    const quint64 huge = 7959390318894084974ULL, alsoHuge = 5279989020790701428ULL;
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> patch;
    } cases[] = {
        {"program part",
         [&](QByteArray& b) {
             // Gives the first program header's part the huge offset and the huge size.
             Elf64_Phdr ph;
             std::memcpy(&ph, b.constData() + eh.e_phoff, sizeof ph);
             ph.p_offset = huge;
             ph.p_filesz = alsoHuge;
             std::memcpy(b.data() + eh.e_phoff, &ph, sizeof ph);
         }},
        {"section table",
         [&](QByteArray& b) {
             // Puts the section table at the huge offset with the largest count and entry size the
             // 16-bit fields hold, 65535 each.
             Elf64_Ehdr patched = eh;
             patched.e_shoff = huge;
             patched.e_shnum = 65535;
             patched.e_shentsize = 65535;
             std::memcpy(b.data(), &patched, sizeof patched);
         }},
    };
    for (const Case& c : cases) {
        QByteArray bytes = player;
        c.patch(bytes);
        TSlidePackageReader r;
        // Ten bytes follow the patched program; because the header places a part beyond them, the
        // file counts as a cut-short program rather than a package that lost its end.
        EXPECT_EQ(r.Open(Put(bytes + QByteArray(10, 'x'))), TSlidePackageReader::TState::NotAPackage)
            << c.name;
    }
}

TEST_F(SlidePackageReaderTest, ImageEqualsIni_EmptySettingsFileNotTheWholeFile) {
    // INI and IMAGE at the same offset leave the settings an empty range: the extracted file has
    // zero bytes instead of running to the file's end, and with no entries there are no slides.
    const QByteArray bytes = WithIndex([](qint64 ini, qint64, qint64, qint64) {
        return QStringList{QStringLiteral("INI=%1").arg(ini), QStringLiteral("IMAGE=%1").arg(ini)};
    });
    TSlidePackageReader r;
    ASSERT_EQ(r.Open(Put(bytes)), TSlidePackageReader::TState::Package);
    QTemporaryDir temp;
    ASSERT_TRUE(r.ExtractIni(temp.path(), nullptr));
    EXPECT_EQ(QFile(temp.path() + QStringLiteral("/quorvane.ini")).size(), 0);
    EXPECT_TRUE(r.SlideList().isEmpty());
}

TEST_F(SlidePackageReaderTest, DamagedImageEntries_ClearErrorNothingRead) {
    // Entries relative to a valid record: [first, end) with the parameter record after end.
    struct Case {
        const char* name;
        std::function<QString(qint64 ini, qint64 first, qint64 end)> entry;
    };
    const qint64 pngSize = Png().size();
    // Each entry is wrong in one way; the package still opens, and only ReadSlide refuses it,
    // leaving the output empty and an error text set.
    const Case cases[] = {
        {"IMAGEPOS before IMAGE",
         [](qint64 ini, qint64, qint64 end) { return QStringLiteral("%1-%2--0-1").arg(ini).arg(end); }},
        {"offsets past the end",
         [](qint64, qint64 first, qint64) {
             return QStringLiteral("%1-%2--0-1").arg(first).arg(first + 100000000);
         }},
        {"reversed range",
         [](qint64, qint64 first, qint64 end) { return QStringLiteral("%1-%2--0-1").arg(end).arg(first); }},
        {"empty range", [](qint64, qint64 first, qint64) { return QStringLiteral("%1-%1--0-1").arg(first); }},
        {"header longer than the range",
         [=](qint64, qint64 first, qint64) {
             // first + 12 + pngSize - 1 ends one byte before the stream header and picture are
             // complete.
             return QStringLiteral("%1-%2--0-1").arg(first).arg(first + 12 + pngSize - 1);
         }},
        {"only four fields",
         [](qint64, qint64 first, qint64 end) { return QStringLiteral("%1-%2--0").arg(first).arg(end); }},
        {"negative offset", [](qint64, qint64, qint64 end) { return QStringLiteral("-1-%1--0-1").arg(end); }},
    };
    for (const Case& c : cases) {
        TBuilder b;
        const qint64 ini = b.Pos();
        b.Ini();
        const qint64 first = b.Pos();
        b.Record(Png());
        const qint64 end = first + StreamHeaderSize + pngSize;
        // The case's entry replaces the builder's own, so slide 0 is the damaged one.
        b.entries = {c.entry(ini, first, end)};
        TSlidePackageReader r;
        ASSERT_EQ(r.Open(Put(b.Finish())), TSlidePackageReader::TState::Package) << c.name;
        QByteArray encoded;
        TIOFileType type = ioUnknown;
        TParamsBlock params;
        bool hasParams = false;
        QString error;
        EXPECT_FALSE(r.ReadSlide(0, encoded, type, params, hasParams, &error)) << c.name;
        EXPECT_TRUE(encoded.isEmpty()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST_F(SlidePackageReaderTest, ParamsRecordReachingIntoTheIndex_Refused) {
    TBuilder b;
    b.Ini();
    // paramsAt is where the parameter record begins, after the stream header and picture; its byte
    // 7 is the second byte of the length at bytes 6 to 9, so 0x40 there makes the length at least
    // 0x4000, or 16384.
    const qint64 paramsAt = b.Pos() + StreamHeaderSize + Png().size();
    b.Record(Png());
    // The record's length says more than lies before the index.
    b.bytes[paramsAt + 7] = char(0x40);
    TSlidePackageReader r;
    ASSERT_EQ(r.Open(Put(b.Finish())), TSlidePackageReader::TState::Package);
    QByteArray encoded;
    TIOFileType type = ioUnknown;
    TParamsBlock params;
    bool hasParams = false;
    QString error;
    EXPECT_FALSE(r.ReadSlide(0, encoded, type, params, hasParams, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(SlidePackageReaderTest, MusicList_DamagedLinesAndRangesGiveNoTrack) {
    // Three tracks of 10 bytes after the template, a music list, then the rest.
    auto build = [](const QStringList& lines,
                    std::function<QStringList(qint64 music, qint64 musicEnd)> keys) {
        TBuilder b;
        const qint64 t0 = b.Pos();
        b.bytes += QByteArray(10, 'a') + QByteArray(10, 'b') + QByteArray(10, 'c');
        const qint64 music = b.Pos();
        QStringList text;
        for (const QString& line : lines)
            text << QString(line).replace(QStringLiteral("T0"), QString::number(t0));
        b.bytes += EncodeLines(text);
        const qint64 musicEnd = b.Pos();
        b.index = keys(music, musicEnd);
        b.Ini();
        return b.Finish();
    };
    auto normal = [](qint64 music, qint64 musicEnd) {
        return QStringList{QStringLiteral("MUSIC=%1").arg(music),
                           QStringLiteral("MUSICEND=%1").arg(musicEnd)};
    };
    // A fresh builder starts at the same position, so this t0 equals the one inside build.
    const qint64 t0 = TBuilder().Pos();
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<std::pair<qint64, QString>> tracks;
    };
    const Case cases[] = {
        {"three good tracks",
         build({QStringLiteral("%1.mp3").arg(t0), QStringLiteral("%1.wav").arg(t0 + 10),
                QStringLiteral("%1.MID").arg(t0 + 20)},
               normal),
         {{t0, ".mp3"}, {t0 + 10, ".wav"}, {t0 + 20, ".MID"}}},
        {"bad extensions dropped, their neighbours keep their ends",
         build({QStringLiteral("%1/../../x").arg(t0), QStringLiteral("%1.wav").arg(t0 + 10),
                QStringLiteral("%1.toolong").arg(t0 + 20)},
               normal),
         {{t0 + 10, ".wav"}}},
        {"lines without a place in the music passed over alone",
         build({QStringLiteral("%1.mp3").arg(t0), QStringLiteral("x.wav"),
                QStringLiteral("%1.wav").arg(t0 + 9000), QStringLiteral("%1.MID").arg(t0 + 20)},
               normal),
         {{t0, ".mp3"}, {t0 + 20, ".MID"}}},
        {"offset past the music list", build({QStringLiteral("%1.mp3").arg(t0 + 1000)}, normal), {}},
        {"offsets going back",
         build({QStringLiteral("%1.mp3").arg(t0 + 20), QStringLiteral("%1.wav").arg(t0)}, normal),
         {{t0, ".wav"}}},
        {"reversed music range",
         build(
             {QStringLiteral("%1.mp3").arg(t0)},
             [](qint64 m, qint64 e) {
                 // MUSIC and MUSICEND swapped, so the list's range runs backward and no track is
                 // read.
                 return QStringList{QStringLiteral("MUSIC=%1").arg(e), QStringLiteral("MUSICEND=%1").arg(m)};
             }),
         {}},
        {"music list past the settings",
         build({QStringLiteral("%1.mp3").arg(t0)},
               [](qint64 m, qint64) {
                   // MUSICEND 100000 bytes on lies beyond the settings and the file's end, so the
                   // whole list is refused.
                   return QStringList{QStringLiteral("MUSIC=%1").arg(m),
                                      QStringLiteral("MUSICEND=%1").arg(m + 100000)};
               }),
         {}},
        {"no MUSICEND",
         build({QStringLiteral("%1.mp3").arg(t0)},
               [](qint64 m, qint64) { return QStringList{QStringLiteral("MUSIC=%1").arg(m)}; }),
         {}},
    };
    // Every package still opens; bad lines are dropped one by one while the others stay, whereas a
    // bad or incomplete MUSIC range drops every track.
    for (const Case& c : cases) {
        TSlidePackageReader r;
        ASSERT_EQ(r.Open(Put(c.bytes)), TSlidePackageReader::TState::Package) << c.name;
        const auto tracks = r.Tracks();
        ASSERT_EQ(tracks.size(), c.tracks.size()) << c.name;
        for (size_t i = 0; i < tracks.size(); ++i) {
            EXPECT_EQ(tracks[i].Offset, c.tracks[i].first) << c.name;
            EXPECT_EQ(tracks[i].Ext, c.tracks[i].second) << c.name;
        }
    }
}

TEST_F(SlidePackageReaderTest, TracksAreExtractedIntoTheGivenFolderOnly) {
    // Two .mp3 tracks of 10 and 6 bytes, and an x.wav line with no offset, which Tracks reports as
    // passed over.
    TBuilder b;
    const qint64 t0 = b.Pos();
    b.bytes += QByteArray(10, 'a');
    const qint64 t1 = b.Pos();
    b.bytes += QByteArray(6, 'b');
    const qint64 music = b.Pos();
    b.bytes += EncodeLines(
        {QStringLiteral("x.wav"), QStringLiteral("%1.mp3").arg(t0), QStringLiteral("%1.mp3").arg(t1)});
    b.index = {QStringLiteral("MUSIC=%1").arg(music), QStringLiteral("MUSICEND=%1").arg(b.Pos())};
    b.Ini();
    b.Record(Png());
    TSlidePackageReader r;
    ASSERT_EQ(r.Open(Put(b.Finish())), TSlidePackageReader::TState::Package);
    QStringList passedOver;
    const auto tracks = r.Tracks(&passedOver);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(passedOver, QStringList{QStringLiteral("x.wav")});
    QTemporaryDir temp;
    QString path;
    // The slide reader's place in the file is where it was after each extraction.
    r.Seek(r.Image());
    ASSERT_TRUE(r.ExtractTrack(tracks[0], temp.path(), &path, nullptr));
    EXPECT_EQ(r.Position(), r.Image());
    // The file is named quorvane plus the track's extension, inside the given folder.
    EXPECT_EQ(path, temp.path() + QStringLiteral("/quorvane.mp3"));
    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    // The next track of the same extension takes the name, while the open one keeps every byte.
    ASSERT_TRUE(r.ExtractTrack(tracks[1], temp.path(), &path, nullptr));
    EXPECT_EQ(r.Position(), r.Image());
    // The still-open first handle reads all 10 'a' bytes though the name now belongs to the 6-byte
    // second track, and the folder holds only that one file.
    EXPECT_EQ(first.readAll(), QByteArray(10, 'a'));
    QFile second(path);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), QByteArray(6, 'b'));
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList{QStringLiteral("quorvane.mp3")});
    // A track handed in from elsewhere with a path in its extension, an empty or reversed range, or no
    // folder, writes nothing.
    TSlidePackageReader::TTrack evil = tracks[0];
    evil.Ext = QStringLiteral("/../../evil");
    // An extension holding a path is refused at extraction even though Tracks does not produce
    // one.
    EXPECT_FALSE(r.ExtractTrack(evil, temp.path(), nullptr, nullptr));
    // An end equal to the start gives an empty range and t0 - 5 a reversed one; both write
    // nothing.
    for (const qint64 end : {t0, t0 - 5}) {
        TSlidePackageReader::TTrack empty = tracks[0];
        empty.End = end;
        EXPECT_FALSE(r.ExtractTrack(empty, temp.path(), nullptr, nullptr));
    }
    // An empty folder name is refused too, and after all the refusals the position is still at the
    // image start.
    EXPECT_FALSE(r.ExtractTrack(tracks[0], QString(), nullptr, nullptr));
    EXPECT_EQ(r.Position(), r.Image());
}
