// The browser window driven as a user would, from the main window's "Browse" command: the folder listing,
// favourites with their file, sorting, the unsaved-changes prompt before every replacement of the preview,
// the status texts and zoom, the full-screen preview, and the slide show handed to the main window.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BrowserTestSupport.h"
#include "TestFiles.h"
#include "browser/FileTexts.h"
#include "browser/UnitBrowse.h"
#include "platform/core/Application.h"
#include "platform/core/Paths.h"
#include "platform/media/FakeAudioBackend.h"
#include "projects/UnitProject1.h"
#include "show/SettingsStore.h"
#include "show/SlideLine.h"
#include "show/UnitFullScr.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "show/UnitZoomLevel.h"
#include "viewer/Unit1.h"
#include "widgets/HelpPages.h"
#include "widgets/WindowModes.h"

// googletest uses this overload when a QString appears in a failed expectation, so the value is
// printed as quoted text.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Each test starts without a settings file and with the main, sound and transition windows open.
// Exceptions are collected in fErrors and every modal dialog is answered by Answer, so no test
// waits on a user.
class BrowserWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Removing the file means settings saved by an earlier test cannot change what this one
        // sees.
        QFile::remove(Paths::SettingsFile());
        // Exception texts are collected here instead of being shown, so tests can assert how many
        // there were and what they say.
        TApplication::SetExceptionSink([this](const QString& m) { fErrors << m; });
        // Every modal dialog the program opens comes to Answer instead of waiting for input.
        SetModalDialogHook([this](QDialog& dialog) { return Answer(dialog); });
        // The helper fills the three window pointers and returns the fake audio backend, which
        // tests use to give sound files a length.
        fFake = OpenProgramWindows(fMain, fSound, fTransitions);
    }
    void TearDown() override {
        // The windows close while the hooks are still set, so a question raised on closing is
        // still answered by Answer.
        CloseProgramWindows(fMain, fSound, fTransitions);
        SetModalDialogHook(nullptr);
        TApplication::SetExceptionSink(nullptr);
    }

    // Answers the modal dialogs: message boxes from fAnswers (Cancel when none is left), the zoom dialog with
    // fZoomText; the full-screen preview is looked at and closed.
    int Answer(QDialog& dialog) {
        // Each message box's text is recorded in fQuestions, so tests can count the questions and
        // read their wording.
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            fQuestions << box->text();
            // Answers are consumed in order. For example, with fAnswers = {No}, the first box gets
            // No and any later box gets Cancel.
            return fAnswers.isEmpty() ? QMessageBox::Cancel : fAnswers.takeFirst();
        }
        if (auto* zoom = qobject_cast<TZoomLevel*>(&dialog)) {
            // The test sets fZoomShown to the zoom it expects the dialog to open with, so a wrong
            // starting value fails here.
            EXPECT_EQ(zoom->ZoomBox1->currentText(), fZoomShown);
            zoom->ZoomBox1->setCurrentText(fZoomText);
            return QDialog::Accepted;
        }
        // The full-screen preview is shown so it has a real size. Its picture is captured before
        // the button clicks, and its zoom after them, for the zoom test to compare.
        if (auto* full = qobject_cast<TFormFullScr*>(&dialog)) {
            full->show();
            fFullScreenPicture = full->ImageView1->IEBitmap().Image();
            full->RxSpeedButton3Click();
            full->RxSpeedButton1Click();
            full->RxSpeedButton1Click();
            fFullScreenZoom = full->ImageView1->Zoom();
            return QDialog::Accepted;
        }
        // Any other dialog is rejected, as if the user had closed it.
        return QDialog::Rejected;
    }

    // Names may include subfolders, for example "photos/IMG_1.JPG" under the temporary folder.
    QString Path(const QString& name) const { return fDir.path() + "/" + name; }
    void Picture(const QString& name, int w, int h, QRgb rgb) { MakePicture(Path(name), w, h, rgb); }
    // "Browse", then the folder picked in the tree.
    TFormBrowse& Browse(const QString& folder) { return OpenBrowser(*fMain, folder); }
    // The leading :: reaches the free helper, which this member of the same name would otherwise
    // hide.
    QStringList GridNames(TFormBrowse& b) const { return ::GridNames(*b.ImageMView1); }
    // Index counts from 0 in grid order. Passing Qt::ControlModifier adds the cell to the
    // selection instead of replacing it.
    void Click(TFormBrowse& b, int index, Qt::KeyboardModifiers modifiers = {}) {
        ClickCell(*b.ImageMView1, index, modifiers);
    }

    // Every picture and file a test makes lives here and is removed with the fixture.
    QTemporaryDir fDir;
    std::unique_ptr<TFormMain> fMain;
    std::unique_ptr<TFormSound> fSound;
    std::unique_ptr<TFormTransitionList> fTransitions;
    // Not owned by the fixture; it comes from OpenProgramWindows.
    TFakeAudioBackend* fFake = nullptr;
    QStringList fErrors;
    // Texts of all message boxes shown, in order.
    QStringList fQuestions;
    // Queued answers for the next message boxes; Cancel once empty.
    QList<int> fAnswers;
    // fZoomShown is what the zoom dialog must show on opening; fZoomText is what Answer types into
    // it.
    QString fZoomShown, fZoomText;
    // Set only when the full-screen preview is opened and answered by Answer.
    QImage fFullScreenPicture;
    double fFullScreenZoom = 0;
};

// Of the entries in "photos", only IMG_1.JPG should count. The subfolder's picture, the hidden
// file, the clip, the text file, the pipe and the dangling link must all be left out.
TEST_F(BrowserWindowTest, BrowseListsAFoldersPictures_EmptyOrUnreadableFoldersLeaveNothing) {
    ASSERT_TRUE(QDir(fDir.path()).mkpath("photos/sub"));
    Picture("photos/IMG_1.JPG", 64, 48, qRgb(200, 30, 40));
    Picture("photos/sub/deep.png", 8, 8, qRgb(1, 2, 3));
    Picture("photos/.hidden.jpg", 8, 8, qRgb(1, 2, 3));
    ASSERT_TRUE(WriteAll(Path("photos/clip.avi"), "RIFF"));
    ASSERT_TRUE(WriteAll(Path("photos/notes.txt"), "text"));
    // A named pipe with a picture extension. Opening it for reading would wait for a writer, so
    // the listing must skip it by type, not by name.
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("photos/pipe.jpg")).constData(), 0600), 0);
    // A link whose target does not exist, under a picture name.
    ASSERT_EQ(symlink("gone.jpg", QFile::encodeName(Path("photos/dead.jpg")).constData()), 0);
    ASSERT_TRUE(QDir(fDir.path()).mkdir("empty"));

    EXPECT_TRUE(fMain->findChild<QAction*>("ButtonBrowse")->isEnabled());
    TFormBrowse& b = Browse(Path("photos"));
    EXPECT_TRUE(b.isVisible());
    // FolderImageList holds full paths, while grid names are "position:name" with positions
    // counted from 1.
    EXPECT_EQ(b.FolderImageList, QStringList({Path("photos/IMG_1.JPG")}));
    EXPECT_EQ(GridNames(b), QStringList({"1:IMG_1.JPG"}));
    EXPECT_EQ(b.ImageMView1->SelectedImage(), 0);
    EXPECT_EQ(b.ImageView1->IEBitmap().Width(), 64); // the first picture shows at once
    EXPECT_TRUE(b.StatusPanel2->text().isEmpty());
    EXPECT_TRUE(b.ItemSlideShow->isEnabled());

    // An empty folder clears the grid, preview and all three status texts. Commands that need a
    // picture turn off, but sorting and Exit stay on.
    b.ShowTreeFolder(Path("empty"));
    EXPECT_EQ(b.ImageMView1->ImageCount(), 0);
    EXPECT_TRUE(b.ImageView1->IEBitmap().IsEmpty());
    for (QLabel* panel : {b.StatusPanel0, b.StatusPanel1, b.StatusPanel2})
        EXPECT_TRUE(panel->text().isEmpty());
    for (QAction* a : {b.ItemSlideShow, b.ItemZoomIn, b.ItemFullScr, b.ItemFavorites, b.PopSelectAll})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(b.ItemFName->isEnabled());
    EXPECT_TRUE(b.ItemExit->isEnabled());

    // A folder that is gone by the time it is listed: an empty grid and a note in the status bar.
    b.ShowTreeFolder(Path("photos"));
    ASSERT_EQ(b.ImageMView1->ImageCount(), 1);
    // The folder is deleted after it was listed. The change handler then rereads the same tree
    // folder and finds nothing.
    ASSERT_TRUE(QDir(Path("photos")).removeRecursively());
    b.DirectoryTreeView2Change();
    EXPECT_EQ(b.ImageMView1->ImageCount(), 0);
    EXPECT_TRUE(b.StatusPanel2->text().contains("Cannot read the folder"))
        << b.StatusPanel2->text().toStdString();
    EXPECT_FALSE(b.ItemSlideShow->isEnabled());

    // A second "Browse" shows the same window again.
    TFormBrowse* first = FormBrowse;
    b.close();
    fMain->ButtonBrowseClick();
    EXPECT_EQ(FormBrowse, first);
}

// The menu item and the toolbar button must both open the installed browser help page. The hook
// stands in for the system browser and only records the page.
TEST_F(BrowserWindowTest, HelpOpensTheBrowserPageTheBuildInstalls) {
    TFormBrowse& b = Browse(fDir.path());
    QStringList opened;
    SetHelpBrowser([&opened](const QUrl& page) {
        opened << page.toLocalFile();
        return true;
    });
    b.ItemHelp->trigger();
    b.TBHelp->trigger();
    SetHelpBrowser(nullptr);
    const QString page = HelpFolder() + "browsewindow.htm";
    // The page must exist as a file in the help folder, not just be named.
    EXPECT_TRUE(QFileInfo(page).isFile());
    EXPECT_EQ(opened, QStringList({page, page}));
}

// Adding to favourites keeps duplicates. Removing from the favourites tab removes by position in
// the list, even when missing files are not shown.
TEST_F(BrowserWindowTest, Favorites_AddTwiceRemoveByPlaceAndMissingFilesSkipped) {
    for (const char* name : {"A.png", "B.png", "C.png"}) Picture(name, 20, 10, qRgb(9, 99, 199));
    TFormBrowse& b = Browse(fDir.path());
    ASSERT_EQ(GridNames(b), QStringList({"1:A.png", "2:B.png", "3:C.png"}));
    // Adding with all three selected appends A, B and C; clicking B and adding again appends a
    // second B.
    b.ImageMView1->SelectAll();
    b.ItemFavoritesClick();
    Click(b, 1);
    b.ItemFavoritesClick(); // the same thumbnail twice: two entries
    EXPECT_EQ(b.FavoritesList, QStringList({Path("A.png"), Path("B.png"), Path("C.png"), Path("B.png")}));

    // The list is reset and A is deleted from disk. The favourites tab then shows only B and C,
    // while the list still holds A.
    b.FavoritesList = {Path("A.png"), Path("B.png"), Path("C.png")};
    ASSERT_TRUE(QFile::remove(Path("A.png")));
    b.PageControl1->setCurrentIndex(1);
    EXPECT_EQ(GridNames(b), QStringList({"1:B.png", "2:C.png"}));
    EXPECT_EQ(b.ItemFavorites->toolTip(), "Removes the selected file(s) from your Favorites list");
    // Grid index 1 is C.png, which is at list position 2. Removing it leaves A, which is missing
    // but kept, and B.
    Click(b, 1);
    b.ItemFavoritesClick();
    EXPECT_EQ(b.FavoritesList, QStringList({Path("A.png"), Path("B.png")}));
    EXPECT_EQ(GridNames(b), QStringList({"1:B.png"}));
}

// A saved favourites file holds one line per entry: the path in quotes, then three empty fields,
// ending in CRLF. It can be read back by the browser and by the project manager.
TEST_F(BrowserWindowTest, Favorites_SaveAsksBeforeReplacing_OpenTakesPicturesAndSounds) {
    Picture("a,b/x.jpg", 20, 10, qRgb(9, 99, 199));
    Picture("p/say \"hi\".png", 20, 10, qRgb(9, 99, 199));
    TFormBrowse& b = Browse(fDir.path());
    b.FavoritesList = {Path("a,b/x.jpg"), Path("p/say \"hi\".png"), Path("gone.png")};
    QString chosen = Path("fav.qvrz");
    // The hook fills in the file dialog's choice, so saving and opening use `chosen` without a
    // dialog.
    b.FileDialogHook = [&](TProjectFileDialog& dialog, bool) {
        dialog.FileName = chosen;
        return true;
    };
    b.BtnSaveClick();
    // The file did not exist yet, so saving asked nothing.
    EXPECT_TRUE(fQuestions.isEmpty());
    const QByteArray saved = ReadAll(chosen);
    // For example, the first line is "<dir>/a,b/x.jpg" in quotes followed by ",,,\r\n". The quotes
    // keep the comma in the folder name from splitting the field.
    EXPECT_TRUE(saved.startsWith(("\"" + Path("a,b/x.jpg") + "\",,,\r\n").toUtf8())) << saved.toStdString();

    // Saving over it asks first; No leaves the file as it was.
    b.FavoritesList = {Path("a,b/x.jpg")};
    // No to the "already exists" question must leave the earlier bytes untouched.
    fAnswers = {QMessageBox::No};
    b.BtnSaveClick();
    ASSERT_EQ(fQuestions.size(), 1);
    EXPECT_TRUE(fQuestions[0].contains("already exists")) << fQuestions[0].toStdString();
    EXPECT_EQ(ReadAll(chosen), saved);

    // Opened back: the same favourites, quotes and commas intact, the missing one kept.
    b.FavoritesList.clear();
    // gone.png was saved although missing, and opening keeps it too.
    b.BitBtnOpenClick();
    EXPECT_EQ(b.FavoritesList, QStringList({Path("a,b/x.jpg"), Path("p/say \"hi\".png"), Path("gone.png")}));

    // Opened in the project manager: one row per favourite with the default interval.
    {
        TFormProjectNew manager(fMain.get());
        manager.FileDialogHook = [&](TProjectFileDialog& dialog, bool) {
            dialog.FileName = chosen;
            return true;
        };
        manager.BitBtnOpenClick();
        const QList<TProjectRow> rows = manager.Rows();
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[1].Path, Path("p/say \"hi\".png"));
        for (const TProjectRow& row : rows) EXPECT_EQ(row.Interval, SecondsTextFromMs(Settings.ShowDelay));
    }

    // A file with three pictures and a sound: three favourites, the sound last in the list, case kept.
    Picture("Music/cover.png", 4, 4, 0);
    ASSERT_TRUE(WriteAll(Path("Music/A.MP3"), "ID3"));
    // The fake backend is given a length for this file, in the same form used for the other sound
    // below.
    fFake->lengths[Path("Music/A.MP3")] = 4000;
    fSound->AddSoundLine(Path("Music/A.MP3"));
    fFake->lengths["/m/first.wav"] = 1000;
    ASSERT_TRUE(WriteAll(Path("mix.txt"),
                         ("/p/1.jpg\r\n" + Path("Music/A.MP3") + "\r\n/p/2.jpg\r\n/p/3.jpg\r\n").toUtf8()));
    chosen = Path("mix.txt");
    b.BitBtnOpenClick();
    // Only the three picture lines become favourites; the sound line is not among them.
    EXPECT_EQ(b.FavoritesList, QStringList({"/p/1.jpg", "/p/2.jpg", "/p/3.jpg"}));
    // The sound list ends with two entries, A.MP3 last, with its letter case as in the file.
    ASSERT_EQ(fSound->SoundList().size(), 2);
    EXPECT_EQ(fSound->SoundList().last(), Path("Music/A.MP3"));
    EXPECT_TRUE(fErrors.isEmpty()) << fErrors.join("\n").toStdString();

    // A sound that has moved away loses nothing else: the pictures open and the sound is reported.
    ASSERT_TRUE(WriteAll(Path("moved.txt"), ("/p/4.jpg\r\n" + Path("Music/gone.mp3") + "\r\n").toUtf8()));
    chosen = Path("moved.txt");
    b.BitBtnOpenClick();
    EXPECT_EQ(b.FavoritesList, QStringList({"/p/4.jpg"}));
    // The sound list is the same size as before, so nothing was added for the missing sound.
    EXPECT_EQ(fSound->SoundList().size(), 2);
    // Exactly one error is reported, and it names the missing path.
    ASSERT_EQ(fErrors.size(), 1);
    EXPECT_TRUE(fErrors[0].contains(Path("Music/gone.mp3"))) << fErrors[0].toStdString();
}

// Sorting applies to the favourites list in place. Picking the sort that is already checked
// changes nothing, and descending is the exact reverse of the ascending order.
TEST_F(BrowserWindowTest, SortCommands_CheckedItemDoesNothing_MissingFavoriteFirst_DescendingReverses) {
    Picture("b.png", 30, 10, 0);
    Picture("a.png", 20, 10, 0);
    Picture("c.png", 10, 10, 0);
    TFormBrowse& b = Browse(fDir.path());
    EXPECT_TRUE(b.ItemFName->isChecked());
    // Name order, although the files were made in the order b, a, c.
    EXPECT_EQ(GridNames(b), QStringList({"1:a.png", "2:b.png", "3:c.png"}));

    b.FavoritesList = {Path("c.png"), Path("gone.png"), Path("a.png")};
    b.PageControl1->setCurrentIndex(1);
    // Name sort is already checked, so the list keeps its order c, gone, a.
    b.ItemFNameClick(); // already checked: nothing happens
    EXPECT_EQ(b.FavoritesList, QStringList({Path("c.png"), Path("gone.png"), Path("a.png")}));
    // The toolbar button and the menu item share one sort state: SortKind and both check marks
    // follow.
    b.TBFSize->trigger();
    EXPECT_EQ(b.SortKind, int(skSize));
    EXPECT_TRUE(b.ItemFSize->isChecked());
    EXPECT_FALSE(b.ItemFName->isChecked());
    // gone.png has no size or date to read, so it sorts first by size and by date alike.
    EXPECT_EQ(b.FavoritesList.first(), Path("gone.png"));
    b.ItemFDateClick();
    EXPECT_EQ(b.FavoritesList.first(), Path("gone.png"));
    // The date-ascending order is kept to compare with the descending result.
    const QStringList ascending = b.FavoritesList;
    b.ItemDescendClick();
    EXPECT_TRUE(b.TBDescend->isChecked());
    QStringList reversed = ascending;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(b.FavoritesList, reversed);
    // The grid shows only the two files that exist, though the list holds three.
    EXPECT_EQ(b.ImageMView1->ImageCount(), 2);
}

// Each action that would replace the preview first asks about the unsaved edit. Cancel leaves
// everything as it was, down to the tree, tab and windows. No lets the action go ahead and drops
// the edit.
TEST_F(BrowserWindowTest, UnsavedChangesAreAskedAboutBeforeEveryReplacementOfThePreview) {
    Picture("one/a.png", 40, 30, qRgb(200, 0, 0));
    Picture("one/b.png", 40, 30, qRgb(0, 0, 200));
    Picture("two/c.png", 40, 30, qRgb(0, 200, 0));
    TFormBrowse& b = Browse(Path("one"));
    // The favourites list is filled so that switching tabs has a picture to show.
    b.FavoritesList = {Path("two/c.png")};
    // The question text ends with the file's path followed by this sentence.
    const QString asked = "has changed. Do you want to save your changes?";

    struct TAction {
        const char* what;
        std::function<void()> run;
        std::function<bool()> happened;
    };
    // Each entry pairs an action with a check that tells whether it took place. The checks must be
    // false after Cancel and true after No.
    const std::vector<TAction> actions = {
        {"thumbnail click", [&] { Click(b, 1); }, [&] { return b.Preview.FileName() == Path("one/b.png"); }},
        {"folder change", [&] { b.ShowTreeFolder(Path("two")); },
         [&] { return b.FolderImageList == QStringList({Path("two/c.png")}); }},
        {"tab change", [&] { b.PageControl1->setCurrentIndex(1); },
         [&] { return b.PageControl1->currentIndex() == 1; }},
        {"slide show", [&] { b.ItemSlideShowClick(); }, [&] { return !b.isVisible(); }},
        {"closing the main window", [&] { fMain->close(); }, [&] { return !fMain->isVisible(); }},
    };
    // Each round restores the same start, because the slide show hides the browser and the last
    // action hides the main window.
    for (const TAction& action : actions) {
        SCOPED_TRACE(action.what);
        // Back to folder one, a.png in the preview with one edit recorded.
        if (!fMain->isVisible()) fMain->show();
        if (!b.isVisible()) fMain->ButtonBrowseClick();
        b.PageControl1->setCurrentIndex(0);
        b.ShowTreeFolder(Path("one"));
        Click(b, 0);
        ASSERT_EQ(b.Preview.FileName(), Path("one/a.png"));
        // One undo step is what marks the preview as changed, so the next replacement asks.
        b.Preview.SaveUndo();
        // The tree folder is recorded, so a cancelled action can be shown to leave the tree where
        // it was.
        const QString tree = b.TreeFolder();

        fQuestions.clear();
        fAnswers = {QMessageBox::Cancel};
        action.run();
        // Exactly one question per attempt, even for actions like a folder change that could reach
        // the preview more than once.
        ASSERT_EQ(fQuestions.size(), 1);
        EXPECT_TRUE(fQuestions[0].endsWith(Path("one/a.png") + " " + asked)) << fQuestions[0].toStdString();
        EXPECT_FALSE(action.happened());
        EXPECT_EQ(b.Preview.FileName(), Path("one/a.png"));
        EXPECT_EQ(b.Preview.UndoCount(), 1);
        EXPECT_FALSE(b.ImageView1->IEBitmap().IsEmpty());
        EXPECT_EQ(b.TreeFolder(), tree);
        EXPECT_EQ(b.PageControl1->currentIndex(), 0);
        EXPECT_TRUE(b.isVisible());
        EXPECT_TRUE(fMain->isVisible());

        fAnswers = {QMessageBox::No};
        action.run();
        // The No round asked again, so two questions have now been recorded in this round.
        EXPECT_EQ(fQuestions.size(), 2);
        EXPECT_TRUE(action.happened());
        EXPECT_FALSE(b.Preview.CanUndo());
        // Closing the main window is the last entry, and nothing can be reopened after it.
        if (!fMain->isVisible()) break; // the last action closes the program
    }
    EXPECT_TRUE(fErrors.isEmpty()) << fErrors.join("\n").toStdString();
}

// A folder change the user cancels at the unsaved-changes question leaves the tree showing, current and
// highlighted, the folder whose pictures the grid shows, whether the change came by mouse or by key.
TEST_F(BrowserWindowTest, ACancelledFolderChangeLeavesTheTreeOnTheFolderShown) {
    // Only a real, exposed window has row rectangles to click and keys to send, which this test
    // needs.
    Picture("one/a.png", 40, 30, qRgb(200, 0, 0));
    Picture("two/c.png", 40, 30, qRgb(0, 200, 0));
    TFormBrowse& b = Browse(Path("one"));
    b.resize(1000, 700);
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    QTreeView* tree = b.DirectoryTreeView2;
    const QModelIndex one = b.DirectoryModel->index(Path("one"));
    const QModelIndex two = b.DirectoryModel->index(Path("two"));
    // The model reads folders in the background.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree->visualRect(two).isEmpty(); }, 60000));
    const struct {
        const char* how;
        std::function<void()> change;
    } ways[] = {
        {"mouse",
         [&] { QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(two).center()); }},
        {"key",
         [&] {
             tree->setFocus();
             // The key moves from the current row "one" toward "two", down or up depending on
             // which row is drawn lower.
             QTest::keyClick(tree, tree->visualRect(two).top() > tree->visualRect(one).top() ? Qt::Key_Down
                                                                                             : Qt::Key_Up);
         }},
    };
    // Clicking a.png puts it in the preview, so the rotation below edits it.
    Click(b, 0);
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        ASSERT_EQ(b.Preview.FileName(), Path("one/a.png"));
        // A rotation is an unsaved edit, so the change that follows asks first.
        b.TBRot90->trigger();
        fAnswers = {QMessageBox::Cancel};
        way.change();
        // Queued selection and current-row changes are handled here before the tree is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(GridNames(b), QStringList({"1:a.png"}));
        EXPECT_EQ(b.TreeFolder(), Path("one"));
        // Both the selection and the folder must come back to "one"; a tree left on "two" while
        // the grid shows "one" fails here.
        EXPECT_EQ(tree->selectionModel()->selectedRows(), QModelIndexList({one}));
        // The edit is dropped at the next question.
        fAnswers = {QMessageBox::No};
        // Clicking a.png again asks about the edit, and No drops it, so the next way starts
        // unmodified.
        Click(b, 0);
        EXPECT_FALSE(b.Preview.Modified());
    }
    // Four questions in all: one cancelled folder change and one dropping click for each of the
    // two ways.
    EXPECT_EQ(fQuestions.size(), 4);
}

// Yes at the question saves the edit over the file before the click goes on. When that save fails,
// the click is undone: the same picture stays, with its edit and its selection.
TEST_F(BrowserWindowTest, GateYesSavesOverTheFile_AFailedSaveStopsTheClick) {
    Picture("a.png", 40, 30, qRgb(200, 0, 0));
    Picture("b.png", 40, 30, qRgb(0, 0, 200));
    // The bytes are a PNG, so the file loads, but under this extension it cannot be written back.
    ASSERT_TRUE(WriteAll(Path("c.webp"), ReadAll(Path("a.png")))); // a PNG under a name that is not written
    TFormBrowse& b = Browse(fDir.path());
    Click(b, 0);
    b.Preview.SaveUndo();
    // The whole picture turns green, so pixel (0, 0) shows afterwards whether the save reached the
    // file.
    b.Preview.Picture().Fill(QColor(0, 200, 0));
    fAnswers = {QMessageBox::Yes};
    Click(b, 1);
    // a.png on disk is now green, and the click went on to show b.png with no undo left.
    EXPECT_EQ(QImage(Path("a.png")).pixel(0, 0), qRgb(0, 200, 0));
    EXPECT_EQ(b.Preview.FileName(), Path("b.png"));
    EXPECT_FALSE(b.Preview.CanUndo());

    Click(b, 2);
    ASSERT_EQ(b.Preview.FileName(), Path("c.webp"));
    b.Preview.SaveUndo();
    fAnswers = {QMessageBox::Yes};
    // Yes tries to save c.webp, which fails, so the click on a.png does not happen.
    Click(b, 0);
    EXPECT_EQ(b.Preview.FileName(), Path("c.webp"));
    EXPECT_TRUE(b.Preview.CanUndo());
    // The grid selection goes back to c.webp, index 2, instead of staying on the clicked cell.
    EXPECT_EQ(b.ImageMView1->SelectedImage(), 2);
    ASSERT_EQ(fErrors.size(), 1);
    EXPECT_TRUE(fErrors[0].contains("cannot be written")) << fErrors[0].toStdString();
}

// Seven 640 x 480 pictures give fixed numbers for the selection count and the size text.
TEST_F(BrowserWindowTest, StatusPanelsZoomCommandsAndFullScreenPreview) {
    for (int i = 0; i < 7; ++i) Picture(QString("p%1.png").arg(i), 640, 480, qRgb(10 * i, 100, 50));
    TFormBrowse& b = Browse(fDir.path());
    Click(b, 2);
    // After clicking 2 and Ctrl-clicking 4, two cells are selected, and the last one clicked,
    // p4.png, is the preview.
    Click(b, 4, Qt::ControlModifier);
    EXPECT_EQ(b.StatusPanel1->text(), "Selected: 2 of 7");
    // The file text holds the path, the width x height x bit depth, and the size as FileSizeText
    // formats it.
    EXPECT_EQ(b.StatusPanel2->text(), Path("p4.png") + " (640 x 480 x 24bit, " +
                                          FileSizeText(QFileInfo(Path("p4.png")).size()) + ")");
    EXPECT_EQ(b.PreviewImageIndex, 4);
    // The zoom text shows the zoom cut to a whole number.
    EXPECT_EQ(b.StatusPanel0->text(), QString("Zoom: %1%").arg(int(b.ImageView1->Zoom())));

    b.findChild<QAction*>("TB50")->trigger();
    EXPECT_EQ(b.StatusPanel0->text(), "Zoom: 50%");
    // From 50%, one step of Zoom In gives 70%.
    b.ItemZoomInClick();
    EXPECT_EQ(b.StatusPanel0->text(), "Zoom: 70%");

    // Custom zoom: the dialog shows the zoom; only a whole number from 1 up changes it, and a text that is
    // no whole number is told as the conversion error.
    struct TCase {
        const char* text;
        double zoom;
        bool error;
    } cases[] = {{"150", 150, false}, {"abc", 150, true}, {"0", 150, false},  {"-20", 150, false},
                 {"12.5", 150, true}, {"", 150, true},    {" 80 ", 80, false}};
    for (const TCase& c : cases) {
        // The dialog should open showing the current zoom, which Answer checks against this.
        fZoomShown = QString::number(int(b.ImageView1->Zoom()));
        fZoomText = c.text;
        fErrors.clear();
        b.TBCustomZoomClick();
        EXPECT_EQ(b.ImageView1->Zoom(), c.zoom) << c.text;
        EXPECT_EQ(b.StatusPanel0->text(), QString("Zoom: %1%").arg(int(c.zoom))) << c.text;
        EXPECT_EQ(fErrors, c.error ? QStringList{QString("'%1' is not a valid integer value").arg(c.text)}
                                   : QStringList())
            << c.text;
    }

    // The view's own wheel steps rewrite the zoom text too.
    QWheelEvent wheel(QPointF(10, 10), b.ImageView1->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(b.ImageView1, &wheel);
    // The zoom after that notch is 113%, and the status text follows the view's own change.
    EXPECT_EQ(b.StatusPanel0->text(), "Zoom: 113%");

    // The full-screen preview receives the preview's picture. Its zoom after the three button
    // clicks made by Answer is 200.
    b.ItemFullScrClick();
    EXPECT_EQ(fFullScreenPicture, b.Preview.Picture().Image());
    EXPECT_NEAR(fFullScreenZoom, 200, 1e-9);
}

TEST_F(BrowserWindowTest, TheSelectionCountFollowsSelectAllFromItsCommandAndItsKey) {
    // The two-digit names p00 to p12 make name order match the numbers, so grid index 3 is
    // p03.png.
    for (int i = 0; i < 13; ++i)
        Picture(QString("p%1.png").arg(i, 2, 10, QChar('0')), 20, 10, qRgb(10 * i, 100, 50));
    TFormBrowse& b = Browse(fDir.path());
    Click(b, 3);
    EXPECT_EQ(b.StatusPanel1->text(), "Selected: 1 of 13");
    // The popup command selects every cell and updates the count.
    b.PopSelectAll->trigger();
    EXPECT_EQ(b.ImageMView1->MultiSelectedImagesCount(), 13);
    EXPECT_EQ(b.StatusPanel1->text(), "Selected: 13 of 13");
    // A plain click replaces the whole selection with a single cell.
    Click(b, 5);
    EXPECT_EQ(b.StatusPanel1->text(), "Selected: 1 of 13");
    b.ImageMView1->setFocus();
    // Ctrl+A in the grid must update the count just as the popup command does.
    QTest::keyClick(b.ImageMView1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(b.ImageMView1->MultiSelectedImagesCount(), 13);
    EXPECT_EQ(b.StatusPanel1->text(), "Selected: 13 of 13");
    // The picture shown stays as it was.
    EXPECT_EQ(b.Preview.FileName(), Path("p05.png"));
    EXPECT_TRUE(b.StatusPanel2->text().startsWith(Path("p05.png") + " ("));
}

// Starting a slide show from favourites turns folder monitoring off and empties the main window's
// watched folders. It hides the browser, fills SlideList with quoted lines, and shows the first
// slide in the main window.
TEST_F(BrowserWindowTest, SlideShowHandsQuotedLinesToTheMainWindowWhichShowsTheFirst) {
    Picture("a,b/x.png", 50, 20, qRgb(10, 20, 30));
    Picture("p/say \"hi\".png", 60, 20, qRgb(10, 20, 30));
    TFormBrowse& b = Browse(fDir.path());
    b.FavoritesList = {Path("a,b/x.png"), Path("gone.png"), Path("p/say \"hi\".png")};
    b.PageControl1->setCurrentIndex(1);
    Settings.FolderMonitor = true;
    // This stands for a show that was watching a folder before; the favourites show must stop that
    // watch.
    fMain->FolderMonitor1->addPath(fDir.path()); // a monitored show was running before
    b.ItemSlideShowClick();
    EXPECT_FALSE(Settings.FolderMonitor);
    EXPECT_TRUE(fMain->FolderMonitor1->directories().isEmpty()) << "the favourites are not the folder's";
    EXPECT_FALSE(b.isVisible());
    // gone.png is kept, so the list has three lines for three favourites.
    ASSERT_EQ(SlideList.size(), 3);
    EXPECT_EQ(SlideList[0], "\"" + Path("a,b/x.png") + "\",,,");
    // Inside the quotes, each quote in the path is doubled, so say "hi" becomes say ""hi"".
    EXPECT_EQ(SlideList[2], "\"" + Path("p/say \"\"hi\"\".png") + "\",,,");
    // Reading field 0 of each line back must give the original path, with its commas and quotes
    // intact.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ListLineField(SlideList[i], 0), b.FavoritesList[i]);
    EXPECT_EQ(CurrentSlideIndex, 0);
    EXPECT_EQ(CurrentSlidePath, Path("a,b/x.png"));
    // 50 is x.png's width, which shows the main window loaded the first slide.
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 50);

    // An empty favourites list: the browser closes and the slide list is left empty.
    fMain->ButtonBrowseClick();
    b.FavoritesList.clear();
    // Refreshes the favourites tab after the list was emptied, before the slide show is asked for.
    b.PageControl1Change();
    b.ItemSlideShowClick();
    EXPECT_FALSE(b.isVisible());
    EXPECT_TRUE(SlideList.isEmpty());
}

} // namespace
