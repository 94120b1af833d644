// The player's window: the mode decision, the packaged settings, the deferred start showing the first slide,
// the show stepping on its timer and closing at the end, the stand-alone round trip, and the ".scr" rule.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "platform/core/Errors.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "player/PlayerSettings.h"
#include "player/Unit1.h"
#include "show/SettingsStore.h"

using namespace SlidePackage;

namespace {

// Each test builds its package in memory and hands it to Put, whose returned path the window
// opens; results are read from the form and from globals such as SlideList, Settings,
// CurrentSlideIndex and CloseDone.
class PlayerWindowTest : public TPlayerTestBase {
protected:
    // The first record carries the rotation code m90 and its own interval of 700 ms; the second
    // has no rotation and interval 0, so it falls back to the packaged ShowDelay.
    QByteArray TwoSlides(const QByteArray& ini) {
        TBuilder b;
        b.Ini(ini);
        b.Record(Png(QColor(0x10, 0x20, 0x30)), true, QStringLiteral("m90"), 700);
        b.Record(Png(QColor(0xC0, 0x80, 0x40)), false, QString(), 0);
        return b.Finish();
    }
    // Masks off the top byte of the first pixel so only the 24-bit colour is compared, e.g.
    // 0x102030 for the first slide.
    static uint32_t Shown(TFormMain& form) { return form.ImageView1->IEBitmap().Pixel(0, 0) & 0xFFFFFF; }
};

} // namespace

TEST_F(PlayerWindowTest, Package_PlaysThroughAndClosesAtTheEnd) {
    TFormMain form(
        Put(TwoSlides("[Options]\nPosLeft=37\nShowDelay=300\nRepeat=0\nTimed=0\nSound Synhro Mode=1\n")));
    EXPECT_TRUE(form.InPackageMode());
    EXPECT_TRUE(PackageMode);
    EXPECT_EQ(SlideList.size(), 2);
    EXPECT_EQ(SlideListCopy.size(), 2);
    // Settings.Timed is expected true even though the packaged text says Timed=0.
    EXPECT_TRUE(Settings.Timed);
    EXPECT_FALSE(Settings.Repeat);
    // PosLeft=37 from the packaged settings places the window's left edge at 37.
    EXPECT_EQ(form.x(), 37);
    EXPECT_FALSE(ScreenSaverMode);

    // ShowPlayer runs the deferred start, which puts the first slide up, goes full screen and
    // starts Timer1.
    ShowPlayer(form);
    ASSERT_FALSE(form.ImageView1->IEBitmap().IsEmpty());
    EXPECT_TRUE(FullScreenActive);
    // The first slide, turned a quarter clockwise, with its own time.
    EXPECT_EQ(Shown(form), 0x102030u);
    // A quarter turn swaps the sides, so the width checked here is the picture's height before
    // turning.
    EXPECT_EQ(form.ImageView1->IEBitmap().Width(), 2);
    EXPECT_EQ(form.CurrentSlideInterval(), 700);
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_TRUE(form.windowTitle().contains(QStringLiteral("[1/2]")));
    EXPECT_EQ(form.PromptPanel1->text(), QStringLiteral("Press ESC to exit from slide show"));

    // Timer1Timer is called directly rather than waiting for Timer1; the second entry's interval
    // is 0, so the packaged ShowDelay of 300 applies.
    form.Timer1Timer();
    EXPECT_EQ(CurrentSlideIndex, 1);
    EXPECT_EQ(Shown(form), 0xC08040u);
    EXPECT_EQ(form.CurrentSlideInterval(), 300);
    // With Repeat=0 the tick after the last slide closes the window instead of wrapping to index
    // 0.
    form.Timer1Timer();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(CloseDone);
    // A package never writes settings.
    EXPECT_FALSE(QFile::exists(Paths::SettingsFile()));
}

TEST_F(PlayerWindowTest, Package_EachSlideGivesTheViewTheKeysAndKeepsTheCursorHidden) {
    // A picture far smaller than the view is enlarged to fit: the view's zoom is above 100 %.
    TFormMain form(Put(TwoSlides("[Options]\nEnlarge=1\nEnable Transition=0\nPanoramaMode=0\n")));
    ShowPlayer(form);
    // Focus can only be seen on the active window; processEvents lets the activation land before
    // zoom and cursor are read.
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
    ASSERT_GT(form.ImageView1->Zoom(), 100.0);
    EXPECT_EQ(form.ImageView1->cursor().shape(), Qt::BlankCursor);
    // Focus is taken away first so that the tick, not the start, is what hands it back to the
    // view.
    form.ImageView1->clearFocus();
    form.Timer1Timer();
    EXPECT_EQ(CurrentSlideIndex, 1);
    EXPECT_TRUE(form.ImageView1->hasFocus());
    // Full screen hides the cursor; a zoomed slide does not bring the hand back.
    EXPECT_EQ(form.ImageView1->cursor().shape(), Qt::BlankCursor);
    form.close();
}

TEST_F(PlayerWindowTest, Package_RepeatStartsOver) {
    // Without a transition or a panorama motion, whose run would hold the tick back.
    TFormMain form(Put(TwoSlides("[Options]\nRepeat=1\nPanoramaMode=0\nEnable Transition=0\n")));
    ShowPlayer(form);
    // With Repeat=1 two ticks go from slide 0 to 1 and back to 0, and the window stays open.
    form.Timer1Timer();
    form.Timer1Timer();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(CurrentSlideIndex, 0);
    EXPECT_EQ(Shown(form), 0x102030u);
    form.close();
}

TEST_F(PlayerWindowTest, Package_DamagedSlideIsReportedAndTheShowGoesOn) {
    TBuilder b;
    b.Ini("[Options]\nRepeat=0\n");
    b.Record(Png());
    // A first entry with image offset 5 and parameters at 999999 is put ahead of the builder's own
    // entry, so slide 0 cannot be read and the good record becomes slide 1.
    b.entries = {QStringLiteral("5-999999--0-100"), b.entries.first()};
    TFormMain form(Put(b.Finish()));
    ShowPlayer(form);
    EXPECT_TRUE(form.ImageView1->IEBitmap().IsEmpty());
    // The unreadable slide leaves the view empty and puts a message containing 'damaged' on
    // PromptPanel0; the next tick still moves on and shows the good one.
    EXPECT_TRUE(form.PromptPanel0->text().contains(QStringLiteral("damaged")));
    form.Timer1Timer();
    EXPECT_FALSE(form.ImageView1->IEBitmap().IsEmpty());
    form.close();
}

TEST_F(PlayerWindowTest, Package_WithoutSlidesShowsNothing) {
    TBuilder b;
    b.Ini();
    TFormMain form(Put(b.Finish()));
    EXPECT_TRUE(SlideList.isEmpty());
    ShowPlayer(form);
    EXPECT_TRUE(form.ImageView1->IEBitmap().IsEmpty());
    // The timer still runs: its first tick ends the show.
    EXPECT_TRUE(form.Timer1->isActive());
    form.close();
}

TEST_F(PlayerWindowTest, DamagedPackage_ConstructionFailsWithAClearError) {
    // A builder finished without Ini gives a package without settings; construction throws
    // EQuorvaneError whose message contains both 'damaged' and the file's path.
    const QString path = Put(TBuilder().Finish());
    try {
        TFormMain form(path);
        FAIL() << "a package without settings was accepted";
    } catch (const EQuorvaneError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("damaged")));
        EXPECT_TRUE(e.Message().contains(path));
    }
}

TEST_F(PlayerWindowTest, StandAlone_EmptyWindowSettingsFromTheStoreWrittenBack) {
    {
        // Seeds the store with two values; the block scope ends this TIniFile before the window
        // opens the same file.
        TIniFile store(Paths::SettingsFile());
        store.WriteInteger(QStringLiteral("Options"), QStringLiteral("PosLeft"), 55);
        store.WriteInteger(QStringLiteral("Options"), QStringLiteral("WindowWidth"), 1234);
        store.UpdateFile();
    }
    // A file named quorvane.sld that starts like a program but holds no package puts the window in
    // stand-alone mode, with settings taken from the store.
    TFormMain form(Put(QByteArray("\x7F"
                                  "ELF the template as shipped") +
                           QByteArray(100, 'x'),
                       QStringLiteral("quorvane.sld")));
    EXPECT_FALSE(form.InPackageMode());
    EXPECT_TRUE(SlideList.isEmpty());
    EXPECT_EQ(form.x(), 55);
    // PanoramaMode is not in the seeded store, so it comes from the default, which is on.
    EXPECT_TRUE(Settings.PanoramaMode);
    ShowPlayer(form);
    EXPECT_TRUE(form.ImageView1->IEBitmap().IsEmpty());
    EXPECT_FALSE(FullScreenActive);
    // Changed before closing so the write-back can be seen: close stores PanoramaMode as 0, the
    // seeded WindowWidth of 1234 survives, and PosLeft is still present.
    Settings.PanoramaMode = false;
    form.close();
    TIniFile after(Paths::SettingsFile());
    EXPECT_EQ(after.ReadString(QStringLiteral("Options"), QStringLiteral("PanoramaMode"), {}),
              QStringLiteral("0"));
    EXPECT_EQ(after.ReadInteger(QStringLiteral("Options"), QStringLiteral("WindowWidth"), 0), 1234);
    EXPECT_TRUE(after.ValueExists(QStringLiteral("Options"), QStringLiteral("PosLeft")));
}

TEST_F(PlayerWindowTest, ScrCopy_StaysOnTopAndEndsOnAnyKey) {
    // The .scr file name alone turns on screen-saver mode: the window stays on top, hides
    // PromptBar1 and closes on any key, here A.
    TFormMain form(Put(TwoSlides("[Options]\n"), QStringLiteral("show.scr")));
    EXPECT_TRUE(ScreenSaverMode);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    ShowPlayer(form);
    EXPECT_FALSE(form.PromptBar1->isVisible());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&form, &key);
    EXPECT_FALSE(form.isVisible());
}

// In this table a .scr path in either letter case exits with /p, /C, /p 123, -c:456 or P, but not
// with p, /s or no argument; the .exe and .sld paths do not exit even with /p or /c.
TEST(PlayerStartUp, ScreenSaverArgumentTable) {
    struct Case {
        const char* path;
        QStringList args;
        bool exits;
    } cases[] = {
        {"/x/show.scr", {QStringLiteral("/p")}, true},
        {"/x/show.scr", {QStringLiteral("/C")}, true},
        {"/x/show.SCR", {QStringLiteral("/p"), QStringLiteral("123")}, true},
        {"/x/show.scr", {QStringLiteral("-c:456")}, true},
        {"/x/show.scr", {QStringLiteral("p")}, false},
        {"/x/show.scr", {QStringLiteral("P")}, true},
        {"/x/show.scr", {QStringLiteral("/s")}, false},
        {"/x/show.scr", {}, false},
        {"/x/show.exe", {QStringLiteral("/p")}, false},
        {"/x/quorvane.sld", {QStringLiteral("/c")}, false},
    };
    // On failure the message names the path and the arguments of that case.
    for (const Case& c : cases)
        EXPECT_EQ(IsScreenSaverExitRequest(QString::fromLatin1(c.path), c.args), c.exits)
            << c.path << " " << c.args.join(u' ').toStdString();
}

TEST_F(PlayerWindowTest, Package_CaptionBarFromThePackagedSettings) {
    // Caption Font size=12 gives a label 32 pixels high in a bar of 34, style 1000 makes it bold,
    // and the text is the name part of the first record's file name.
    TFormMain form(
        Put(TwoSlides("[Options]\nShow Caption=1\nCaption Font size=12\nCaption Font style=1000\n")));
    ShowPlayer(form);
    EXPECT_TRUE(form.TBToolWindow1->isVisible());
    EXPECT_EQ(form.TBToolWindow1->height(), 34);
    EXPECT_EQ(form.LabelCaption->height(), 32);
    EXPECT_TRUE(form.LabelCaption->font().bold());
    EXPECT_EQ(form.LabelCaption->text(), QStringLiteral("a.png"));
    form.close();
}

TEST_F(PlayerWindowTest, Package_BackgroundPictureOnlyWithItsSettingsAndALine) {
    // Runs once with both background keys and once without; the BGIMG line points at a 4x4 picture
    // written right after the settings, and only the first run loads it as wallpaper.
    for (const bool withSettings : {true, false}) {
        TBuilder b;
        b.Ini(withSettings ? "[Options]\nBackground Image=1\nUseBackground=1\n" : "[Options]\n");
        const qint64 at = b.Pos();
        b.bytes += Png(QColor(0x11, 0x22, 0x33), 4, 4);
        b.index << QStringLiteral("BGIMG=%1").arg(at);
        TFormMain form(Put(b.Finish()));
        EXPECT_EQ(form.ImageView1->Wallpaper().isNull(), !withSettings);
        if (withSettings) {
            EXPECT_EQ(form.ImageView1->Wallpaper().pixel(0, 0) & 0xFFFFFF, 0x112233u);
        }
    }
    // A line that points past the index loads nothing.
    TBuilder b;
    b.Ini("[Options]\nBackground Image=1\nUseBackground=1\n");
    b.index << QStringLiteral("BGIMG=99999999");
    TFormMain form(Put(b.Finish()));
    EXPECT_TRUE(form.ImageView1->Wallpaper().isNull());
}
