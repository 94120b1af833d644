// The main window as a user meets it: folder monitoring after an automatic open, file names that look like
// slide-line fields, stopping a show on a video slide, Delete followed by navigation, full screen over a
// background of the window's own and its hidden mouse arrow, the keys and scrolling of a zoomed picture, the
// Help button and what the quick-start page says, the tool bar in every skin, and the folders the file
// dialogs start in.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "TestFiles.h"
#include "VideoTestSupport.h"
#include "browser/UnitBrowse.h"
#include "platform/core/Application.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/image/TImageIO.h"
#include "platform/media/MediaFiles.h"
#include "projects/PackageWriter.h"
#include "projects/UnitMakeVideo.h"
#include "projects/UnitProject1.h"
#include "projects/UnitWebGallery.h"
#include "projects/VideoMaker.h"
#include "show/SettingsStore.h"
#include "show/SlideLine.h"
#include "show/SlidePackage.h"
#include "viewer/MainWindowFixture.h"
#include "viewer/UnitBrowseFolder.h"
#include "widgets/HelpPages.h"

// Drives the main window through gtest as a user would. Each test starts it with Start, given
// stored options or command-line switches, then acts through its buttons, keys, hooks and timers
// and checks the slide list, the current slide, painted pixels or the folder a dialog opens in.
// Most tests delete the settings file first, so only the options they store apply, and many loop
// over cases named by SCOPED_TRACE. Helpers make coloured pictures, read the path field of slide
// lines and measure the luminance contrast of grabbed window parts, and FileDialogStartTest adds a
// walk through five dialogs that records where each one starts. PrintTo makes gtest print a
// QString in quotes in failure messages.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {
// Adds only static helpers on top of MainWindowFixture; the window, folders, hooks and Start used
// below come from outside this class.
class MainWindowUseTest : public MainWindowFixture {
protected:
    // Writes a solid-colour PNG of w by h. ASSERT_TRUE inside a void helper ends only this helper
    // on failure, so the calling test goes on and fails at its own later checks.
    static void Picture(const QString& path, int w, int h, QColor color) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(color);
        ASSERT_TRUE(img.save(path, "PNG")) << path.toStdString();
    }
    // Keeps field 0 of each slide line, the file path, so lists can be compared as paths whatever
    // the other fields hold.
    static QStringList PathsOf(const QStringList& lines) {
        QStringList paths;
        for (const QString& line : lines) paths << ListLineField(line, 0);
        return paths;
    }
    // Names a folder listing turns into lines that every reader of slide lines must take as one path.
    static QStringList AwkwardNames() {
        // Covers a comma inside a name, a name whose tail looks like further comma-separated
        // fields, a double quote with a space, markup and quote characters, and one ordinary name
        // as a control.
        return {"Smith,John.png", "x.png,p180,7,100.png", "q\"b c.png",
                "<img src=x onerror=alert(1)> & \"q\" 'x'.png", "plain name.png"};
    }
};

// Runs once without and once with Include Subfolders. With subfolders the picture in sub is
// expected in the list, and in both runs the one file written after Start must be the only
// addition.
TEST_F(MainWindowUseTest, MonitoringAnAutoOpenedFolderShowsNewFilesOfThatFolderOnly) {
    for (const bool subfolders : {false, true}) {
        SCOPED_TRACE(subfolders);
        QTemporaryDir watched;
        Picture(watched.path() + "/a.png", 20, 10, Qt::red);
        Picture(watched.path() + "/b.png", 30, 10, Qt::green);
        QStringList expected = {watched.path() + "/a.png", watched.path() + "/b.png"};
        if (subfolders) {
            QDir().mkpath(watched.path() + "/sub");
            Picture(watched.path() + "/sub/c.png", 40, 10, Qt::blue);
            expected << watched.path() + "/sub/c.png";
        }
        // With the settings file gone, only the four options stored next apply to this run.
        QFile::remove(Paths::SettingsFile());
        StoreOption("AutoOpenFolder", "1");
        StoreOption("LastFolder", watched.path());
        StoreOption("FolderMonitor", "1");
        StoreOption("Include Subfolders", subfolders ? "1" : "0");
        // Start has no arguments, so the folder can only come from the stored options.
        Start({});
        ASSERT_EQ(PathsOf(SlideList).size(), expected.size());

        // The watcher reports the new file; the list takes it, and nothing from outside the folder.
        const QString arrived = watched.path() + "/new,p90.png";
        // The new name carries a comma and a field-like tail, so the test also checks that a file
        // reported by the watcher is listed as one path.
        Picture(arrived, 50, 10, Qt::yellow);
        const qsizetype listed = SlideList.size();
        // Waits up to 20 s for the list to change size; qWaitFor keeps the event loop running, so
        // the watcher's report can arrive meanwhile.
        ASSERT_TRUE(QTest::qWaitFor([listed] { return SlideList.size() != listed; }, 20000));
        expected << arrived;
        QStringList shown = PathsOf(SlideList);
        // Both sides are sorted, because the position the new file takes in the list is not what
        // is checked.
        shown.sort();
        expected.sort();
        EXPECT_EQ(shown, expected);

        // Navigation goes on through the folder's pictures, the new one included.
        QStringList visited;
        // One step per expected picture. After as many steps as there are pictures, the sorted
        // visits equal the folder only if each picture came up exactly once, so the walk must wrap
        // from the last slide back to the first.
        for (int i = 0; i < expected.size(); ++i) {
            fMain->ButtonRightClick();
            visited << CurrentSlidePath;
        }
        visited.sort();
        EXPECT_EQ(visited, expected);
    }
}

TEST_F(MainWindowUseTest, AwkwardFileNamesAreShownAsThemselves) {
    QTemporaryDir dir;
    const QStringList names = AwkwardNames();
    // The width 20 + 10 * i is unique for each name, so the width of the bitmap on screen later
    // tells which file was loaded.
    for (int i = 0; i < names.size(); ++i)
        Picture(dir.path() + "/" + names[i], 20 + 10 * i, 16, QColor(40 * i, 100, 200 - 30 * i));
    Start({dir.path()});
    ASSERT_EQ(SlideList.size(), names.size());
    // Each slide is its own file, not rotated, not given an effect or a time by its name.
    QStringList seen;
    for (int i = 0; i < names.size(); ++i) {
        const QString line = SlideList[CurrentSlideIndex];
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(ListLineField(line, 1), QString());
        EXPECT_EQ(ListLineField(line, 2), QString());
        EXPECT_EQ(ListLineField(line, 3), QString());
        EXPECT_FALSE(fMain->windowTitle().contains("NOT FOUND"));
        // k is found from the file name on screen and then checked against the bitmap width, so a
        // line that resolved to another file fails here.
        const int k = int(names.indexOf(QFileInfo(CurrentSlidePath).fileName()));
        ASSERT_GE(k, 0);
        EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 20 + 10 * k);
        seen << QFileInfo(CurrentSlidePath).fileName();
        fMain->ButtonRightClick();
    }
    seen.sort();
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(seen, sorted);

    // Dropped files and dropped folders give the same lines.
    const QStringList before = SlideList;
    // Drops one file and the folder that holds it. The file adds one line and the folder adds one
    // line per picture, the dropped file again among them, so 1 + 5 new lines are expected.
    fMain->JvDropTarget1DragDrop({dir.path() + "/" + names[1], dir.path()});
    ASSERT_EQ(SlideList.size(), before.size() + 1 + names.size());
    // Only the new lines are checked: each path must be an existing file and field 1 must be
    // empty.
    for (qsizetype i = before.size(); i < SlideList.size(); ++i) {
        EXPECT_TRUE(QFileInfo(ListLineField(SlideList[i], 0)).isFile()) << SlideList[i].toStdString();
        EXPECT_EQ(ListLineField(SlideList[i], 1), QString()) << SlideList[i].toStdString();
    }
}

TEST_F(MainWindowUseTest, AwkwardFileNamesReachTheProjectAndEveryOutput) {
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
    // The three output commands are registered before the manager opens, so its buttons have
    // something to run; Make EXE is given quorvane.sld from the program folder.
    RegisterMakeExeCommand(Paths::ProgramFolder() + "quorvane.sld");
    RegisterWebGalleryCommand();
    RegisterMakeVideoCommand();
    QTemporaryDir dir, out;
    const QStringList names = AwkwardNames();
    const QList<QColor> colors = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 40, 220),
                                  QColor(230, 210, 20), QColor(200, 40, 210)};
    QStringList files;
    for (int i = 0; i < names.size(); ++i) {
        files << dir.path() + "/" + names[i];
        Picture(files.last(), 64, 48, colors[i]);
    }
    Start({dir.path()});
    ASSERT_EQ(SlideList.size(), names.size());
    // Keeps the outputs small and fast: a 64 by 48 video at 10 frames per second, no transitions,
    // files named show inside out, and no completion sound.
    Settings.ShowDelay = 400;
    Settings.EnableTransition = false;
    Settings.Duration = 100;
    Settings.FilePath = out.path();
    Settings.FileName = "show";
    Settings.ResX = 64;
    Settings.ResY = 48;
    Settings.FrameRate = 10;
    Settings.AVICodec = "MJPG";
    Settings.ProcessCompletedSound.clear();
    Settings.WebGalleryFolder = out.path() + "/web";
    Settings.WebGalleryCreateSubFolder = false;
    QStringList messages;
    // Answers No to every project message and keeps its caption and text, which are printed if a
    // check below fails.
    ProjectMessageHook = [&](TProjectMessageKind, const QString& caption, const QString& text) {
        messages << caption + "|" + text;
        return QMessageBox::No;
    };
    QStringList rows;
    // The callback reads FormProjectNew and ends with reject(), so it is expected to run inside
    // the project form's event loop, which ButtonManagerClick starts.
    QTimer::singleShot(0, [&] {
        TFormProjectNew* form = FormProjectNew;
        ASSERT_NE(form, nullptr);
        for (const TProjectRow& row : form->Rows()) rows << row.Path;
        // The save dialog for the package is answered with out/show.exe without being shown.
        form->FileDialogHook = [&](TProjectFileDialog& d, bool) {
            d.FileName = out.path() + "/show.exe";
            return true;
        };
        form->BtnMakeExeClick();
        // Each nested singleShot is queued just before the call that opens the next form, so it
        // fires inside that form's loop and presses OK; if the form does not exist it does
        // nothing.
        QTimer::singleShot(0, [] {
            if (FormWebGallery) FormWebGallery->BtnOk->click();
        });
        form->BitBtn1Click();
        QTimer::singleShot(0, [] {
            if (FormMakeVideo) FormMakeVideo->BtnOk->click();
        });
        form->ButtonVideoClick();
        // Closing the project form lets ButtonManagerClick return, so the checks below run after
        // all three outputs.
        form->reject();
    });
    fMain->ButtonManagerClick();
    ProjectMessageHook = nullptr;
    // On failure both lists are printed: the fixture's messages and the ones the hook caught.
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join("\n").toStdString()
                                     << messages.join("\n").toStdString();

    // The project holds each file as itself.
    QStringList sortedRows = rows, sortedFiles = files;
    sortedRows.sort();
    sortedFiles.sort();
    EXPECT_EQ(sortedRows, sortedFiles);

    // The package carries every slide.
    SlidePackage::TSlidePackageReader package;
    ASSERT_EQ(package.Open(out.path() + "/show.exe"), SlidePackage::TSlidePackageReader::TState::Package)
        << package.Error().toStdString();
    EXPECT_EQ(package.SlideList().size(), names.size());
    // The gallery has a picture of each.
    EXPECT_EQ(QDir(out.path() + "/web/Images").entryList(QDir::Files).size(), names.size());
    // The video shows each slide's own colour.
    const std::vector<QImage> frames = DecodeVideoFrames(out.path() + "/show.avi");
    ASSERT_FALSE(frames.empty()) << messages.join('\n').toStdString();
    for (const QColor& c : colors) {
        bool found = false;
        for (const QImage& f : frames) found = found || Near(f.pixel(32, 24), c.rgb(), 24);
        EXPECT_TRUE(found) << c.name().toStdString();
    }
}

// Four ways of stopping a running show while its current slide is a video; each must leave the
// show on that slide with Timer1 stopped.
TEST_F(MainWindowUseTest, StoppedShowStaysOnItsVideoSlide) {
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
    const QString clip = fDir.path() + "/img2.mp4"; // between img1 and img2
    QProcess ffmpeg;
    // Makes half a second of one colour at 32 by 24 in yuv420p, waits up to 30 s, and then
    // requires the file to exist.
    ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=c=0x3366cc:s=32x24:d=0.5", "-pix_fmt",
                            "yuv420p", "-y", clip});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000) && QFile::exists(clip));
    StoreOption("Enable Transition", "0");
    enum class Way { StartButton, DownKey, PopupItem, Browse };
    for (const Way way : {Way::StartButton, Way::DownKey, Way::PopupItem, Way::Browse}) {
        SCOPED_TRACE(int(way));
        // The /start switch starts the show, and ButtonRightClick then moves to index 1, the clip.
        Start({fDir.path(), "/start"});
        fMain->ButtonRightClick();
        ASSERT_EQ(CurrentSlidePath, clip);
        // The stop has to happen while the video plays, so the test waits until DShow reports
        // Running.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fMain->DShow->State() == TDShowState::Running; }, 20000));
        switch (way) {
        case Way::StartButton:
            fMain->ButtonStart->trigger();
            break;
        case Way::DownKey:
            fMain->TimerKeyTimer();
            QTest::keyClick(fMain.get(), Qt::Key_Down);
            break;
        case Way::PopupItem:
            fMain->StartStopSlideShowClick();
            break;
        case Way::Browse:
            fMain->ButtonBrowseClick();
            break;
        }
        // The Start caption is checked for every way except Browse.
        if (way != Way::Browse) {
            EXPECT_EQ(fMain->ButtonStart->text(), "Start");
        }
        // The video ends (or was stopped); the show stays where it is.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fMain->DShow->State() != TDShowState::Running; }, 20000));
        // A few extra event passes let any handler queued when the video ended run before the
        // timer and the index are checked.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_FALSE(fMain->Timer1->isActive());
        EXPECT_EQ(CurrentSlideIndex, 1);
        if (way == Way::StartButton) {
            // Started again, the show moves on from the video at the next tick.
            fMain->ButtonStart->trigger();
            EXPECT_TRUE(fMain->Timer1->isActive());
            // Calling the tick by hand moves exactly one slide, from index 1 to index 2.
            fMain->Timer1Timer();
            EXPECT_EQ(CurrentSlideIndex, 2);
        }
        // The browser opened by this way is closed so that it does not outlive the case.
        if (way == Way::Browse) FormBrowse->close();
    }
}

// Deletes the middle picture while it is shown, then steps right (expecting img3) or left
// (expecting img1); neither the title nor the caption may still name img2.
TEST_F(MainWindowUseTest, DeleteThenNavigationShowsTheNeighbourAndNamesNoDeletedFile) {
    const struct {
        bool next;
        const char* shown;
    } cases[] = {{true, "/img3.png"}, {false, "/img1.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // The first case deletes img2, so the second case writes it again before starting.
        if (!QFile::exists(fDir.path() + "/img2.png")) Picture(fDir.path() + "/img2.png", 50, 30, Qt::gray);
        // Captions are turned on so that the caption label can be checked for the deleted name.
        StoreOption("Show Caption", "1");
        Start({fDir.path()});
        fMain->ButtonRightClick();
        ASSERT_EQ(CurrentSlidePath, fDir.path() + "/img2.png");
        // The delete confirmation is answered yes without any question being shown.
        fMain->QuestionHook = [](const QString&) { return true; };
        fMain->TimerKeyTimer();
        QTest::keyClick(fMain.get(), Qt::Key_Delete);
        ASSERT_FALSE(QFile::exists(fDir.path() + "/img2.png"));
        EXPECT_FALSE(fMain->windowTitle().contains("img2")) << fMain->windowTitle().toStdString();
        EXPECT_FALSE(fMain->LabelCaption->text().contains("img2"));
        fMain->TimerKeyTimer();
        QTest::keyClick(fMain.get(), c.next ? Qt::Key_Right : Qt::Key_Left);
        EXPECT_EQ(CurrentSlidePath, fDir.path() + c.shown);
    }
}

// Each background kind, gradient or picture, with full screen entered by the button or by
// /fullscr. In every case the full screen colour, not the window background, must fill the corners
// of the view.
TEST_F(MainWindowUseTest, FullScreenTakesItsOwnColourOverTheWindowsBackground) {
    QTemporaryDir elsewhere;
    const QString wallpaper = elsewhere.path() + "/wallpaper.png";
    Picture(wallpaper, 16, 16, Qt::green);
    const struct {
        const char* mode;
        bool picture;
        bool fromSwitch;
    } cases[] = {{"gradient", false, false},
                 {"picture", true, false},
                 {"gradient", false, true},
                 {"picture", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.fromSwitch ? " /fullscr" : " button"));
        QFile::remove(Paths::SettingsFile());
        StoreOption("UseBackground", "1");
        StoreOption("BackgroundColor", QString::number(0x00FFFF));
        StoreOption("BackgroundColor2", QString::number(0x808000));
        StoreOption("Background Image", c.picture ? "1" : "0");
        StoreOption("Background Image File", wallpaper);
        StoreOption("backcolor_auto", "0");
        StoreOption("BackgroundColorFull", QString::number(0xFF0000)); // blue
        if (c.fromSwitch)
            Start({fDir.path(), "/fullscr"});
        else
            Start({fDir.path()});
        if (!c.fromSwitch) fMain->ButtonFullscrClick();
        ASSERT_TRUE(FullScreenActive);
        TIEBitmap shot;
        // The view is painted into a bitmap of its own size. Two pixels inset from opposite
        // corners are then compared with the alpha byte masked off.
        fMain->ImageView1->PaintTo(shot, fMain->ImageView1->size());
        for (const QPoint at : {QPoint(1, 1), QPoint(shot.Width() - 2, shot.Height() - 2)})
            EXPECT_EQ(shot.Pixel(at.x(), at.y()) & 0xFFFFFF, 0x0000FFu) << at.x() << "," << at.y();
    }
}

namespace {
// A large photo in the fixture's folder (between img1 and img2), so a zoomed view can scroll.
QString LargePhoto(const QString& folder) {
    // The pattern changes at every pixel, so the photo has no plain area; the tests that use it
    // check that it is larger than the view.
    QImage img(1800, 1400, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    const QString path = folder + "/img1b.png";
    img.save(path);
    return path;
}
} // namespace

// At actual size and zoomed in, Right and Left still go to the next and previous slides, and Down
// keeps the photo while turning Timed on. The view must be scrollable in every case, so the keys
// are tested where they could have scrolled instead.
TEST_F(MainWindowUseTest, KeysFollowTheTableAtEveryZoom) {
    const QString photo = LargePhoto(fDir.path());
    struct Case {
        const char* zoom;
        int key;
        const char* shown;
        bool timed;
    };
    const Case cases[] = {
        {"100", Qt::Key_Right, "/img2.png", false}, {"100", Qt::Key_Left, "/img1.png", false},
        {"100", Qt::Key_Down, "/img1b.png", true},  {"in", Qt::Key_Right, "/img2.png", false},
        {"in", Qt::Key_Left, "/img1.png", false},   {"in", Qt::Key_Down, "/img1b.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zoom) + " " + std::to_string(c.key));
        Start({photo});
        ASSERT_EQ(CurrentSlidePath, photo);
        // Sets actual size first, then one zoom step in for the "in" cases.
        fMain->Zoom1001Click();
        if (std::string(c.zoom) == "in") fMain->ZoomIn1Click();
        ASSERT_TRUE(fMain->ImageView1->CanScroll(Qt::Horizontal));
        fMain->TimerKeyTimer();
        QTest::keyClick(fMain.get(), Qt::Key(c.key));
        EXPECT_EQ(CurrentSlidePath, fDir.path() + c.shown);
        EXPECT_EQ(Settings.Timed, c.timed);
        // Reset so that a case expecting false does not inherit true from a previous Down case.
        Settings.Timed = false;
    }
}

// With Reduce off, the photo is wider than the view, and the view's own scroll bars, found by
// object name, must both be visible.
TEST_F(MainWindowUseTest, LargePictureWithoutReduceScrollsByBarsHandAndWheel) {
    const QString photo = LargePhoto(fDir.path());
    StoreOption("Reduce", "0");
    Start({photo});
    TImageView* view = fMain->ImageView1;
    ASSERT_EQ(CurrentSlidePath, photo);
    ASSERT_GT(view->PictureRect().width(), view->width());
    auto* horz = view->findChild<QScrollBar*>("HorzScrollBar");
    auto* vert = view->findChild<QScrollBar*>("VertScrollBar");
    ASSERT_NE(horz, nullptr);
    ASSERT_NE(vert, nullptr);
    EXPECT_TRUE(horz->isVisible());
    EXPECT_TRUE(vert->isVisible());

    // The hand moves the picture by as much as it moved.
    const QRect before = view->PictureRect();
    const QPoint from(view->width() / 2, view->height() / 2);
    // A drag of (-120, -70) from the centre must move the picture rectangle by exactly that
    // offset.
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, from + QPoint(-120, -70));
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(-120, -70));
    EXPECT_EQ(view->PictureRect(), before.translated(-120, -70));
    // The bars follow, and moving a bar moves the picture.
    EXPECT_EQ(horz->value(), -view->PictureRect().x());
    horz->setValue(horz->value() + 50);
    EXPECT_EQ(view->PictureRect().x(), before.x() - 170);
    // The wheel scrolls down.
    const int top = view->PictureRect().y();
    // An angle delta of -120 is one standard wheel step towards the user, sent straight to the
    // view; scrolling down moves the picture's top edge up.
    QWheelEvent wheel(QPointF(from), view->mapToGlobal(QPointF(from)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
    EXPECT_LT(view->PictureRect().y(), top);
}

// One click on the Help tool button must pop up its menu with exactly three visible items and must
// not open any help page.
TEST_F(MainWindowUseTest, HelpButtonOpensItsMenuOnAClick) {
    Start({});
    QStringList opened;
    // Replaces the help browser so that any page opened is recorded instead of shown.
    SetHelpBrowser([&opened](const QUrl& page) {
        opened << page.toLocalFile();
        return true;
    });
    auto* button = qobject_cast<QToolButton*>(
        fMain->TBToolbar1->widgetForAction(fMain->findChild<QAction*>("ButtonHelp")));
    ASSERT_NE(button, nullptr);
    QStringList items;
    bool menuShown = false;
    // Watches for the menu while the click is handled (a menu runs its own event loop); a bound far above
    // any honest run ends a click that opens nothing.
    QTimer watch;
    int ticks = 0;
    // Polls every 5 ms, so the bound of 2000 ticks is about 10 s; at the bound any popup is closed
    // and polling stops.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu && menu->isVisible()) {
            menuShown = true;
            // Only visible actions are listed, and in menu order, since the expected list is
            // compared as it stands.
            for (QAction* a : menu->actions())
                if (a->isVisible()) items << a->text();
            menu->close();
            watch.stop();
        } else if (++ticks > 2000) {
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            watch.stop();
        }
    });
    watch.start(5);
    QTest::mouseClick(button, Qt::LeftButton);
    // The wait ends when the watch timer stops itself, either after reading the menu or at its
    // bound.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watch.isActive(); }, 20000));
    SetHelpBrowser(nullptr);
    EXPECT_TRUE(menuShown);
    EXPECT_EQ(items, QStringList({"Content", "Getting Started", "About ..."}));
    EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
}

// Points XDG_CONFIG_HOME at a temporary folder whose user-dirs.dirs names My Pictures as the
// Pictures folder. When that folder exists, Open must start there; otherwise it must start in the
// home folder.
TEST_F(MainWindowUseTest, OpenDialogStartsInThePicturesFolderElseHome) {
    QTemporaryDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QString pictures = config.path() + "/My Pictures";
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists);
        // The variable is set inside the loop and restored at the end of each case, so later tests
        // see the old value again.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        QFile dirs(config.path() + "/user-dirs.dirs");
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dirs.write("XDG_PICTURES_DIR=\"" + QFile::encodeName(pictures) + "\"\n");
        dirs.close();
        if (exists)
            QDir().mkpath(pictures);
        else
            QDir(pictures).removeRecursively();
        QFile::remove(Paths::SettingsFile());
        Start({});
        QString startFolder;
        // Reads the start folder from the Open form's folder field, then returns false so the form
        // is not accepted.
        SetModalDialogHook([&](QDialog& dialog) {
            startFolder = static_cast<TFormBrowseFolder&>(dialog).JvDirectoryEdit1->text();
            return false;
        });
        fMain->ButtonOpenClick();
        SetModalDialogHook(nullptr);
        const QString expected = exists ? pictures : QDir::homePath();
        // Both sides are cleaned, so trailing slashes or dot segments do not matter.
        EXPECT_EQ(QDir::cleanPath(startFolder), QDir::cleanPath(expected));
        fMain->close();
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
}
} // namespace

namespace {
// Relative luminance from 0 (black) to 1 (white). Each channel is made linear, with a straight
// segment up to 0.03928 and a 2.4 power curve above it, then weighted for red, green and blue;
// pure white gives 0.2126 + 0.7152 + 0.0722 = 1.
double Luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The contrast of the most distinct pixel of a part against the part's usual (median) colour: what the eye
// needs to tell a glyph or a caption from what lies behind it.
double Contrast(const QImage& part) {
    std::vector<double> l;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) l.push_back(Luminance(part.pixel(x, y)));
    // An empty part gives 0, below the 3.0 the tests require, so a zero-sized copy fails rather
    // than passes.
    if (l.empty()) return 0;
    std::vector<double> sorted = l;
    // nth_element puts the middle value at index size/2 without a full sort. With an even count
    // that is the upper of the two middle values, for example index 2 of four values.
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    // Starts at 1.0, the ratio a plain part gets because every pixel equals the median.
    double best = 1.0;
    for (const double v : l)
        best = std::max(best, (std::max(v, median) + 0.05) / (std::min(v, median) + 0.05));
    return best;
}
} // namespace

// Each case stores its options, starts on the fixture folder at 1000 by 600 and grabs the window.
// Six tool bar buttons must then reach a contrast of at least 3 in their captions and, except
// Open, in their glyphs.
TEST_F(MainWindowUseTest, ToolBarStaysReadableInEverySkinAndBackground) {
    QTemporaryDir elsewhere;
    const QString dark = elsewhere.path() + "/dark.png", light = elsewhere.path() + "/light.png";
    Picture(dark, 64, 64, QColor(20, 24, 30));
    Picture(light, 64, 64, QColor(235, 238, 240));
    struct Case {
        std::string name;
        QStringList options; // key=value
    };
    std::vector<Case> cases = {
        {"plain", {}},
        {"colour light", {"UseBackground=1", "BackgroundColor=16769983"}},
        {"colour dark", {"UseBackground=1", "BackgroundColor=2105376", "BackgroundColor2=2105376"}},
        {"picture dark", {"UseBackground=1", "Background Image=1", "Background Image File=" + dark}},
        {"picture light", {"UseBackground=1", "Background Image=1", "Background Image File=" + light}},
        {"skin 5 with dark picture",
         {"UseSkin=1", "SkinIndex=5", "UseBackground=1", "Background Image=1",
          "Background Image File=" + dark}}};
    // After the background cases, skins 0 to 8 are tried on their own.
    for (int skin = 0; skin < 9; ++skin)
        cases.push_back(
            {"skin " + std::to_string(skin), {"UseSkin=1", "SkinIndex=" + QString::number(skin)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Paths::SettingsFile());
        // section('=', 0, 0) is the key, and section('=', 1) is everything after the first '=', so
        // a value may itself contain '='.
        for (const QString& option : c.options)
            StoreOption(option.section('=', 0, 0), option.section('=', 1));
        Start({fDir.path()});
        fMain->resize(1000, 600);
        // One event pass lets the resize lay out the bar before the grab.
        QCoreApplication::processEvents();
        const QImage window = fMain->grab().toImage();
        for (QAction* action : {fMain->ButtonOpen, fMain->ButtonLeft, fMain->ButtonStart, fMain->ButtonRight,
                                fMain->ButtonFullscr, fMain->ButtonExit}) {
            SCOPED_TRACE(action->objectName().toStdString());
            QWidget* button = fMain->TBToolbar1->widgetForAction(action);
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(action->isEnabled());
            // The button's rectangle is mapped into window coordinates, because the grab covers
            // the whole window.
            const QRect at(button->mapTo(fMain.get(), QPoint(0, 0)), button->size());
            const int iconSide = fMain->TBToolbar1->iconSize().height();
            // The glyph above, the caption below it.
            const QImage glyph = window.copy(at.x(), at.y(), at.width(), iconSide + 4);
            const QImage caption =
                window.copy(at.x(), at.y() + iconSide + 4, at.width(), at.height() - iconSide - 4);
            // The plain glyphs (the theme's coloured icons, such as Open's folder, carry their own outline).
            if (action != fMain->ButtonOpen) {
                EXPECT_GE(Contrast(glyph), 3.0);
            }
            EXPECT_GE(Contrast(caption), 3.0);
        }
    }
}

TEST_F(MainWindowUseTest, ToolBarOverflowArrowIsDrawnInTheGlyphColour) {
    // A window too low for the whole tool bar on the left: the bar's arrow to the rest stands out from the
    // bar in every skin.
    std::vector<std::pair<std::string, QStringList>> cases = {{"plain", {"ToolbarPos=2"}}};
    for (int skin = 0; skin < 9; ++skin)
        cases.push_back({"skin " + std::to_string(skin),
                         {"UseSkin=1", "SkinIndex=" + QString::number(skin), "ToolbarPos=2"}});
    for (const auto& [name, options] : cases) {
        SCOPED_TRACE(name);
        QFile::remove(Paths::SettingsFile());
        for (const QString& option : options) StoreOption(option.section('=', 0, 0), option.section('=', 1));
        Start({fDir.path()});
        // Lowering the window to 300 keeps its width and must leave too little room for the whole
        // bar, so Qt shows its extension button, found by the object name Qt gives it.
        fMain->resize(fMain->width(), 300);
        QCoreApplication::processEvents();
        auto* arrow = fMain->TBToolbar1->findChild<QToolButton*>("qt_toolbar_ext_button");
        ASSERT_NE(arrow, nullptr);
        ASSERT_TRUE(arrow->isVisible()) << "the whole bar fits";
        const QImage window = fMain->grab().toImage();
        // Only the arrow button's own rectangle is measured.
        const QImage part = window.copy(QRect(arrow->mapTo(fMain.get(), QPoint(0, 0)), arrow->size()));
        EXPECT_GE(Contrast(part), 3.0);
    }
}

TEST_F(MainWindowUseTest, QuickStartSaysHowTheLastFolderComesBack) {
    // The page names the Open dialog's choice in the dialog's own words...
    QString choice;
    {
        // The dialog lives only in this block, long enough to read the check box text.
        TFormBrowseFolder dialog;
        choice = dialog.chkbxAutoOpen->text();
    }
    // The quick-start page is read as UTF-8 and must contain that text exactly as the dialog shows
    // it.
    const QString page = QString::fromUtf8(ReadAll(HelpFolder() + "quick_start.htm"));
    ASSERT_FALSE(page.isEmpty());
    EXPECT_TRUE(page.contains(choice)) << "the page does not say how the last folder comes back";
    // ...and the choice is what brings the folder back at the next start.
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked);
        QFile::remove(Paths::SettingsFile());
        Start({});
        SetModalDialogHook([&](QDialog& dialog) {
            auto& open = static_cast<TFormBrowseFolder&>(dialog);
            open.JvDirectoryEdit1->setText(fDir.path());
            // click() toggles the box, so it is pressed only when its state differs from the one
            // wanted.
            if (open.chkbxAutoOpen->isChecked() != ticked) open.chkbxAutoOpen->click();
            return int(QDialog::Accepted);
        });
        fMain->ButtonOpenClick();
        SetModalDialogHook(nullptr);
        ASSERT_EQ(SlideList.size(), 3);
        fMain->close();
        // The settings file is not removed between the two starts, so whatever the first run
        // stored decides what the second one shows.
        Start({});
        EXPECT_EQ(SlideList.size(), ticked ? 3 : 0);
        fMain->close();
    }
}

namespace {
// The folder a file dialog opens in.
QString StartOf(QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    return files ? QDir::cleanPath(files->directory().absolutePath()) : QStringLiteral("not a file dialog");
}

// The user's Pictures and Music folders as the desktop names them, for one test.
class TUserFolders {
public:
    // Saves the old XDG_CONFIG_HOME before replacing it. fConfig is declared first, so the
    // temporary folder exists before the body uses its path.
    TUserFolders() : fOldConfig(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(fConfig.path()));
        QDir().mkpath(Pictures());
        QDir().mkpath(Music());
        WriteAll(fConfig.path() + "/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + QFile::encodeName(Pictures()) +
                                                         "\"\nXDG_MUSIC_DIR=\"" + QFile::encodeName(Music()) +
                                                         "\"\n");
    }
    // Restoring runs in the destructor body, before the members are destroyed, so the variable is
    // put back before the temporary folder goes away.
    ~TUserFolders() { qputenv("XDG_CONFIG_HOME", fOldConfig); }
    QString Pictures() const { return fConfig.path() + "/My Pictures"; }
    QString Music() const { return fConfig.path() + "/My Music"; }

private:
    QTemporaryDir fConfig;
    QByteArray fOldConfig;
};
} // namespace

// Adds to MainWindowUseTest a walk through five dialogs, and registers the Make EXE command before
// every test of this class.
class FileDialogStartTest : public MainWindowUseTest {
protected:
    // One cleaned start folder per dialog; a dialog the walk never reached leaves its field empty.
    struct TSeen {
        QString open, openPicker, browse, soundAdd, makeExe;
    };
    // Where Open (and its folder picker), Sound > Add, the project manager's Make EXE and Browse start;
    // answer may pick a file in a file dialog (and then returns Accepted).
    TSeen Look(const std::function<int(QFileDialog&)>& answer = {}) {
        TSeen seen;
        // Records where a dialog starts and answers it: a file dialog goes to answer when one was
        // given, and any other dialog is rejected.
        auto reply = [&](QDialog& dialog, QString& start) {
            start = StartOf(dialog);
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            return files && answer ? answer(*files) : int(QDialog::Rejected);
        };
        // Open is met first as the folder form. Its field is read and its picker button pressed,
        // which opens a nested dialog that comes back to this same hook and is recorded as
        // openPicker; the form itself is then rejected.
        SetModalDialogHook([&](QDialog& dialog) {
            if (auto* open = dynamic_cast<TFormBrowseFolder*>(&dialog)) {
                seen.open = QDir::cleanPath(open->JvDirectoryEdit1->text());
                open->JvDirectoryEdit1Button->click();
                return int(QDialog::Rejected);
            }
            return reply(dialog, seen.openPicker);
        });
        fMain->ButtonOpenClick();
        SetModalDialogHook([&](QDialog& dialog) { return reply(dialog, seen.soundAdd); });
        // Queued in case the Sound Add dialog runs out of the hook's reach; if the hook handled
        // it, the timer later finds no modal file dialog and does nothing.
        Unanswerable(seen.soundAdd);
        fSound->ButtonAdd->click();
        SetModalDialogHook([&](QDialog& dialog) { return reply(dialog, seen.makeExe); });
        ProjectMessageHook = [](TProjectMessageKind, const QString&, const QString&) {
            return QMessageBox::No;
        };
        // Make EXE is pressed only when the project form has rows; otherwise makeExe stays empty.
        QTimer::singleShot(0, [] {
            if (!FormProjectNew) return;
            if (FormProjectNew->RowCount() > 0) FormProjectNew->BtnMakeExeClick();
            FormProjectNew->reject();
        });
        Unanswerable(seen.makeExe);
        fMain->ButtonManagerClick();
        ProjectMessageHook = nullptr;
        SetModalDialogHook(nullptr);
        fMain->ButtonBrowseClick();
        // Browse is read from its tree folder with no dialog involved, and stays empty if the
        // browser form does not exist.
        seen.browse = FormBrowse ? QDir::cleanPath(FormBrowse->TreeFolder()) : QString();
        return seen;
    }
    // A file dialog run in an event loop of its own, out of the tests' reach, is noted and closed as soon as
    // that loop runs, rather than waiting for a user.
    static void Unanswerable(QString& start) {
        // Runs on the next event pass. For such a dialog that pass is its own loop, and the active
        // modal widget is checked so that any other window is left alone.
        QTimer::singleShot(0, [&start] {
            if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                start = "a dialog no test can answer, at " + StartOf(*files);
                files->reject();
            }
        });
    }
    void SetUp() override {
        MainWindowUseTest::SetUp();
        // Every test of this class may press Make EXE, so the command is registered here.
        RegisterMakeExeCommand(Paths::ProgramFolder() + "quorvane.sld");
    }
};

// With the fixture folder shown, all five dialogs start there; the second half then starts with
// nothing shown and no settings.
TEST_F(FileDialogStartTest, TheyStartInTheShowsFolderElseInTheUsersOwn) {
    // Held for the whole test, so both halves see the same user folders.
    const TUserFolders user;
    const QString shown = QDir::cleanPath(fDir.path());
    Start({fDir.path()});
    TSeen seen = Look();
    EXPECT_EQ(seen.open.toStdString(), shown.toStdString());
    EXPECT_EQ(seen.openPicker.toStdString(), shown.toStdString());
    EXPECT_EQ(seen.soundAdd.toStdString(), shown.toStdString());
    EXPECT_EQ(seen.makeExe.toStdString(), shown.toStdString());
    EXPECT_EQ(seen.browse.toStdString(), shown.toStdString());
    fMain->close();

    // Nothing shown: pictures start among the user's pictures, sounds among the user's music.
    QFile::remove(Paths::SettingsFile());
    Start({});
    // makeExe is not checked here: with nothing shown, the project form has no rows and Make EXE
    // is not pressed.
    seen = Look();
    EXPECT_EQ(seen.open.toStdString(), user.Pictures().toStdString());
    EXPECT_EQ(seen.openPicker.toStdString(), user.Pictures().toStdString());
    EXPECT_EQ(seen.soundAdd.toStdString(), user.Music().toStdString());
    EXPECT_EQ(seen.browse.toStdString(), user.Pictures().toStdString());
    fMain->close();
}

// Answers three dialogs in one walk, then walks again and expects each dialog to start where its
// file was chosen.
TEST_F(FileDialogStartTest, EachStartsWhereItWasLastUsed) {
    const TUserFolders user;
    QTemporaryDir songs, packages, pictures;
    TPcmBuffer pcm;
    pcm.sampleRate = 8000;
    pcm.channels = 1;
    // 800 silent samples at 8000 Hz, one tenth of a second, enough for a WAV that the sound list
    // accepts.
    pcm.samples.assign(800, int16_t(0));
    ASSERT_TRUE(WriteWavFile(songs.path() + "/song.wav", pcm));
    Picture(pictures.path() + "/p.png", 20, 10, Qt::red);
    Start({fDir.path()});
    Settings.ProcessCompletedSound.clear();
    // A song added from one folder, a show made into another, a folder opened.
    Look([&](QFileDialog& dialog) {
        // Sound Add is recognised as the dialog that opens several existing files, and Make EXE as
        // the save dialog; the Open picker is rejected.
        if (dialog.fileMode() == QFileDialog::ExistingFiles)
            dialog.selectFile(songs.path() + "/song.wav");
        else if (dialog.acceptMode() == QFileDialog::AcceptSave)
            dialog.selectFile(packages.path() + "/show.exe");
        else
            return int(QDialog::Rejected);
        return int(QDialog::Accepted);
    });
    ASSERT_EQ(fSound->SoundList().join('|').toStdString(), (songs.path() + "/song.wav").toStdString());
    ASSERT_TRUE(QFileInfo::exists(packages.path() + "/show.exe"));
    // Then Open is accepted on the pictures folder, which holds one picture.
    SetModalDialogHook([&](QDialog& dialog) {
        static_cast<TFormBrowseFolder&>(dialog).JvDirectoryEdit1->setText(pictures.path());
        return int(QDialog::Accepted);
    });
    fMain->ButtonOpenClick();
    SetModalDialogHook(nullptr);
    ASSERT_EQ(SlideList.size(), 1);
    // The second walk answers nothing and only records where each dialog starts.
    const TSeen seen = Look();
    EXPECT_EQ(seen.soundAdd.toStdString(), QDir::cleanPath(songs.path()).toStdString());
    EXPECT_EQ(seen.makeExe.toStdString(), QDir::cleanPath(packages.path()).toStdString());
    EXPECT_EQ(seen.open.toStdString(), QDir::cleanPath(pictures.path()).toStdString());
    fMain->close();
    // The folder opened last is also where Open starts at the next start, whatever the show then holds; once
    // that folder has gone, Open starts in the show's.
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone);
        if (gone) {
            ASSERT_TRUE(QDir(pictures.path()).removeRecursively());
        }
        // Each start passes the fixture folder, yet Open must start in pictures for as long as
        // that folder exists.
        Start({fDir.path()});
        QString start;
        SetModalDialogHook([&](QDialog& dialog) {
            start = QDir::cleanPath(static_cast<TFormBrowseFolder&>(dialog).JvDirectoryEdit1->text());
            return int(QDialog::Rejected);
        });
        fMain->ButtonOpenClick();
        SetModalDialogHook(nullptr);
        EXPECT_EQ(start.toStdString(), QDir::cleanPath(gone ? fDir.path() : pictures.path()).toStdString());
        fMain->close();
    }
}

TEST_F(FileDialogStartTest, AFolderLastUsedThatIsGoneGivesWayToTheShowsFolder) {
    // Not to the gone folder's parent, which is some other folder of the user's (or /tmp).
    const QString shown = QDir::cleanPath(fDir.path());
    // Held by unique_ptr so that reset() can delete both folders in the middle of the test, after
    // they have been used.
    auto songs = std::make_unique<QTemporaryDir>();
    auto packages = std::make_unique<QTemporaryDir>();
    TPcmBuffer pcm;
    pcm.sampleRate = 8000;
    pcm.channels = 1;
    pcm.samples.assign(800, int16_t(0));
    ASSERT_TRUE(WriteWavFile(songs->path() + "/song.wav", pcm));
    Start({fDir.path()});
    Settings.ProcessCompletedSound.clear();
    Look([&](QFileDialog& dialog) {
        if (dialog.fileMode() == QFileDialog::ExistingFiles)
            dialog.selectFile(songs->path() + "/song.wav");
        else if (dialog.acceptMode() == QFileDialog::AcceptSave)
            dialog.selectFile(packages->path() + "/show.exe");
        else
            return int(QDialog::Rejected);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(QFileInfo::exists(packages->path() + "/show.exe"));
    // Destroying the QTemporaryDirs removes the folders, so the last-used folders stored earlier
    // no longer exist.
    songs.reset();
    packages.reset();
    const TSeen seen = Look();
    EXPECT_EQ(seen.soundAdd.toStdString(), shown.toStdString());
    EXPECT_EQ(seen.makeExe.toStdString(), shown.toStdString());
    fMain->close();
}

// Whether full screen is entered by /fullscr, the tool button or the popup item, the arrow is
// blank at once over the view and both status widgets. It returns on a sideways move, hides again
// at the rest timer's tick, and comes back for good on Escape.
TEST_F(MainWindowUseTest, FullScreenHidesTheArrowAtOnceHoweverItWasEntered) {
    auto shape = [&](QWidget* w) { return w->cursor().shape(); };
    // hidden and shown each require all three widgets to agree, so a mix of shapes fails both.
    auto hidden = [&] {
        return shape(fMain->ImageView1) == Qt::BlankCursor && shape(fMain->PromptBar1) == Qt::BlankCursor &&
               shape(fMain->PromptPanel0) == Qt::BlankCursor;
    };
    auto shown = [&] {
        return shape(fMain->ImageView1) != Qt::BlankCursor && shape(fMain->PromptBar1) != Qt::BlankCursor &&
               shape(fMain->PromptPanel0) != Qt::BlankCursor;
    };
    for (const char* way : {"switch", "button", "menu"}) {
        SCOPED_TRACE(way);
        QFile::remove(Paths::SettingsFile());
        if (std::string(way) == "switch") {
            Start({fDir.path(), "/fullscr"});
        } else {
            Start({fDir.path()});
            if (std::string(way) == "button") {
                fMain->ButtonFullscr->trigger();
            } else {
                QAction* item = nullptr;
                // The item is found by object name among PopupMenu2's actions.
                for (QAction* a : fMain->PopupMenu2->actions())
                    if (a->objectName() == "FullNormalScreen") item = a;
                ASSERT_NE(item, nullptr);
                item->trigger();
            }
        }
        ASSERT_TRUE(FullScreenActive);
        ASSERT_TRUE(fMain->PromptBar1->isVisible());
        // Hidden from the start, over the picture and the status bar alike, with the rest timer running.
        EXPECT_TRUE(hidden());
        EXPECT_TRUE(fMain->TimerHideCursor->isActive());
        // A move over the status bar brings it back and starts the rest timer again.
        QTest::mouseMove(fMain->PromptPanel0, QPoint(4, 4));
        QTest::mouseMove(fMain->PromptPanel0, QPoint(40, 4));
        EXPECT_TRUE(shown());
        EXPECT_TRUE(fMain->TimerHideCursor->isActive());
        // The timer's tick, once the mouse rests, hides it again everywhere.
        fMain->TimerHideCursorTimer();
        EXPECT_TRUE(hidden());
        // Moving only up and down leaves it hidden.
        QTest::mouseMove(fMain->ImageView1, QPoint(40, 4));
        fMain->TimerHideCursorTimer();
        QTest::mouseMove(fMain->ImageView1, QPoint(40, 60));
        EXPECT_TRUE(hidden());
        // Leaving full screen shows it again for good.
        fMain->TimerKeyTimer();
        QTest::keyClick(fMain.get(), Qt::Key_Escape);
        ASSERT_FALSE(FullScreenActive);
        EXPECT_TRUE(shown());
        EXPECT_FALSE(fMain->TimerHideCursor->isActive());
        fMain->close();
    }
}
