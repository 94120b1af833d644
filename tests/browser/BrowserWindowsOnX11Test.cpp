// The threshold dialog on a real X server under openbox, as the browser's command opens it: a title bar
// without buttons, so nothing but OK ends it.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "WindowOnX11.h"

namespace {

// The child half: the browser on a folder with one picture, the picture opened in the preview, and the
// threshold command, which waits in the dialog until the parent ends this process.
TEST(BrowserWindowsOnX11Child, DISABLED_OpenTheThresholdDialog) {
    ASSERT_EQ(X11ChildRole(), "threshold") << "started by the test below only";
    QTemporaryDir dir;
    MakePicture(dir.path() + "/a.png", 40, 30, qRgb(200, 120, 40));
    std::unique_ptr<TFormMain> main;
    std::unique_ptr<TFormSound> sound;
    std::unique_ptr<TFormTransitionList> transitions;
    OpenProgramWindows(main, sound, transitions);
    TFormBrowse& b = OpenBrowser(*main, dir.path());
    ClickCell(*b.ImageMView1, 0);
    b.TBConvertToBWThreshold->trigger();
    CloseProgramWindows(main, sound, transitions);
}

TEST(BrowserWindowsOnX11, ThresholdDialogHasNoTitleBarButtons) {
    TXServer x;
    QString error;
    ASSERT_TRUE(x.Start(true, &error)) << error.toStdString();
    TX11Child child;
    ASSERT_TRUE(
        child.Start(x, "BrowserWindowsOnX11Child.DISABLED_OpenTheThresholdDialog", "threshold", &error))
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
