// Temporaries named after their process: what a process left when it was killed is swept from a folder by
// the next program that writes there; what running processes (this one among them) have open stays, and so
// does everything else in the folder. The processes here are real: this test program started again, made to
// leave its temporaries and killed.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "ProgramRun.h"
#include "TestFiles.h"
#include "platform/core/FileOps.h"
#include "platform/core/OwnedTemporaries.h"
#include "platform/core/SafeReplace.h"

using namespace OwnedTemporaries;

namespace {

QStringList Entries(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// This test program as a process of its own, running one of the helpers below with the given environment.
class TChild {
public:
    TChild(const char* helper, const QStringList& env) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString& pair : env) e.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        fProcess.setProcessEnvironment(e);
        fProcess.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=OwnedTemporariesChild.DISABLED_") + QLatin1String(helper)});
    }
    ~TChild() {
        if (fProcess.state() != QProcess::NotRunning) {
            fProcess.kill();
            fProcess.waitForFinished();
        }
    }
    // Waits for the helper to say it has made its temporaries.
    bool Ready() {
        return WaitUntil([this] {
                   fProcess.waitForReadyRead(50);
                   fOutput += fProcess.readAllStandardOutput();
                   return fOutput.contains("TEMPORARIES-MADE") || fProcess.state() == QProcess::NotRunning;
               }) &&
               fOutput.contains("TEMPORARIES-MADE");
    }
    // True when it was killed (by itself, or now).
    bool Killed() {
        if (fProcess.state() != QProcess::NotRunning) fProcess.kill();
        return fProcess.waitForFinished(60000) && fProcess.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess fProcess;
    QByteArray fOutput;
};

} // namespace

// ---- the helpers, run only as processes of their own ----

// Makes one temporary of every kind in QV_TEMP_FOLDER, then is killed, or with QV_TEMP_STAY waits until it
// is.
TEST(OwnedTemporariesChild, DISABLED_MakeTemporaries) {
    const QString folder = qEnvironmentVariable("QV_TEMP_FOLDER");
    for (QString pattern : {ReplacementPattern(folder, QStringLiteral("show.exe")), CopyPattern(folder),
                            VideoPattern(folder)}) {
        const int fd = CreateFile(pattern);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "part", 4), 4);
    }
    QByteArray privateFolder = QFile::encodeName(PrivateFolderPattern(folder));
    ASSERT_TRUE(::mkdtemp(privateFolder.data()));
    ASSERT_TRUE(WriteAll(QFile::decodeName(privateFolder) + QStringLiteral("/quorvane.ini"), "[Options]\n"));
    std::printf("TEMPORARIES-MADE\n");
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("QV_TEMP_STAY")) std::getchar();
    ::raise(SIGKILL);
}

// Starts a write into QV_KILLED_FOLDER with the writer QV_KILLED_WRITER and is killed in its middle.
TEST(OwnedTemporariesChild, DISABLED_WriterKilledMidway) {
    const QString folder = qEnvironmentVariable("QV_KILLED_FOLDER");
    const QByteArray writer = qgetenv("QV_KILLED_WRITER");
    auto killed = [] {
        std::printf("TEMPORARIES-MADE\n");
        std::fflush(stdout);
        ::raise(SIGKILL);
    };
    if (writer == "replace") {
        TSafeReplace file(folder + QStringLiteral("/show.exe"));
        ASSERT_TRUE(file.Open(nullptr));
        ASSERT_TRUE(file.Write(QByteArray(4096, 'p'), nullptr));
        killed();
    } else if (writer == "copy") {
        FileOps::SetHook([&](FileOps::TStep step, int) {
            if (step == FileOps::TStep::PutInPlace) killed();
            return 0;
        });
        FileOps::CopyFile(folder + QStringLiteral("/photo.jpg"), folder + QStringLiteral("/copy.jpg"), false);
    }
    FAIL() << "the writer ran to its end";
}

// ---- the tests ----

TEST(OwnedTemporaries, SweepRemovesWhatEndedProcessesLeftAndNothingElse) {
    QTemporaryDir dead, alive, unrelated, elsewhere;
    // A killed process's temporaries of every kind, and those of a process that still runs.
    {
        TChild child("MakeTemporaries", {QStringLiteral("QV_TEMP_FOLDER=") + dead.path()});
        ASSERT_TRUE(child.Ready());
        ASSERT_TRUE(child.Killed());
    }
    ASSERT_EQ(Entries(dead.path()).size(), 4);
    ASSERT_TRUE(WriteAll(dead.filePath(QStringLiteral("show.exe")), "the user's file"));
    EXPECT_EQ(SweepFolder(dead.path()), 4);
    EXPECT_EQ(Entries(dead.path()), QStringList{QStringLiteral("show.exe")});

    TChild running("MakeTemporaries",
                   {QStringLiteral("QV_TEMP_FOLDER=") + alive.path(), QStringLiteral("QV_TEMP_STAY=1")});
    ASSERT_TRUE(running.Ready());
    const QStringList made = Entries(alive.path());
    ASSERT_EQ(made.size(), 4);
    EXPECT_EQ(SweepFolder(alive.path()), 0);
    EXPECT_EQ(Entries(alive.path()), made);
    EXPECT_TRUE(running.Killed());

    // Our own id with another start time: a process that had the id before us and is gone. Our own tag,
    // names of other programs and of old runs, and a link, stay.
    const QString own = OwnerTag();
    const QString before =
        own.section(u'-', 0, 0) + u'-' + QString::number(own.section(u'-', 1).toULongLong() + 1);
    const QString u = unrelated.path() + u'/';
    ASSERT_TRUE(WriteAll(u + QStringLiteral(".show.exe.qv") + before + QStringLiteral("-Ab3dE9"), "stale"));
    ASSERT_TRUE(WriteAll(u + QStringLiteral(".show.exe.qv") + own + QStringLiteral("-Ab3dE9"), "ours"));
    for (const char* name :
         {"photo.2023-05-sunset", ".show.exe.Ab3dE9", "qvtm_video_temp1-Ab3dE9.avi", "notes"})
        ASSERT_TRUE(WriteAll(u + QLatin1String(name), "keep"));
    ASSERT_TRUE(QDir().mkpath(u + QStringLiteral("quorvane-") + QString::number(::geteuid())));
    ASSERT_TRUE(WriteAll(elsewhere.filePath(QStringLiteral("target")), "keep"));
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("target")),
                            u + QStringLiteral(".link.qv") + before + QStringLiteral("-Ab3dE9")));
    const QStringList kept = [&] {
        QStringList names = Entries(unrelated.path());
        names.removeAll(QStringLiteral(".show.exe.qv") + before + QStringLiteral("-Ab3dE9"));
        return names;
    }();
    EXPECT_EQ(SweepFolder(unrelated.path()), 1);
    EXPECT_EQ(Entries(unrelated.path()), kept);
    EXPECT_EQ(ReadAll(elsewhere.filePath(QStringLiteral("target"))), "keep");
}

TEST(OwnedTemporaries, WhatAKilledWriterLeftIsSweptByTheNextWriteIntoItsFolder) {
    struct Case {
        const char* writer;
        std::function<bool(const QString& folder)> nextWrite;
    } cases[] = {
        {"replace",
         [](const QString& f) {
             return SafeReplaceFile(f + QStringLiteral("/settings.ini"), "[Options]\n", nullptr);
         }},
        {"copy",
         [](const QString& f) {
             return FileOps::CopyFile(f + QStringLiteral("/photo.jpg"), f + QStringLiteral("/second.jpg"),
                                      false)
                 .Ok();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        QTemporaryDir folder;
        ASSERT_TRUE(WriteAll(folder.filePath(QStringLiteral("photo.jpg")), QByteArray(8192, 'j')));
        {
            TChild child("WriterKilledMidway",
                         {QStringLiteral("QV_KILLED_FOLDER=") + folder.path(),
                          QStringLiteral("QV_KILLED_WRITER=") + QLatin1String(c.writer)});
            ASSERT_TRUE(child.Ready());
            ASSERT_TRUE(child.Killed());
        }
        const QStringList before = Entries(folder.path());
        ASSERT_EQ(before.size(), 2) << before.join(u' ').toStdString() << ": the killed writer left its part";
        ASSERT_TRUE(c.nextWrite(folder.path()));
        const QStringList after = Entries(folder.path());
        EXPECT_EQ(after.size(), 2) << after.join(u' ').toStdString();
        for (const QString& name : after) EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
    }
}

TEST(OwnedTemporaries, ALongNameStillGetsItsReplacement) {
    QTemporaryDir folder;
    // 250 bytes, two of them in each of the last characters: the temporary's name is shortened to fit.
    const QString name = QString(240, u'n') + QString(5, QChar(0xE9));
    const QString path = folder.filePath(name);
    QString error;
    ASSERT_TRUE(SafeReplaceFile(path, "content", &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(path), "content");
    EXPECT_EQ(Entries(folder.path()), QStringList{name});
}
