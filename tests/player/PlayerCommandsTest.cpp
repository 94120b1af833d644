// The player window's commands, driven through its key and mouse events: the key table in a package show
// and in the template run alone, the 100 ms key guard on a clock of the test's own, the screen saver's
// keys and mouse, the way back from full screen, the menus and tool bar, the language template, and what
// the package draws over and behind its slides.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "platform/core/Colors.h"
#include "platform/core/IniFile.h"
#include "platform/core/Numeric.h"
#include "platform/core/Paths.h"
#include "player/PlayerSettings.h"
#include "player/Unit1.h"
#include "show/LangChanger.h"
#include "show/SettingsStore.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"

using namespace SlidePackage;

namespace {

class PlayerCommandsTest : public TPlayerTestBase {
protected:
    // A package of count plain slides that repeats (so no key ends it by running off its end).
    QByteArray Slides(int count, const QByteArray& options = "") {
        TBuilder b;
        b.Ini("[Options]\nPanoramaMode=0\nEnable Transition=0\nRepeat=1\nShowDelay=3000\n" + options);
        for (int i = 0; i < count; ++i) b.Record(Png(QColor(10 + 40 * i, 0x50, 0x60), 6, 4), true);
        return b.Finish();
    }
    std::unique_ptr<TFormMain> Open(const QString& path) {
        auto form = std::make_unique<TFormMain>(path);
        form->KeyClock = [this] { return now; };
        ShowPlayer(*form);
        return form;
    }
    // A key a moment after the last one, so the guard has let go.
    void Press(TFormMain& form, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, qint64 after = 150) {
        now += after;
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(&form, &event);
    }
    QString StandAloneTemplate() {
        return Put(QByteArray("\x7F"
                              "ELF the template as shipped") +
                       QByteArray(100, 'x'),
                   QStringLiteral("quorvane.sld"));
    }
    qint64 now = 1000;
};

} // namespace

TEST_F(PlayerCommandsTest, PackageKeyTable) {
    auto form = Open(Put(Slides(4, "Show Caption=1\n")));
    ASSERT_EQ(CurrentSlideIndex, 0);
    // Next and Previous, by arrow and by Space in the show's direction.
    Press(*form, Qt::Key_Right);
    EXPECT_EQ(CurrentSlideIndex, 1);
    Press(*form, Qt::Key_Space);
    EXPECT_EQ(CurrentSlideIndex, 2);
    Press(*form, Qt::Key_Left);
    EXPECT_EQ(CurrentSlideIndex, 1);
    Settings.Forward = false;
    Settings.Revers = true;
    Press(*form, Qt::Key_Space);
    EXPECT_EQ(CurrentSlideIndex, 0);
    // Right goes to the next slide even in random order; Space picks at random there.
    Settings.Revers = false;
    Settings.Random = true;
    Press(*form, Qt::Key_Right);
    EXPECT_EQ(CurrentSlideIndex, 1);
    TRandom::Global().Seed(7);
    Press(*form, Qt::Key_Space);
    EXPECT_EQ(RandomHistory.size(), 1);

    // The delay: Ctrl alone changes it, between the slide timer's floor and a day.
    const int index = CurrentSlideIndex;
    Settings.ShowDelay = 3000;
    Press(*form, Qt::Key_Right, Qt::ControlModifier);
    Press(*form, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Settings.ShowDelay, 4000);
    Press(*form, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Settings.ShowDelay, 4000);
    EXPECT_EQ(CurrentSlideIndex, index);
    Settings.ShowDelay = 600;
    Press(*form, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Settings.ShowDelay, 100);
    Press(*form, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Settings.ShowDelay, 100);
    Settings.ShowDelay = MaxShowDelay - 200;
    Press(*form, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Settings.ShowDelay, MaxShowDelay);
    EXPECT_EQ(CurrentSlideIndex, index);

    // Down stops and starts the show, C hides and shows the caption bar.
    Press(*form, Qt::Key_Down);
    EXPECT_FALSE(Settings.Timed);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_FALSE(form->ShowRunning());
    Press(*form, Qt::Key_Down);
    EXPECT_TRUE(Settings.Timed);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_TRUE(form->ShowRunning());
    ASSERT_TRUE(form->TBToolWindow1->isVisible());
    Press(*form, Qt::Key_C);
    EXPECT_FALSE(Settings.ShowCaption);
    EXPECT_FALSE(form->TBToolWindow1->isVisible());
    Press(*form, Qt::Key_C);
    EXPECT_TRUE(form->TBToolWindow1->isVisible());

    // The keypad's plus and minus zoom; the main row's plus does not.
    const double zoom = form->ImageView1->Zoom();
    Press(*form, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(form->ImageView1->Zoom(), zoom);
    EXPECT_TRUE(form->ImageView1->AutoFit());
    Press(*form, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_FALSE(form->ImageView1->AutoFit());
    EXPECT_NEAR(form->ImageView1->Zoom(), zoom * 1.4142135623730951, 1e-9);
    Press(*form, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_NEAR(form->ImageView1->Zoom(), zoom, 1e-9);

    // Delete, F1 and other keys do nothing; Esc ends the show.
    for (const int key : {int(Qt::Key_Delete), int(Qt::Key_F1), int(Qt::Key_A)}) {
        Press(*form, key);
        EXPECT_EQ(CurrentSlideIndex, index);
        EXPECT_TRUE(Settings.Timed);
        EXPECT_TRUE(form->isVisible());
    }
    Press(*form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PlayerCommandsTest, KeyGuardTakesOneKeyPer100Ms) {
    auto form = Open(Put(Slides(6)));
    Press(*form, Qt::Key_Right, Qt::NoModifier, 150);
    Press(*form, Qt::Key_Right, Qt::NoModifier, 50);
    EXPECT_EQ(CurrentSlideIndex, 1);
    EXPECT_TRUE(form->TimerKey->isActive());
    Press(*form, Qt::Key_Right, Qt::NoModifier, 150);
    Press(*form, Qt::Key_Right, Qt::NoModifier, 150);
    EXPECT_EQ(CurrentSlideIndex, 3);
    // A modifier pressed on its own is no key for the guard: the arrow after it is taken.
    Press(*form, Qt::Key_Control, Qt::ControlModifier, 150);
    Press(*form, Qt::Key_Right, Qt::NoModifier, 10);
    EXPECT_EQ(CurrentSlideIndex, 4);
    form->TimerKeyTimer();
    EXPECT_FALSE(form->TimerKey->isActive());
    form->close();
}

TEST_F(PlayerCommandsTest, ScreenSaverClosesOnShiftAloneAndOnTheEleventhMouseMove) {
    {
        auto form = Open(Put(Slides(2), QStringLiteral("show.scr")));
        Press(*form, Qt::Key_Shift, Qt::ShiftModifier);
        EXPECT_FALSE(form->isVisible());
    }
    auto form = Open(Put(Slides(2), QStringLiteral("show.scr")));
    for (int i = 0; i < 11; ++i) {
        EXPECT_TRUE(form->isVisible()) << "after " << i << " moves";
        const QPointF at(10 + i, 10);
        QMouseEvent move(QEvent::MouseMove, at, form->ImageView1->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(form->ImageView1, &move);
    }
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PlayerCommandsTest, StandAloneEscRestoresTheNormalWindowThenCloses) {
    for (const bool timed : {true, false}) {
        SCOPED_TRACE(timed ? "timed" : "stopped");
        {
            TIniFile store(Paths::SettingsFile());
            store.WriteBool(QStringLiteral("Options"), QStringLiteral("Timed"), timed);
            store.UpdateFile();
        }
        auto form = Open(StandAloneTemplate());
        EXPECT_EQ(form->BorderStyle(), TFormMain::TBorderStyle::Single);
        EXPECT_TRUE(form->TBToolbar1->isHidden());
        EXPECT_EQ(form->ImageView1->contextMenuPolicy(), Qt::CustomContextMenu);
        Press(*form, Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->BorderStyle(), TFormMain::TBorderStyle::Sizeable);
        EXPECT_FALSE(form->TBToolbar1->isHidden());
        EXPECT_EQ(form->ShowRunning(), timed);
        EXPECT_EQ(form->ButtonStart->text(), timed ? QStringLiteral("Stop") : QStringLiteral("Start"));
        Press(*form, Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible());
    }
}

TEST_F(PlayerCommandsTest, StandAloneKeyTable) {
    auto form = Open(StandAloneTemplate());
    Settings.Timed = false;
    Settings.ShowCaption = false;
    // Down starts the show (nothing to show, but the Start button says so); Right, Left and Space stop a
    // running show, as the end of a list does.
    for (const int key : {int(Qt::Key_Right), int(Qt::Key_Left), int(Qt::Key_Space)}) {
        Press(*form, Qt::Key_Down);
        EXPECT_TRUE(Settings.Timed);
        EXPECT_TRUE(form->ShowRunning());
        Press(*form, key);
        EXPECT_FALSE(Settings.Timed) << key;
        EXPECT_FALSE(form->ShowRunning()) << key;
    }
    // A stopped show stays stopped.
    Press(*form, Qt::Key_Right);
    EXPECT_FALSE(form->ShowRunning());
    Press(*form, Qt::Key_C);
    EXPECT_TRUE(Settings.ShowCaption);
    EXPECT_FALSE(form->TBToolWindow1->isHidden());
    Settings.ShowDelay = 600;
    Press(*form, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Settings.ShowDelay, 100);
    for (const int key : {int(Qt::Key_Delete), int(Qt::Key_F1), int(Qt::Key_Plus)}) Press(*form, key);
    EXPECT_EQ(form->BorderStyle(), TFormMain::TBorderStyle::Single);
    EXPECT_TRUE(form->isVisible());
    form->close();
}

TEST_F(PlayerCommandsTest, StandAloneMenuTogglesFullScreenAndBack) {
    auto form = Open(StandAloneTemplate());
    form->FullNormalScreen->trigger();
    EXPECT_EQ(form->BorderStyle(), TFormMain::TBorderStyle::Sizeable);
    EXPECT_FALSE(form->TBToolbar1->isHidden());
    // A size the tool bar fits in whatever its buttons say, so the bounds come back exactly.
    form->resize(1200, 700);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRect normal = form->geometry();
    form->FullNormalScreen->trigger();
    EXPECT_EQ(form->BorderStyle(), TFormMain::TBorderStyle::None);
    EXPECT_TRUE(form->TBToolbar1->isHidden());
    EXPECT_EQ(SavedBounds, normal);
    // Full screen is not sizeable: the first Esc comes back, the second closes.
    Press(*form, Qt::Key_Escape);
    EXPECT_EQ(form->BorderStyle(), TFormMain::TBorderStyle::Sizeable);
    EXPECT_EQ(form->geometry(), normal);
    Press(*form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PlayerCommandsTest, ToolBarAndMenusOfAPackageShow) {
    auto form = Open(Put(Slides(2)));
    EXPECT_EQ(form->BorderStyle(), TFormMain::TBorderStyle::None);
    EXPECT_TRUE(form->TBToolbar1->isHidden());
    EXPECT_EQ(form->ImageView1->contextMenuPolicy(), Qt::NoContextMenu);
    for (QAction* a :
         {form->TBTransList, form->TBSound, form->ButtonLeft, form->ButtonStart, form->ButtonRight,
          form->Rotate90ccw, form->Rotate180, form->Rotate90cw, form->ButtonFullscr})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(form->ButtonGetLanguage->isVisible());
    EXPECT_TRUE(form->ButtonExit->isEnabled());
    EXPECT_FALSE(form->Goto1->isEnabled());
    // The menu's commands still act when chosen.
    form->NextImage->trigger();
    EXPECT_EQ(CurrentSlideIndex, 1);
    form->StartStopSlideShow->trigger();
    EXPECT_FALSE(Settings.Timed);
    form->Exit1->trigger();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PlayerCommandsTest, GetLanguageWritesThePlayersThreeForms) {
    TFormTransitionList transitions;
    TFormSound sound;
    FormTransitionList = &transitions;
    FormSound = &sound;
    auto form = Open(StandAloneTemplate());
    QFile::remove(NativeLngPath());
    form->ButtonGetLanguage->trigger();
    const QByteArray bytes = ReadAll(NativeLngPath());
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    for (const char* name : {"FullNormalScreen", "Full / Normal Screen", "TBToolbar1", "Sound Playback"})
        EXPECT_TRUE(text.contains(QLatin1String(name))) << name;
    form->close();
    FormSound = nullptr;
    FormTransitionList = nullptr;
}

TEST_F(PlayerCommandsTest, PackageDrawsItsOverlayWatermarkAndBackground) {
    QTemporaryDir local;
    TIEBitmap mark(3, 3);
    mark.Fill(QColor(0x00, 0xFF, 0x00));
    const QString markPath = local.filePath(QStringLiteral("mark.png"));
    ASSERT_TRUE(TImageIO().SaveToFile(markPath, mark, nullptr));
    // A wallpaper file on the playing computer, which a package never reads.
    const QString wallpaper = local.filePath(QStringLiteral("wall.png"));
    ASSERT_TRUE(TImageIO().SaveToFile(wallpaper, mark, nullptr));
    TBuilder b;
    b.Ini(QStringLiteral("[Options]\nPanoramaMode=0\nEnable Transition=0\nUseBackground=1\n"
                         "Background Image=1\nBackground Image File=%1\nBackgroundColor=255\n"
                         "[Text]\ntxt_str=W\ntxt_pos=0\ntxt_fsize=20\ntxt_color=16711680\n"
                         "[Watermark]\nEnable=1\nwmi_enable=1\nwmi_i=%2\nwmi_p=8\n")
              .arg(wallpaper, markPath)
              .toUtf8());
    b.Record(Png(QColor(0xFF, 0xFF, 0xFF), 200, 100), true);
    auto form = Open(Put(b.Finish()));
    ASSERT_TRUE(Settings.WatermarkEnable);
    const TIEBitmap& shown = form->ImageView1->IEBitmap();
    ASSERT_EQ(shown.Width(), 200);
    // The watermark in the bottom right corner, the text (blue) at the top left.
    EXPECT_EQ(shown.Pixel(198, 98) & 0xFFFFFF, 0x00FF00u);
    bool blue = false;
    for (int y = 0; y < 30 && !blue; ++y)
        for (int x = 0; x < 30 && !blue; ++x) blue = (shown.Pixel(x, y) & 0xFFFFFF) == 0x0000FFu;
    EXPECT_TRUE(blue);
    // The picture setting on in a package: the button face behind the slides, no wallpaper.
    EXPECT_EQ(form->ImageView1->Background(), ColorToQColor(clBtnFace));
    EXPECT_TRUE(form->ImageView1->Wallpaper().isNull());
    form->close();
}

TEST_F(PlayerCommandsTest, PackageBackgroundPictureTakesItsWallpaperMode) {
    for (const auto& [mode, style] :
         {std::pair{1, TImageView::iewoStretch}, std::pair{2, TImageView::iewoNormal},
          std::pair{0, TImageView::iewoTile}}) {
        TBuilder b;
        b.Ini(QStringLiteral("[Options]\nBackground Image=1\nUseBackground=1\nBackground Image Mode=%1\n")
                  .arg(mode)
                  .toUtf8());
        const qint64 at = b.Pos();
        b.bytes += Png(QColor(0x11, 0x22, 0x33), 4, 4);
        b.index << QStringLiteral("BGIMG=%1").arg(at);
        auto form = Open(Put(b.Finish()));
        EXPECT_EQ(form->ImageView1->BackgroundStyle(), TImageView::iebsWallpaper) << mode;
        EXPECT_EQ(form->ImageView1->WallpaperStyle(), style) << mode;
        EXPECT_EQ(form->ImageView1->Wallpaper().pixel(0, 0) & 0xFFFFFF, 0x112233u);
        form->close();
    }
}
