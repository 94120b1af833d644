// The real main program on a real X server, under openbox and without a window manager: "/fullscr" starts it
// full screen on the whole screen, one right click leaves full screen and does nothing else, a right click
// in the normal window opens the menu where the pointer is, and the size the window has on screen is the
// size its layout has (what the program saves at close).
#include <QDir>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "XServer.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"

namespace {

class MainWindowOnX11 : public ::testing::TestWithParam<bool> {};

QString Click(const TXServer& x, QPoint at, int button) {
    return x.Tool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                              QString::number(button)});
}

TEST_P(MainWindowOnX11, FullScreenEntersAndLeavesCleanly) {
    const bool windowManager = GetParam();
    TXServer x;
    QString error;
    ASSERT_TRUE(x.Start(windowManager, &error)) << error.toStdString();
    const QRect screen = x.Screen();

    TProgramHome home;
    const QString pictures = home.Path(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(pictures));
    for (int i = 0; i < 2; ++i) {
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(40 + 100 * i, 120, 200 - 80 * i));
        ASSERT_TRUE(picture.save(pictures + QStringLiteral("/p%1.png").arg(i)));
    }
    QProcess program;
    home.Prepare(program, x.Environment());
    program.start(Paths::ProgramFolder() + QStringLiteral("quorvane"),
                  {pictures, QStringLiteral("/fullscr")});
    ASSERT_TRUE(program.waitForStarted(kProgramWaitMs));
    const qint64 pid = program.processId();
    const auto stop = KillAtScopeEnd(program);

    // Full screen from the start: the whole screen, and under openbox in the manager's full-screen state.
    QString seen;
    const QString window = x.WaitForFullScreenWindow(pid, &seen);
    ASSERT_FALSE(window.isEmpty()) << "not full screen: " << seen.toStdString() << "; "
                                   << x.WindowManagerReport().toStdString();
    if (windowManager) {
        EXPECT_TRUE(x.WaitForFullScreenState(window)) << x.WindowManagerState(window).toStdString();
    }

    // One right click leaves full screen, and opens no menu.
    Click(x, screen.center(), 3);
    ASSERT_TRUE(WaitUntil([&] { return x.Geometry(window).width() < screen.width(); }));
    EXPECT_TRUE(x.WaitForFullScreenState(window, false)) << x.WindowManagerState(window).toStdString();
    const QRect normal = x.Geometry(window);
    EXPECT_LT(normal.height(), screen.height());
    // The whole window is drawn again at its new size: the status bar at its foot, light grey when drawn,
    // is not left black.
    EXPECT_TRUE(WaitUntil([&] {
        const QImage picture = x.Picture(window);
        if (picture.height() < 10) return false;
        int light = 0;
        for (int px = 0; px < picture.width(); ++px)
            if (qGray(picture.pixel(px, picture.height() - 8)) > 100) ++light;
        return light > picture.width() / 2;
    })) << "the foot of the window stays undrawn";
    // That drawing came after the program had handled the click, and the server carries out one program's
    // requests in order: a menu the click had opened would be on the screen by now.
    EXPECT_EQ(x.VisibleWindows(pid).size(), 1) << "a menu opened as well";
    // Title bar and borders included, the window is on the screen, where the user can take hold of it.
    EXPECT_TRUE(screen.contains(x.FrameGeometry(window)))
        << "frame at " << x.FrameGeometry(window).x() << "," << x.FrameGeometry(window).y();

    // In the normal window a right click opens the menu, where the pointer is.
    const QPoint at = normal.center();
    Click(x, at, 3);
    QString menu;
    ASSERT_TRUE(WaitUntil([&] {
        for (const QString& w : x.VisibleWindows(pid))
            if (w != window) menu = w;
        return !menu.isEmpty();
    }));
    const QRect menuRect = x.Geometry(menu);
    EXPECT_LE((menuRect.topLeft() - at).manhattanLength(), 4)
        << "menu at " << menuRect.x() << "," << menuRect.y() << ", pointer at " << at.x() << "," << at.y();
    x.Tool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(WaitUntil([&] { return x.VisibleWindows(pid).size() == 1; }));

    // Esc in the normal window closes the program, which saves the window as its layout has it.
    const QRect beforeClose = x.Geometry(window);
    x.Tool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(program.waitForFinished(kProgramWaitMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    TIniFile ini(home.SettingsFile());
    EXPECT_EQ(ini.ReadInteger("Options", "WindowWidth", -1), beforeClose.width());
    EXPECT_EQ(ini.ReadInteger("Options", "WindowHeight", -1), beforeClose.height());
    EXPECT_EQ(ini.ReadInteger("Options", "WindowState", -1), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, MainWindowOnX11, ::testing::Values(true, false),
                         WindowManagerCaseName<::testing::TestParamInfo<bool>>);

} // namespace
