// The real main program ended by a signal (a session ending, "kill", Ctrl+C) closes as closing its window
// does: it saves its settings, removes its temporary folder and ends with status 0.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "TestFiles.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"

namespace {

// Each run gets one signal number from GetParam; the instantiation below supplies SIGTERM, SIGINT
// and SIGHUP.
class MainProgramShutdown : public ::testing::TestWithParam<int> {};

TEST_P(MainProgramShutdown, SignalClosesLikeTheWindow) {
    TProgramHome home;
    const QString pictures = home.Path(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(pictures));
    // A picture in the folder gives the program a slide to open.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(30, 140, 220));
    ASSERT_TRUE(picture.save(pictures + QStringLiteral("/a.png")));

    QProcess program;
    home.Prepare(program);
    // The switch's delay is a setting that only the close saves.
    program.start(Paths::ProgramFolder() + QStringLiteral("quorvane"),
                  {pictures, QStringLiteral("/showdelay=4321")});
    ASSERT_TRUE(program.waitForStarted(kProgramWaitMs));
    const auto stop = KillAtScopeEnd(program);
    // The temporary folder is made by the main window, after the signals are taken over.
    ASSERT_TRUE(WaitUntil([&] { return !home.TempFolders().isEmpty(); }));

    // The signal is sent only once the temporary folder exists, since that folder is made after
    // the signals are taken over.
    ASSERT_EQ(::kill(pid_t(program.processId()), GetParam()), 0);
    ASSERT_TRUE(program.waitForFinished(kProgramWaitMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // 4321 came only from the command-line switch, so finding it in the file shows that the close
    // saved the settings.
    EXPECT_EQ(TIniFile(home.SettingsFile()).ReadInteger("Options", "ShowDelay", -1), 4321);
    EXPECT_TRUE(home.TempFolders().isEmpty());
}

TEST(MainProgramShutdownSettings, SettingsThatCannotBeSavedAreToldWithoutHoldingUpSigterm) {
    TProgramHome home;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(home.SettingsFile()).path()));
    // The file is compared byte for byte at the end, so a failed save must leave it exactly as
    // written here.
    const QByteArray stored = "[Options]\nInfo Ini Error=1\nOneCopy=0\n";
    ASSERT_TRUE(WriteAll(home.SettingsFile(), stored));
    QProcess program;
    home.Prepare(program, QProcessEnvironment::systemEnvironment(), &TProgramHome::FullDisk);
    // Separate channels keep stderr apart from stdout, so readAllStandardError() returns only the
    // program's error text.
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(Paths::ProgramFolder() + QStringLiteral("quorvane"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const auto stop = KillAtScopeEnd(program);
    ASSERT_TRUE(WaitUntil([&] { return !home.TempFolders().isEmpty(); }));

    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    // The 30 s bound fails the test if reporting the save error keeps the program from ending.
    ASSERT_TRUE(program.waitForFinished(30000)) << "a message held up the shut-down";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QString told = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(told.contains(QStringLiteral("Error saving INI data"))) << told.toStdString();
    EXPECT_TRUE(told.contains(home.SettingsFile())) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("File too large"))) << told.toStdString();
    EXPECT_EQ(ReadAll(home.SettingsFile()), stored);
}

// The generator turns signal numbers into test names; any value other than SIGTERM or SIGINT is
// named SIGHUP.
INSTANTIATE_TEST_SUITE_P(Signals, MainProgramShutdown, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM  ? "SIGTERM"
                                                : info.param == SIGINT ? "SIGINT"
                                                                       : "SIGHUP");
                         });

} // namespace
