// The package writer: the byte layout of written packages (from a tiny fake template and tiny pictures, read
// back by the player's reader), the refusals before writing, abort, orientation, and the part file.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include "DecodeBombs.h"
#include "EventWait.h"
#include "PeakMemory.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "TestGif.h"
#include "platform/core/Application.h"
#include "platform/core/IniFile.h"
#include "platform/core/MemoryBudget.h"
#include "platform/core/Paths.h"
#include "platform/image/FormatWriters.h"
#include "platform/image/TImageCaptions.h"
#include "platform/image/TImageIO.h"
#include "projects/LongJob.h"
#include "projects/PackageWriter.h"
#include "projects/UnitProject1.h"
#include "show/SettingsStore.h"
#include "show/SlidePackage.h"
#include "show/UnitSound.h"

using namespace SlidePackage;

namespace {

// A small picture whose three channels differ, with a diagonal so turns can be seen.
TIEBitmap Picture(int w, int h) {
    // Pixels on the diagonal x == y get one colour and all others another, so Pixel(0,0) holds the
    // diagonal colour and Pixel(3,0) the background one. A turn by 90 degrees or a channel swap
    // would change what those two pixels hold, and the read-back tests compare them with the alpha
    // byte masked off.
    TIEBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, x == y ? 0xFF102030u : 0xFFC08040u);
    return b;
}

// Encodes Picture(w, h) in the given format, 8 by 6 by default. A failed encode is recorded as a
// test failure, and the test goes on with whatever was written to out, which may be empty.
QByteArray Encoded(TIOFileType type, int w = 8, int h = 6) {
    QByteArray out;
    EXPECT_TRUE(TImageIO::EncodeToMemory(Picture(w, h), type, out, nullptr));
    return out;
}

// A JPEG carrying an Exif orientation.
QByteArray JpegWithOrientation(int orientation, int w, int h) {
    // Starts from a plain JPEG of the given size and splices a 36-byte APP1 segment into it.
    QByteArray jpeg = Encoded(ioJPEG, w, h);
    QByteArray exif("\xFF\xE1\x00\x22"
                    "Exif\0\0"
                    "II*\0\x08\0\0\0"
                    "\x01\0"
                    "\x12\x01\x03\0\x01\0\0\0\x01\0\0\0"
                    "\0\0\0\0",
                    36);
    // Overwrites one byte of the segment with the requested orientation. char() keeps only the low
    // byte, so callers pass small values such as 6.
    exif[28] = char(orientation);
    // Position 2 is just after the two-byte start-of-image marker, so the segment becomes the
    // first one of the stream.
    jpeg.insert(2, exif);
    return jpeg;
}

// The parsed end of a package: the whole file, where the index starts, the index as CRLF-separated
// KEY=value lines, and the comma-separated records of IMAGEPOS.
struct TLayout {
    QByteArray bytes;
    qint64 indexOffset = 0;
    QStringList indexLines;
    QStringList entries;
    // Linear search that returns the text after the first line beginning with key followed by '='.
    // A missing key gives an empty string. Putting the '=' in the prefix keeps MUSIC from matching
    // a MUSICEND line.
    QString Value(const QString& key) const {
        for (const QString& line : indexLines)
            if (line.startsWith(key + u'=')) return line.mid(key.size() + 1);
        return QString();
    }
    // Same prefix rule as Value, so Has(MUSIC) is false when only MUSICEND is present.
    bool Has(const QString& key) const {
        for (const QString& line : indexLines)
            if (line.startsWith(key + u'=')) return true;
        return false;
    }
    // toLongLong gives 0 for a missing or non-numeric value, so Num cannot tell a missing key from
    // an offset of zero; tests call Has first where that matters.
    qint64 Num(const QString& key) const { return Value(key).toLongLong(); }
};

// The last TailSize bytes begin with the index offset as a little-endian 32-bit integer, and
// CheckComplete shows they end with the marker. The index runs from that offset up to the start of
// the tail.
TLayout ParseLayout(const QString& path) {
    TLayout l;
    l.bytes = ReadAll(path);
    EXPECT_GE(l.bytes.size(), TailSize);
    // A file shorter than the tail is reported and returned with only bytes set, so callers see no
    // index lines and no entries.
    if (l.bytes.size() < TailSize) return l;
    l.indexOffset = qFromLittleEndian<int32_t>(l.bytes.constData() + l.bytes.size() - TailSize);
    // For a file of size S the index is the S - TailSize - indexOffset bytes that start at
    // indexOffset.
    const QByteArray index = l.bytes.mid(l.indexOffset, l.bytes.size() - TailSize - l.indexOffset);
    // Every index line, the last one included, ends in CRLF.
    EXPECT_TRUE(index.endsWith("\r\n"));
    // SkipEmptyParts drops the empty piece after the final CRLF.
    l.indexLines = QString::fromUtf8(index).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Without an IMAGEPOS key the entries stay empty; this is how a package of zero slides shows
    // up.
    if (l.Has(QStringLiteral("IMAGEPOS"))) l.entries = l.Value(QStringLiteral("IMAGEPOS")).split(u',');
    return l;
}

// Each test gets a fresh folder holding a fake template, and writes its package to show.exe inside
// it. The helpers parse the result and read it back through the player's reader.
class PackageWriterTest : public ::testing::Test {
protected:
    // Settings, SwitchedOffList and TimedAtClose are globals shared by all tests, so each test
    // starts from their defaults here. TempDir is set only when it is still empty.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Settings = TSettings();
        SwitchedOffList.clear();
        TimedAtClose = false;
        if (TempDir.isEmpty()) TempDir = Paths::TempDir();
        templatePath = dir.filePath(QStringLiteral("player.sld"));
        // The fake template is 1 + 25 + 300 = 326 bytes: an ELF magic byte, a line of text, and
        // 300 'T' bytes. Every complete package must begin with exactly these bytes, and the data
        // after the template starts at offset 326.
        templateBytes = QByteArray("\x7F"
                                   "ELF fake player template\n") +
                        QByteArray(300, 'T');
        ASSERT_TRUE(WriteAll(templatePath, templateBytes));
        // The pattern in TemporaryFiles is built on this file name; changing one means changing
        // the other.
        target = dir.filePath(QStringLiteral("show.exe"));
    }

    // Writes bytes to a file of that name in the test folder and returns its full path; a failed
    // write is recorded as a test failure.
    QString Put(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteAll(path, bytes));
        return path;
    }

    // MainProgramPath names a file that this helper does not create. RefusedTargets creates it to
    // show that the main program can never be the target.
    TPackageJob Job(std::vector<TPackageRow> rows, QStringList sounds = {}) {
        TPackageJob job;
        job.TargetPath = target;
        job.TemplatePath = templatePath;
        job.MainProgramPath = dir.filePath(QStringLiteral("quorvane"));
        job.Rows = std::move(rows);
        job.Sounds = std::move(sounds);
        return job;
    }

    // Checks every invariant a complete package keeps and returns its layout.
    TLayout CheckComplete(int expectedSlides) {
        // Parses the package at target and checks the invariants of a finished package.
        TLayout l = ParseLayout(target);
        const QByteArray& b = l.bytes;
        // The file ends in the marker, and the first four bytes of the tail are the index offset,
        // encoded as IndexOffsetBytes does it.
        EXPECT_EQ(b.right(MarkerSize), MarkerBytes());
        EXPECT_EQ(b.mid(b.size() - TailSize, 4), IndexOffsetBytes(l.indexOffset));
        // The package starts with an unchanged copy of the template.
        EXPECT_TRUE(b.startsWith(templateBytes));
        EXPECT_TRUE(l.Has(QStringLiteral("INI")));
        EXPECT_TRUE(l.Has(QStringLiteral("IMAGE")));
        // The number of records must match what the test expects to be stored, which can be fewer
        // than the rows given.
        EXPECT_EQ(l.entries.size(), expectedSlides);
        // The settings are the file written to the temporary folder, byte for byte.
        EXPECT_EQ(b.mid(l.Num(QStringLiteral("INI")),
                        l.Num(QStringLiteral("IMAGE")) - l.Num(QStringLiteral("INI"))),
                  ReadAll(SettingsIniPath()));
        // Records follow each other without a gap and the last ends where the index begins.
        qint64 expectedStart = l.Num(QStringLiteral("IMAGE"));
        // Each record starts with a header of StreamHeaderSize bytes whose length field counts the
        // stream bytes up to ParamsOffset. A params block follows, and its decoded size moves the
        // expected start of the next record. With a header of h bytes, IMAGE=1000 and a length of
        // 500 give ParamsOffset 1000 + h + 500; a params block of 40 bytes then puts the next
        // record at 1540 + h.
        for (const QString& text : l.entries) {
            TImageEntry e;
            EXPECT_TRUE(ParseImageEntry(text, e)) << text.toStdString();
            EXPECT_EQ(e.ImageOffset, expectedStart);
            QByteArray tag;
            quint32 length = 0;
            EXPECT_TRUE(ParseStreamHeader(b.mid(e.ImageOffset, StreamHeaderSize), tag, length));
            EXPECT_EQ(qint64(length), e.ParamsOffset - e.ImageOffset - StreamHeaderSize);
            expectedStart = e.ParamsOffset;
            // Records tagged TIFF carry no params block here, so the next record starts right at
            // their ParamsOffset.
            if (tag != "TIFF") {
                TParamsBlock params;
                qint64 size = 0;
                EXPECT_TRUE(DecodeParamsBlock(b.mid(e.ParamsOffset), params, &size, nullptr));
                expectedStart += size;
            }
        }
        // With zero records this still requires IMAGE to equal the index offset.
        EXPECT_EQ(expectedStart, l.indexOffset);
        // A finished job leaves none of the writer's temporary files beside the target.
        EXPECT_TRUE(TemporaryFiles().isEmpty()) << TemporaryFiles().join(' ').toStdString();

        // The player's reader must accept the file and list the same records that the index holds.
        TSlidePackageReader reader;
        EXPECT_EQ(reader.Open(target), TSlidePackageReader::TState::Package) << reader.Error().toStdString();
        EXPECT_EQ(reader.SlideList(), l.entries);
        return l;
    }

    // Slide index as the player's reader gets it back from the written package; hasParams is what the flag
    // holds before the read, so a test can see the read set or clear it.
    struct TStoredSlide {
        // Result of ReadSlide; the other fields mean something only when it is true.
        bool Read = false;
        QByteArray Encoded;
        TIOFileType Type = ioUnknown;
        TParamsBlock Params;
        // Passed in to ReadSlide and updated by it, so a test can see the read set or clear the
        // flag.
        bool HasParams = false;
    };
    // Opens a new reader on every call, so it always reads the package that is at target now. A
    // failed Open is recorded, and the read is still tried.
    TStoredSlide ReadBack(int index, bool hasParams = false) {
        TStoredSlide slide;
        slide.HasParams = hasParams;
        TSlidePackageReader reader;
        EXPECT_EQ(reader.Open(target), TSlidePackageReader::TState::Package);
        slide.Read =
            reader.ReadSlide(index, slide.Encoded, slide.Type, slide.Params, slide.HasParams, nullptr);
        return slide;
    }

    // What a writer left of its own temporary files beside the target.
    QStringList TemporaryFiles() const {
        QStringList left;
        // Matches hidden names of the form .show.exe.qv<digits>-<digits>-<six letters or digits>.
        // A name such as .show.exe.part does not match, so the planted link in the part-file test
        // is not counted.
        static const QRegularExpression temporary(
            QStringLiteral("^\\.show\\.exe\\.qv\\d+-\\d+-[A-Za-z0-9]{6}$"));
        // Hidden and System are needed for entryList to list names that begin with a dot.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (temporary.match(name).hasMatch()) left << name;
        return left;
    }

    // Removed together with everything in it when the fixture is destroyed.
    QTemporaryDir dir;
    QString templatePath;
    QByteArray templateBytes;
    QString target;
};

} // namespace

TEST_F(PackageWriterTest, ThreeImagesNoSound_GoldenLayout) {
    const QString a = Put(QStringLiteral("a.jpg"), Encoded(ioJPEG));
    const QString b = Put(QStringLiteral("b.png"), Encoded(ioPNG));
    const QString c = Put(QStringLiteral("c.jpg"), Encoded(ioJPEG));
    // The second, third and fourth fields of a row end its record, joined by '-'. {a, m90, 12,
    // 3000} gives ...-m90-12-3000; an empty field leaves two dashes together, as in --0-2500; an
    // empty third field with 0 gives -p180--0.
    const TPackageResult r = WriteSlidePackage(Job({{a, QStringLiteral("m90"), QStringLiteral("12"), 3000},
                                                    {b, QString(), QStringLiteral("0"), 2500},
                                                    {c, QStringLiteral("p180"), QString(), 0}}));
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.StoredSlides, 3);
    const TLayout l = CheckComplete(3);
    // Without sounds the index has exactly three lines, in this order.
    EXPECT_EQ(l.indexLines.size(), 3);
    EXPECT_TRUE(l.indexLines[0].startsWith(QStringLiteral("INI=")));
    EXPECT_TRUE(l.indexLines[1].startsWith(QStringLiteral("IMAGE=")));
    EXPECT_TRUE(l.indexLines[2].startsWith(QStringLiteral("IMAGEPOS=")));
    EXPECT_FALSE(l.Has(QStringLiteral("MUSIC")));
    // The settings begin right after the template copy, so INI equals the template size, 326.
    EXPECT_EQ(l.Num(QStringLiteral("INI")), templateBytes.size());

    TImageEntry e0, e1, e2;
    ASSERT_TRUE(ParseImageEntry(l.entries[0], e0));
    ASSERT_TRUE(ParseImageEntry(l.entries[1], e1));
    ASSERT_TRUE(ParseImageEntry(l.entries[2], e2));
    EXPECT_EQ(e0.ImageOffset, l.Num(QStringLiteral("IMAGE")));
    EXPECT_TRUE(l.entries[0].endsWith(QStringLiteral("-m90-12-3000")));
    EXPECT_TRUE(l.entries[1].endsWith(QStringLiteral("--0-2500")));
    EXPECT_TRUE(l.entries[2].endsWith(QStringLiteral("-p180--0")));
    // Stream tags are four characters: JFIF for JPEG, and PNG followed by a blank for PNG.
    EXPECT_EQ(l.bytes.mid(e0.ImageOffset, 4), QByteArray("JFIF"));
    EXPECT_EQ(l.bytes.mid(e1.ImageOffset, 4), QByteArray("PNG "));

    // The player's reader gets back the pictures and where they came from.
    const TStoredSlide slide = ReadBack(1);
    ASSERT_TRUE(slide.Read);
    EXPECT_EQ(slide.Type, ioPNG);
    ASSERT_TRUE(slide.HasParams);
    EXPECT_EQ(slide.Params.FileType, ioPNG);
    // Params record the absolute path of the source file, not the path as it was given.
    EXPECT_EQ(slide.Params.FileName, QFileInfo(b).absoluteFilePath());
    TImageIO io;
    TIEBitmap back;
    ASSERT_TRUE(io.LoadFromMemory(slide.Encoded, back, nullptr));
    EXPECT_EQ(back.Width(), 8);
    // Pixel (0,0) lies on the diagonal and (3,0) does not, so both colours come back with no turn
    // and no swapped channels.
    EXPECT_EQ(back.Pixel(0, 0) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(back.Pixel(3, 0) & 0xFFFFFF, 0xC08040u);
}

// A TIFF slide is stored as PNG, which the player reads with its runtime alone, and like every other slide
// it carries its name and description.
TEST_F(PackageWriterTest, TiffSource_StoredAsPngWithItsNameAndDescription) {
    const QString t = Put(QStringLiteral("t.tif"), Encoded(ioTIFF));
    QString error;
    // The caption is written into the TIFF file before packaging, and it must come back as
    // TIFFDescription.
    ASSERT_TRUE(TImageCaptions::WriteFileCaption(t, QStringLiteral("Harbour at dawn"), &error))
        << error.toStdString();
    const QString j = Put(QStringLiteral("j.jpg"), Encoded(ioJPEG));
    ASSERT_TRUE(WriteSlidePackage(Job({{t, {}, {}, 0}, {j, {}, {}, 0}})).Ok);
    const TLayout l = CheckComplete(2);
    TImageEntry e0;
    ASSERT_TRUE(ParseImageEntry(l.entries[0], e0));
    // The record is tagged PNG although its source is a TIFF.
    EXPECT_EQ(l.bytes.mid(e0.ImageOffset, 4), QByteArray("PNG "));

    const TStoredSlide slide = ReadBack(0);
    ASSERT_TRUE(slide.Read);
    EXPECT_EQ(slide.Type, ioPNG);
    // The stored bytes themselves are PNG, judged from their first 16 bytes and not only from the
    // tag.
    EXPECT_EQ(TImageIO::FileTypeFromContent(slide.Encoded.left(16)), ioPNG);
    ASSERT_TRUE(slide.HasParams);
    // Type is the stored format, while Params.FileType keeps the source format, TIFF.
    EXPECT_EQ(slide.Params.FileType, ioTIFF);
    EXPECT_EQ(slide.Params.FileName, QFileInfo(t).absoluteFilePath());
    EXPECT_EQ(slide.Params.TIFFDescription, QStringLiteral("Harbour at dawn"));
    TIEBitmap back;
    ASSERT_TRUE(TImageIO().LoadFromMemory(slide.Encoded, back, nullptr));
    EXPECT_EQ(back.Pixel(0, 0) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(back.Pixel(3, 0) & 0xFFFFFF, 0xC08040u);
}

// Formats the player does not read are stored re-encoded, HEIF photos as JPEG, the rest as PNG, and the
// record still names the source's format; the stored picture is the one the source shows.
TEST_F(PackageWriterTest, OtherFormats_StoredAsPngOrJpegNamingTheirSource) {
    using namespace FormatWriters;
    // A solid 16 by 12 picture in one colour; every case below encodes the same colour, so the
    // centre pixel can be checked for each.
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(0xffc83214u);
    // A DDS of the same size with 24-bit pixels, each written as the three low bytes of 0xc83214.
    QByteArray dds = DdsHeader(16, 12, 0x40, nullptr, 24, 0xff0000, 0xff00, 0xff);
    for (int i = 0; i < 16 * 12; ++i) PutLe(dds, 0xc83214, 3);
    struct TCase {
        QString name;
        QByteArray bytes;
        TIOFileType source, stored;
    };
    std::vector<TCase> cases = {
        {"a.webp", WebpStill(picture, true), ioWEBP, ioPNG},
        {"b.dds", dds, ioDDS, ioPNG},
        {"c.emf",
         Emf(16, 12,
             EmfRecord(39, EmfParams({1, 0, ColorRef(0xffc83214u), 0})) + EmfRecord(37, EmfParams({1})) +
                 EmfRecord(43, EmfParams({-1, -1, 17, 13}))),
         ioEMF, ioPNG},
    };
    // An empty result leaves the HEIF case out, and the test then runs with three cases.
    const QByteArray heic = Heic(picture);
    if (!heic.isEmpty()) cases.push_back({"d.heic", heic, ioHEIF, ioJPEG});
    std::vector<TPackageRow> rows;
    for (const TCase& c : cases) rows.push_back({Put(c.name, c.bytes), {}, {}, 0});
    ASSERT_TRUE(WriteSlidePackage(Job(rows)).Ok);
    // All cases go into one package, and the record count must match the number of cases.
    CheckComplete(int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name.toStdString());
        const TStoredSlide slide = ReadBack(int(i));
        ASSERT_TRUE(slide.Read);
        EXPECT_EQ(slide.Type, cases[i].stored);
        EXPECT_EQ(slide.Params.FileType, cases[i].source);
        TIEBitmap stored;
        TImageIO io;
        ASSERT_TRUE(io.LoadFromMemory(slide.Encoded, stored, nullptr));
        ASSERT_EQ(QSize(stored.Width(), stored.Height()), QSize(16, 12));
        const uint32_t p = stored.Pixel(8, 6);
        // The summed absolute difference of the three channels at the centre may be at most 24, to
        // allow for lossy storage such as JPEG. For example, a stored (0xc4, 0x34, 0x10) gives 4 +
        // 2 + 4 = 10.
        EXPECT_LE(std::abs(qRed(p) - 0xc8) + std::abs(qGreen(p) - 0x32) + std::abs(qBlue(p) - 0x14), 24);
    }
}

TEST_F(PackageWriterTest, TwoOfThreeSoundsExist_TwoTracksAndTheirList) {
    // Sound is switched on so that the sound list becomes part of the package.
    Settings.SoundEnable = true;
    const QByteArray one(1000, '1'), two(777, '2');
    const QString s1 = Put(QStringLiteral("one.mp3"), one);
    const QString s3 = Put(QStringLiteral("three.WAV"), two);
    const QString j = Put(QStringLiteral("j.jpg"), Encoded(ioJPEG));
    ASSERT_TRUE(
        WriteSlidePackage(Job({{j, {}, {}, 0}}, {s1, dir.filePath(QStringLiteral("gone.mid")), s3})).Ok);
    const TLayout l = CheckComplete(1);
    EXPECT_TRUE(l.indexLines[0].startsWith(QStringLiteral("MUSIC=")));
    EXPECT_TRUE(l.indexLines[1].startsWith(QStringLiteral("MUSICEND=")));
    // Tracks are copied right after the template, in list order. The first sits at t1 = 326, the
    // second at t2 = 326 + 1000 = 1326, and the MUSIC list follows at 1326 + 777 = 2103. The list
    // then reads 326.mp3 and 1326.WAV, each on its own CRLF line, and each keeps its source
    // extension as written.
    const qint64 t1 = templateBytes.size(), t2 = t1 + one.size();
    EXPECT_EQ(l.Num(QStringLiteral("MUSIC")), t2 + two.size());
    EXPECT_EQ(l.bytes.mid(l.Num(QStringLiteral("MUSIC")),
                          l.Num(QStringLiteral("MUSICEND")) - l.Num(QStringLiteral("MUSIC"))),
              QStringLiteral("%1.mp3\r\n%2.WAV\r\n").arg(t1).arg(t2).toUtf8());
    // The music list ends where the settings begin.
    EXPECT_EQ(l.Num(QStringLiteral("MUSICEND")), l.Num(QStringLiteral("INI")));

    TSlidePackageReader reader;
    ASSERT_EQ(reader.Open(target), TSlidePackageReader::TState::Package);
    const auto tracks = reader.Tracks();
    ASSERT_EQ(tracks.size(), 2u);
    QTemporaryDir out;
    QString path;
    // The extracted file lands in the given folder as quorvane.WAV and holds the track's bytes
    // unchanged.
    ASSERT_TRUE(reader.ExtractTrack(tracks[1], out.path(), &path, nullptr));
    EXPECT_EQ(path, out.path() + QStringLiteral("/quorvane.WAV"));
    EXPECT_EQ(ReadAll(path), two);
}

TEST_F(PackageWriterTest, EverySoundMissing_EmptyMusicListWithBothKeys) {
    Settings.SoundEnable = true;
    const QString j = Put(QStringLiteral("j.jpg"), Encoded(ioJPEG));
    ASSERT_TRUE(WriteSlidePackage(Job({{j, {}, {}, 0}}, {dir.filePath(QStringLiteral("gone.mp3"))})).Ok);
    const TLayout l = CheckComplete(1);
    ASSERT_TRUE(l.Has(QStringLiteral("MUSIC")));
    ASSERT_TRUE(l.Has(QStringLiteral("MUSICEND")));
    // No track was copied, so both keys are still written and both point at the end of the
    // template.
    EXPECT_EQ(l.Num(QStringLiteral("MUSIC")), l.Num(QStringLiteral("MUSICEND")));
    EXPECT_EQ(l.Num(QStringLiteral("MUSIC")), templateBytes.size());
}

TEST_F(PackageWriterTest, EmptySoundListWithSoundOn_PackagedSettingsSaySoundOff) {
    Settings.SoundEnable = true;
    const QString j = Put(QStringLiteral("j.jpg"), Encoded(ioJPEG));
    // The global Settings.SoundEnable is switched off by the job when the sound list is empty.
    ASSERT_TRUE(WriteSlidePackage(Job({{j, {}, {}, 0}})).Ok);
    const TLayout l = CheckComplete(1);
    EXPECT_FALSE(l.Has(QStringLiteral("MUSIC")));
    EXPECT_FALSE(l.Has(QStringLiteral("MUSICEND")));
    EXPECT_FALSE(Settings.SoundEnable);
    // The packaged settings must also say Sound Enable=0 and Timed=0.
    TIniFile ini;
    ini.LoadFromText(QString::fromUtf8(l.bytes.mid(
        l.Num(QStringLiteral("INI")), l.Num(QStringLiteral("IMAGE")) - l.Num(QStringLiteral("INI")))));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("Sound Enable"), QString()),
              QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("Timed"), QString()),
              QStringLiteral("0"));
}

TEST_F(PackageWriterTest, AbortAfterSecondOfFive_ValidPackageOfTwo) {
    std::vector<TPackageRow> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(
            {Put(QStringLiteral("p%1.jpg").arg(i), Encoded(ioJPEG)), {}, QString::number(i), 1000});
    // Poll returns true to let the job go on; the first two polls pass and the third returns
    // false.
    int polls = 0;
    TPackageHooks hooks;
    // Esc is seen at the poll before the third row, after the second was packed.
    hooks.Poll = [&] { return ++polls <= 2; };
    std::vector<int> progress;
    hooks.Progress = [&](int p) { progress.push_back(p); };
    const TPackageResult r = WriteSlidePackage(Job(rows), hooks);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    // An aborted job still counts as Ok and keeps the rows stored so far.
    EXPECT_TRUE(r.Aborted);
    EXPECT_EQ(r.StoredSlides, 2);
    CheckComplete(2);
    // Progress is reported once per stored row as a percentage of the five rows: 1/5 gives 20 and
    // 2/5 gives 40. Nothing is reported for the rows left after the abort.
    EXPECT_EQ(progress, (std::vector<int>{20, 40}));
}

TEST_F(PackageWriterTest, RowsWithoutAPictureAreSkipped_NoSlideGivesNoImagePos) {
    // An .avi with no picture data and a path that does not exist: neither gives a slide, and
    // unlike damaged pictures they do not make the job fail.
    const QString video = Put(QStringLiteral("clip.avi"), QByteArray(100, 'v'));
    ASSERT_TRUE(
        WriteSlidePackage(Job({{video, {}, {}, 0}, {dir.filePath(QStringLiteral("gone.jpg")), {}, {}, 0}}))
            .Ok);
    const TLayout l = CheckComplete(0);
    EXPECT_FALSE(l.Has(QStringLiteral("IMAGEPOS")));
    // With no slides, the IMAGE offset equals the index offset itself.
    EXPECT_EQ(l.Num(QStringLiteral("IMAGE")), l.indexOffset);
}

TEST_F(PackageWriterTest, TurnedOnLoading_StoredWithOrientationOne) {
    // An 8 by 4 JPEG marked with orientation 6; a turning load gives it a width of 4.
    const QString j = Put(QStringLiteral("turned.jpg"), JpegWithOrientation(6, 8, 4));
    for (const bool adjust : {true, false}) {
        Settings.AdjustOrientation = adjust;
        ASSERT_TRUE(WriteSlidePackage(Job({{j, {}, {}, 0}})).Ok);
        const TStoredSlide slide = ReadBack(0);
        ASSERT_TRUE(slide.Read);
        // With AdjustOrientation the writer stores the turned picture marked 1. Without it, the
        // source's 6 is kept, both in the stream and in Params.
        EXPECT_EQ(TImageIO::ReadExifOrientation(slide.Encoded), adjust ? 1 : 6);
        EXPECT_EQ(slide.Params.EXIFOrientation, adjust ? 1 : 6);
        TImageIO io;
        TIEBitmap stored;
        ASSERT_TRUE(io.LoadFromMemory(slide.Encoded, stored, nullptr));
        // The stored pixels are turned only when the writer adjusted them.
        EXPECT_EQ(stored.Width(), adjust ? 4 : 8);
        // The player turns by the stored orientation: once in all.
        io.AdjustOrientation = true;
        ASSERT_TRUE(io.LoadFromMemory(slide.Encoded, stored, nullptr));
        // Either way a turning load ends with a width of 4, so the picture is turned exactly once.
        EXPECT_EQ(stored.Width(), 4);
    }
}

// The captions a package carries are the ones the viewer reads from the same file: an IPTC block split over
// two segments, behind a dataset of extended length, and a Windows title with blanks around it.
TEST_F(PackageWriterTest, CaptionsOfTheSourceTravelInTheParamsAsTheViewerReadsThem) {
    QByteArray jpeg = Encoded(ioJPEG);
    // Builds a JPEG segment: 0xFF, the marker, then a big-endian 16-bit length that counts the
    // body plus the two length bytes. A 20-byte body gives the length bytes 0x00 0x16.
    auto segment = [](char marker, const QByteArray& body) {
        QByteArray seg("\xFF", 1);
        seg.append(marker).append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF));
        return seg + body;
    };
    const QByteArray caption("Harbour at dawn");
    // An extended-length dataset first (its size in the two bytes after the length field), then the caption.
    QByteArray iptc("\x1C\x02\x05\x80\x02\x00\x04name", 11);
    // The caption dataset has a two-byte big-endian length whose high byte is 0, so this form
    // holds captions shorter than 256 bytes.
    iptc.append("\x1C\x02\x78", 3).append(char(0)).append(char(caption.size())).append(caption);
    QByteArray resource("8BIM\x04\x04\0\0", 8);
    // The resource size is four big-endian bytes, of which only the low one is set.
    resource.append(char(0)).append(char(0)).append(char(0)).append(char(iptc.size())).append(iptc);
    // Resource data is padded to an even length.
    if (resource.size() & 1) resource.append('\0');
    // Large resource blocks are split over several segments, each with the same header.
    const QByteArray header("Photoshop 3.0\0", 14);
    // Each half is sent with the same header, so a reader has to join both segments to find the
    // caption.
    const qsizetype half = resource.size() / 2;
    const QByteArray app13 =
        segment('\xED', header + resource.left(half)) + segment('\xED', header + resource.mid(half));
    // The blanks around the title must be trimmed by the viewer; it reads "Dawn".
    const QString title = QStringLiteral("  Dawn  ");
    // The UTF-16 code units of the title, followed by two zero bytes as a terminator.
    QByteArray ucs2(reinterpret_cast<const char*>(title.utf16()), title.size() * 2);
    ucs2.append(2, '\0');
    QByteArray tiff("II*\0\x08\0\0\0\x01\0\x9B\x9C\x01\0", 14);
    // The entry's value sits at offset 26: after the 8-byte header, the 2-byte entry count, one
    // 12-byte entry and the 4-byte offset of the next directory.
    tiff.append(char(ucs2.size()))
        .append(3, '\0')
        .append(char(26))
        .append(3, '\0')
        .append(4, '\0')
        .append(ucs2);
    // Inserted after the start-of-image marker: first the Exif segment, then the two APP13 halves.
    jpeg.insert(2, segment('\xE1', QByteArray("Exif\0\0", 6) + tiff) + app13);
    const QString j = Put(QStringLiteral("captioned.jpg"), jpeg);
    // A precondition: the viewer's own readers find both captions in this file.
    ASSERT_EQ(TImageCaptions::ReadIptcCaption(j), QString::fromUtf8(caption));
    ASSERT_EQ(TImageCaptions::ReadXPTitle(j), QStringLiteral("Dawn"));

    ASSERT_TRUE(WriteSlidePackage(Job({{j, {}, {}, 0}})).Ok);
    const TStoredSlide slide = ReadBack(0);
    ASSERT_TRUE(slide.Read);
    EXPECT_EQ(slide.Params.FileType, ioJPEG);
    // The params are compared with what TImageCaptions reads from the same file, so the package
    // carries exactly the viewer's reading.
    EXPECT_EQ(slide.Params.IPTCCaption, TImageCaptions::ReadIptcCaption(j));
    EXPECT_EQ(slide.Params.EXIFTitle, TImageCaptions::ReadXPTitle(j));
}

TEST_F(PackageWriterTest, RefusedTargets_NothingWritten) {
    const QString j = Put(QStringLiteral("j.jpg"), Encoded(ioJPEG));
    const QString sound = Put(QStringLiteral("s.mp3"), QByteArray(10, 's'));
    const QString main = Put(QStringLiteral("quorvane"), QByteArray("main program"));
    struct Case {
        const char* name;
        QString target;
        QString templ;
    };
    // Each target collides with a file the job reads, or the template is missing, or the target is
    // a folder.
    const Case cases[] = {
        {"the template", templatePath, templatePath},
        {"the main program", main, templatePath},
        {"a sound of the list", sound, templatePath},
        {"a picture of the show", j, templatePath},
        {"missing template", target, dir.filePath(QStringLiteral("none.sld"))},
        {"a folder", dir.path(), templatePath},
    };
    for (const Case& c : cases) {
        // The target's bytes before the job, compared afterwards to show that nothing was written
        // to it.
        const QByteArray before = ReadAll(c.target);
        TPackageJob job = Job({{j, {}, {}, 0}}, {sound});
        job.TargetPath = c.target;
        job.TemplatePath = c.templ;
        // Set on every pass so that the sound list is part of the job, which makes a sound as the
        // target a collision.
        Settings.SoundEnable = true;
        const TPackageResult r = WriteSlidePackage(job);
        EXPECT_FALSE(r.Ok) << c.name;
        EXPECT_FALSE(r.Error.isEmpty()) << c.name;
        EXPECT_EQ(ReadAll(c.target), before) << c.name;
        // A refused job leaves no temporary file behind.
        EXPECT_TRUE(TemporaryFiles().isEmpty()) << c.name;
    }
}

TEST_F(PackageWriterTest, PackageThatWouldReachTwoGigabytes_RefusedBeforeWriting) {
    Settings.SoundEnable = true;
    const QString j = Put(QStringLiteral("j.jpg"), Encoded(ioJPEG));
    QFile big(dir.filePath(QStringLiteral("huge.wav")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(SizeLimit - 1000)); // sparse: takes no room on disk
    big.close();
    // An earlier file at the target must survive the refusal unchanged.
    ASSERT_TRUE(WriteAll(target, "earlier file"));
    const TPackageResult r = WriteSlidePackage(Job({{j, {}, {}, 0}}, {big.fileName()}));
    EXPECT_FALSE(r.Ok);
    // The refusal comes before any writing, and its message names the 2 GB limit.
    EXPECT_TRUE(r.Error.contains(QStringLiteral("2 GB")));
    EXPECT_EQ(ReadAll(target), QByteArray("earlier file"));
    EXPECT_TRUE(TemporaryFiles().isEmpty());
}

// A picture that cannot be read (cut short, or no picture at all) is left out and named, and the show is made
// from the rest; when none can be read, nothing is written and the target stays as it was.
TEST_F(PackageWriterTest, DamagedPictures_LeftOutAndNamed_NoneReadableWritesNothing) {
    QByteArray cut = Encoded(ioJPEG, 64, 48);
    // Cut to half its length, so the decoder runs out of data.
    cut.truncate(cut.size() / 2);
    const QString truncated = Put(QStringLiteral("cut.jpg"), cut);
    // Begins like a JPEG but carries no picture data.
    const QString bad = Put(QStringLiteral("bad.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really a jpeg"));
    const QString good = Put(QStringLiteral("good.jpg"), Encoded(ioJPEG));

    ASSERT_TRUE(WriteAll(target, "earlier file"));
    // With only unreadable rows the job fails, and the error names each file.
    TPackageResult r = WriteSlidePackage(Job({{truncated, {}, {}, 0}, {bad, {}, {}, 0}}));
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.contains(QStringLiteral("No picture of the slide show could be read")))
        << r.Error.toStdString();
    EXPECT_TRUE(r.Error.contains(truncated)) << r.Error.toStdString();
    EXPECT_TRUE(r.Error.contains(bad)) << r.Error.toStdString();
    EXPECT_EQ(ReadAll(target), QByteArray("earlier file"));
    EXPECT_TRUE(TemporaryFiles().isEmpty());

    // With mixed rows the job succeeds with one slide, and LeftOut lists the unreadable paths in
    // row order.
    r = WriteSlidePackage(Job({{truncated, {}, {}, 0},
                               {good, QStringLiteral("m90"), QStringLiteral("12"), 3000},
                               {bad, {}, {}, 0}}));
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.StoredSlides, 1);
    ASSERT_EQ(r.LeftOut.size(), 2);
    EXPECT_TRUE(r.LeftOut[0].contains(truncated)) << r.LeftOut[0].toStdString();
    EXPECT_TRUE(r.LeftOut[1].contains(bad)) << r.LeftOut[1].toStdString();
    const TLayout l = CheckComplete(1);
    // The good row keeps its own fields although it was the second row.
    EXPECT_TRUE(l.entries[0].endsWith(QStringLiteral("-m90-12-3000")));
    EXPECT_EQ(ReadBack(0).Params.FileName, QFileInfo(good).absoluteFilePath());
}

TEST_F(PackageWriterTest, CopyKeepsTheExecuteBit) {
    // The template is made owner-executable, and the written package must be executable too.
    QFile::setPermissions(templatePath, QFile::permissions(templatePath) | QFileDevice::ExeOwner);
    const QString j = Put(QStringLiteral("j.jpg"), Encoded(ioJPEG));
    ASSERT_TRUE(WriteSlidePackage(Job({{j, {}, {}, 0}})).Ok);
    EXPECT_TRUE(QFileInfo(target).isExecutable());
}

TEST(PackageWriterFileInUse, EmptyMissingStableAndChanging) {
    // An empty path is never in use.
    EXPECT_FALSE(IsFileInUse(QString()));
    QTemporaryDir dir;
    // A file that does not exist is not in use.
    EXPECT_FALSE(IsFileInUse(dir.filePath(QStringLiteral("none")), 0));
    const QString path = dir.filePath(QStringLiteral("f"));
    ASSERT_TRUE(WriteAll(path, "data"));
    EXPECT_FALSE(IsFileInUse(path, 20));
    // Leaving only WriteOwner removes read permission, and for an ordinary user the file then
    // counts as in use. root is not stopped by permission bits, so the check is skipped for it.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    if (::geteuid() != 0) {
        EXPECT_TRUE(IsFileInUse(path, 0));
    }
}

TEST_F(PackageWriterTest, MakeExeCommand_EmptyProjectAsksNothingElse) {
    QString shown;
    bool asked = false;
    TMakeExeUi ui;
    ui.ShowInformation = [&](const QString& caption, const QString& text) { shown = caption + u'|' + text; };
    ui.AskTarget = [&](const QString&, const QString&) {
        asked = true;
        return QString();
    };
    // With no rows only the information message is shown, and AskTarget is never called.
    MakeExeFromProjectManager({}, {}, ui);
    EXPECT_EQ(shown,
              QStringLiteral("Information|The slide show project contains NO FILES.\nPlease add files."));
    EXPECT_FALSE(asked);
}

TEST_F(PackageWriterTest, MakeExeCommand_WritesAsksAndOpensTheFolder) {
    // On before the command; the command turns it off.
    Settings.FolderMonitor = true;
    const QString j = Put(QStringLiteral("j.jpg"), Encoded(ioJPEG));
    TMakeExeUi ui;
    ui.TemplatePath = templatePath;
    QString ext, filter, question, opened, error;
    ui.AskTarget = [&](const QString& e, const QString& f) {
        ext = e;
        filter = f;
        return target;
    };
    ui.AskYesNo = [&](const QString& caption, const QString& text) {
        question = caption + u'|' + text;
        return true;
    };
    ui.OpenFolder = [&](const QString& folder) { opened = folder; };
    ui.ShowError = [&](const QString& e) { error = e; };
    std::vector<bool> marquee;
    ui.Marquee = [&](bool on) { marquee.push_back(on); };
    std::vector<int> progress;
    ui.Progress = [&](int p) { progress.push_back(p); };
    MakeExeFromProjectManager({{j, {}, {}, 0}}, {}, ui);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_FALSE(Settings.FolderMonitor);
    EXPECT_EQ(ext, QStringLiteral("exe"));
    EXPECT_EQ(filter, QStringLiteral("Executable Slide Show Project (EXE)|*.exe|ScreenSaver (SCR)|*.scr"));
    // The marquee is switched on and then off, and progress ends back at 0 after reaching 100.
    EXPECT_EQ(marquee, (std::vector<bool>{true, false}));
    EXPECT_EQ(progress, (std::vector<int>{100, 0}));
    EXPECT_EQ(question, QStringLiteral("Process is completed.|Would you like to open Output folder?"));
    // AskYesNo answered yes, so the folder of the target is opened.
    EXPECT_EQ(opened, QFileInfo(target).absolutePath());
    CheckComplete(1);
}

TEST_F(PackageWriterTest, MakeExeCommand_CancelledDialogWritesNothing_MissingTemplateSaysSo) {
    const QString j = Put(QStringLiteral("j.jpg"), Encoded(ioJPEG));
    TMakeExeUi ui;
    bool asked = false;
    ui.AskTarget = [](const QString&, const QString&) { return QString(); };
    ui.AskYesNo = [&](const QString&, const QString&) { return asked = true; };
    // An empty path from AskTarget ends the command: no target file is written and no question is
    // asked.
    MakeExeFromProjectManager({{j, {}, {}, 0}}, {}, ui);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(asked);

    // With a missing template, the error says so, and again nothing is written and nothing is
    // asked.
    ui.TemplatePath = dir.filePath(QStringLiteral("missing.sld"));
    ui.AskTarget = [&](const QString&, const QString&) { return target; };
    QString error;
    ui.ShowError = [&](const QString& e) { error = e; };
    MakeExeFromProjectManager({{j, {}, {}, 0}}, {}, ui);
    EXPECT_TRUE(error.contains(QStringLiteral("was not found"))) << error.toStdString();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(PackageWriterTest, ProjectManagerCommand_FromRowsAndSoundListToPackage) {
    Settings.SoundEnable = true;
    TFormSound sound;
    // The global points at a stack object, so it is cleared again below, before sound goes out of
    // scope.
    FormSound = &sound;
    // A tenth of a second of 8-bit mono PCM at 8000 Hz.
    QByteArray wav("RIFF\x44\x03\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0"
                   "data\x20\x03\0\0",
                   44);
    // 800 one-byte samples are a tenth of a second at 8000 per second; 0x80 is silence in 8-bit
    // PCM.
    wav.append(800, char(0x80));
    const QString song = Put(QStringLiteral("song.wav"), wav);
    ASSERT_TRUE(sound.AddSoundLine(song));
    QStringList messages, errors, dialogs;
    ProjectMessageHook = [&](TProjectMessageKind, const QString& caption, const QString& text) {
        messages << caption + u'|' + text;
        // Answering No keeps the command from opening the output folder.
        return QMessageBox::No;
    };
    TApplication::SetExceptionSink([&](const QString& m) { errors << m; });
    // Registers the Make EXE command with the fake template.
    RegisterMakeExeCommand(templatePath);
    {
        TFormProjectNew form;
        form.FileDialogHook = [&](TProjectFileDialog& d, bool save) {
            dialogs << (save ? "save:" : "open:") + d.DefaultExt + u'|' + d.Filter;
            d.FileName = target;
            return true;
        };
        TProjectRow row;
        row.ImageIndex = 1;
        row.Path = Put(QStringLiteral("j.jpg"), Encoded(ioJPEG));
        row.Transition = QStringLiteral("12");
        // With ImageIndex 1, transition 12 and an interval of 2.5, the record ends -m90-12-2500:
        // the interval is stored in milliseconds.
        row.Interval = QStringLiteral("2.5");
        form.SetRows({row});
        form.BtnMakeExeClick();
        // After the command the progress marquee is hidden, the bar is back at 0, the status shows
        // completion, and the view holds a picture.
        EXPECT_FALSE(form.JvProgressBar1->isVisible());
        EXPECT_EQ(form.ProgressBar1->value(), 0);
        EXPECT_EQ(form.StatusText(), CompletedText);
        EXPECT_FALSE(form.ImageView1->IEBitmap().IsEmpty());
    }
    FormSound = nullptr;
    ProjectMessageHook = nullptr;
    TApplication::SetExceptionSink(nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Exactly one save dialog is shown, with the extension and filter of the command.
    EXPECT_EQ(dialogs, QStringList{QStringLiteral(
                           "save:exe|Executable Slide Show Project (EXE)|*.exe|ScreenSaver (SCR)|*.scr")});
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("Process is completed.|Would you like to open Output folder?")});
    const TLayout l = CheckComplete(1);
    EXPECT_TRUE(l.entries[0].endsWith(QStringLiteral("-m90-12-2500")));
    EXPECT_TRUE(l.Has(QStringLiteral("MUSIC")));
}

// A long project with one picture cut short: "Make EXE" makes the show of the others and then names the one
// it left out, before the completion question.
TEST_F(PackageWriterTest, ProjectManagerCommand_APictureCutShortIsLeftOutAndNamed) {
    QStringList messages, errors;
    ProjectMessageHook = [&](TProjectMessageKind, const QString& caption, const QString& text) {
        messages << caption + u'|' + text;
        return QMessageBox::No;
    };
    TApplication::SetExceptionSink([&](const QString& m) { errors << m; });
    RegisterMakeExeCommand(templatePath);
    QList<TProjectRow> rows;
    for (int i = 0; i < 12; ++i)
        rows << TProjectRow{0, Put(QStringLiteral("p%1.jpg").arg(i), Encoded(ioJPEG, 32, 24)), "1", "2"};
    QByteArray cut = ReadAll(rows[5].Path);
    cut.truncate(cut.size() / 2);
    // Row 5 is cut to half its length, so it cannot be read.
    ASSERT_TRUE(WriteAll(rows[5].Path, cut));
    {
        TFormProjectNew form;
        form.FileDialogHook = [&](TProjectFileDialog& d, bool) {
            d.FileName = target;
            return true;
        };
        form.SetRows(rows);
        form.BtnMakeExeClick();
    }
    ProjectMessageHook = nullptr;
    TApplication::SetExceptionSink(nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Two messages: first the list of left-out pictures, then the completion question.
    ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith(
        QStringLiteral("Information|These pictures could not be read and were left out of the slide show:")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(rows[5].Path)) << messages[0].toStdString();
    EXPECT_EQ(messages[1], QStringLiteral("Process is completed.|Would you like to open Output folder?"));
    CheckComplete(11);
    // The stored slides keep row order with row 5 missing: slide i comes from row i for i < 5 and
    // from row i + 1 after that, so slide 5 is p6.jpg.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(ReadBack(i).Params.FileName, rows[i < 5 ? i : i + 1].Path) << i;
}

TEST_F(PackageWriterTest, ProjectManagerCommand_OutputFolderThatCannotBeOpenedIsReported) {
    // A desktop without a program for folders: xdg-open ends with its "no tool" code.
    QTemporaryDir bin;
    const QString fake = bin.filePath(QStringLiteral("xdg-open"));
    ASSERT_TRUE(WriteAll(fake, "#!/bin/sh\nexit 3\n"));
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // The folder with the fake is put first in PATH, so its xdg-open is the one found.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
    QStringList errors;
    ProjectMessageHook = [&](TProjectMessageKind, const QString&, const QString&) {
        // Answering Yes makes the command try to open the output folder.
        return QMessageBox::Yes;
    };
    TApplication::SetExceptionSink([&](const QString& m) { errors << m; });
    RegisterMakeExeCommand(templatePath);
    {
        TFormProjectNew form;
        form.FileDialogHook = [&](TProjectFileDialog& d, bool) {
            d.FileName = target;
            return true;
        };
        TProjectRow row;
        row.Path = Put(QStringLiteral("j.jpg"), Encoded(ioJPEG));
        row.Transition = QStringLiteral("1");
        row.Interval = QStringLiteral("2");
        form.SetRows({row});
        form.BtnMakeExeClick();
        // The error may arrive after BtnMakeExeClick returns, so the test waits for it while the
        // form still exists.
        EXPECT_TRUE(WaitForEvent([&] { return !errors.isEmpty(); }));
    }
    // PATH is restored before the error is checked.
    qputenv("PATH", oldPath);
    ProjectMessageHook = nullptr;
    TApplication::SetExceptionSink(nullptr);
    ASSERT_EQ(errors.size(), 1);
    // The message names the folder, which is the folder of the target, and the exit code of the
    // opener.
    EXPECT_TRUE(errors[0].contains(QStringLiteral("The folder cannot be opened: ") + dir.path()))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("exit code 3")));
}

TEST_F(PackageWriterTest, PlantedPartLinkIsNeverFollowed) {
    const QString victim = Put(QStringLiteral("victim.txt"), "keep me");
    // Links under both part-file names point at a file the writer did not make; the writer must
    // neither write through them nor remove them.
    ASSERT_TRUE(QFile::link(victim, target + QStringLiteral(".part")));
    ASSERT_TRUE(QFile::link(victim, dir.filePath(QStringLiteral(".show.exe.part"))));
    const QString good = Put(QStringLiteral("good.jpg"), Encoded(ioJPEG));
    const QString bad = Put(QStringLiteral("bad.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really a jpeg"));
    // The listing of the folder before the jobs, links included.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

    // A failing job removes only what it made itself.
    EXPECT_FALSE(WriteSlidePackage(Job({{bad, {}, {}, 0}})).Ok);
    EXPECT_EQ(ReadAll(victim), QByteArray("keep me"));
    // A failing job leaves the folder exactly as it was, links included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);

    ASSERT_TRUE(WriteSlidePackage(Job({{good, {}, {}, 0}})).Ok);
    CheckComplete(1);
    EXPECT_EQ(ReadAll(victim), QByteArray("keep me"));
    // After a successful job the link at show.exe.part is still a link, so the writer wrote under
    // other names.
    EXPECT_TRUE(QFileInfo(target + QStringLiteral(".part")).isSymLink());
}

TEST_F(PackageWriterTest, RunLengthBmpIsStoredCompressed) {
    // A run-length BMP of 2000 by 2000 that is smaller than 64 KiB on disk.
    const QByteArray runs = DecodeBombs::RleBmp(2000, 2000);
    ASSERT_LT(runs.size(), 64 * 1024);
    ASSERT_TRUE(WriteSlidePackage(Job({{Put(QStringLiteral("runs.bmp"), runs), {}, {}, 0}})).Ok);
    const TLayout l = CheckComplete(1);
    TImageEntry e;
    ASSERT_TRUE(ParseImageEntry(l.entries[0], e));
    EXPECT_EQ(l.bytes.mid(e.ImageOffset, 4), QByteArray("PNG "));
    // 2000 × 2000 × 4 = 16,000,000 bytes of raw pixels; the stored stream must stay under 256 KiB,
    // so it is stored compressed.
    EXPECT_LT(e.ParamsOffset - e.ImageOffset, 256 * 1024) << "not 16 MB of raw pixels";
    const TStoredSlide slide = ReadBack(0);
    ASSERT_TRUE(slide.HasParams);
    // The params still name the source as a BMP, while the stream is PNG.
    EXPECT_EQ(slide.Params.FileType, ioBMP);
}

// The stored pictures are pinned byte for byte: the writer may change how it works, not what it writes.
TEST_F(PackageWriterTest, StoredPicturesKeepTheirBytes) {
    // Orientation is adjusted, so turned.jpg is stored turned.
    Settings.AdjustOrientation = true;
    TIEBitmap grain(96, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            grain.SetPixel(x, y,
                           0xFF000000u | uint32_t((x * 7 + y * 3) & 0xFF) << 16 |
                               uint32_t((x * y) & 0xFF) << 8 | uint32_t((x ^ y) * 5 & 0xFF));
    auto encode = [&](TIOFileType type) {
        QByteArray out;
        EXPECT_TRUE(TImageIO::EncodeToMemory(grain, type, out, nullptr));
        return out;
    };
    QByteArray turned = encode(ioJPEG);
    // The same segment that JpegWithOrientation builds for orientation 6.
    QByteArray exif("\xFF\xE1\x00\x22"
                    "Exif\0\0"
                    "II*\0\x08\0\0\0"
                    "\x01\0"
                    "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0"
                    "\0\0\0\0",
                    36);
    turned.insert(2, exif);
    QByteArray gif;
    GifFileType* writer = OpenGifWriter(gif);
    const GifPixelType pixels[12] = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};
    // A single 4 by 3 frame made of the twelve palette indices above.
    PutGifFrame(writer, {DISPOSAL_UNSPECIFIED, false, 10, NO_TRANSPARENT_COLOR}, 0, 0, 4, 3, pixels);
    int gifError = 0;
    // Closing the writer finishes the GIF data in gif.
    EGifCloseFile(writer, &gifError);
    struct TCase {
        const char* name;
        QByteArray bytes;
        const char* sha256;
    };
    const TCase cases[] = {
        {"plain.jpg", encode(ioJPEG), "0ee4820aa9e381c688c5cb8e6da9f37ec81a1671d1bc7d57094f957e712dc6fe"},
        {"turned.jpg", turned, "8af0b2dba247e633b2e50a4ddfed030025685f3bdd4acc054ab90edfdfd84816"},
        {"p.png", encode(ioPNG), "e5594f9bd4a72a4beed466d19ed48eaac3adcdf78910aee995fda26d130f25a3"},
        {"g.gif", gif, "c5d2cd5c7c54deef6b4f2ade7b01c9a9fc8f172407bcb02e75f18627ec18bd89"},
        // Every other form is stored as PNG: the same pixels give the same bytes.
        {"b.bmp", encode(ioBMP), "e5594f9bd4a72a4beed466d19ed48eaac3adcdf78910aee995fda26d130f25a3"},
        {"p.ppm", encode(ioPXM), "e5594f9bd4a72a4beed466d19ed48eaac3adcdf78910aee995fda26d130f25a3"},
        {"t.tif", encode(ioTIFF), "e5594f9bd4a72a4beed466d19ed48eaac3adcdf78910aee995fda26d130f25a3"},
    };
    std::vector<TPackageRow> rows;
    for (const TCase& c : cases) rows.push_back({Put(QLatin1String(c.name), c.bytes), {}, {}, 0});
    ASSERT_TRUE(WriteSlidePackage(Job(rows)).Ok);
    const TLayout l = CheckComplete(int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        TImageEntry e;
        ASSERT_TRUE(ParseImageEntry(l.entries[int(i)], e));
        // The hash covers the stream from its header up to ParamsOffset, so the params block is
        // not pinned.
        const QByteArray stream = l.bytes.mid(e.ImageOffset, e.ParamsOffset - e.ImageOffset);
        EXPECT_EQ(QCryptographicHash::hash(stream, QCryptographicHash::Sha256).toHex().toStdString(),
                  cases[i].sha256)
            << cases[i].name;
    }
}

namespace {

// Sets the process memory budget and returns a guard that restores the default limit when it
// leaves scope. nodiscard matters because an unnamed guard would be destroyed at once and undo the
// limit.
[[nodiscard]] auto BudgetLimit(qint64 bytes) {
    TMemoryBudget::Process().SetLimit(bytes);
    return qScopeGuard([] { TMemoryBudget::Process().SetLimit(TMemoryBudget::DefaultLimit()); });
}

// Eight PNGs of a few hundred kilobytes that are 128 MiB each as pictures, through the project manager's
// "Make EXE": its threads decode and encode them within the memory budget, one or two at a time, not all
// together.
TEST_F(PackageWriterTest, ProjectManagerCommand_HugePicturesWithinTheMemoryBudget) {
    constexpr int kW = 8192, kH = 4096;
    // 8192 × 4096 × 4 = 134,217,728 bytes, shifted right by 20 to give 128 MiB.
    constexpr long kPictureMb = long(kW) * kH * 4 >> 20;
    const QString first = dir.filePath(QStringLiteral("p0.png"));
    {
        QImage flat(kW, kH, QImage::Format_RGB32);
        flat.fill(qRgb(30, 120, 200));
        ASSERT_TRUE(flat.save(first));
    }
    QList<TProjectRow> rows(8);
    for (int i = 0; i < 8; ++i) {
        rows[i].Path = dir.filePath(QStringLiteral("p%1.png").arg(i));
        // The first file already exists; the || skips the copy for it.
        ASSERT_TRUE(i == 0 || QFile::copy(first, rows[i].Path));
    }
    // A 200 MiB budget holds one 128 MiB picture and not two.
    const auto limit = BudgetLimit(qint64(200) << 20);
    QStringList errors;
    ProjectMessageHook = [&](TProjectMessageKind, const QString&, const QString&) { return QMessageBox::No; };
    TApplication::SetExceptionSink([&](const QString& m) { errors << m; });
    RegisterMakeExeCommand(templatePath);
    long grownMb = 0;
    {
        TFormProjectNew form;
        form.FileDialogHook = [&](TProjectFileDialog& d, bool) {
            d.FileName = target;
            return true;
        };
        form.SetRows(rows);
        // The peak is reset just before the command, so only its growth is measured.
        ResetPeakMemory();
        const long before = PeakMemoryMb();
        form.BtnMakeExeClick();
        grownMb = PeakMemoryMb() - before;
    }
    ProjectMessageHook = nullptr;
    TApplication::SetExceptionSink(nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    CheckComplete(8);
    const TStoredSlide slide = ReadBack(7);
    ASSERT_TRUE(slide.Read);
    TIEBitmap stored;
    ASSERT_TRUE(TImageIO().LoadFromMemory(slide.Encoded, stored, nullptr));
    EXPECT_EQ(QSize(stored.Width(), stored.Height()), QSize(kW, kH));
    // 0xff1e78c8 is qRgb(30, 120, 200): 30 = 0x1e, 120 = 0x78, 200 = 0xc8.
    EXPECT_EQ(stored.Pixel(kW - 1, kH - 1), 0xff1e78c8u);
    // The bound is 3 × 128 + 100 = 484 MB plus kFreedButKeptMb, well below the 1024 MB of all
    // eight pictures together.
    EXPECT_LT(grownMb, 3 * kPictureMb + 100 + kFreedButKeptMb) << grownMb << " MB";
}

// A JPEG kept as a JPEG goes from the decoder to the encoder row by row: storing photos of 192 MB each as
// pictures holds a few rows of each at a time, and stores the bytes a whole decode would have given.
TEST_F(PackageWriterTest, JpegPhotosPassRowByRowWithoutTheirWholePicture) {
    constexpr int kW = 8000, kH = 6000;
    TIEBitmap photo(kW, kH);
    for (int y = 0; y < kH; ++y) {
        uint32_t* row = photo.ScanLine(y);
        for (int x = 0; x < kW; ++x)
            row[x] = 0xFF000000u | uint32_t(x / 32 % 256) << 16 | uint32_t(y / 32 % 256) << 8 | 90u;
    }
    QByteArray jpeg;
    ASSERT_TRUE(TImageIO::EncodeToMemory(photo, ioJPEG, jpeg, nullptr));
    std::vector<TPackageRow> rows;
    for (int i = 0; i < 3; ++i) rows.push_back({Put(QStringLiteral("photo%1.jpg").arg(i), jpeg), {}, {}, 0});
    // What a whole decode and encode would store.
    TIEBitmap decoded;
    ASSERT_TRUE(TImageIO().LoadFromMemory(jpeg, decoded, nullptr));
    QByteArray expected;
    ASSERT_TRUE(TImageIO::EncodeToMemory(decoded, ioJPEG, expected, nullptr));
    // Both whole pictures are freed before the measurement begins.
    decoded.Clear();
    photo.Clear();
    ResetPeakMemory();
    const long before = PeakMemoryMb();
    ASSERT_TRUE(WriteSlidePackage(Job(rows)).Ok);
    const long grownMb = PeakMemoryMb() - before;
    CheckComplete(3);
    // hasParams is passed in as true, and ReadSlide may change it.
    const TStoredSlide slide = ReadBack(2, true);
    ASSERT_TRUE(slide.Read);
    // The stored stream carries the orientation segment the writer puts in.
    QByteArray stored = slide.Encoded;
    // The orientation segment is 36 bytes long and begins with this APP1 header and the Exif name.
    const qsizetype segment = stored.indexOf(QByteArray("\xFF\xE1\x00\x22"
                                                        "Exif\0\0",
                                                        10));
    ASSERT_GT(segment, 0);
    stored.remove(segment, 36);
    // Apart from that segment, the stored stream equals what a whole decode and encode would give.
    EXPECT_TRUE(stored == expected);
    // The growth must stay under 64 MB plus kFreedButKeptMb, far below the 192 MB of a single
    // picture.
    EXPECT_LT(grownMb, 64 + kFreedButKeptMb) << grownMb << " MB";
}

// The writer's thread decodes a picture between two rows (as a slide shown while events are processed would)
// while the workers that made their rows wait for the writer: they hold none of the memory then, so the
// decode is not kept waiting for threads that wait for it.
TEST_F(PackageWriterTest, TheWritersThreadMayDecodeWhileTheWorkersWaitForIt) {
    std::vector<TPackageRow> rows;
    for (int i = 0; i < 8; ++i)
        rows.push_back({Put(QStringLiteral("k%1.png").arg(i), Encoded(ioPNG, 64, 64)), {}, {}, 0});
    // The large picture needs 480 × 480 × 4 = 921,600 bytes. The limit below leaves 3,840 + 4,096
    // = 7,936 bytes beside it, less than the 16,384 that one 64 by 64 row picture needs.
    const QByteArray large = Encoded(ioPNG, 480, 480);
    // Room for the large picture (and libpng's row table) and not one of the rows' pictures beside it.
    const auto limit = BudgetLimit(480 * 480 * 4 + 480 * 8 + 4096);
    std::atomic<bool> decoded{false}, giveUp{false};
    bool loaded = false;
    QString error;
    TPackageHooks hooks;
    // Only the first poll decodes; every later poll returns true at once.
    hooks.Poll = [&] {
        if (decoded) return true;
        // Ends the wait of a decode that would never be served, so the failure is reported.
        std::thread guard([&] {
            WaitUntil([&] { return decoded.load(); });
            giveUp = true;
            // Wake lets a decode that waits on the budget see giveUp.
            TMemoryBudget::Process().Wake();
        });
        TImageIO io;
        // Cancel points at giveUp, so the guard thread can end a decode that is waiting.
        io.Cancel = &giveUp;
        TIEBitmap picture;
        loaded = io.LoadFromMemory(large, picture, &error, {}, TDecodeBound::EachSide, "large.png");
        decoded = true;
        // Joined before Poll returns, so the thread does not outlive the variables it captures.
        guard.join();
        return true;
    };
    const TPackageResult r = WriteSlidePackage(Job(rows), hooks);
    // The decode must succeed, which means it was served memory while the workers waited.
    EXPECT_TRUE(loaded) << error.toStdString();
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    CheckComplete(8);
}

// Esc while every thread waits for memory that others hold: the job ends at once with what it stored.
TEST_F(PackageWriterTest, AbortWhileThreadsWaitForMemory_EndsWithoutWaiting) {
    std::vector<TPackageRow> rows;
    for (int i = 0; i < 4; ++i)
        rows.push_back({Put(QStringLiteral("w%1.png").arg(i), Encoded(ioPNG, 64, 64)), {}, {}, 0});
    // A budget of 1 MiB, all of it held by another lease, so no thread of the job can get memory.
    const auto limit = BudgetLimit(1 << 20);
    TMemoryLease others;
    ASSERT_EQ(others.Hold(TMemoryBudget::Process(), 1 << 20), TMemoryBudget::TGrant::Granted);
    TPackageHooks hooks;
    // Waits until some thread waits on the budget, then returns false whatever WaitUntil gave, so
    // the job is aborted.
    hooks.Poll = [] { return WaitUntil([] { return TMemoryBudget::Process().Waiting() > 0; }) && false; };
    const TPackageResult r = WriteSlidePackage(Job(rows), hooks);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_TRUE(r.Aborted);
    EXPECT_EQ(r.StoredSlides, 0);
    // No thread is left waiting on the budget once the job has returned.
    EXPECT_EQ(TMemoryBudget::Process().Waiting(), 0);
    CheckComplete(0);
}

} // namespace
