// End to end: a package written with the real player template plays through by itself and ends with status
// 0; its ".scr" copy asked for its preview ends at once, and in a full run keeps going. Neither touches the
// user's settings.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "TestFiles.h"
#include "platform/core/Paths.h"
#include "platform/image/TImageIO.h"
#include "projects/PackageWriter.h"
#include "show/SettingsStore.h"

namespace {

QString RealTemplate() {
    return Paths::ProgramFolder() + QStringLiteral("quorvane.sld");
}

int RunProgram(const QString& program, const QStringList& args, QString* output) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen unless the run names a platform (a run under Xvfb passes "xcb").
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(kProgramWaitMs)) return -100;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return -101;
    }
    if (output) *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -102;
}

} // namespace

TEST(PackageEndToEnd, RealPlayerPlaysThroughAndEndsByItself) {
    ASSERT_TRUE(QFileInfo(RealTemplate()).isFile()) << "the build puts quorvane.sld beside the test programs";
    QTemporaryDir dir;
    if (TempDir.isEmpty()) TempDir = Paths::TempDir();
    Settings = TSettings();
    Settings.ShowDelay = 100;
    Settings.Repeat = false;
    QFile::remove(Paths::SettingsFile());

    TPackageJob job;
    job.TemplatePath = RealTemplate();
    job.TargetPath = dir.filePath(QStringLiteral("holiday.exe"));
    for (int i = 0; i < 3; ++i) {
        TIEBitmap picture(64, 48);
        picture.Fill(QColor(40 * i + 10, 90, 200 - 30 * i));
        QByteArray jpeg;
        ASSERT_TRUE(TImageIO::EncodeToMemory(picture, ioJPEG, jpeg, nullptr));
        const QString path = dir.filePath(QStringLiteral("slide%1.jpg").arg(i));
        ASSERT_TRUE(WriteAll(path, jpeg));
        job.Rows.push_back({path, i == 1 ? QStringLiteral("m90") : QString(), QStringLiteral("5"), 0});
    }
    const TPackageResult result = WriteSlidePackage(job);
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    ASSERT_EQ(result.StoredSlides, 3);
    ASSERT_TRUE(QFileInfo(job.TargetPath).isExecutable());

    QString output;
    EXPECT_EQ(RunProgram(job.TargetPath, {}, &output), 0) << output.toStdString();

    // The same bytes as a screen saver: its preview request ends at once, a full run plays through.
    const QString scr = dir.filePath(QStringLiteral("holiday.scr"));
    ASSERT_TRUE(QFile::copy(job.TargetPath, scr));
    EXPECT_EQ(RunProgram(scr, {QStringLiteral("/p"), QStringLiteral("1234")}, &output), 0)
        << output.toStdString();
    // A full run never ends by itself: a screen saver starts again at the first slide until it is stopped.
    QProcess saver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    saver.setProcessEnvironment(env);
    saver.start(scr, {QStringLiteral("/s")});
    ASSERT_TRUE(saver.waitForStarted(kProgramWaitMs));
    // The package shown twice over, start to end, alongside: by then the saver, started first, has been past
    // its last slide at least once, on the same loaded machine.
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(RunProgram(job.TargetPath, {}, &output), 0) << output.toStdString();
    EXPECT_FALSE(saver.waitForFinished(0)) << "the screen saver ended after its last slide";
    saver.kill();
    saver.waitForFinished();

    EXPECT_FALSE(QFile::exists(Paths::SettingsFile()));
}

TEST(PackageEndToEnd, PackageOfThreePhotosCarriesLittleBesideThem) {
    // Every package starts with a copy of the template: shipped stripped, it adds about a megabyte, not the
    // tens of megabytes of its debug information (which stays beside it).
    ASSERT_TRUE(QFileInfo(RealTemplate()).isFile());
    EXPECT_FALSE(ReadAll(RealTemplate()).contains(".debug_info")) << "the template carries debug information";
    EXPECT_TRUE(QFileInfo(RealTemplate() + QStringLiteral(".debug")).isFile());
    QTemporaryDir dir;
    if (TempDir.isEmpty()) TempDir = Paths::TempDir();
    Settings = TSettings();
    TPackageJob job;
    job.TemplatePath = RealTemplate();
    job.TargetPath = dir.filePath(QStringLiteral("photos.exe"));
    qint64 photos = 0;
    for (int i = 0; i < 3; ++i) {
        // Photo-like content: gradients under fine grain, which a JPEG encoder cannot squeeze to nothing.
        TIEBitmap picture(1600, 1200);
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                const int grain = int((uint32_t(x * 7919 + y * 104729 + i * 31) * 2654435761u) >> 27);
                picture.SetPixel(x, y,
                                 qRgb((x / 7 + grain) & 0xFF, (y / 5 + 40 * i) & 0xFF, (x + y) / 12 & 0xFF));
            }
        QByteArray jpeg;
        ASSERT_TRUE(TImageIO::EncodeToMemory(picture, ioJPEG, jpeg, nullptr));
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
        ASSERT_TRUE(WriteAll(path, jpeg));
        photos += jpeg.size();
        job.Rows.push_back({path, QString(), QStringLiteral("0"), 0});
    }
    const TPackageResult result = WriteSlidePackage(job);
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    const qint64 package = QFileInfo(job.TargetPath).size();
#ifndef __SANITIZE_ADDRESS__
    // Sanitizer builds instrument the template's code several times over; the figure is a shipped build's.
    EXPECT_LT(package - photos, 4 * 1024 * 1024) << "package " << package << " bytes, photos " << photos;
#else
    EXPECT_LT(package - photos - QFileInfo(RealTemplate()).size(), 1024 * 1024);
#endif
}
