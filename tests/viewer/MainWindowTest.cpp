// The main window driven as a user would: start-up on a folder, navigation, the timer, the end of a show
// with "/exit", list files, and the settings saved at close.
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "platform/core/Application.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/media/MediaFiles.h"
#include "projects/UnitProject1.h"
#include "show/LangChanger.h"
#include "show/SettingsStore.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "viewer/HelpPages.h"
#include "viewer/Unit1.h"
#include "viewer/UnitMultipleImages.h"
#include "viewer/UnitText.h"
#include "viewer/UnitWatermark.h"

namespace {
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(Paths::SettingsFile());
        for (int i = 0; i < 3; ++i) {
            QImage img(40 + i * 10, 30, QImage::Format_RGB32);
            img.fill(QColor(10 + 60 * i, 200 - 50 * i, 90));
            ASSERT_TRUE(img.save(fDir.path() + QString("/img%1.png").arg(i + 1)));
        }
        TApplication::SetExceptionSink([this](const QString& m) { fMessages << m; });
    }
    void TearDown() override {
        fMain.reset();
        fSound.reset();
        fTransitions.reset();
        TApplication::SetExceptionSink(nullptr);
    }
    void Start(const QStringList& args) {
        fMain = std::make_unique<TFormMain>(args);
        fSound = std::make_unique<TFormSound>();
        FormSound = fSound.get();
        fTransitions = std::make_unique<TFormTransitionList>();
        FormTransitionList = fTransitions.get();
        fMain->show();
        // The deferred start runs from the event loop once the window is shown.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void StoreOption(const QString& key, const QString& value) {
        TIniFile ini(Paths::SettingsFile());
        ini.WriteString("Options", key, value);
        ini.UpdateFile();
    }

    QTemporaryDir fDir;
    QStringList fMessages;
    std::unique_ptr<TFormMain> fMain;
    std::unique_ptr<TFormSound> fSound;
    std::unique_ptr<TFormTransitionList> fTransitions;
};

TEST_F(MainWindowTest, StartsOnFolderAndSteps) {
    Start({fDir.path()});
    ASSERT_EQ(SlideList.size(), 3);
    EXPECT_EQ(CurrentSlideIndex, 0);
    const QString title = "Quorvane " + VersionString;
    EXPECT_EQ(fMain->windowTitle(), title + " [1/3] " + fDir.path() + "/img1.png");
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 40);

    fMain->ButtonRightClick();
    EXPECT_EQ(CurrentSlideIndex, 1);
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 50);
    EXPECT_EQ(fMain->windowTitle(), title + " [2/3] " + fDir.path() + "/img2.png");
    fMain->ButtonRightClick();
    fMain->ButtonRightClick(); // "Repeat" is on by default: wraps to the first
    EXPECT_EQ(CurrentSlideIndex, 0);
    fMain->ButtonLeftClick(); // and backwards to the last
    EXPECT_EQ(CurrentSlideIndex, 2);

    // Keys: Left and Right navigate, Down starts the show, at most one key per 100 ms.
    QTest::keyClick(fMain.get(), Qt::Key_Left);
    EXPECT_EQ(CurrentSlideIndex, 1);
    QTest::keyClick(fMain.get(), Qt::Key_Right); // inside the 100 ms guard: ignored
    EXPECT_EQ(CurrentSlideIndex, 1);
    fMain->TimerKeyTimer();
    QTest::keyClick(fMain.get(), Qt::Key_Down);
    EXPECT_TRUE(Settings.Timed);
    EXPECT_TRUE(fMain->Timer1->isActive());
    EXPECT_EQ(fMain->ButtonStart->text(), "Stop");
    // A tick while the slide's transition still runs is passed over; after it, the show moves on.
    ASSERT_TRUE(fMain->ImageView1->TransitionRunning());
    fMain->Timer1Timer();
    EXPECT_EQ(CurrentSlideIndex, 1);
    fMain->ImageView1->AbortTransition();
    fMain->Timer1Timer();
    EXPECT_EQ(CurrentSlideIndex, 2);
}

TEST_F(MainWindowTest, ShowEndsAndClosesWithExitSwitch) {
    StoreOption("Repeat", "0");
    StoreOption("Enable Transition", "0");
    Start({fDir.path(), "/start", "/exit", "/showdelay=300"});
    EXPECT_EQ(Settings.ShowDelay, 300);
    EXPECT_TRUE(fMain->Timer1->isActive());
    EXPECT_EQ(fMain->Timer1->interval(), 300);
    fMain->Timer1Timer();
    fMain->Timer1Timer();
    EXPECT_EQ(CurrentSlideIndex, 2);
    EXPECT_TRUE(fMain->isVisible());
    fMain->Timer1Timer(); // past the last slide without repeat: the show stops and the window closes
    QCoreApplication::processEvents();
    EXPECT_FALSE(fMain->isVisible());
    EXPECT_FALSE(fMain->Timer1->isActive());
    // The running show was stored at close, and the delay from the switch too.
    TIniFile ini(Paths::SettingsFile());
    EXPECT_EQ(ini.ReadString("Options", "Timed", ""), "0");
    EXPECT_EQ(ini.ReadString("Options", "ShowDelay", ""), "300");
}

TEST_F(MainWindowTest, StartsAtTheImageNamedOnTheCommandLine) {
    Start({fDir.path() + "/img2.png"});
    EXPECT_EQ(SlideList.size(), 3);
    EXPECT_EQ(CurrentSlideIndex, 1);
}

TEST_F(MainWindowTest, ListFileWithSoundsAndAMissingListFile) {
    // Two short sounds whose names keep their letter case.
    TPcmBuffer pcm;
    pcm.samples.assign(8000, 0);
    ASSERT_TRUE(WriteWavFile(fDir.path() + "/Song A.wav", pcm));
    ASSERT_TRUE(WriteWavFile(fDir.path() + "/b.WAV", pcm));
    const QString list = fDir.path() + "/show.txt";
    ASSERT_TRUE(WriteAll(
        list,
        QString("\"%1/img3.png\",p90,,2000\r\n%1/img1.png\r\n%1/clip.mp4\r\n%1/Song A.wav\r\n%1/b.WAV\r\n")
            .arg(fDir.path())
            .toUtf8()));
    Start({list});
    ASSERT_EQ(SlideList.size(), 2); // the video line of a list file is dropped at start
    EXPECT_EQ(CurrentSlideIndex, 0);
    ASSERT_EQ(FormSound->ListView1->count(), 2);
    EXPECT_EQ(FormSound->ListView1->item(0)->text(), fDir.path() + "/b.WAV");
    EXPECT_EQ(FormSound->ListView1->item(1)->text(), fDir.path() + "/Song A.wav");
    // The first slide is turned a quarter turn counter-clockwise: 60x30 becomes 30x60.
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 30);
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Height(), 60);
    fMain.reset();

    fMessages.clear();
    Start({fDir.path() + "/missing.qvrz"});
    EXPECT_TRUE(SlideList.isEmpty());
    EXPECT_EQ(CurrentSlideIndex, -1);
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].contains("missing.qvrz"));
}

TEST_F(MainWindowTest, MissingFolderGivesEmptyCaptionAndTitleSwitch) {
    Start({"/title=My Show", fDir.path()});
    // Only the first argument is opened; the title switch standing first hides the path.
    EXPECT_EQ(CurrentSlideIndex, -1);
    EXPECT_EQ(fMain->windowTitle(), "my show [0/0] ");
    fMain.reset();
    Start({fDir.path() + "/nothing-here"});
    EXPECT_EQ(CurrentSlideIndex, -1);
    EXPECT_EQ(fMain->windowTitle(), "Quorvane " + VersionString + " [0/0] " + fDir.path() + "/nothing-here");
}

TEST_F(MainWindowTest, RotateCommandStoresCodeAndTurnsShownPicture) {
    Start({fDir.path()});
    fMain->Rotate90cwClick();
    EXPECT_EQ(SlideList[0], fDir.path() + "/img1.png,m90");
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 30);
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Height(), 40);
}

TEST_F(MainWindowTest, VanishedSlideIsReportedInTheCaption) {
    Start({fDir.path()});
    QFile::remove(fDir.path() + "/img2.png");
    fMain->ButtonRightClick();
    EXPECT_EQ(fMain->windowTitle(), " File " + fDir.path() + "/img2.png is NOT FOUND");
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 40); // the previous picture stays
}
} // namespace

namespace {
TEST_F(MainWindowTest, OpenCommandListsTheChosenFolder) {
    Start({});
    EXPECT_EQ(CurrentSlideIndex, -1);
    fMain->OpenFolderDialogHook = [this](QString& path) {
        path = fDir.path();
        return true;
    };
    fMain->ButtonOpenClick();
    ASSERT_EQ(SlideList.size(), 3);
    EXPECT_EQ(CurrentSlideIndex, 0);
    EXPECT_EQ(Settings.LastFolder, fDir.path());
    EXPECT_TRUE(fMain->ButtonRight->isEnabled());
    EXPECT_EQ(fMain->windowTitle(), "Quorvane " + VersionString + " [1/3] " + fDir.path());

    // Cancel changes nothing.
    fMain->OpenFolderDialogHook = [](QString&) { return false; };
    fMain->ButtonOpenClick();
    EXPECT_EQ(SlideList.size(), 3);
}

TEST_F(MainWindowTest, FolderMonitoringAddsNewFilesAndDropsGoneOnes) {
    StoreOption("FolderMonitor", "1");
    Start({fDir.path()});
    ASSERT_EQ(SlideList.size(), 3);
    EXPECT_EQ(fMain->FolderMonitor1->directories(), QStringList({fDir.path()}));
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(QColor(1, 2, 3));
    ASSERT_TRUE(img.save(fDir.path() + "/new.png"));
    QFile::remove(fDir.path() + "/img3.png");
    fMain->FolderMonitor1Notifications0Change();
    EXPECT_EQ(SlideList,
              QStringList({fDir.path() + "/img1.png", fDir.path() + "/img2.png", fDir.path() + "/new.png"}));
}
} // namespace

namespace {
TEST_F(MainWindowTest, KeyTable) {
    Start({fDir.path()});
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int index;
        int delay;
        bool timed;
    };
    // From slide 0 of 3 with the delay 3000 and the show stopped, each row after the one before.
    const Case cases[] = {
        {Qt::Key_Right, Qt::NoModifier, 1, 3000, false},
        {Qt::Key_Right, Qt::ControlModifier, 1, 3500, false},
        {Qt::Key_Left, Qt::ControlModifier, 1, 3000, false},
        {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, 0, 3000, false}, // not Ctrl alone
        {Qt::Key_Space, Qt::NoModifier, 1, 3000, false},
        {Qt::Key_Down, Qt::NoModifier, 1, 3000, true},
        {Qt::Key_Down, Qt::NoModifier, 1, 3000, false},
        {Qt::Key_Left, Qt::NoModifier, 0, 3000, false},
    };
    for (const Case& c : cases) {
        fMain->TimerKeyTimer(); // the 100 ms guard has passed
        QTest::keyClick(fMain.get(), Qt::Key(c.key), c.mods);
        EXPECT_EQ(CurrentSlideIndex, c.index) << c.key;
        EXPECT_EQ(Settings.ShowDelay, c.delay) << c.key;
        EXPECT_EQ(Settings.Timed, c.timed) << c.key;
    }
    // Esc in the normal window closes it.
    fMain->TimerKeyTimer();
    QTest::keyClick(fMain.get(), Qt::Key_Escape);
    EXPECT_FALSE(fMain->isVisible());
}

TEST_F(MainWindowTest, FullScreenInAndOutRestoresBounds) {
    Start({fDir.path()});
    fMain->setGeometry(40, 50, 700, 500);
    const QRect before = fMain->geometry();
    fMain->ButtonFullscrClick();
    EXPECT_TRUE(FullScreenActive);
    EXPECT_FALSE(fMain->TBToolbar1->isVisible());
    fMain->TimerKeyTimer();
    QTest::keyClick(fMain.get(), Qt::Key_Escape);
    EXPECT_FALSE(FullScreenActive);
    EXPECT_TRUE(fMain->TBToolbar1->isVisible());
    EXPECT_EQ(fMain->geometry(), before);
}

TEST_F(MainWindowTest, RightClickInFullScreenOnlyLeavesIt) {
    Start({fDir.path()});
    fMain->setGeometry(40, 50, 700, 500);
    const QRect before = fMain->geometry();
    // Right clicks reach the window as the platform delivers them, with the context-menu request they bring.
    auto rightClick = [this] {
        QTest::mouseClick(fMain->windowHandle(), Qt::RightButton, {},
                          fMain->ImageView1->mapTo(fMain.get(), fMain->ImageView1->rect().center()));
        QCoreApplication::processEvents();
    };
    fMain->ButtonFullscrClick();
    ASSERT_TRUE(fMain->isFullScreen());
    rightClick();
    EXPECT_FALSE(FullScreenActive);
    EXPECT_FALSE(fMain->isFullScreen());
    EXPECT_FALSE(fMain->PopupMenu2->isVisible());
    EXPECT_EQ(fMain->geometry(), before);
    // In the normal window the same click opens the menu, where the pointer is.
    rightClick();
    EXPECT_TRUE(fMain->PopupMenu2->isVisible());
    EXPECT_EQ(fMain->PopupMenu2->pos(), fMain->ImageView1->mapToGlobal(fMain->ImageView1->rect().center()));
    fMain->PopupMenu2->close();
    EXPECT_FALSE(FullScreenActive);
}

TEST_F(MainWindowTest, LeavingFullScreenRestoresAMaximisedWindow) {
    Start({fDir.path()});
    fMain->showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(fMain->isMaximized());
    fMain->ButtonFullscrClick();
    EXPECT_TRUE(fMain->isFullScreen());
    fMain->FullNormalScreenClick();
    EXPECT_TRUE(fMain->isMaximized());
    EXPECT_FALSE(fMain->isFullScreen());
    // Closed in full screen, the window is saved as it was before: maximised.
    fMain->ButtonFullscrClick();
    fMain->close();
    EXPECT_EQ(Settings.WindowState, 2);
}

TEST_F(MainWindowTest, HelpCommandsOpenTheirPages) {
    Start({});
    QStringList opened;
    SetHelpBrowser([&opened](const QUrl& page) {
        opened << page.toLocalFile();
        return true;
    });
    for (const char* command : {"Content1", "TBStart", "ButtonHelp"})
        fMain->findChild<QAction*>(QLatin1String(command))->trigger();
    QTest::keyClick(fMain.get(), Qt::Key_F1);
    SetHelpBrowser(nullptr);
    const QString contents = HelpFolder() + "index.htm";
    EXPECT_EQ(opened, QStringList({contents, HelpFolder() + "quick_start.htm", contents, contents}));
}

TEST_F(MainWindowTest, DeleteAsksAndKeepsTheLineWhenRemovalFails) {
    Start({fDir.path()});
    QString asked;
    fMain->QuestionHook = [&](const QString& text) {
        asked = text;
        return true;
    };
    fMain->DeleteCurrentSlide();
    EXPECT_EQ(asked, "Are you sure you want to delete the file, " + fDir.path() + "/img1.png ?");
    EXPECT_FALSE(QFile::exists(fDir.path() + "/img1.png"));
    EXPECT_EQ(SlideList.size(), 2);

    // A file that cannot be removed (its folder is gone under it) keeps its line and is reported.
    fMain->ButtonRightClick();
    const QString current = CurrentSlidePath;
    QFile::remove(current);
    fMessages.clear();
    fMain->DeleteCurrentSlide();
    EXPECT_EQ(SlideList.size(), 2);
    EXPECT_EQ(fMessages.size(), 1);
}

TEST_F(MainWindowTest, DropAppendsFolderFilesAndSurvivesALinkLoop) {
    Start({fDir.path()});
    QTemporaryDir other;
    QDir().mkpath(other.path() + "/sub");
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(QColor(5, 6, 7));
    ASSERT_TRUE(img.save(other.path() + "/sub/x.png"));
    QFile::link(other.path(), other.path() + "/sub/back");
    fMain->ButtonRightClick();
    fMain->JvDropTarget1DragDrop({other.path()});
    EXPECT_EQ(SlideList.size(), 4);
    EXPECT_EQ(SlideList.last(), other.path() + "/sub/x.png");
    EXPECT_EQ(CurrentSlideIndex, 0);
}

TEST_F(MainWindowTest, RotatingTwiceTurnsTheLoadedPicture) {
    Start({fDir.path()}); // img1 is 40x30
    fMain->Rotate90cwClick();
    fMain->Rotate90cwClick();
    EXPECT_EQ(SlideList[0], fDir.path() + "/img1.png,m90");
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 30); // a quarter turn on screen, as stored
    fMain->Rotate0Click();
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 40);
}
} // namespace

namespace {
TEST_F(MainWindowTest, BackgroundColoursGradientAndSkin) {
    StoreOption("UseBackground", "1");
    StoreOption("BackgroundColor", QString::number(0x102030));
    StoreOption("BackgroundColor2", QString::number(0x405060));
    Start({fDir.path()});
    EXPECT_EQ(fMain->ImageView1->BackgroundStyle(), TImageView::iebsGradient);
    EXPECT_EQ(fMain->ImageView1->Background(), QColor(0x30, 0x20, 0x10)); // stored as 0x00BBGGRR
    EXPECT_EQ(fMain->TBToolbar1->property("tag").toInt(), 99);

    Settings.UseBackground = false;
    Settings.UseSkin = true;
    fMain->SkinData1.LoadFromStore(5);
    fMain->SkinData1.SetActive(true);
    fMain->SkinData1SkinChanged();
    EXPECT_EQ(fMain->ImageView1->BackgroundStyle(), TImageView::iebsSolid);
    EXPECT_EQ(fMain->ImageView1->Background(), TSkinStore::Skin(5).Color);
    EXPECT_TRUE(fMain->ImageView1->IEBitmap().IsEmpty()); // the view is emptied until the next slide
}

TEST_F(MainWindowTest, GetLanguageWritesEveryFormToTheDataFolder) {
    Start({});
    QFile::remove(NativeLngPath());
    // A form that is open keeps its pointer; the ones made for the template leave none behind.
    TFormProjectNew open;
    ASSERT_EQ(FormProjectNew, &open);
    fMain->ButtonGetLanguageClick();
    EXPECT_EQ(FormProjectNew, &open);
    EXPECT_EQ(FormWatermark, nullptr);
    EXPECT_EQ(FormText, nullptr);
    EXPECT_EQ(FormMultipleImages, nullptr);
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join('\n').toStdString();

    ASSERT_EQ(NativeLngPath(), Paths::DataFolder() + "Native.lng");
    ASSERT_TRUE(ReadAll(NativeLngPath()).startsWith("\xFF\xFE")); // UTF-16LE with its byte-order mark
    const TIniFile native(NativeLngPath());
    const QStringList keys = native.Keys("Translations");
    for (const char* form : {"FormMain", "FormSound", "FormTransitionList", "FormProjectNew", "FormWatermark",
                             "FormText", "FormMultipleImages"})
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(),
                                [form](const QString& k) { return k.startsWith(QLatin1String(form) + '.'); }))
            << form << " is missing";
    EXPECT_EQ(native.ReadString("Translations", "FormProjectNew.BtnMakeExe.Caption", ""),
              "Make EXE, SCR ...");
    EXPECT_EQ(native.ReadString("Translations", "FormMain.PromptPanel0.Caption", "").left(22),
              "Stop/Resume slide show");
    // Texts only: the forms' sizes and positions are not the translator's.
    for (const QString& key : keys)
        EXPECT_FALSE(key.endsWith(".Left") || key.endsWith(".Width") || key.endsWith(".Top") ||
                     key.endsWith(".Height"))
            << key.toStdString();
}
} // namespace

namespace {
TEST_F(MainWindowTest, VideoSlideHoldsTheShowUntilItEnds) {
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
    const QString clip = fDir.path() + "/img2.mp4"; // sorts between img1 and img2
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=c=0x3366cc:s=32x24:d=0.4", "-pix_fmt",
                            "yuv420p", "-y", clip});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000));
    ASSERT_TRUE(QFile::exists(clip));
    StoreOption("Enable Transition", "0");
    Start({fDir.path(), "/start"});
    ASSERT_EQ(SlideList.size(), 4);
    fMain->ButtonRightClick();
    ASSERT_EQ(CurrentSlidePath, clip);
    EXPECT_TRUE(VideoSlide);
    fMain->Timer1Timer(); // the show's ticks pass while the video plays
    EXPECT_EQ(CurrentSlideIndex, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!VideoSlide, 20000);
    EXPECT_TRUE(fMain->Timer1->isActive()); // the show goes on after the end
    fMain->Timer1Timer();
    EXPECT_EQ(CurrentSlideIndex, 2);
}
} // namespace

namespace {
TEST_F(MainWindowTest, PanoramaGlidesFromOneEndToTheOther) {
    QImage pano(1200, 200, QImage::Format_RGB32);
    for (int x = 0; x < 1200; ++x)
        for (int y = 0; y < 200; ++y) pano.setPixel(x, y, qRgb(x / 5, 40, 255 - x / 5));
    ASSERT_TRUE(pano.save(fDir.path() + "/pano.png"));
    StoreOption("PanoramaMode", "1");
    StoreOption("PanToRight", "1");
    StoreOption("PanToLeft", "0");
    StoreOption("ShowDelay", "1500");
    StoreOption("Duration", "500");
    Start({fDir.path() + "/pano.png"});
    ASSERT_EQ(CurrentSlidePath, fDir.path() + "/pano.png");
    ASSERT_TRUE(fMain->ImageView1->TransitionRunning());
    ASSERT_NE(fMain->ImageView1->Transition(), nullptr);
    EXPECT_EQ(fMain->ImageView1->Transition()->Transition(), iettPanZoom);
    QTRY_VERIFY_WITH_TIMEOUT(!fMain->ImageView1->TransitionRunning(), 5000);
    // The motion ends on the right end of the picture.
    EXPECT_EQ(fMain->ImageView1->VisibleRect().right(), 1199);
}
} // namespace

namespace {
TEST_F(MainWindowTest, ZoomSlideStartsFromTheCentreAndZoomsOut) {
    StoreOption("ZoomMode", "1");
    StoreOption("ZoomIn", "0");
    StoreOption("ZoomOut", "1");
    StoreOption("ZoomVal", "25");
    StoreOption("ShowDelay", "1500");
    StoreOption("Duration", "300");
    Start({fDir.path()});
    // The first slide shows without a transition; the next one ends its transition on the zoom's start frame
    // and then zooms out to the whole picture.
    fMain->ButtonRightClick();
    ASSERT_TRUE(fMain->ImageView1->TransitionRunning());
    EXPECT_NE(fMain->ImageView1->Transition()->Transition(), iettPanZoom);
    QTRY_VERIFY_WITH_TIMEOUT(fMain->ImageView1->TransitionRunning() &&
                                 fMain->ImageView1->Transition()->Transition() == iettPanZoom,
                             5000);
    QTRY_VERIFY_WITH_TIMEOUT(!fMain->ImageView1->TransitionRunning(), 5000);
    // The whole picture (img2 is 50 x 30), fitted to the view's shape.
    const QRect end = fMain->ImageView1->VisibleRect();
    EXPECT_TRUE(QRect(0, 0, 50, 30).contains(end));
    EXPECT_TRUE(end.width() == 50 || end.height() == 30);
}

TEST_F(MainWindowTest, AnimatedPictureRunsOnePassOfItsFrames) {
    // Three frames of 100 ms.
    QImage frame(16, 12, QImage::Format_RGB32);
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        frame.fill(QColor(200 - 80 * i, 30 + 70 * i, 90));
        names << fDir.path() + QString("/f%1.png").arg(i);
        ASSERT_TRUE(frame.save(names.last()));
    }
    const QString gif = fDir.path() + "/img1a.gif";
    QProcess convert;
    convert.start("convert", QStringList{"-delay", "10"} + names + QStringList{gif});
    if (!convert.waitForFinished(30000) || !QFile::exists(gif)) GTEST_SKIP() << "no picture converter";
    for (const QString& n : names) QFile::remove(n);
    StoreOption("Enable Transition", "0");
    Start({fDir.path(), "/start"});
    fMain->ButtonRightClick();
    QCoreApplication::processEvents();
    ASSERT_EQ(CurrentSlidePath, gif);
    EXPECT_TRUE(AnimatedGifSlide);
    EXPECT_FALSE(VideoSlide);
    // The show waits for one pass of the animation: three frames of 100 ms.
    EXPECT_EQ(fMain->Timer1->interval(), 300);
}
} // namespace

namespace {
TEST_F(MainWindowTest, SlidesCarryTheCaptionBarAndTheTextOverlay) {
    StoreOption("Show Caption", "1");
    Start({fDir.path()});
    EXPECT_TRUE(fMain->LabelCaption->text().contains("img1")) << fMain->LabelCaption->text().toStdString();
    const QImage plain = fMain->ImageView1->IEBitmap().Image().copy();
    fMain.reset();

    TIniFile ini(Paths::SettingsFile());
    ini.WriteString("Watermark", "Enable", "1");
    ini.WriteString("Text", "txt_str", "{$F}");
    ini.WriteString("Text", "txt_color", QString::number(0xFFFFFF));
    ini.UpdateFile();
    Start({fDir.path()});
    EXPECT_NE(fMain->ImageView1->IEBitmap().Image(), plain); // the overlay is drawn into the shown picture
}
} // namespace

namespace {
TEST_F(MainWindowTest, GermanLanguageFileTranslatesTheWindowAndItsMessages) {
    // Language files are looked up beside the program.
    const QString name = "QvTestGerman.lng";
    const QString beside = Paths::ProgramFolder() + name;
    QFile::remove(beside);
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("QV_TEST_DATA") + "/lng/German.lng", beside));
    StoreOption("Language", name);
    Start({fDir.path()});
    EXPECT_EQ(fMain->ButtonOpen->text(), QString::fromUtf8("Öffnen"));
    EXPECT_EQ(fMain->ButtonExit->text(), "Beenden");
    EXPECT_EQ(fMain->PromptPanel1->text(), "Mit der rechten Maustaste den Vollbildmodus verlassen");
    fMain.reset();
    QFile::remove(beside);
}
} // namespace
