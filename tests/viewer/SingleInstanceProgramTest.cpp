// The real main program's single-instance lock, where it has no runtime folder of the session: links planted
// at the names of its fallback folders are never followed.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ProgramRun.h"
#include "platform/core/Paths.h"

TEST(MainProgramSingleInstance, PlantedLinksToAnotherFolderAreNotFollowed) {
    TProgramHome home;
    QTemporaryDir elsewhere;
    const QByteArray target = QFile::encodeName(elsewhere.path());
    ASSERT_EQ(::chmod(target.constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(elsewhere.path(), home.Path(QStringLiteral("tmp/quorvane-%1").arg(::geteuid()))));
    ASSERT_TRUE(QFile::link(elsewhere.path(), home.Path(QStringLiteral("data/Quorvane"))));

    QProcess program;
    home.Prepare(program);
    QProcessEnvironment env = program.processEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    program.setProcessEnvironment(env);
    program.start(Paths::ProgramFolder() + QStringLiteral("quorvane"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const auto stop = KillAtScopeEnd(program);
    // Its private temporary folder is made after the lock.
    ASSERT_TRUE(WaitUntil([&] {
        return !QDir(home.Path(QStringLiteral("tmp")))
                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)
                    .isEmpty();
    }));
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(30000));

    struct stat st {};
    ASSERT_EQ(::stat(target.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "the linked folder's mode was changed";
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST(MainProgramSingleInstance, WithNoStoredChoiceASecondCopyRunsAsOptionsShows) {
    // A fresh user: nothing stored, so "Allow only one instance" is unticked in Options and a second start
    // runs beside the first.
    TProgramHome home;
    QProcess first, second;
    for (QProcess* program : {&first, &second}) home.Prepare(*program);
    first.start(Paths::ProgramFolder() + QStringLiteral("quorvane"), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    const auto stopFirst = KillAtScopeEnd(first);
    // Each copy makes its private temporary folder once past the single-instance test.
    ASSERT_TRUE(WaitUntil([&] { return home.TempFolders().size() == 1; }));
    second.start(Paths::ProgramFolder() + QStringLiteral("quorvane"), {});
    ASSERT_TRUE(second.waitForStarted(10000));
    const auto stopSecond = KillAtScopeEnd(second);
    EXPECT_TRUE(WaitUntil([&] { return home.TempFolders().size() == 2; }))
        << "the second copy said the program is already running";
    for (QProcess* program : {&second, &first}) {
        if (program->state() == QProcess::NotRunning) continue;
        ASSERT_EQ(::kill(pid_t(program->processId()), SIGTERM), 0);
        ASSERT_TRUE(program->waitForFinished(30000));
    }
}
