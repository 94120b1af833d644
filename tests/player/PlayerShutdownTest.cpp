// The real player ended by SIGTERM closes as closing its window does: the template on its own writes its
// settings back, and its temporary folder is removed.
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "platform/core/Paths.h"

TEST(PlayerShutdown, SigtermSavesSettingsAndRemovesTheTemporaryFolder) {
    TProgramHome home;
    QProcess player;
    home.Prepare(player);
    player.start(Paths::ProgramFolder() + QStringLiteral("quorvane.sld"), {});
    ASSERT_TRUE(player.waitForStarted(kProgramWaitMs));
    const auto stop = KillAtScopeEnd(player);
    ASSERT_TRUE(WaitUntil([&] { return !home.TempFolders().isEmpty(); }));

    ASSERT_EQ(::kill(pid_t(player.processId()), SIGTERM), 0);
    ASSERT_TRUE(player.waitForFinished(kProgramWaitMs));
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(home.SettingsFile()));
    EXPECT_TRUE(home.TempFolders().isEmpty());
}
