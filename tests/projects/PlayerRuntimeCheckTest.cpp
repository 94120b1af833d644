// A package written by the real writer, a TIFF slide first, plays on a computer that has only the player's
// runtime (the packages the README names): scripts/player_runtime_check.sh builds such a computer's root
// once, starts the package in it on an X server of its own, looks for the first slide on a screenshot and
// ends the show with Esc. Skipped where the check cannot run (not root, no debootstrap, no archive).
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "platform/core/Paths.h"
#include "platform/image/TImageIO.h"
#include "projects/PackageWriter.h"
#include "show/SettingsStore.h"

namespace {

// A second of silence: the packaged music goes through SDL2_mixer in the root too.
QByteArray SilentWav() {
    const quint32 rate = 8000, bytes = rate;
    QByteArray wav("RIFF");
    auto put32 = [&wav](quint32 v) {
        for (int i = 0; i < 4; ++i) wav.append(char(v >> (8 * i)));
    };
    auto put16 = [&wav](quint16 v) {
        wav.append(char(v & 0xFF));
        wav.append(char(v >> 8));
    };
    put32(36 + bytes);
    wav += "WAVEfmt ";
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(rate);
    put32(rate); // bytes per second
    put16(1);
    put16(8);
    wav += "data";
    put32(bytes);
    wav += QByteArray(int(bytes), char(0x80));
    return wav;
}

} // namespace

TEST(PlayerRuntime, PackagePlaysWithOnlyThePlayerRuntime) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer build's player needs the sanitizers' runtimes, which no recipient has";
#endif
    const QString script = QStringLiteral(QV_TEST_DATA_DIR "/../../scripts/player_runtime_check.sh");
    ASSERT_TRUE(QFileInfo(script).isFile());
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    ASSERT_FALSE(bash.isEmpty());
    const QString player = Paths::ProgramFolder() + QStringLiteral("quorvane.sld");
    ASSERT_TRUE(QFileInfo(player).isFile()) << "the build puts quorvane.sld beside the test programs";

    QTemporaryDir dir;
    if (TempDir.isEmpty()) TempDir = Paths::TempDir();
    Settings = TSettings();
    // The first slide, and the music with it, stays until the check ends the show with Esc.
    Settings.ShowDelay = MaxShowDelay;
    Settings.Repeat = false;
    Settings.SoundEnable = true;
    TPackageJob job;
    job.TemplatePath = player;
    job.TargetPath = dir.filePath(QStringLiteral("holiday.exe"));
    const QColor first(0x30, 0x90, 0xD0);
    struct TSlide {
        const char* name;
        TIOFileType type;
        QColor colour;
    };
    // The first slide is a TIFF: the runtime has no TIFF reader, so it must reach the player in a form the
    // player reads by itself.
    for (const TSlide& s :
         {TSlide{"first.tif", ioTIFF, first}, TSlide{"second.jpg", ioJPEG, QColor(0xE0, 0x60, 0x20)},
          TSlide{"third.png", ioPNG, QColor(0x20, 0xA0, 0x40)}}) {
        TIEBitmap picture(320, 240);
        picture.Fill(s.colour);
        QByteArray bytes;
        ASSERT_TRUE(TImageIO::EncodeToMemory(picture, s.type, bytes, nullptr));
        const QString path = dir.filePath(QLatin1String(s.name));
        ASSERT_TRUE(WriteAll(path, bytes));
        job.Rows.push_back({path, QString(), QStringLiteral("1"), 0});
    }
    const QString music = dir.filePath(QStringLiteral("music.wav"));
    ASSERT_TRUE(WriteAll(music, SilentWav()));
    job.Sounds << music;
    const TPackageResult written = WriteSlidePackage(job);
    ASSERT_TRUE(written.Ok) << written.Error.toStdString();
    ASSERT_EQ(written.StoredSlides, 3);

    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(bash, {script, job.TargetPath, first.name().mid(1)});
    ASSERT_TRUE(check.waitForStarted(10000));
    // The first run on a machine builds the root from the archive, which takes minutes.
    ASSERT_TRUE(check.waitForFinished(40 * 60 * 1000));
    const std::string output = check.readAll().toStdString();
    if (check.exitStatus() == QProcess::NormalExit && check.exitCode() == 77) GTEST_SKIP() << output;
    EXPECT_EQ(check.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(check.exitCode(), 0) << output;
    std::printf("%s", output.c_str());
}
