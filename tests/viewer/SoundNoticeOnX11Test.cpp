// The main program on a machine without a sound device: the notice that the music plays silently stands above
// the window, under openbox and without a window manager, also above a Sound dialog opened after it; and
// closing the window ends the program with the notice still open.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "WindowOnX11.h"
#include "XServer.h"
#include "platform/core/Paths.h"
#include "platform/media/MediaFiles.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "viewer/Unit1.h"

namespace {

// A second of silence as a PCM WAV file.
bool WriteWav(const QString& path) {
    TPcmBuffer pcm;
    pcm.sampleRate = 8000;
    pcm.channels = 1;
    pcm.samples.assign(8000, int16_t(0));
    return WriteWavFile(path, pcm);
}

TEST(SoundNoticeOnX11, NoticeStandsAboveTheWindowAndNeverKeepsTheProgram) {
    TXServer x;
    QString error;
    ASSERT_TRUE(x.Start(true, &error)) << error.toStdString();

    TProgramHome home;
    const QString folder = home.Path(QStringLiteral("show"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/p.png")));
    ASSERT_TRUE(WriteWav(folder + QStringLiteral("/music.wav")));
    // A list file with a sound line: the play list starts with the show.
    QFile list(folder + QStringLiteral("/show.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(
        QFile::encodeName(folder + QStringLiteral("/p.png\r\n") + folder + QStringLiteral("/music.wav\r\n")));
    list.close();

    QProcess program;
    home.Prepare(program, x.Environment());
    QProcessEnvironment env = program.processEnvironment();
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("no-such-device"));
    program.setProcessEnvironment(env);
    program.start(Paths::ProgramFolder() + QStringLiteral("quorvane"), {list.fileName()});
    ASSERT_TRUE(program.waitForStarted(10000));
    const qint64 pid = program.processId();
    const auto stop = KillAtScopeEnd(program);

    // The main window and the notice.
    QStringList windows;
    ASSERT_TRUE(WaitUntil([&] {
        windows = x.VisibleWindows(pid);
        return windows.size() >= 2;
    })) << "no notice appeared";
    QString main, notice;
    for (const QString& w : windows) {
        const QRect g = x.Geometry(w);
        if (main.isEmpty() || g.width() * g.height() > x.Geometry(main).width() * x.Geometry(main).height())
            main = w;
    }
    for (const QString& w : windows)
        if (w != main) notice = w;
    ASSERT_FALSE(notice.isEmpty());

    // The window manager stacks the notice above the main window, also once the start-up has raised it.
    auto stackIndex = [&](const QString& window) {
        const QString stacking = x.Tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
        const QStringList ids = stacking.mid(stacking.indexOf('#') + 1).split(',', Qt::SkipEmptyParts);
        for (int i = 0; i < ids.size(); ++i)
            if (ids[i].trimmed().toULongLong(nullptr, 16) == window.toULongLong()) return i;
        return -1;
    };
    ASSERT_TRUE(WaitUntil([&] { return stackIndex(notice) >= 0 && stackIndex(main) >= 0; }));
    EXPECT_GT(stackIndex(notice), stackIndex(main));
    x.Tool("xdotool", {"windowactivate", "--sync", main});
    EXPECT_TRUE(WaitUntil([&] { return stackIndex(notice) > stackIndex(main); }, 10000))
        << "the notice went behind the window";

    // Esc in the main window closes it, and the program ends although the notice was never answered.
    x.Tool("xdotool", {"windowactivate", "--sync", main});
    x.Tool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(program.waitForFinished(20000)) << "the program kept running after its window closed";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

// A folder with a picture, a second of music and a list file naming both: the play list starts with the show.
QString ListWithMusic(const QString& folder) {
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    if (!picture.save(folder + QStringLiteral("/p.png")) || !WriteWav(folder + QStringLiteral("/music.wav")))
        return QString();
    QFile list(folder + QStringLiteral("/show.txt"));
    if (!list.open(QIODevice::WriteOnly)) return QString();
    list.write(
        QFile::encodeName(folder + QStringLiteral("/p.png\r\n") + folder + QStringLiteral("/music.wav\r\n")));
    return list.fileName();
}

// The child half: the program's windows on a list with music, on a machine without a sound device; once the
// notice is up, the Sound dialog, which waits until the parent ends this process.
TEST(SoundNoticeOnX11Child, DISABLED_NoticeThenSoundDialog) {
    ASSERT_FALSE(X11ChildRole().isEmpty()) << "started by the tests below only";
    qputenv("SDL_AUDIODRIVER", "no-such-device");
    QTemporaryDir dir;
    const QString list = ListWithMusic(dir.path());
    ASSERT_FALSE(list.isEmpty());
    TFormMain main({list});
    TFormSound sound(&main);
    FormSound = &sound;
    TFormTransitionList transitions(&main);
    FormTransitionList = &transitions;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The deferred start has run: the list's music is in the play list, and the notice went up on the way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sound.ListView1->count() == 1; }));
    main.ButtonSoundClick();
    FormSound = nullptr;
    FormTransitionList = nullptr;
}

// The program's top-level windows as they are stacked, from the bottom up: the window manager's list where
// one runs (its frames are the server's windows then), the server's own order of the screen's windows where
// none does.
QStringList StackingFromBottom(const TXServer& x, bool windowManager) {
    QStringList order;
    if (windowManager) {
        const QString text = x.Tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
        for (const QString& id : text.mid(text.indexOf(u'#') + 1).split(u',', Qt::SkipEmptyParts))
            order << QString::number(id.trimmed().toULongLong(nullptr, 16));
        return order;
    }
    static const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-f]+)"));
    for (const QString& line : x.Tool("xwininfo", {"-root", "-children"}).split(u'\n')) {
        const QRegularExpressionMatch m = child.match(line);
        if (m.hasMatch()) order << QString::number(m.captured(1).toULongLong(nullptr, 16));
    }
    // xwininfo names the top-most child first.
    std::reverse(order.begin(), order.end());
    return order;
}

class SoundNoticeStacking : public ::testing::TestWithParam<bool> {};

TEST_P(SoundNoticeStacking, NoticeStaysAboveTheMainWindowAndALaterSoundDialog) {
    const bool windowManager = GetParam();
    TXServer x;
    QString error;
    ASSERT_TRUE(x.Start(windowManager, &error)) << error.toStdString();
    TX11Child child;
    ASSERT_TRUE(child.Start(x, "SoundNoticeOnX11Child.DISABLED_NoticeThenSoundDialog", "sound", &error))
        << error.toStdString();
    const QString dialog = child.WaitForWindow(x, "Sound Playback");
    ASSERT_FALSE(dialog.isEmpty()) << "the Sound dialog did not open";
    // The main window is the larger of the other two.
    QStringList others = x.VisibleWindows(child.Process().processId());
    others.removeAll(dialog);
    ASSERT_EQ(others.size(), 2) << "no notice, or more windows than the program's three";
    auto area = [&](const QString& w) { return x.Geometry(w).width() * x.Geometry(w).height(); };
    if (area(others[1]) > area(others[0])) others.swapItemsAt(0, 1);
    const QString main = others[0], notice = others[1];
    QStringList order;
    EXPECT_TRUE(WaitUntil(
        [&] {
            order = StackingFromBottom(x, windowManager);
            return order.indexOf(main) >= 0 && order.indexOf(dialog) >= 0 &&
                   order.indexOf(notice) > order.indexOf(main) &&
                   order.indexOf(notice) > order.indexOf(dialog);
        },
        10000))
        << "from the bottom: main " << order.indexOf(main) << ", Sound " << order.indexOf(dialog)
        << ", notice " << order.indexOf(notice);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, SoundNoticeStacking, ::testing::Values(true, false),
                         WindowManagerCaseName<::testing::TestParamInfo<bool>>);

} // namespace
