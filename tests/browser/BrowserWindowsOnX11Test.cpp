// The browser on a real X server, with and without a window manager: its window first opens wholly on a
// screen too small for its designed size, its full-screen preview fills the screen, and its threshold dialog
// has a title bar without buttons under openbox.
#include <QEventLoop>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "WindowOnX11.h"

namespace {

// The child half: the browser on a folder with one picture, the picture opened in the preview, and the
// threshold command, which waits in the dialog until the parent ends this process.
TEST(BrowserWindowsOnX11Child, DISABLED_OpenTheBrowser) {
    const QString role = X11ChildRole();
    ASSERT_FALSE(role.isEmpty()) << "started by the tests below only";
    QTemporaryDir dir;
    MakePicture(dir.path() + "/a.png", 40, 30, qRgb(200, 120, 40));
    std::unique_ptr<TFormMain> main;
    std::unique_ptr<TFormSound> sound;
    std::unique_ptr<TFormTransitionList> transitions;
    OpenProgramWindows(main, sound, transitions);
    // As a user does, once the main window is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    TFormBrowse& b = OpenBrowser(*main, dir.path());
    if (role == QLatin1String("threshold")) {
        ClickCell(*b.ImageMView1, 0);
        b.TBConvertToBWThreshold->trigger();
    } else if (role == QLatin1String("preview")) {
        ClickCell(*b.ImageMView1, 0);
        b.ItemFullScr->trigger();
    } else {
        QEventLoop().exec(); // until the parent ends this process
    }
    CloseProgramWindows(main, sound, transitions);
}

class BrowserOnX11 : public ::testing::TestWithParam<bool> {};

TEST_P(BrowserOnX11, FirstOpensWhollyOnAScreenSmallerThanItsDesignedSize) {
    TXServer x;
    QString error;
    ASSERT_TRUE(x.Start(GetParam(), &error)) << error.toStdString();
    TX11Child child;
    // Drawn at one and a half times its size, the 1280 x 800 screen holds 853 x 533 of the program's pixels:
    // less than the browser's designed 1100 x 720.
    child.SetEnvironment("QT_SCALE_FACTOR", "1.5");
    ASSERT_TRUE(child.Start(x, "BrowserWindowsOnX11Child.DISABLED_OpenTheBrowser", "browser", &error))
        << error.toStdString();
    const QString window = child.WaitForWindow(x, "Browse");
    ASSERT_FALSE(window.isEmpty()) << x.WindowManagerReport().toStdString();
    // Once the manager has framed it (at once without one), title bar and borders included.
    QRect frame;
    EXPECT_TRUE(WaitUntil([&] {
        frame = x.FrameGeometry(window);
        return x.Screen().contains(frame);
    })) << "frame at "
        << frame.x() << "," << frame.y() << " size " << frame.width() << "x" << frame.height();
}

TEST_P(BrowserOnX11, FullScreenPreviewOpensMaximised) {
    TXServer x;
    QString error;
    ASSERT_TRUE(x.Start(GetParam(), &error)) << error.toStdString();
    TX11Child child;
    ASSERT_TRUE(child.Start(x, "BrowserWindowsOnX11Child.DISABLED_OpenTheBrowser", "preview", &error))
        << error.toStdString();
    const QString window = child.WaitForWindow(x, "Full Screen Preview");
    ASSERT_FALSE(window.isEmpty()) << x.WindowManagerReport().toStdString();
    // The whole screen, framed by the manager where there is one.
    QRect frame;
    EXPECT_TRUE(WaitUntil(
        [&] {
            frame = x.FrameGeometry(window);
            return frame == x.Screen();
        },
        15000))
        << "frame at " << frame.x() << "," << frame.y() << " size " << frame.width() << "x" << frame.height();
    if (GetParam()) {
        EXPECT_TRUE(WaitUntil([&] {
            const QString state = x.WindowManagerState(window);
            return state.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
                   state.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
        })) << x.WindowManagerState(window).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, BrowserOnX11, ::testing::Values(true, false),
                         WindowManagerCaseName<::testing::TestParamInfo<bool>>);

TEST(BrowserWindowsOnX11, ThresholdDialogHasNoTitleBarButtons) {
    TXServer x;
    QString error;
    ASSERT_TRUE(x.Start(true, &error)) << error.toStdString();
    TX11Child child;
    ASSERT_TRUE(child.Start(x, "BrowserWindowsOnX11Child.DISABLED_OpenTheBrowser", "threshold", &error))
        << error.toStdString();
    const QString window = child.WaitForWindow(x, "Converting to black");
    ASSERT_FALSE(window.isEmpty()) << x.WindowManagerReport().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !TX11Child::AllowedActions(x, window).isEmpty(); }));
    // A border of one width all round: the manager draws no title bar, so no close box or other button.
    const QRect frame = x.FrameGeometry(window), client = x.Geometry(window);
    EXPECT_EQ(client.top() - frame.top(), client.left() - frame.left()) << "a title bar of the manager's";
    const QStringList actions = TX11Child::AllowedActions(x, window);
    for (const char* action : {"RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"})
        EXPECT_FALSE(actions.contains(action)) << action << " in " << actions.join(' ').toStdString();
}

} // namespace
