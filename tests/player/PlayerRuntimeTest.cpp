// What a package needs on the computer it is sent to: the template's shared libraries stay within the list
// beside this file, and the player (this program links what the template links) reads the pictures packages
// carry and reports any other picture as it reports a damaged slide.
#include <QCoreApplication>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "TestFiles.h"
#include "platform/core/Paths.h"
#include "platform/image/TImageIO.h"
#include "player/Unit1.h"

using namespace SlidePackage;

namespace {

QStringList Lines(const QString& path) {
    QStringList lines;
    for (const QByteArray& raw : ReadAll(path).split('\n')) {
        const qsizetype comment = raw.indexOf('#');
        const QString line = QString::fromUtf8(comment < 0 ? raw : raw.left(comment)).trimmed();
        if (!line.isEmpty()) lines << line;
    }
    return lines;
}

QByteArray TestPicture(const char* name) {
    return ReadAll(qEnvironmentVariable("QV_TEST_DATA") + QStringLiteral("/image/") + QLatin1String(name));
}

QByteArray Encoded(TIOFileType type) {
    TIEBitmap b(4, 3);
    b.Fill(QColor(0x30, 0x60, 0x90));
    QByteArray out;
    EXPECT_TRUE(TImageIO::EncodeToMemory(b, type, out, nullptr)) << type;
    return out;
}

} // namespace

TEST(PlayerTemplate, NeedsOnlyTheLibrariesKeptBesideThisTest) {
    const QString player = Paths::ProgramFolder() + QStringLiteral("quorvane.sld");
    ASSERT_TRUE(QFileInfo(player).isFile()) << "the build puts quorvane.sld beside the test programs";
    const QString readelf = QStandardPaths::findExecutable(QStringLiteral("readelf"));
    ASSERT_FALSE(readelf.isEmpty()) << "readelf (binutils) is needed";
    QProcess process;
    process.start(readelf, {QStringLiteral("-d"), QStringLiteral("-W"), player});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString dynamic = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QRegularExpression neededLine(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
    QStringList needed;
    for (auto it = neededLine.globalMatch(dynamic); it.hasNext();) needed << it.next().captured(1);
    ASSERT_TRUE(needed.contains(QStringLiteral("libQt6Widgets.so.6"))) << dynamic.toStdString();

    const QStringList allowed = Lines(QStringLiteral(QV_TEST_DATA_DIR "/../player/template_libraries.txt"));
    ASSERT_FALSE(allowed.isEmpty());
    QStringList outside;
    for (const QString& library : needed) {
#if defined(__SANITIZE_ADDRESS__)
        // A sanitizer build's template carries the sanitizers' runtimes; a shipped one never does.
        if (library.startsWith(QStringLiteral("libasan.so")) ||
            library.startsWith(QStringLiteral("libubsan.so")))
            continue;
#endif
        if (!allowed.contains(library)) outside << library;
    }
    EXPECT_TRUE(outside.isEmpty())
        << "quorvane.sld needs libraries outside tests/player/template_libraries.txt: "
        << outside.join(QStringLiteral(", ")).toStdString();
}

// The player reads JPEG and PNG itself (the forms packages keep their slides in) and TIFF (the form packages
// of earlier versions kept TIFF slides in) through Qt's reader where it is installed; the formats whose
// libraries only the main program links are refused before any decoding.
TEST(PlayerPictures, ReadsWhatPackagesCarryAndRefusesTheRest) {
    const bool qtReadsTiff = QImageReader::supportedImageFormats().contains("tiff");
    struct TCase {
        const char* name;
        QByteArray bytes;
        bool readable;
    };
    const TCase cases[] = {
        {"a.jpg", Encoded(ioJPEG), true},
        {"a.png", Encoded(ioPNG), true},
        {"a.tif", qtReadsTiff ? Encoded(ioTIFF) : QByteArray("II*\0", 4), qtReadsTiff},
        {"a.jp2", TestPicture("tiny.jp2"), false},
        {"a.j2k", TestPicture("levels.j2k"), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        TImageIO io;
        TIEBitmap out;
        QString error;
        const bool read =
            io.LoadFromMemory(c.bytes, out, &error, {}, TDecodeBound::EachSide, QString::fromLatin1(c.name));
        EXPECT_EQ(read, c.readable) << error.toStdString();
        EXPECT_EQ(out.IsEmpty(), !c.readable);
        EXPECT_EQ(TImageIO::IsKnownReadFormat(QString::fromLatin1(c.name)), c.readable);
        if (!c.readable) {
            EXPECT_EQ(error.toStdString(),
                      QStringLiteral("\"%1\" is not a picture in a format that can be read.")
                          .arg(QString::fromLatin1(c.name))
                          .toStdString());
        }
    }
    for (const char* name : {"a.heic", "a.wdp", "a.wmf"})
        EXPECT_FALSE(TImageIO::IsKnownReadFormat(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(TImageIO::CanEncode(ioGIF));
    EXPECT_FALSE(TImageIO::CanEncode(ioJP2));
}

namespace {

class PlayerUnreadableSlideTest : public TPlayerTestBase {};

} // namespace

// A record the player cannot decode is reported with its slide number and the real reason: a form this player
// has no reader for is named as such, a picture cut short is named by the file it was packed from, or by its
// slide when the record names none; never as a picture of an empty name. The show goes on.
TEST_F(PlayerUnreadableSlideTest, IsReportedBySlideAndReasonAndTheShowGoesOn) {
    QByteArray cut = Png(QColor(0x10, 0x20, 0x30), 64, 48);
    cut.truncate(cut.size() - 30);
    TBuilder b;
    b.Ini("[Options]\nRepeat=0\nEnable Transition=0\nPanoramaMode=0\n");
    b.Record(TestPicture("tiny.jp2"), false);
    b.Record(cut, false);
    b.Record(cut, true);
    b.Record(Png(QColor(0xC0, 0x80, 0x40)));
    TFormMain form(Put(b.Finish()));
    ShowPlayer(form);
    const QString expected[] = {
        QStringLiteral(
            "Slide 1 of the slide show cannot be shown: its picture is stored as JP2, which this player "
            "cannot read on this computer."),
        QStringLiteral("Slide 2 of the slide show cannot be shown: The picture file \"slide 2\" is damaged"),
        QStringLiteral("Slide 3 of the slide show cannot be shown: The picture file \"a.png\" is damaged"),
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CurrentSlideIndex, i);
        EXPECT_TRUE(form.ImageView1->IEBitmap().IsEmpty());
        const QString told = form.PromptPanel0->text();
        EXPECT_TRUE(told.startsWith(expected[i])) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("\"\""))) << told.toStdString();
        form.Timer1Timer();
    }
    EXPECT_EQ(CurrentSlideIndex, 3);
    EXPECT_EQ(form.ImageView1->IEBitmap().Pixel(0, 0) & 0xFFFFFF, 0xC08040u);
    form.close();
}
