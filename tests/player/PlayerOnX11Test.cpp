// The real player of a package on a real X server, under openbox and without a window manager: the show
// starts full screen on the whole screen (no title bar, nothing off screen) and Esc ends it.
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "ProgramRun.h"
#include "XServer.h"
#include "platform/core/Paths.h"

using namespace SlidePackage;

namespace {

class PlayerOnX11 : public ::testing::TestWithParam<bool> {};

TEST_P(PlayerOnX11, PackageShowStartsFullScreenAndEscEndsIt) {
    const bool windowManager = GetParam();
    TXServer x;
    QString error;
    ASSERT_TRUE(x.Start(windowManager, &error)) << error.toStdString();

    // A package made on the real template, with slides long enough to outlast the test.
    TProgramHome home;
    TBuilder b;
    b.bytes = ReadAll(Paths::ProgramFolder() + QStringLiteral("quorvane.sld"));
    ASSERT_FALSE(b.bytes.isEmpty()) << "the build puts quorvane.sld beside the test programs";
    b.Ini("[Options]\nShowDelay=60000\nRepeat=1\n");
    b.Record(Png(QColor(0x10, 0x60, 0xA0), 64, 48));
    b.Record(Png(QColor(0xA0, 0x60, 0x10), 48, 64));
    const QString package = home.Path(QStringLiteral("show.exe"));
    ASSERT_TRUE(WriteAll(package, b.Finish()));
    ASSERT_TRUE(QFile::setPermissions(package, QFile::permissions(package) | QFileDevice::ExeOwner));

    QProcess player;
    home.Prepare(player, x.Environment());
    player.start(package, {});
    ASSERT_TRUE(player.waitForStarted(10000));
    const auto stop = KillAtScopeEnd(player);

    QString seen;
    const QString window = x.WaitForFullScreenWindow(player.processId(), &seen);
    ASSERT_FALSE(window.isEmpty()) << "not full screen: " << seen.toStdString() << "; "
                                   << x.WindowManagerReport().toStdString();
    if (windowManager) {
        EXPECT_TRUE(x.WaitForFullScreenState(window)) << x.WindowManagerState(window).toStdString();
    }
    // It stays so once the show runs.
    QThread::msleep(500);
    EXPECT_EQ(x.Geometry(window), x.Screen());
    if (windowManager) {
        EXPECT_TRUE(x.WindowManagerState(window).contains("_NET_WM_STATE_FULLSCREEN"));
    }

    x.Tool("xdotool", {"mousemove", "640", "400", "key", "Escape"});
    ASSERT_TRUE(player.waitForFinished(10000));
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
}

TEST(PlayerOnX11Damaged, PackageCutShortSaysSoInsteadOfTheEmptyPlayer) {
    TXServer x;
    QString error;
    ASSERT_TRUE(x.Start(false, &error)) << error.toStdString();
    TProgramHome home;
    TBuilder b;
    b.bytes = ReadAll(Paths::ProgramFolder() + QStringLiteral("quorvane.sld"));
    ASSERT_FALSE(b.bytes.isEmpty());
    b.Ini("[Options]\nShowDelay=60000\n");
    b.Record(Png(QColor(0x10, 0x60, 0xA0), 64, 48));
    const QByteArray whole = b.Finish();
    const QString package = home.Path(QStringLiteral("show.exe"));
    ASSERT_TRUE(WriteAll(package, whole.left(whole.size() - 40)));
    ASSERT_TRUE(QFile::setPermissions(package, QFile::permissions(package) | QFileDevice::ExeOwner));

    QProcess player;
    home.Prepare(player, x.Environment());
    player.setProcessChannelMode(QProcess::SeparateChannels);
    player.start(package, {});
    ASSERT_TRUE(player.waitForStarted(10000));
    const auto stop = KillAtScopeEnd(player);
    // One window: a message box, not the player's empty window.
    QString window;
    ASSERT_TRUE(WaitUntil([&] {
        const QStringList windows = x.VisibleWindows(player.processId());
        window = windows.size() == 1 ? windows.first() : QString();
        return !window.isEmpty();
    }));
    EXPECT_TRUE(
        x.Tool("xprop", {"-id", window, "_NET_WM_WINDOW_TYPE"}).contains("_NET_WM_WINDOW_TYPE_DIALOG"));
    x.Tool("xdotool", {"windowfocus", "--sync", window, "key", "Return"});
    ASSERT_TRUE(player.waitForFinished(30000));
    EXPECT_NE(player.exitCode(), 0);
    const QString told = QString::fromLocal8Bit(player.readAllStandardError());
    EXPECT_TRUE(told.contains(QStringLiteral("is damaged"))) << told.toStdString();
    EXPECT_TRUE(told.contains(package)) << told.toStdString();
}

INSTANTIATE_TEST_SUITE_P(WindowManager, PlayerOnX11, ::testing::Values(true, false),
                         WindowManagerCaseName<::testing::TestParamInfo<bool>>);

} // namespace
