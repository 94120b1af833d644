// The real main program under openbox on a machine without a sound device: the notice that the music plays
// silently stands above the window, and closing the window ends the program with the notice still open.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "XServer.h"
#include "platform/core/Paths.h"
#include "platform/media/MediaFiles.h"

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

} // namespace
