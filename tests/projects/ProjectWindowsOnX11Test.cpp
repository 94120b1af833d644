// The About box and the project manager on a real X server as the main window's commands open them: the
// About box under openbox has no title bar buttons, and the project manager opens maximised with and
// without a window manager.
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include "WindowOnX11.h"
#include "projects/UnitAbout.h"
#include "projects/UnitProject1.h"
#include "show/SettingsStore.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "viewer/Unit1.h"

namespace {

// The child half: the main window, then the command the parent names, which waits in its modal loop until
// the parent ends this process.
TEST(ProjectWindowsOnX11Child, DISABLED_OpenTheWindow) {
    const QString role = X11ChildRole();
    ASSERT_FALSE(role.isEmpty()) << "started by the tests below only";
    TFormSound sound;
    FormSound = &sound;
    TFormTransitionList transitions;
    FormTransitionList = &transitions;
    TFormMain main({});
    main.show();
    if (role == QLatin1String("about")) main.About1Click();
    if (role == QLatin1String("project")) ShowProjectManager(&main);
}

// Starts the child half on a server of its own, with or without openbox.
class ProjectWindowsOnX11Base {
protected:
    QString Open(bool windowManager, const QString& role, const QString& title) {
        QString error;
        EXPECT_TRUE(fX.Start(windowManager, &error)) << error.toStdString();
        EXPECT_TRUE(fChild.Start(fX, "ProjectWindowsOnX11Child.DISABLED_OpenTheWindow", role, &error))
            << error.toStdString();
        return fChild.WaitForWindow(fX, title);
    }
    TXServer fX;
    TX11Child fChild;
};

class AboutBoxOnX11 : public ::testing::Test, protected ProjectWindowsOnX11Base {};

TEST_F(AboutBoxOnX11, NoTitleBarButtonsUnderOpenbox) {
    const QString window = Open(true, "about", "About");
    ASSERT_FALSE(window.isEmpty()) << fX.WindowManagerReport().toStdString();
    // The manager draws a border of one width all round: no title bar of its own, so none of its buttons.
    ASSERT_TRUE(WaitUntil([&] { return !TX11Child::AllowedActions(fX, window).isEmpty(); }));
    const QRect frame = fX.FrameGeometry(window), client = fX.Geometry(window);
    EXPECT_EQ(client.top() - frame.top(), client.left() - frame.left()) << "a title bar of the manager's";
    const QStringList actions = TX11Child::AllowedActions(fX, window);
    for (const char* action : {"RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"})
        EXPECT_FALSE(actions.contains(action)) << action << " in " << actions.join(' ').toStdString();
}

class ProjectManagerOnX11 : public ::testing::TestWithParam<bool>, protected ProjectWindowsOnX11Base {};

TEST_P(ProjectManagerOnX11, OpensMaximised) {
    const QString window = Open(GetParam(), "project", "Project Manager");
    ASSERT_FALSE(window.isEmpty()) << fX.WindowManagerReport().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return fX.FrameGeometry(window) == fX.Screen(); }))
        << "frame at " << fX.FrameGeometry(window).x() << "," << fX.FrameGeometry(window).y() << " size "
        << fX.FrameGeometry(window).width() << "x" << fX.FrameGeometry(window).height();
    if (GetParam()) {
        const QString state = fX.WindowManagerState(window);
        EXPECT_TRUE(state.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
                    state.contains("_NET_WM_STATE_MAXIMIZED_HORZ"))
            << state.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, ProjectManagerOnX11, ::testing::Values(true, false),
                         WindowManagerCaseName<::testing::TestParamInfo<bool>>);

} // namespace
