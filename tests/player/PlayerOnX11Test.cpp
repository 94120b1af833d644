// The real player of a package on a real X server, under openbox and without a window manager: the show
// starts full screen on the whole screen (no title bar, nothing off screen) and Esc ends it.
#include <QFile>
#include <QProcess>
#include <cstdlib>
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
    ASSERT_TRUE(player.waitForStarted(kProgramWaitMs));
    const auto stop = KillAtScopeEnd(player);

    QString seen;
    const QString window = x.WaitForFullScreenWindow(player.processId(), &seen);
    ASSERT_FALSE(window.isEmpty()) << "not full screen: " << seen.toStdString() << "; "
                                   << x.WindowManagerReport().toStdString();
    if (windowManager) {
        EXPECT_TRUE(x.WaitForFullScreenState(window)) << x.WindowManagerState(window).toStdString();
    }
    // It stays so once the show runs: the first slide is on the screen.
    const QColor slide(0x10, 0x60, 0xA0);
    EXPECT_TRUE(WaitUntil([&] {
        const QImage picture = x.Picture(window);
        if (picture.isNull()) return false;
        const QColor centre = picture.pixelColor(picture.rect().center());
        return std::abs(centre.red() - slide.red()) <= 8 && std::abs(centre.green() - slide.green()) <= 8 &&
               std::abs(centre.blue() - slide.blue()) <= 8;
    })) << "the first slide is not shown";
    EXPECT_EQ(x.Geometry(window), x.Screen());
    if (windowManager) {
        EXPECT_TRUE(x.WindowManagerState(window).contains("_NET_WM_STATE_FULLSCREEN"));
    }

    x.Tool("xdotool", {"mousemove", "640", "400", "key", "Escape"});
    ASSERT_TRUE(player.waitForFinished(kProgramWaitMs));
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, PlayerOnX11, ::testing::Values(true, false),
                         WindowManagerCaseName<::testing::TestParamInfo<bool>>);

} // namespace
