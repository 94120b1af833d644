// A slide show or a video whose writing was killed (SIGKILL, a power cut) leaves its half-written part
// beside the output; the next package or video written into that folder removes it. The killed writer is
// this test program started again and killed in the middle of the job.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "TestFiles.h"
#include "platform/core/OwnedTemporaries.h"
#include "platform/core/Paths.h"
#include "platform/image/TImageIO.h"
#include "projects/PackageWriter.h"
#include "projects/VideoMaker.h"
#include "show/SettingsStore.h"

namespace {

// A picture, a fake player template and the two jobs, all in one folder.
struct TJobs {
    explicit TJobs(const QString& folder) : Folder(folder) {
        TIEBitmap picture(64, 48);
        picture.Fill(QColor(0x30, 0x90, 0xD0));
        EXPECT_TRUE(TImageIO().SaveToFile(Folder + QStringLiteral("/slide.png"), picture, nullptr));
        EXPECT_TRUE(WriteAll(Folder + QStringLiteral("/player.sld"), QByteArray("\x7F"
                                                                                "ELF player") +
                                                                         QByteArray(200, 'p')));
    }
    TPackageJob Package(const QString& name) const {
        TPackageJob job;
        job.TargetPath = Folder + u'/' + name;
        job.TemplatePath = Folder + QStringLiteral("/player.sld");
        job.MainProgramPath = Folder + QStringLiteral("/quorvane");
        job.Rows.push_back({Folder + QStringLiteral("/slide.png"), QString(), QStringLiteral("0"), 0});
        return job;
    }
    TVideoJob Video(const QString& name) const {
        TVideoJob job;
        job.OutputPath = Folder + u'/' + name;
        job.ResX = 64;
        job.ResY = 48;
        job.FourCC = QStringLiteral("MJPG");
        job.Slides = {{Folder + QStringLiteral("/slide.png"), 0, 2.0}};
        return job;
    }
    QString Folder;
};

void KilledNow() {
    std::printf("WRITER-STARTED\n");
    std::fflush(stdout);
    ::raise(SIGKILL);
}

} // namespace

// Run only as a process of its own: starts the job QV_KILLED_JOB in QV_KILLED_FOLDER and is killed at its
// first pause.
TEST(KilledWriterChild, DISABLED_KilledMidway) {
    const TJobs jobs(qEnvironmentVariable("QV_KILLED_FOLDER"));
    if (TempDir.isEmpty()) TempDir = Paths::TempDir();
    // As the main program does at its start.
    if (qEnvironmentVariableIsSet("QV_KILLED_RECORD"))
        OwnedTemporaries::KeepFoldersIn(qEnvironmentVariable("QV_KILLED_RECORD"));
    if (qgetenv("QV_KILLED_JOB") == "package") {
        TPackageHooks hooks;
        hooks.Poll = [] {
            KilledNow();
            return true;
        };
        WriteSlidePackage(jobs.Package(QStringLiteral("show.exe")), hooks);
    } else {
        TVideoHooks hooks;
        hooks.Poll = [] {
            KilledNow();
            return true;
        };
        MakeVideo(jobs.Video(QStringLiteral("show.avi")), hooks);
    }
    FAIL() << "the job ran to its end";
}

namespace {

// Runs job ("package" or "video") in a child that is killed midway, writing into folder; the child keeps the
// record of its folders in record when it is not empty. Returns what the child left in folder beyond the
// files that were there before.
QStringList KilledJobLeftovers(const char* job, const QString& folder, const QString& record) {
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QTemporaryDir temporaryRoot;
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_KILLED_FOLDER"), folder);
    env.insert(QStringLiteral("QV_KILLED_JOB"), QLatin1String(job));
    env.insert(QStringLiteral("TMPDIR"), temporaryRoot.path());
    if (!record.isEmpty()) env.insert(QStringLiteral("QV_KILLED_RECORD"), record);
    writer.setProcessEnvironment(env);
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"),
                  QStringLiteral("--gtest_filter=KilledWriterChild.DISABLED_KilledMidway")});
    EXPECT_TRUE(writer.waitForFinished(60000));
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(writer.readAllStandardOutput().contains("WRITER-STARTED"));
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : before) left.removeOne(name);
    return left;
}

} // namespace

// The next start of the program sweeps the folders its killed run wrote into, without anything written
// there again.
TEST(KilledWriters, PartLeftByAKilledJobIsRemovedAtTheNextStart) {
    for (const char* job : {"package", "video"}) {
        SCOPED_TRACE(job);
        QTemporaryDir folder, data;
        const TJobs jobs(folder.path());
        const QString record = data.filePath(QStringLiteral("Quorvane/outputfolders.txt"));
        ASSERT_EQ(KilledJobLeftovers(job, folder.path(), record).size(), 1);
        EXPECT_TRUE(ReadAll(record).split('\n').contains(folder.path().toUtf8()))
            << ReadAll(record).toStdString();

        // The next start, which writes nothing there.
        OwnedTemporaries::KeepFoldersIn(record);
        OwnedTemporaries::KeepFoldersIn(QString());
        const QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(names.filter(QStringLiteral("qvtm_")).isEmpty() &&
                    names.filter(QStringLiteral(".qv")).isEmpty())
            << names.join(u' ').toStdString();
    }
}

TEST(KilledWriters, PartLeftByAKilledJobIsRemovedByTheNextJobInItsFolder) {
    if (TempDir.isEmpty()) TempDir = Paths::TempDir();
    struct Case {
        const char* job;
        std::function<bool(const TJobs&)> next;
        const char* output;
    } cases[] = {
        {"package",
         [](const TJobs& j) { return WriteSlidePackage(j.Package(QStringLiteral("again.exe"))).Ok; },
         "again.exe"},
        {"video",
         [](const TJobs& j) {
             return MakeVideo(j.Video(QStringLiteral("again.avi"))).Outcome == TVideoOutcome::Completed;
         },
         "again.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        QTemporaryDir folder;
        const TJobs jobs(folder.path());
        const QStringList own = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(KilledJobLeftovers(c.job, folder.path(), QString()).size(), 1);

        ASSERT_TRUE(c.next(jobs));
        QStringList expected = own + QStringList{QLatin1String(c.output)};
        expected.sort();
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected)
            << "the killed job's part is still there";
    }
}
