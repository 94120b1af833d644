// The real player of a package on a real X server, under openbox and without a window manager: the show
// starts full screen on the whole screen (no title bar, nothing off screen) and Esc ends it.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <cstdlib>
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "ProgramRun.h"
#include "XServer.h"
#include "platform/core/Paths.h"
#include "platform/media/MediaFiles.h"

using namespace SlidePackage;

namespace {

class PlayerOnX11 : public ::testing::TestWithParam<bool> {};

// The real player of a package built on the real template, started on an X server; its full-screen window.
struct TPlayerRun {
    TXServer x;
    TProgramHome home;
    QProcess player;
    QString window;

    // False, with the reason, when the show did not come up full screen.
    bool Start(bool windowManager, const QByteArray& packageBytes, QString* error) {
        if (!x.Start(windowManager, error)) return false;
        const QString package = home.Path(QStringLiteral("show.exe"));
        if (!WriteAll(package, packageBytes) ||
            !QFile::setPermissions(package, QFile::permissions(package) | QFileDevice::ExeOwner)) {
            *error = QStringLiteral("cannot write the package");
            return false;
        }
        home.Prepare(player, x.Environment());
        player.start(package, {});
        if (!player.waitForStarted(10000)) {
            *error = QStringLiteral("the player did not start");
            return false;
        }
        QString seen;
        window = x.WaitForFullScreenWindow(player.processId(), &seen);
        if (window.isEmpty()) {
            *error =
                QStringLiteral("not full screen: ") + seen + QStringLiteral("; ") + x.WindowManagerReport();
            return false;
        }
        if (windowManager && !x.WaitForFullScreenState(window)) {
            *error = QStringLiteral("no full-screen state: ") + x.WindowManagerState(window);
            return false;
        }
        return true;
    }
    ~TPlayerRun() {
        if (player.state() != QProcess::NotRunning) {
            player.kill();
            player.waitForFinished();
        }
    }
    // The screen as the show draws it (the window covers all of it); a null picture when it cannot be taken.
    QImage Picture() const {
        const QImage p = x.Picture(window);
        return p.size() == x.Screen().size() ? p.convertToFormat(QImage::Format_RGB32) : QImage();
    }
};

// A package whose view background is black, whose bars are hidden and whose show stays on its first slide
// far longer than any test.
QByteArray BlackPackage(const QByteArray& options, const QList<QByteArray>& pictures) {
    TBuilder b;
    b.bytes = ReadAll(Paths::ProgramFolder() + QStringLiteral("quorvane.sld"));
    b.Ini("[Options]\nUseBackground=1\nBackgroundColor=0\nBackgroundColor2=0\nShow the Prompt Bar=0\n"
          "Show Caption=0\nShowDelay=300000\nRepeat=1\n" +
          options);
    for (const QByteArray& picture : pictures) b.Record(picture);
    return b.Finish();
}

bool IsBlack(QRgb c) {
    return qRed(c) < 24 && qGreen(c) < 24 && qBlue(c) < 24;
}

// The smallest rectangle holding every pixel near colour c.
QRect AreaOf(const QImage& picture, QColor c) {
    QRect area;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (std::abs(qRed(p) - c.red()) < 40 && std::abs(qGreen(p) - c.green()) < 40 &&
                std::abs(qBlue(p) - c.blue()) < 40)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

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
    // The slides take the show's delay (no time of their own).
    b.Record(Png(QColor(0x10, 0x60, 0xA0), 64, 48), true, QString(), 0);
    b.Record(Png(QColor(0xA0, 0x60, 0x10), 48, 64), true, QString(), 0);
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

TEST_P(PlayerOnX11, FirstPageOfImagesPerSlideIsLaidOutForTheFullScreen) {
    // Four 4:3 pictures on a page of two by two: each quarter of the 1280 x 800 screen is a 640 x 400 cell,
    // where a picture fits 533 x 400, 53 pixels in from the cell's left, and is drawn at 0.95 of that from
    // there. So from the very first page on, not only from the second round.
    const QColor colours[] = {QColor(0xE0, 0x20, 0x20), QColor(0x20, 0xE0, 0x20), QColor(0x20, 0x20, 0xE0),
                              QColor(0xE0, 0xE0, 0x20)};
    QList<QByteArray> pictures;
    for (const QColor& c : colours) pictures << Png(c, 160, 120);
    TPlayerRun run;
    QString error;
    ASSERT_TRUE(run.Start(GetParam(),
                          BlackPackage("ImagesPerSlide=1\nThumbWidth=2\nThumbHeight=2\nEnable Transition=0\n"
                                       "PanoramaMode=0\n",
                                       pictures),
                          &error))
        << error.toStdString();
    ASSERT_EQ(run.x.Screen().size(), QSize(1280, 800));
    QImage page;
    ASSERT_TRUE(WaitUntil([&] {
        page = run.Picture();
        return !page.isNull() && !AreaOf(page, colours[3]).isEmpty();
    }));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QRect area = AreaOf(page, colours[i]);
        const QRect expected((i % 2) * 640 + 53, (i / 2) * 400, 506, 380);
        EXPECT_LE((area.topLeft() - expected.topLeft()).manhattanLength(), 2)
            << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
        EXPECT_LE(std::abs(area.width() - expected.width()) + std::abs(area.height() - expected.height()), 2)
            << area.width() << "x" << area.height();
    }
}

TEST_P(PlayerOnX11, FirstPanoramaFillsTheScreenAndPansAtOnce) {
    // A panorama of narrow upright stripes: any sideways move of the picture changes the screen.
    TIEBitmap stripes(1600, 200);
    for (int x = 0; x < 1600; ++x)
        for (int y = 0; y < 200; ++y) stripes.SetPixel(x, y, (x / 8) % 2 ? 0xE03030u : 0x3030E0u);
    QByteArray picture;
    ASSERT_TRUE(TImageIO::EncodeToMemory(stripes, ioPNG, picture, nullptr));
    TPlayerRun run;
    QString error;
    ASSERT_TRUE(run.Start(GetParam(), BlackPackage("PanoramaMode=1\n", {picture}), &error))
        << error.toStdString();
    const int middle = run.x.Screen().height() / 2;
    QImage first;
    ASSERT_TRUE(WaitUntil([&] {
        first = run.Picture();
        return !first.isNull() && !IsBlack(first.pixel(first.width() / 2, middle));
    }));
    // Framed for the screen's shape: the picture reaches both sides.
    EXPECT_FALSE(IsBlack(first.pixel(2, middle)));
    EXPECT_FALSE(IsBlack(first.pixel(first.width() - 3, middle)));
    // And it moves.
    auto row = [middle](const QImage& p) {
        return QByteArray(reinterpret_cast<const char*>(p.constScanLine(middle)), p.bytesPerLine());
    };
    EXPECT_TRUE(WaitUntil([&] {
        const QImage now = run.Picture();
        return !now.isNull() && row(now) != row(first);
    })) << "the first slide stays still";
}

TEST(PlayerOnX11Notice, NoSoundDeviceNoticeShowsAboveTheShowAndKeepsNoEndedShowAlive) {
    TXServer x;
    QString error;
    ASSERT_TRUE(x.Start(true, &error)) << error.toStdString();
    TProgramHome home;
    // A show with one music track, on a computer without a sound device.
    TPcmBuffer pcm;
    pcm.sampleRate = 8000;
    pcm.channels = 1;
    pcm.samples.assign(8000, int16_t(1000));
    const QString wav = home.Path(QStringLiteral("tone.wav"));
    ASSERT_TRUE(WriteWavFile(wav, pcm));
    TBuilder b;
    b.bytes = ReadAll(Paths::ProgramFolder() + QStringLiteral("quorvane.sld"));
    ASSERT_FALSE(b.bytes.isEmpty());
    const qint64 track = b.Pos();
    b.bytes += ReadAll(wav);
    const qint64 music = b.Pos();
    b.bytes += EncodeLines({QStringLiteral("%1.wav").arg(track)});
    b.index = {QStringLiteral("MUSIC=%1").arg(music), QStringLiteral("MUSICEND=%1").arg(b.Pos())};
    b.Ini("[Options]\nSound Enable=1\nShowDelay=300000\nRepeat=0\n");
    // The slide's own time is long too: on a busy machine the windows may be seen only seconds after they
    // show, and the show must still be on its slide then.
    b.Record(Png(QColor(0x10, 0x60, 0xA0), 64, 48), true, QString(), 300000);
    const QString package = home.Path(QStringLiteral("show.exe"));
    ASSERT_TRUE(WriteAll(package, b.Finish()));
    ASSERT_TRUE(QFile::setPermissions(package, QFile::permissions(package) | QFileDevice::ExeOwner));

    QProcess player;
    QProcessEnvironment env = x.Environment();
    home.Prepare(player, env);
    env = player.processEnvironment();
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("no-such-driver"));
    player.setProcessEnvironment(env);
    player.start(package, {});
    ASSERT_TRUE(player.waitForStarted(10000));
    const auto stop = KillAtScopeEnd(player);

    // The notice is a window of its own, stacked above the full-screen show.
    QString show, notice;
    auto stacking = [&] {
        QStringList order;
        const QString text = x.Tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
        for (const QString& id : text.mid(text.indexOf(u'#') + 1).split(u',', Qt::SkipEmptyParts))
            order << QString::number(id.trimmed().toULongLong(nullptr, 16));
        return order;
    };
    const bool above = WaitUntil([&] {
        show.clear();
        notice.clear();
        for (const QString& w : x.VisibleWindows(player.processId()))
            (x.Geometry(w) == x.Screen() ? show : notice) = w;
        const QStringList order = stacking();
        // The window manager may still be placing the notice when it first shows.
        return !show.isEmpty() && !notice.isEmpty() && order.indexOf(notice) > order.indexOf(show) &&
               order.indexOf(show) >= 0 && x.Screen().contains(x.Geometry(notice));
    });
    EXPECT_TRUE(above) << "show " << show.toStdString() << ", notice " << notice.toStdString()
                       << ", stacking " << stacking().join(u' ').toStdString();
    // The show keeps the keys; Right past its only slide ends it as its timer would, and once it has ended
    // nothing keeps the player running: the notice was never answered.
    x.Tool("xdotool", {"key", "Right"});

    ASSERT_TRUE(player.waitForFinished(30000)) << "the player outlived its show";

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
