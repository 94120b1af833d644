// The real player ended by SIGTERM closes as closing its window does: the template on its own writes its
// settings back (or, when they cannot be saved, says so without waiting for an answer), and its temporary
// folder is removed.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "TestFiles.h"
#include "platform/core/Paths.h"

// The player runs in a prepared home. A temporary folder appearing shows it has started far enough
// to have one.
TEST(PlayerShutdown, SigtermSavesSettingsAndRemovesTheTemporaryFolder) {
    TProgramHome home;
    QProcess player;
    home.Prepare(player);
    player.start(Paths::ProgramFolder() + QStringLiteral("quorvane.sld"), {});
    ASSERT_TRUE(player.waitForStarted(kProgramWaitMs));
    const auto stop = KillAtScopeEnd(player);
    ASSERT_TRUE(WaitUntil([&] { return !home.TempFolders().isEmpty(); }));

    // SIGTERM must end the player as a normal exit with code 0. Afterwards its settings file
    // exists and no temporary folder is left.
    ASSERT_EQ(::kill(pid_t(player.processId()), SIGTERM), 0);
    ASSERT_TRUE(player.waitForFinished(kProgramWaitMs));
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(home.SettingsFile()));
    EXPECT_TRUE(home.TempFolders().isEmpty());
}

// The stored "Info Ini Error=1" asks for a failed save to be reported, and FullDisk makes the save
// fail. Errors are kept on their own channel so standard error can be read by itself.
TEST(PlayerShutdown, SettingsThatCannotBeSavedAreToldWithoutHoldingUpSigterm) {
    TProgramHome home;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(home.SettingsFile()).path()));
    ASSERT_TRUE(WriteAll(home.SettingsFile(), "[Options]\nInfo Ini Error=1\n"));
    QProcess player;
    home.Prepare(player, QProcessEnvironment::systemEnvironment(), &TProgramHome::FullDisk);
    player.setProcessChannelMode(QProcess::SeparateChannels);
    player.start(Paths::ProgramFolder() + QStringLiteral("quorvane.sld"), {});
    ASSERT_TRUE(player.waitForStarted(10000));
    const auto stop = KillAtScopeEnd(player);
    ASSERT_TRUE(WaitUntil([&] { return !home.TempFolders().isEmpty(); }));

    ASSERT_EQ(::kill(pid_t(player.processId()), SIGTERM), 0);
    // The 30-second wait catches a shut-down stuck behind a message that expects an answer.
    ASSERT_TRUE(player.waitForFinished(30000)) << "a message held up the shut-down";
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
    // Told where nobody has to answer it: the file and the system's reason.
    const QString told = QString::fromLocal8Bit(player.readAllStandardError());
    EXPECT_TRUE(told.contains(QStringLiteral("Error saving INI data"))) << told.toStdString();
    EXPECT_TRUE(told.contains(home.SettingsFile())) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("File too large"))) << told.toStdString();
    // The failed save leaves the stored file byte for byte as written above.
    EXPECT_EQ(ReadAll(home.SettingsFile()), QByteArray("[Options]\nInfo Ini Error=1\n"));
}

// A player ended by SIGKILL cannot clean up, so its folder is still there. The next player to
// start must remove it.
TEST(PlayerShutdown, TemporaryFolderOfAKilledPlayerIsRemovedAtTheNextStart) {
    TProgramHome home;
    const QString player = Paths::ProgramFolder() + QStringLiteral("quorvane.sld");
    QProcess killed;
    home.Prepare(killed);
    killed.start(player, {});
    ASSERT_TRUE(killed.waitForStarted(10000));
    const auto stopKilled = KillAtScopeEnd(killed);
    ASSERT_TRUE(WaitUntil([&] { return !home.TempFolders().isEmpty(); }));
    const QStringList left = home.TempFolders();
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(30000));
    ASSERT_EQ(home.TempFolders(), left) << "SIGKILL leaves the folder behind";

    QProcess next;
    home.Prepare(next);
    next.start(player, {});
    ASSERT_TRUE(next.waitForStarted(10000));
    const auto stopNext = KillAtScopeEnd(next);
    // Exactly one folder, and not one of those left behind, shows the old folder was removed and
    // the new player made its own.
    EXPECT_TRUE(WaitUntil([&] {
        const QStringList now = home.TempFolders();
        return now.size() == 1 && !left.contains(now.first());
    })) << home.TempFolders().join(u' ').toStdString();
    // Ending the second player with SIGTERM then leaves no temporary folder at all.
    ASSERT_EQ(::kill(pid_t(next.processId()), SIGTERM), 0);
    ASSERT_TRUE(next.waitForFinished(30000));
    EXPECT_TRUE(home.TempFolders().isEmpty());
}
