// The real main program on a real X server, under openbox and without a window manager: a window saved at a
// place no screen shows any more (a monitor unplugged) opens with its title bar and most of it on the screen.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "XServer.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"

namespace {

struct TPlacementCase {
    bool windowManager;
    QPoint saved;
};

class SavedPlacementOnX11 : public ::testing::TestWithParam<TPlacementCase> {};

TEST_P(SavedPlacementOnX11, WindowOpensOnTheScreen) {
    const TPlacementCase c = GetParam();
    TXServer x;
    QString error;
    ASSERT_TRUE(x.Start(c.windowManager, &error)) << error.toStdString();

    TProgramHome home;
    const QString pictures = home.Path(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(pictures));
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    ASSERT_TRUE(picture.save(pictures + QStringLiteral("/p.png")));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(home.SettingsFile()).path()));
    {
        TIniFile ini(home.SettingsFile());
        ini.WriteInteger("Options", "WindowLeft", c.saved.x());
        ini.WriteInteger("Options", "WindowTop", c.saved.y());
        ini.WriteInteger("Options", "WindowWidth", 1000);
        ini.WriteInteger("Options", "WindowHeight", 600);
        ini.WriteInteger("Options", "WindowState", 0);
        ini.UpdateFile();
    }
    QProcess program;
    home.Prepare(program, x.Environment());
    program.start(Paths::ProgramFolder() + QStringLiteral("quorvane"), {pictures});
    ASSERT_TRUE(program.waitForStarted(kProgramWaitMs));
    const auto stop = KillAtScopeEnd(program);

    QString window;
    ASSERT_TRUE(WaitUntil([&] {
        const QStringList windows = x.VisibleWindows(program.processId());
        if (!windows.isEmpty()) window = windows.first();
        return !window.isEmpty();
    }));
    // Once the manager has framed it (at once without one): the frame's top row, where the title bar is, lies
    // on the screen over at least half the window's width, and so does more than half of the whole frame.
    QRect frame;
    const QRect screen = x.Screen();
    const bool onScreen = WaitUntil(
        [&] {
            frame = x.FrameGeometry(window);
            const QRect titleRow = QRect(frame.left(), frame.top(), frame.width(), 1) & screen;
            const QRect shown = frame & screen;
            return frame.width() > 0 && titleRow.width() * 2 >= frame.width() &&
                   qint64(shown.width()) * shown.height() * 2 > qint64(frame.width()) * frame.height();
        },
        15000);
    EXPECT_TRUE(onScreen) << "frame at " << frame.x() << "," << frame.y() << " size " << frame.width() << "x"
                          << frame.height() << "; " << x.WindowManagerReport().toStdString();
}

std::string PlacementCaseName(const ::testing::TestParamInfo<TPlacementCase>& info) {
    const QPoint at = info.param.saved;
    auto number = [](int v) { return (v < 0 ? "Minus" : "") + std::to_string(std::abs(v)); };
    return (info.param.windowManager ? std::string("Openbox") : std::string("NoWindowManager")) + "At" +
           number(at.x()) + "_" + number(at.y());
}

INSTANTIATE_TEST_SUITE_P(OffScreen, SavedPlacementOnX11,
                         ::testing::Values(TPlacementCase{false, {-5000, -5000}},
                                           TPlacementCase{true, {-5000, -5000}},
                                           TPlacementCase{false, {-1500, 100}},
                                           TPlacementCase{true, {-1500, 100}}),
                         PlacementCaseName);

} // namespace
