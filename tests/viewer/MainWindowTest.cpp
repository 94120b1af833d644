// The main window driven as a user would: start-up on a folder, navigation, the timer, the end of a show
// with "/exit", list files, and the settings saved at close.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

#include "DecodeBombs.h"
#include "EventWait.h"
#include "FileSizeLimit.h"
#include "PeakMemory.h"
#include "PermissionBits.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "VideoSlideProbe.h"
#include "WatchedAudioDevice.h"
#include "browser/UnitBrowse.h"
#include "platform/core/Application.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/image/FormatWriters.h"
#include "platform/image/ImageTestUtil.h"
#include "platform/image/JxrWriter.h"
#include "platform/image/TImageIO.h"
#include "platform/media/MediaFiles.h"
#include "projects/UnitPrint.h"
#include "projects/UnitProject1.h"
#include "projects/UnitWebGallery.h"
#include "show/LangChanger.h"
#include "show/SettingsStore.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "viewer/MainWindowFixture.h"
#include "viewer/Unit1.h"
#include "viewer/UnitBrowseFolder.h"
#include "viewer/UnitMultipleImages.h"
#include "viewer/UnitOptions.h"
#include "viewer/UnitText.h"
#include "viewer/UnitWatermark.h"
#include "widgets/HelpPages.h"
#include "widgets/WindowModes.h"

namespace {
class MainWindowTest : public MainWindowFixture {};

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
    // A delay the show's own timer does not reach while the test gives the ticks.
    Start({fDir.path(), "/start", "/exit", "/showdelay=3600000"});
    EXPECT_EQ(Settings.ShowDelay, 3600000);
    EXPECT_TRUE(fMain->Timer1->isActive());
    EXPECT_EQ(fMain->Timer1->interval(), 3600000);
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
    EXPECT_EQ(ini.ReadString("Options", "ShowDelay", ""), "3600000");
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
    // The sounds in the file's order.
    ASSERT_EQ(FormSound->ListView1->count(), 2);
    EXPECT_EQ(FormSound->ListView1->item(0)->text(), fDir.path() + "/Song A.wav");
    EXPECT_EQ(FormSound->ListView1->item(1)->text(), fDir.path() + "/b.WAV");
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

TEST_F(MainWindowTest, TitleSwitchStandingFirstOpensNothingAndSaysNothing) {
    Start({"/title=My Show", fDir.path()});
    // Only the first argument is opened; the title switch standing first hides the path.
    EXPECT_EQ(CurrentSlideIndex, -1);
    EXPECT_EQ(fMain->windowTitle(), "my show [0/0] ");
    EXPECT_TRUE(fMain->PromptBar1->currentMessage().isEmpty());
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
    SetModalDialogHook([this](QDialog& dialog) {
        static_cast<TFormBrowseFolder&>(dialog).JvDirectoryEdit1->setText(fDir.path());
        return true;
    });
    fMain->ButtonOpenClick();
    ASSERT_EQ(SlideList.size(), 3);
    EXPECT_EQ(CurrentSlideIndex, 0);
    EXPECT_EQ(Settings.LastFolder, fDir.path());
    EXPECT_TRUE(fMain->ButtonRight->isEnabled());
    EXPECT_EQ(fMain->windowTitle(), "Quorvane " + VersionString + " [1/3] " + fDir.path());

    // Cancel changes nothing.
    SetModalDialogHook([](QDialog&) { return false; });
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
    for (const char* command : {"Content1", "TBStart"})
        fMain->findChild<QAction*>(QLatin1String(command))->trigger();
    QTest::keyClick(fMain.get(), Qt::Key_F1);
    SetHelpBrowser(nullptr);
    const QString contents = HelpFolder() + "index.htm";
    EXPECT_EQ(opened, QStringList({contents, HelpFolder() + "quick_start.htm", contents}));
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
    EXPECT_EQ(FormOptions, nullptr);
    EXPECT_EQ(FormBrowse, nullptr);
    EXPECT_EQ(FormPrint, nullptr);
    EXPECT_EQ(FormWebGallery, nullptr);
    EXPECT_EQ(FormWatermark, nullptr);
    EXPECT_EQ(FormText, nullptr);
    EXPECT_EQ(FormMultipleImages, nullptr);
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join('\n').toStdString();

    ASSERT_EQ(NativeLngPath(), Paths::DataFolder() + "Native.lng");
    ASSERT_TRUE(ReadAll(NativeLngPath()).startsWith("\xFF\xFE")); // UTF-16LE with its byte-order mark
    const TIniFile native(NativeLngPath());
    const QStringList keys = native.Keys("Translations");
    for (const char* form :
         {"FormMain",      "FormSound",      "FormTransitionList", "FormOptions",     "FormBrowseFolder",
          "FormBrowse",    "FormRename",     "FormMoveCopy",       "FormFileReplace", "FormInfo",
          "FormPrint",     "FormProjectNew", "FormResizeIm",       "FormCrop",        "FormThreshold",
          "FormRedEye",    "FormWebGallery", "FormWatermark",      "FormGetRGB",      "FormMultipleImages",
          "FormMakeVideo", "FormText",       "FormMonitoring",     "FormGotoPage"})
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(),
                                [form](const QString& k) { return k.startsWith(QLatin1String(form) + '.'); }))
            << form << " is missing";
    // In the order translators know: the options dialog, the open-folder dialog, the browser.
    const auto firstOf = [&keys](const char* form) {
        return std::find_if(keys.begin(), keys.end(),
                            [form](const QString& k) { return k.startsWith(QLatin1String(form) + '.'); }) -
               keys.begin();
    };
    EXPECT_LT(firstOf("FormOptions"), firstOf("FormBrowseFolder"));
    EXPECT_LT(firstOf("FormBrowseFolder"), firstOf("FormBrowse"));
    EXPECT_LT(firstOf("FormBrowse"), firstOf("FormRename"));
    EXPECT_LT(firstOf("FormRename"), firstOf("FormMoveCopy"));
    EXPECT_LT(firstOf("FormMoveCopy"), firstOf("FormFileReplace"));
    EXPECT_LT(firstOf("FormFileReplace"), firstOf("FormInfo"));
    EXPECT_LT(firstOf("FormInfo"), firstOf("FormPrint"));
    EXPECT_LT(firstOf("FormPrint"), firstOf("FormProjectNew"));
    EXPECT_LT(firstOf("FormProjectNew"), firstOf("FormResizeIm"));
    EXPECT_LT(firstOf("FormResizeIm"), firstOf("FormCrop"));
    EXPECT_LT(firstOf("FormCrop"), firstOf("FormThreshold"));
    EXPECT_LT(firstOf("FormThreshold"), firstOf("FormRedEye"));
    EXPECT_LT(firstOf("FormRedEye"), firstOf("FormWebGallery"));
    EXPECT_LT(firstOf("FormWatermark"), firstOf("FormGetRGB"));
    EXPECT_LT(firstOf("FormGetRGB"), firstOf("FormMultipleImages"));
    EXPECT_LT(firstOf("FormMultipleImages"), firstOf("FormMakeVideo"));
    EXPECT_EQ(native.ReadString("Translations", "FormFileReplace.BitBtn4.Caption", ""), "&Skip");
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
// A one-colour 32 x 24 video of the given length in seconds, made by ffmpeg; false when it was not made.
bool MakeClip(const QString& path, const char* seconds) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                            QStringLiteral("color=c=0x3366cc:s=32x24:d=%1").arg(QLatin1String(seconds)),
                            "-pix_fmt", "yuv420p", "-y", path});
    return ffmpeg.waitForFinished(kProgramWaitMs) && QFile::exists(path);
}

TEST_F(MainWindowTest, VideoSlideHoldsTheShowUntilItEnds) {
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
    const QString clip = fDir.path() + "/img2.mp4"; // sorts between img1 and img2
    ASSERT_TRUE(MakeClip(clip, "0.4"));
    StoreOption("Enable Transition", "0");
    // The test gives the show's ticks itself: the show's own timer must not move it on meanwhile.
    StoreOption("ShowDelay", "3600000");
    Start({fDir.path(), "/start"});
    ASSERT_EQ(SlideList.size(), 4);
    fMain->ButtonRightClick();
    ASSERT_EQ(CurrentSlidePath, clip);
    EXPECT_TRUE(VideoSlide);
    fMain->Timer1Timer(); // the show's ticks pass while the video plays
    EXPECT_EQ(CurrentSlideIndex, 1);
    ASSERT_TRUE(WaitForEvent([&] { return !VideoSlide; }));
    EXPECT_TRUE(fMain->Timer1->isActive()); // the show goes on after the end
    fMain->Timer1Timer();
    EXPECT_EQ(CurrentSlideIndex, 2);
}

TEST_F(MainWindowTest, StalledVideoSlidePlaysOnOrEndsAndTheShowGoesOn) {
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
    const QString clip = fDir.path() + "/img2.mp4";
    ASSERT_TRUE(MakeClip(clip, "0.6"));
    StoreOption("Enable Transition", "0");
    StoreOption("ShowDelay", "3600000"); // the test gives the show's ticks itself
    Start({fDir.path(), "/start"});
    // Once: the player is replaced and the video plays to its end. Three times: the video is given up. Either
    // way the show goes on; the second time the clip is reached going back from the slide after it.
    for (const int stalls : {1, 3}) {
        SCOPED_TRACE(stalls);
        // The player stalls at the first frame it shows, while it plays.
        bool stalled = false;
        bool stillVideo = false;
        QObject watch;
        QObject::connect(fMain->DShow, &TIEDirectShow::NewFrame, &watch, [&] {
            if (stalled) return;
            stalled = true;
            for (int i = 0; i < stalls; ++i) TVideoSlideProbe::Stall(*fMain->DShow);
            stillVideo = VideoSlide;
        });
        if (stalls == 1)
            fMain->ButtonRightClick();
        else
            fMain->ButtonLeftClick();
        ASSERT_EQ(CurrentSlidePath, clip);
        ASSERT_TRUE(VideoSlide);
        ASSERT_TRUE(WaitForEvent([&] { return stalled; }));
        EXPECT_EQ(stillVideo, stalls == 1);
        ASSERT_TRUE(WaitForEvent([&] { return !VideoSlide; }));
        EXPECT_TRUE(fMain->Timer1->isActive());
        fMain->Timer1Timer();
        EXPECT_EQ(CurrentSlideIndex, 2);
    }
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
    ASSERT_TRUE(WaitForEvent([&] { return !fMain->ImageView1->TransitionRunning(); }));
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
    TImageView* view = fMain->ImageView1;
    bool zoomed = false;
    QObject watch;
    QObject::connect(view, &TImageView::OnTransitionStep, &watch,
                     [&] { zoomed = zoomed || view->Transition()->Transition() == iettPanZoom; });
    fMain->ButtonRightClick();
    ASSERT_TRUE(view->TransitionRunning());
    EXPECT_NE(view->Transition()->Transition(), iettPanZoom);
    EXPECT_FALSE(zoomed);
    ASSERT_TRUE(WaitForEvent([&] { return zoomed && !view->TransitionRunning(); }));
    // The whole picture (img2 is 50 x 30), fitted to the view's shape.
    const QRect end = view->VisibleRect();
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
    if (!convert.waitForFinished(kProgramWaitMs) || !QFile::exists(gif))
        GTEST_SKIP() << "no picture converter";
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

// A folder holding one picture of every format read through a library or our own player: each slide shows
// its picture, and the animated WebP runs one pass of its frames like a GIF.
TEST_F(MainWindowTest, FolderOfEveryOtherPictureFormat_EverySlideShown) {
    using namespace FormatWriters;
    const QRgb red = 0xffc83214u, blue = 0xff1e8cdcu;
    QImage picture(64, 48, QImage::Format_RGB32), second(64, 48, QImage::Format_RGB32);
    picture.fill(red);
    second.fill(blue);
    const QByteArray heic = Heic(picture);
    if (heic.isEmpty()) GTEST_SKIP() << "libheif has no HEVC encoder";
    QTemporaryDir folder;
    auto put = [&](const QString& name, const QByteArray& bytes) {
        ASSERT_TRUE(WriteAll(folder.path() + "/" + name, bytes));
    };
    put("a.webp", WebpAnimation({picture, second}, {150, 250}));
    // The HEIF family: stills under every extension the masks name (sequences have their own tests).
    for (const char* ext : {"heic", "heif", "heics", "heifs", "avcs"}) put(QString("b.") + ext, heic);
    for (const char* ext : {"wdp", "jxr", "hdp"}) ASSERT_TRUE(WriteJxr(folder.path() + "/c." + ext, picture));
    QByteArray dds = DdsHeader(64, 48, 0x40, nullptr, 32, 0xff0000, 0xff00, 0xff);
    for (int i = 0; i < 64 * 48; ++i) Put32(dds, red & 0xffffff);
    put("d.dds", dds);
    const uint32_t colour = ColorRef(red);
    put("e.emf", Emf(64, 48,
                     EmfRecord(39, EmfParams({1, 0, colour, 0})) + EmfRecord(37, EmfParams({1})) +
                         EmfRecord(37, EmfParams({0x80000008})) + EmfRecord(43, EmfParams({0, 0, 64, 48}))));
    put("f.wmf", Wmf(64, 48,
                     WmfRecord(0x02FC, {0, int(colour & 0xffff), int(colour >> 16), 0}) +
                         WmfRecord(0x012D, {0}) + WmfRecord(0x02FA, {5, 0, 0, 0, 0}) +
                         WmfRecord(0x012D, {1}) + WmfRecord(0x041B, {720, 960, 0, 0}),
                     2));
    StoreOption("Enable Transition", "0");
    Start({folder.path()});
    ASSERT_EQ(SlideList.size(), 12);
    for (int i = 0; i < SlideList.size(); ++i) {
        ASSERT_EQ(CurrentSlideIndex, i);
        SCOPED_TRACE(CurrentSlidePath.toStdString());
        const TIEBitmap& shown = fMain->ImageView1->IEBitmap();
        ASSERT_EQ(QSize(shown.Width(), shown.Height()), QSize(64, 48));
        EXPECT_LE(ImageTest::ColourDistance(shown.Pixel(32, 24), red), 12);
        EXPECT_FALSE(fMain->windowTitle().contains("NOT FOUND"));
        EXPECT_EQ(AnimatedGifSlide, i == 0);
        if (i == 0) {
            QCoreApplication::processEvents();
            EXPECT_TRUE(fMain->DShow->GraphCreated()) << fMain->DShow->LastError().toStdString();
        }
        fMain->ButtonRightClick();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join("\n").toStdString();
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

namespace {
// What the user is told when an open finds nothing to show or a slide cannot be decoded: the caption and the
// status bar say so, never a box.
TEST_F(MainWindowTest, OpenProblemsAreToldInTheCaptionAndStatusBar) {
    const QString empty = fDir.path() + "/empty";
    QDir().mkpath(empty);
    const QString listFile = fDir.path() + "/nothing.txt";
    ASSERT_TRUE(WriteAll(listFile, "notes.pdf\r\n\"" + (fDir.path() + "/gone.png").toUtf8() + "\"\r\n"));
    const QString damagedFolder = fDir.path() + "/damaged";
    QDir().mkpath(damagedFolder);
    ASSERT_TRUE(WriteAll(damagedFolder + "/bad.jpg", QByteArray("\xFF\xD8\xFF\xE0 not really a picture")));
    const QString dotted = fDir.path() + "/shots.png"; // a folder whose name looks like a picture's
    QDir().mkpath(dotted);
    QFile::copy(fDir.path() + "/img1.png", dotted + "/a.png");
    QFile::copy(fDir.path() + "/img2.png", dotted + "/b.png");
    // A folder of pictures that this user may not read.
    const QString locked = fDir.path() + "/locked";
    QDir().mkpath(locked);
    QFile::copy(fDir.path() + "/img1.png", locked + "/a.png");
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(locked,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    struct Case {
        QString path;
        QString told; // in the caption and the status bar; empty: nothing to tell
        int slides;
        bool asUser = false; // permission bits hold, also for root
    };
    const Case cases[] = {
        {fDir.path() + "/no-such-folder", "does not exist: " + fDir.path() + "/no-such-folder", 0},
        {empty, "The folder holds no pictures: " + empty, 0},
        {locked, "The folder cannot be read: " + locked + " (Permission denied)", 0, true},
        {listFile, "The list file holds no picture that can be shown: " + listFile, 0},
        {damagedFolder, damagedFolder + "/bad.jpg cannot be read: The picture file", 1},
        {dotted, "", 2},
    };
    for (const Case& c : cases) {
        std::optional<TPermissionBitsHold> bits;
        if (c.asUser && !bits.emplace().Held()) {
            std::printf("[  SKIPPED ] %s: root's capabilities cannot be put aside here\n",
                        qPrintable(c.path));
            continue;
        }
        Start({c.path});
        QCoreApplication::processEvents();
        EXPECT_EQ(SlideList.size(), c.slides) << c.path.toStdString();
        const QString caption = fMain->windowTitle();
        const QString status = fMain->PromptBar1->currentMessage();
        if (c.told.isEmpty()) {
            EXPECT_TRUE(status.isEmpty()) << status.toStdString();
        } else {
            EXPECT_TRUE(caption.contains(c.told)) << caption.toStdString();
            EXPECT_TRUE(status.contains(c.told)) << status.toStdString();
            EXPECT_FALSE(caption.contains("NOT FOUND"));
        }
        EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join('\n').toStdString();
        fMain.reset();
    }
}

TEST_F(MainWindowTest, UnattendedShowWithNothingToShowEndsAtOnce) {
    const QString empty = fDir.path() + "/empty";
    QDir().mkpath(empty);
    Start({empty, "/start", "/exit"});
    QCoreApplication::processEvents();
    EXPECT_FALSE(fMain->isVisible());
    EXPECT_TRUE(fMessages.isEmpty());

    // The program itself ends with status 0, well before any show delay.
    const QString program = QCoreApplication::applicationDirPath() + "/quorvane";
    if (!QFile::exists(program)) GTEST_SKIP() << "the program is not built beside the tests";
    QProcess run;
    run.start(program, {empty, "/start", "/exit"});
    ASSERT_TRUE(run.waitForFinished(kProgramWaitMs)) << "still running";
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0);
}
} // namespace

namespace {
// The background music: the sound list plays in order while the show runs, and wraps.
class ShowMusicTest : public MainWindowTest {
protected:
    void WindowsMade() override {
        Player()->SetBackend(
            std::make_unique<TWatchingBackend>(CreateDefaultAudioBackend(), fDevice, *Player()));
    }
    void WriteTracks(int ms) {
        TPcmBuffer pcm;
        pcm.samples.assign(size_t(pcm.sampleRate) * size_t(ms) / 1000, 0);
        for (size_t i = 0; i < pcm.samples.size(); ++i) pcm.samples[i] = int16_t((i * 37) % 2000);
        fTracks = {fDir.path() + "/one.wav", fDir.path() + "/two.wav"};
        for (const QString& t : fTracks) ASSERT_TRUE(WriteWavFile(t, pcm));
    }
    // A list file whose sounds, in the file's order, make the play list one, two.
    QString ShowFile() {
        const QString list = fDir.path() + "/show.txt";
        EXPECT_TRUE(WriteAll(list, QString("%1/img1.png\r\n%1/img2.png\r\n%2\r\n%3\r\n")
                                       .arg(fDir.path(), fTracks[0], fTracks[1])
                                       .toUtf8()));
        return list;
    }
    TMediaPlayer* Player() const { return FormSound->MediaPlayer1; }
    // Waits for the device's next play, which must be of track index, and sees its position move on from the
    // start of the track while it plays, as the player measured it. A track the show's end cuts short may
    // have been cut at its very start.
    void ExpectPlaying(int index, bool cutShortByTheShow = false) {
        const size_t play = fPlaysSeen++;
        ASSERT_TRUE(WaitForEvent([&] { return fDevice.plays.size() > play; })) << "play " << play;
        EXPECT_EQ(fDevice.plays[play].path, fTracks[index]) << "play " << play;
        if (cutShortByTheShow) return;
        ASSERT_TRUE(WaitForEvent([&] {
            const std::vector<int>& seen = fDevice.plays[play].positions;
            return !seen.empty() && seen.back() > 0;
        })) << "play "
            << play;
        const std::vector<int>& seen = fDevice.plays[play].positions;
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "play " << play;
    }
    QStringList fTracks;
    TDeviceLog fDevice;
    size_t fPlaysSeen = 0;
};

TEST_F(ShowMusicTest, PlaysTheListInOrderAndWraps) {
    WriteTracks(600);
    StoreOption("Sound Enable", "1");
    Start({ShowFile(), "/start"});
    ExpectPlaying(0);
    ExpectPlaying(1);
    ExpectPlaying(0); // the list starts again
    // Closing the window stops the music.
    fMain->close();
    EXPECT_NE(Player()->Mode(), mpPlaying);
}

TEST_F(ShowMusicTest, SynchronisedShowEndsWithItsMusicAndOneTrackReplaysAtTheNextSlide) {
    WriteTracks(500);
    StoreOption("Sound Enable", "1");
    StoreOption("Sound Synhro Mode", "1");
    Start({ShowFile(), "/start"});
    // Two slides share the second of music; the show does not repeat in this mode.
    EXPECT_EQ(fMain->Timer1->interval(), 500);
    ExpectPlaying(0);
    ExpectPlaying(1, true);
    ASSERT_TRUE(WaitForEvent([&] { return !Settings.Timed && Player()->Mode() != mpPlaying; }));
    // Played once, not again: with the show's timer stopped and everything on its way delivered, nothing is
    // left that could start the music.
    EXPECT_FALSE(fMain->Timer1->isActive());
    ASSERT_TRUE(DeliverPosted());
    EXPECT_NE(Player()->Mode(), mpPlaying);
    EXPECT_EQ(fDevice.plays.size(), 2u);
    fMain.reset();

    // One track: when it has ended, the next slide plays it again.
    Settings.SoundSynhroMode = 0;
    StoreOption("Sound Synhro Mode", "0");
    const QString list = fDir.path() + "/single.txt";
    ASSERT_TRUE(WriteAll(
        list, QString("%1/img1.png\r\n%1/img2.png\r\n%2\r\n").arg(fDir.path(), fTracks[0]).toUtf8()));
    Start({list});
    ExpectPlaying(0);
    ASSERT_TRUE(WaitForEvent([&] { return Player()->Mode() == mpStopped; }));
    fMain->ButtonRightClick();
    ExpectPlaying(0);
}
} // namespace

namespace {
TEST_F(MainWindowTest, CaptionColourHoldsThroughSkinChanges) {
    StoreOption("Show Caption", "1");
    TIniFile ini(Paths::SettingsFile());
    ini.WriteString("Options", "Caption Color", "255"); // red, stored as 0x00BBGGRR
    ini.WriteString("Options", "UseSkin", "1");
    ini.WriteString("Options", "SkinIndex", "5"); // a dark skin with light text
    ini.UpdateFile();
    Start({fDir.path()});
    auto redText = [this] {
        const QImage shot = fMain->LabelCaption->grab().toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 90 && c.blue() < 90) ++red;
            }
        return red;
    };
    EXPECT_EQ(fMain->LabelCaption->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_GT(redText(), 0);
    fMain->SkinData1.LoadFromStore(7);
    fMain->SkinData1SkinChanged();
    EXPECT_EQ(fMain->LabelCaption->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_GT(redText(), 0);
    Settings.UseBackground = true;
    fMain->SkinData1SkinChanged();
    EXPECT_EQ(fMain->LabelCaption->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST_F(MainWindowTest, OpenStopsARunningTransitionFirst) {
    Start({fDir.path()});
    fMain->ButtonRightClick();
    ASSERT_TRUE(fMain->ImageView1->TransitionRunning());
    bool runningAtDialog = true;
    SetModalDialogHook([&](QDialog&) {
        runningAtDialog = fMain->ImageView1->TransitionRunning();
        return QDialog::Rejected;
    });
    fMain->ButtonOpenClick();
    EXPECT_FALSE(runningAtDialog);
}
} // namespace

namespace {
TEST_F(MainWindowTest, SettingsThatCannotBeSavedAreToldInTheUsersLanguage) {
    // A language file of our own: UTF-16 with its byte-order mark, one message translated.
    const QString name = "QvTestSaveError.lng";
    const QString beside = Paths::ProgramFolder() + name;
    const QString text = "[Messages]\r\nError saving INI data=Einstellungen nicht gespeichert\r\n";
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    ASSERT_TRUE(WriteAll(beside, bytes));
    StoreOption("Language", name);
    StoreOption("Info Ini Error", "1");
    QStringList told;
    auto oldHook = SettingsMessageHook;
    SettingsMessageHook = [&](const QString& m) { told << m; };
    Start({fDir.path()});
    {
        // A full disk: the settings file cannot be completed at close.
        TFileSizeLimit full(256);
        ASSERT_TRUE(full.Set());
        fMain->close();
    }
    SettingsMessageHook = oldHook;
    QFile::remove(beside);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].section(u'\n', 0, 0), "Einstellungen nicht gespeichert");
    EXPECT_TRUE(told[0].contains(Paths::SettingsFile())) << told[0].toStdString();
}
} // namespace

namespace {
// Large photos: decoded only as large as the view needs, at true size when the user zooms to 100 %.
class LargePhotoTest : public MainWindowTest {
protected:
    // A 2400 x 1600 JPEG of fine noise: any scaling shows, and each place looks different.
    QString WriteNoisePhoto(const QString& name) {
        TIEBitmap b(2400, 1600);
        uint32_t seed = 12345;
        for (int y = 0; y < b.Height(); ++y) {
            uint32_t* row = b.ScanLine(y);
            for (int x = 0; x < b.Width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                row[x] = 0xFF000000u | (seed >> 8);
            }
        }
        const QString path = fDir.path() + "/" + name;
        TImageIO io;
        EXPECT_TRUE(io.SaveToFile(path, b, nullptr, 95));
        TImageIO reader;
        EXPECT_TRUE(reader.LoadFromFile(path, fTruePixels, nullptr));
        return path;
    }
    // True when the view shows the picture's own pixels 1:1 in a block around its middle.
    bool ShowsTruePixels() {
        TImageView* view = fMain->ImageView1;
        TIEBitmap shot;
        view->PaintTo(shot, view->size());
        const QRect at = view->PictureRect();
        if (at.size() != QSize(fTruePixels.Width(), fTruePixels.Height())) return false;
        for (int y = view->height() / 2 - 20; y < view->height() / 2 + 20; ++y)
            for (int x = view->width() / 2 - 20; x < view->width() / 2 + 20; ++x)
                if ((shot.Pixel(x, y) & 0xFFFFFF) != (fTruePixels.Pixel(x - at.x(), y - at.y()) & 0xFFFFFF))
                    return false;
        return true;
    }
    TIEBitmap fTruePixels;
};

TEST_F(LargePhotoTest, ZoomOneToOneShowsTruePixelsThatTheHandMoves) {
    const QString photo = WriteNoisePhoto("photo.jpg");
    Start({photo});
    ASSERT_EQ(CurrentSlidePath, photo);
    TImageView* view = fMain->ImageView1;
    // Fitted into the view, the photo was decoded at a reduced size.
    EXPECT_LT(view->SourceScale(), 0.75);
    EXPECT_LT(view->IEBitmap().Width(), 2400);

    fMain->Zoom1001Click();
    EXPECT_DOUBLE_EQ(view->Zoom(), 100.0);
    EXPECT_DOUBLE_EQ(view->SourceScale(), 1.0);
    EXPECT_TRUE(ShowsTruePixels());
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor); // the hand from above 100 %

    // The hand moves the picture by as much as it moved.
    const QRect before = view->PictureRect();
    const QPoint from(view->width() / 2, view->height() / 2);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, from + QPoint(-150, -90));
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(-150, -90));
    EXPECT_EQ(view->PictureRect(), before.translated(-150, -90));
    EXPECT_TRUE(ShowsTruePixels());

    // Zoomed in, the arrows still step through the slides, as at any zoom.
    fMain->ZoomIn1Click();
    EXPECT_EQ(view->cursor().shape(), Qt::OpenHandCursor);
    fMain->TimerKeyTimer();
    QTest::keyClick(fMain.get(), Qt::Key_Right);
    EXPECT_NE(CurrentSlidePath, photo);
}

TEST_F(LargePhotoTest, MotionReusesTheSlidesOneReducedDecode) {
    const QString photo = WriteNoisePhoto("img1b.jpg"); // after img1.png
    StoreOption("ZoomMode", "1");
    StoreOption("ZoomIn", "1");
    StoreOption("ZoomOut", "0");
    StoreOption("ShowDelay", "3000");
    StoreOption("Duration", "300");
    // A zoom that needs no more than half the photo in this view.
    StoreOption("ZoomVal", "10");
    Start({fDir.path()});
    fMain->ButtonRightClick();
    ASSERT_EQ(CurrentSlidePath, photo);
    TImageView* view = fMain->ImageView1;
    const double scale = view->SourceScale();
    EXPECT_LT(scale, 1.0);
    // The file changes under the show: a second decode for the motion would show the change.
    TIEBitmap grey(2400, 1600);
    grey.Fill(QColor(128, 128, 128));
    ASSERT_TRUE(TImageIO().SaveToFile(photo, grey, nullptr, 95));
    // What the motion works on, seen at its first step.
    double motionScale = 0;
    int greyPixels = -1;
    QObject watch;
    QObject::connect(view, &TImageView::OnTransitionStep, &watch, [&] {
        if (greyPixels >= 0 || view->Transition()->Transition() != iettPanZoom) return;
        motionScale = view->SourceScale();
        greyPixels = 0;
        for (int x = 0; x < 200; ++x)
            greyPixels += (view->IEBitmap().Pixel(x * 3, 300) & 0xFFFFFF) == 0x808080;
    });
    ASSERT_TRUE(WaitForEvent([&] { return greyPixels >= 0; }));
    EXPECT_DOUBLE_EQ(motionScale, scale);
    EXPECT_LT(greyPixels, 20);
}

TEST_F(LargePhotoTest, OverlayKeepsItsSizeInTheOriginalsPixels) {
    const QString photo = WriteNoisePhoto("photo.jpg");
    TIniFile ini(Paths::SettingsFile());
    ini.WriteString("Watermark", "Enable", "1");
    ini.WriteString("Text", "txt_str", "WWWW");
    ini.WriteString("Text", "txt_dynfont", "0");
    ini.WriteString("Text", "txt_fsize", "60");
    ini.WriteString("Text", "txt_background", "1");
    ini.WriteString("Text", "txt_bgcolor", "0");
    ini.UpdateFile();
    // The height of the black text box at the top left corner.
    auto boxHeight = [this] {
        const TIEBitmap& b = fMain->ImageView1->IEBitmap();
        int h = 0;
        while (h < b.Height() && (b.Pixel(2, h) & 0xFFFFFF) == 0) ++h;
        return h;
    };
    Start({photo});
    const double scale = fMain->ImageView1->SourceScale();
    ASSERT_LT(scale, 1.0);
    const int reduced = boxHeight();
    fMain->Zoom1001Click();
    const int full = boxHeight();
    EXPECT_GT(full, 60);
    EXPECT_NEAR(reduced, full * scale, 2.0);
}

TEST_F(MainWindowTest, ZoomFilterSettingDrivesTheView) {
    const struct {
        const char* stored;
        TResampleFilter shown;
    } cases[] = {{"0", rfNone}, {"9", rfFastLinear}, {"5", rfLanczos3}, {"4", rfLanczos3}};
    for (const auto& c : cases) {
        StoreOption("ZoomFilter", c.stored);
        Start({fDir.path()});
        EXPECT_EQ(fMain->ImageView1->ZoomFilter(), c.shown) << c.stored;
        fMain.reset();
    }
}

// Outside data that once forged settings, painted the caption bar or overflowed: played through the window.
TEST_F(MainWindowTest, FileNameWithLineBreaksForgesNoSettings) {
    QTemporaryDir folder;
    const QString forged = folder.path() + "/zz photo\n[Watermark]\nEnable=1\nwmi_enable=1\n.png";
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(QColor(30, 60, 90));
    ASSERT_TRUE(picture.save(forged, "PNG"));
    StoreOption("AutoFolder", "/earlier/a.png");
    Start({folder.path()});
    ASSERT_EQ(CurrentSlidePath, forged);
    fMain->close(); // closing saves the settings

    const QByteArray text = ReadAll(Paths::SettingsFile());
    EXPECT_FALSE(text.contains("zz")) << text.toStdString();
    const TIniFile stored(Paths::SettingsFile());
    EXPECT_EQ(stored.Sections(), (QStringList{"Options", "Text", "Watermark", "WebGallery", "Print"}));
    EXPECT_EQ(stored.ReadString("Options", "AutoFolder", ""), "/earlier/a.png") << "the earlier value stays";
    EXPECT_EQ(stored.ReadString("Watermark", "Enable", ""), "0");
    EXPECT_EQ(stored.ReadString("Watermark", "wmi_enable", ""), "0");
    EXPECT_EQ(stored.ReadString("Options", "Repeat", ""), "1") << "the other keys are written";
}

TEST_F(MainWindowTest, RichTextFileNameIsShownLiterallyInTheCaptionBar) {
    QTemporaryDir folder;
    const QString name = "<font color=red size=7>BIG<b>.png";
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(QColor(30, 60, 90));
    ASSERT_TRUE(picture.save(folder.path() + "/" + name, "PNG"));
    StoreOption("Show Caption", "1");
    Start({folder.path()});
    QLabel* caption = fMain->LabelCaption;
    EXPECT_EQ(caption->text(), name);
    EXPECT_EQ(caption->textFormat(), Qt::PlainText);
    // What the bar shows: the caption colour (black), no red from the markup.
    const QImage shown = caption->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int red = 0, dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 80 && c.blue() < 80;
            dark += c.red() < 60 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_EQ(red, 0);
    EXPECT_GT(dark, 0) << "the literal text is drawn";
}

TEST_F(MainWindowTest, SettingsAtTheIntegerLimitsAreClampedAndTheShowRuns) {
    const QStringList keys = {"Options/Caption Font size",
                              "Options/Duration",
                              "Options/ShowDelay",
                              "Options/ZoomVal",
                              "Options/ThumbWidth",
                              "Options/ThumbHeight",
                              "Options/WindowWidth",
                              "Options/WindowHeight",
                              "Options/WindowLeft",
                              "Options/WindowTop",
                              "Text/txt_x",
                              "Text/txt_y",
                              "Text/txt_fsize",
                              "Watermark/wmi_x",
                              "Watermark/wmi_y",
                              "Watermark/wmi_s",
                              "Watermark/Font size"};
    for (const char* extreme : {"2147483647", "-2147483648"}) {
        for (const char* perSlide : {"0", "1"}) {
            {
                TIniFile ini(Paths::SettingsFile());
                for (const QString& key : keys)
                    ini.WriteString(key.section('/', 0, 0), key.section('/', 1), extreme);
                ini.WriteString("Options", "Show Caption", "1");
                ini.WriteString("Options", "ImagesPerSlide", perSlide);
                ini.WriteString("Options", "ZoomMode", "1");
                ini.WriteString("Watermark", "Enable", "1");
                ini.WriteString("Text", "txt_str", "overlay {$F}");
                ini.UpdateFile();
            }
            Start({fDir.path()});
            const bool high = extreme[0] != '-';
            EXPECT_EQ(Settings.CaptionFontSize, high ? 200 : 1);
            EXPECT_EQ(Settings.txt_x, high ? 100000 : -100000);
            EXPECT_EQ(Settings.ShowDelay, high ? 86400000 : 100);
            fMain->ButtonRightClick();
            fMain->ButtonLeftClick();
            QCoreApplication::processEvents();
            fMain.reset();
        }
    }
}

TEST_F(MainWindowTest, DecodeBombsInAFolderArePassedOverCheaply) {
    QTemporaryDir folder;
    ASSERT_TRUE(WriteAll(folder.path() + "/a-screen.gif", DecodeBombs::GifScreen()));
    ASSERT_TRUE(WriteAll(folder.path() + "/b-16000.gif", DecodeBombs::GifFrame(16000, 16000, 16000, 16000)));
    ASSERT_TRUE(WriteAll(folder.path() + "/c-16000.bmp", DecodeBombs::RleBmp(16000, 16000)));
    ASSERT_TRUE(WriteAll(folder.path() + "/c-16000.jpg", DecodeBombs::Jpeg(16000, 16000)));
    ASSERT_TRUE(WriteAll(folder.path() + "/c-odd.bmp", DecodeBombs::OddBmp()));
    ASSERT_TRUE(WriteAll(folder.path() + "/c-text.png", DecodeBombs::PngLongChunk(700u << 20)));
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(QColor(200, 60, 90));
    ASSERT_TRUE(picture.save(folder.path() + "/d-real.png"));
    ResetPeakMemory();
    const long before = PeakMemoryMb();
    Start({folder.path()});
    for (int i = 0; i < 8; ++i) {
        fMain->ButtonRightClick();
        QCoreApplication::processEvents();
    }
    EXPECT_LT(PeakMemoryMb() - before, 300);
    EXPECT_EQ(SlideList.size(), 7);
}
} // namespace
