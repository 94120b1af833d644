// The project manager driven through its handlers and keys under the offscreen platform: adding folders,
// the transition editor, Up/Down, Info, Show, Esc during a long add, saving and opening projects, and the
// main window's "Project" command from building a project to showing it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "platform/core/Application.h"
#include "platform/core/Paths.h"
#include "projects/LongJob.h"
#include "projects/PackageWriter.h"
#include "projects/UnitProject1.h"
#include "show/MainWindowLink.h"
#include "show/SettingsStore.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "viewer/Unit1.h"
#include "widgets/HelpPages.h"
#include "widgets/TImageView.h"

// These are declared at global scope, beside the types they print, so gtest shows QString and
// TProjectRow values as readable text in failure messages.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// Prints a row as {rotation index, path, transition, interval}, the same field order the tests use
// to write rows.
void PrintTo(const TProjectRow& r, std::ostream* os) {
    *os << "{" << r.ImageIndex << ", " << r.Path.toStdString() << ", " << r.Transition.toStdString() << ", "
        << r.Interval.toStdString() << "}";
}

namespace {
// Creates the file and any missing parent folders. With a size above 0 it fills the file with that
// many 'x' bytes, so size totals can be checked; otherwise the file stays empty. A failed ASSERT
// here leaves only this helper, not the calling test.
void Touch(const QString& path, qint64 size = 0) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    if (size > 0) f.write(QByteArray(size, 'x'));
}

// A short silent PCM WAV file, so a play list that measures its files can open it.
void WriteWav(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    // 800 samples at 8000 Hz make a tenth of a second of mono 16-bit sound. The data chunk is
    // therefore 1600 bytes, and the RIFF size field is 36 + 1600.
    const int samples = 800, rate = 8000;
    QByteArray data;
    auto u32 = [&](quint32 v) { data.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { data.append(reinterpret_cast<const char*>(&v), 2); };
    data.append("RIFF");
    u32(36 + samples * 2);
    data.append("WAVEfmt ");
    // The fmt chunk is 16 bytes long and holds format 1 (PCM), 1 channel, the sample rate, 16000
    // bytes per second, 2 bytes per sample frame and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    data.append("data");
    u32(samples * 2);
    data.append(QByteArray(samples * 2, '\0'));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Writes a picture filled with one colour. QImage picks the file format from the file name's
// extension.
void WritePicture(const QString& path, int w, int h, QColor color) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    ASSERT_TRUE(img.save(path));
}

// The main window's state without its window: what the project manager hands over lands where the main
// window keeps it.
class TMainWindowState final : public TMainWindowLink {
public:
    const QStringList& SlideLines() const override { return SlideList; }
    // Replacing the slide lines also empties RandomHistory, which the Show test checks after it
    // hands over new slides.
    void SetSlideLines(const QStringList& lines) override {
        SlideList = lines;
        RandomHistory.clear();
    }
    void SetCurrentSlide(int index) override { CurrentSlideIndex = index; }
    QString LastOpenedPath() const override { return OpenedPath; }
    void StartFromList() override {}
    void ShowSlide() override {}
    int RandomEffect() override { return RandomCheckedEffect(); }
    void DescriptionSaved(const QString&) override {}
    QString ProgramTitle() const override { return ApplicationTitle; }
    QString ProgramVersion() const override { return VersionString; }
    // No real window or view exists, so both return null.
    QWidget* LinkWindow() override { return nullptr; }
    QWidget* LinkView() override { return nullptr; }
    TLangChanger& LinkTranslator() override { return fTranslator; }
    void StopSlideTimer() override {}

private:
    TLangChanger fTranslator;
};

// The entries of a folder in the order the file system returns them.
class ProjectManagerTest : public ::testing::Test {
protected:
    // Every test starts the same way: default settings, an empty slide list, fMainState as the
    // main window link and a fresh sound form published as FormSound. Message boxes are answered
    // Ok and logged as "caption|text", and reported exceptions are collected in fErrors.
    void SetUp() override {
        Settings = TSettings();
        // The switched-off list is rebuilt from the fresh settings' comma text, so a test that
        // changes the list leaves no trace for the next one.
        SetCommaText(SwitchedOffList, Settings.SwitchedOffTransition);
        SlideList.clear();
        CurrentSlideIndex = -1;
        SetMainWindowLink(&fMainState);
        AbortFlag = false;
        fSound = std::make_unique<TFormSound>();
        FormSound = fSound.get();
        ProjectMessageHook = [this](TProjectMessageKind, const QString& caption, const QString& text) {
            fMessages << caption + "|" + text;
            return QMessageBox::Ok;
        };
        TApplication::SetExceptionSink([this](const QString& m) { fErrors << m; });
    }
    // The form is destroyed first, before the globals it was created with are cleared. The link is
    // cleared only if it still points at this fixture's state.
    void TearDown() override {
        fForm.reset();
        if (MainWindowLink() == &fMainState) SetMainWindowLink(nullptr);
        FormSound = nullptr;
        fSound.reset();
        ProjectMessageHook = nullptr;
        TApplication::SetExceptionSink(nullptr);
    }
    // Creates the dialog on first use. Its file dialog hook logs "save:" or "open:" plus the
    // dialog title. While fNextFile is empty it returns false, like a cancel; otherwise it passes
    // fNextFile on as the chosen name.
    TFormProjectNew& Form() {
        if (!fForm) {
            fForm = std::make_unique<TFormProjectNew>();
            fForm->FileDialogHook = [this](TProjectFileDialog& d, bool save) {
                fDialogs << (save ? "save:" : "open:") + d.Title;
                if (fNextFile.isEmpty()) return false;
                d.FileName = fNextFile;
                return true;
            };
        }
        return *fForm;
    }
    QString Path(const QString& rel) const { return fDir.path() + "/" + rel; }

    QTemporaryDir fDir;
    TMainWindowState fMainState;
    std::unique_ptr<TFormSound> fSound;
    std::unique_ptr<TFormProjectNew> fForm;
    QStringList fMessages;
    QStringList fErrors;
    QStringList fDialogs;
    QString fNextFile;
};

// Files of other kinds (.txt, .avi, .mp4) fall outside the mask list of filter 0, so they never
// appear.
TEST_F(ProjectManagerTest, AddFolderFiles_NaturalOrderSubfoldersMasksAndVideos) {
    for (const char* f : {"img10.jpg", "a.jpg", "B.JPG", "img2.jpg", "c.png", "clip.avi", "movie.mp4",
                          "notes.txt", "sub/d.Jpeg", "sub/deeper/e.jpg", "sub/f.png", "other/g.png"})
        Touch(Path(f));
    const QString masks = ProjectFilters[0].Masks;
    auto paths = [this](std::initializer_list<const char*> rel) {
        QStringList out;
        for (const char* r : rel) out << Path(r);
        return out;
    };

    // Names in natural order, whatever order the file system keeps them in.
    QStringList flat;
    // Without sub-folders only the five pictures at the top come back. Names compare without
    // regard to case and read runs of digits as numbers, so img2 comes before img10 and B.JPG
    // falls between a and c.
    ASSERT_TRUE(AddFolderFiles(fDir.path(), masks, false, {}, flat));
    EXPECT_EQ(flat, paths({"a.jpg", "B.JPG", "c.png", "img2.jpg", "img10.jpg"}));

    // With sub-folders, each folder's files stand at the place of the folder's own name.
    QStringList deep;
    // A trailing slash on the folder gives the same paths, with no doubled slash.
    ASSERT_TRUE(AddFolderFiles(fDir.path() + "/", masks, true, {}, deep));
    EXPECT_EQ(deep, paths({"a.jpg", "B.JPG", "c.png", "img2.jpg", "img10.jpg", "other/g.png", "sub/d.Jpeg",
                           "sub/deeper/e.jpg", "sub/f.png"}));

    // The JPEG filter, case-blind.
    QStringList jpegs;
    AddFolderFiles(fDir.path(), ProjectFilters[2].Masks, true, {}, jpegs);
    // Six files end in .jpg or .jpeg in some letter case: a, B, img2, img10, sub/d and
    // sub/deeper/e.
    EXPECT_EQ(jpegs.size(), 6);
    EXPECT_TRUE(MatchesAnyMask("photo.JPG", "*.jpg"));
    // A mask must match the whole name, so a .jpg name with a further extension matches none of
    // the masks.
    EXPECT_FALSE(MatchesAnyMask("photo.JPG.txt", "*.jpg;*.png"));

    // A walk told to stop stops.
    QStringList stopped;
    // The callback returns false at its first call, so the walk ends, returns false and adds
    // nothing.
    EXPECT_FALSE(AddFolderFiles(
        fDir.path(), masks, true, [] { return false; }, stopped));
    EXPECT_TRUE(stopped.isEmpty());
}

// Hidden files, non-pictures and sub-folders stay out of the file list, so two of the five paths
// are listed. The folder is shown with a trailing slash, and the group title holds the count.
TEST_F(ProjectManagerTest, FilePanel_FolderFilesFilterAndMountPoints) {
    for (const char* f : {"b.PNG", "a.jpg", "c.txt", ".hidden.jpg", "sub/d.jpg"}) Touch(Path(f));
    TFormProjectNew& form = Form();
    form.ShowFolder(fDir.path());
    EXPECT_EQ(form.JvDirectoryListBox1->Directory(), fDir.path() + "/");
    QStringList files;
    for (int i = 0; i < form.JvFileListBox1->count(); ++i) files << form.JvFileListBox1->item(i)->text();
    EXPECT_EQ(files, QStringList({"a.jpg", "b.PNG"}));
    EXPECT_EQ(form.DirFiles->title(), "Files: 2");
    form.SelectFilter(7); // PNG only
    EXPECT_EQ(form.JvFileListBox1->count(), 1);
    EXPECT_EQ(form.DirFiles->title(), "Files: 1");
    form.SelectFilter(99); // an out-of-range stored index falls back to "All graphics"
    EXPECT_EQ(form.FilterComboBox2->currentIndex(), 0);
    // Closing the dialog stores the current filter index, here the fallback 0, in the settings.
    form.done(QDialog::Rejected);
    EXPECT_EQ(Settings.ProjectFilter, 0);

    // MountPointOf picks the longest mount point that holds the path. "/media/usb2" matches
    // "/media/usb2/" even without the slash, and it does not match "/media/usb/", whose name is
    // only a text prefix of it.
    EXPECT_EQ(TDriveCombo::MountPointOf("/media/usb/photos/a.jpg", {"/", "/media/usb/", "/media/usb2/"}),
              "/media/usb/");
    EXPECT_EQ(TDriveCombo::MountPointOf("/media/usb2", {"/", "/media/usb/", "/media/usb2/"}), "/media/usb2/");
    EXPECT_EQ(TDriveCombo::MountPointOf("/home/x", {"/", "/media/usb/"}), "/");
    // The root is the first entry of the drive list.
    EXPECT_GE(form.JvDriveCombo1->count(), 1);
    EXPECT_EQ(form.JvDriveCombo1->itemText(0), "/");
}

// Add All takes the pictures of the shown folder, two here with the sub-folder left out, in
// natural order. Each row gets the settings' effect (17), the display time (2500 ms, shown as
// "2.5") and no rotation. The folder is remembered with a trailing slash.
TEST_F(ProjectManagerTest, AddAll_RowsInNaturalOrderTakeEffectAndDisplayTime) {
    for (const char* f : {"p10.jpg", "p9.png", "sub/c.jpg"}) Touch(Path(f));
    Settings.Effect = 17;
    Settings.ShowDelay = 2500;
    TFormProjectNew& form = Form();
    form.ShowFolder(fDir.path());
    form.BitBtnAddAllClick();
    ASSERT_EQ(form.RowCount(), 2);
    EXPECT_EQ(form.Row(0).Path, Path("p9.png"));
    EXPECT_EQ(form.Row(1).Path, Path("p10.jpg"));
    EXPECT_EQ(form.Row(0).Transition, "17");
    EXPECT_EQ(form.Row(0).Interval, "2.5");
    EXPECT_EQ(form.Row(0).ImageIndex, 0);
    EXPECT_EQ(form.GroupBox1->title(), "Files: 2");
    EXPECT_EQ(Settings.LastFolderProject, fDir.path() + "/");

    // The checkbox handler stores the choice. The second Add All then appends the three files
    // found with sub-folders to the two rows already there, making 5.
    form.CheckBoxInclude->setChecked(true);
    form.CheckBoxIncludeClick();
    EXPECT_TRUE(Settings.IncludeSubfolders);
    form.BitBtnAddAllClick();
    EXPECT_EQ(form.RowCount(), 5);

    // Add takes the selected entries of the file list; Remove drops the selected rows.
    form.JvFileListBox1->item(0)->setSelected(true);
    // The new row goes to the end, as row 5.
    form.BitBtnAddClick();
    EXPECT_EQ(form.RowCount(), 6);
    EXPECT_EQ(form.Row(5).Path, Path(form.JvFileListBox1->item(0)->text()));
    form.ListView1->topLevelItem(0)->setSelected(true);
    form.ListView1->topLevelItem(5)->setSelected(true);
    // Rows 0 and 5 are removed together, leaving four rows, and the count in the title is updated.
    form.BitBtnRemoveClick();
    EXPECT_EQ(form.RowCount(), 4);
    EXPECT_EQ(form.GroupBox1->title(), "Files: 4");
    form.BitBtnRemoveAllClick();
    EXPECT_EQ(form.RowCount(), 0);
}

// With the default switched-off list, the offer is item 0 for random followed by 239 effects
// numbered up to 240, and effect 208 is not among them.
TEST_F(ProjectManagerTest, TransitionEditor_RandomThenEffectsNotSwitchedOff) {
    TFormProjectNew& form = Form();
    form.FormShow();
    ASSERT_EQ(form.TransComboBox->count(), 240);
    EXPECT_EQ(form.TransComboBox->itemText(0), "0 - RANDOM");
    EXPECT_TRUE(form.TransComboBox->itemText(1).startsWith("1 - "));
    EXPECT_TRUE(form.TransComboBox->itemText(239).startsWith("240 - "));
    for (int i = 0; i < form.TransComboBox->count(); ++i)
        EXPECT_FALSE(form.TransComboBox->itemText(i).startsWith("208 - "));

    // FormShow rebuilds the offer from the new list. Effect 3 is now off, so item 3 is effect 4,
    // after RANDOM, 1 and 2, and the offer holds 248 items.
    SwitchedOffList = {"9", "x", "3", "3", "500"};
    form.FormShow();
    EXPECT_EQ(form.TransComboBox->count(), 248);
    EXPECT_TRUE(form.TransComboBox->itemText(3).startsWith("4 - "));
}

// The editor that opens depends on the column under the last mouse position: column 0 gives
// rotation, 2 gives transition, 3 gives interval and 1 gives none. openAt moves the mouse into the
// column and then selects row 1.
TEST_F(ProjectManagerTest, InPlaceEditors_WriteTheFocusedRow) {
    TFormProjectNew& form = Form();
    form.FormShow();
    form.resize(1200, 700);
    form.show();
    form.AppendRows({{0, "/a.jpg", "1", "3"}, {0, "/b.jpg", "1", "3"}});
    QTreeWidgetItem* item = form.ListView1->topLevelItem(1);
    const QRect cell = form.ListView1->visualItemRect(item);
    auto openAt = [&](int column) {
        const int x = form.ListView1->header()->sectionViewportPosition(column) + 5;
        form.ListView1MouseMove(x, cell.center().y());
        form.ListView1->setCurrentItem(item);
        form.ListView1SelectItem(item, true);
    };
    openAt(2);
    ASSERT_TRUE(form.TransComboBox->isVisible());
    EXPECT_FALSE(form.RotComboBox1->isVisible());
    // Picking an effect and calling the change handler writes it into the row and hides the
    // editor.
    form.TransComboBox->setCurrentIndex(form.TransComboBox->findText("12 - ", Qt::MatchStartsWith));
    form.TransComboBoxChange();
    EXPECT_EQ(form.Row(1).Transition, "12");
    EXPECT_FALSE(form.TransComboBox->isVisible());

    openAt(0);
    ASSERT_TRUE(form.RotComboBox1->isVisible());
    form.RotComboBox1->setCurrentIndex(3);
    form.RotComboBox1Change();
    EXPECT_EQ(form.Row(1).ImageIndex, 3);

    openAt(3);
    ASSERT_TRUE(form.EditInterval->isVisible());
    EXPECT_DOUBLE_EQ(form.EditInterval->value(), 3.0);
    // The interval editor writes into the row on each value change, with no confirm step.
    form.EditInterval->setValue(2.5);
    EXPECT_EQ(form.Row(1).Interval, "2.5");
    // Enter writes once more and closes the editor, and does not press "Show".
    form.EditInterval->setFocus();
    QTest::keyClick(form.EditInterval, Qt::Key_Return);
    EXPECT_FALSE(form.EditInterval->isVisible());
    EXPECT_TRUE(form.isVisible());
    // Row 0 was never edited, so it keeps its values.
    EXPECT_EQ(form.Row(0), (TProjectRow{0, "/a.jpg", "1", "3"}));

    openAt(1); // the file name column has no editor
    EXPECT_FALSE(form.RotComboBox1->isVisible() || form.TransComboBox->isVisible() ||
                 form.EditInterval->isVisible());
}

// Rotation index 3 opens the editor on "90 ccw".
TEST_F(ProjectManagerTest, RotationEditor_ShowsEveryTextWhole) {
    TFormProjectNew& form = Form();
    form.FormShow();
    form.resize(1200, 700);
    form.show();
    form.AppendRows({{3, "/a.jpg", "1", "3"}});
    QTreeWidgetItem* item = form.ListView1->topLevelItem(0);
    form.ListView1MouseMove(5, form.ListView1->visualItemRect(item).center().y());
    form.ListView1->setCurrentItem(item);
    form.ListView1SelectItem(item, true);
    ASSERT_TRUE(form.RotComboBox1->isVisible());
    EXPECT_EQ(form.RotComboBox1->currentText(), "90 ccw");
    // As wide as its longest text needs, with its picture and arrow: nothing is cut to "9...w".
    EXPECT_GE(form.RotComboBox1->width(), form.RotComboBox1->sizeHint().width());
    EXPECT_GE(form.RotComboBox1->width(), form.ListView1->header()->sectionSize(0));
}

// A 1600x1200 picture with rotation index 1 is shown turned, taller than wide. A left click zooms
// in by a step of √2, and a right click zooms back out by the same step.
TEST_F(ProjectManagerTest, Preview_ClicksZoomDragMovesWheelZooms) {
    WritePicture(Path("big.jpg"), 1600, 1200, QColor(30, 140, 200));
    TFormProjectNew& form = Form();
    form.FormShow();
    form.resize(1200, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.AppendRows({{1, Path("big.jpg"), "1", "3"}});
    form.ListView1->setCurrentItem(form.ListView1->topLevelItem(0));
    form.ListView1Click();
    TImageView* view = form.ImageView1;
    ASSERT_FALSE(view->IEBitmap().IsEmpty());
    EXPECT_GT(view->IEBitmap().Height(), view->IEBitmap().Width()) << "turned by the row's rotation";
    const QPoint centre = view->rect().center();
    const double fitted = view->Zoom();
    const int decoded = view->IEBitmap().Height();

    QTest::mouseClick(view, Qt::LeftButton, {}, centre);
    EXPECT_NEAR(view->Zoom(), fitted * std::sqrt(2.0), 0.01);
    QTest::mouseClick(view, Qt::RightButton, {}, centre);
    EXPECT_NEAR(view->Zoom(), fitted, 0.01);

    // Zoomed in far, the preview decodes the picture again at the size the zoom shows.
    for (int i = 0; i < 6; ++i) QTest::mouseClick(view, Qt::LeftButton, {}, centre);
    // Six more clicks give √2^6 = 8 times the fitted zoom. processEvents runs the pending events
    // before the larger decode is checked.
    QCoreApplication::processEvents();
    EXPECT_NEAR(view->Zoom(), fitted * 8, 0.1);
    EXPECT_GT(view->IEBitmap().Height(), decoded);
    EXPECT_GT(view->IEBitmap().Height(), view->IEBitmap().Width());

    // A drag moves the picture and zooms nothing.
    const QPointF before = view->ViewCentre();
    const double zoomed = view->Zoom();
    QTest::mousePress(view, Qt::LeftButton, {}, centre);
    QTest::mouseMove(view, centre + QPoint(40, 30));
    QTest::mouseRelease(view, Qt::LeftButton, {}, centre + QPoint(40, 30));
    EXPECT_DOUBLE_EQ(view->Zoom(), zoomed);
    EXPECT_NE(view->ViewCentre(), before);

    // The wheel zooms too.
    QWheelEvent wheel(QPointF(centre), view->mapToGlobal(QPointF(centre)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // One wheel notch (120 units up) zooms in by one √2 step from the zoom the drag left.
    QCoreApplication::sendEvent(view, &wheel);
    EXPECT_NEAR(view->Zoom(), zoomed * std::sqrt(2.0), 0.05);
}

// Up with only the top row selected changes nothing. With rows 0 and 1 selected, Up swaps b past a
// and only b stays selected. Down then moves b one row per press down to the bottom, where a
// further Down does nothing.
TEST_F(ProjectManagerTest, UpDown_EdgeRulesThroughTheDialog) {
    TFormProjectNew& form = Form();
    form.SetRows({{0, "/a.jpg", "1", "1"}, {1, "/b.jpg", "2", "2"}, {2, "/c.jpg", "3", "3"}});
    auto paths = [&] {
        QString s;
        for (const TProjectRow& r : form.Rows()) s += QFileInfo(r.Path).baseName();
        return s;
    };
    auto selected = [&] {
        QString s;
        for (int i = 0; i < form.RowCount(); ++i)
            s += form.ListView1->topLevelItem(i)->isSelected() ? "1" : "0";
        return s;
    };
    form.ListView1->topLevelItem(0)->setSelected(true);
    form.BtnUpClick();
    EXPECT_EQ(paths(), "abc");
    EXPECT_EQ(selected(), "100");
    form.ListView1->topLevelItem(1)->setSelected(true);
    form.BtnUpClick();
    EXPECT_EQ(paths(), "bac");
    EXPECT_EQ(selected(), "100");
    EXPECT_EQ(form.Row(0), (TProjectRow{1, "/b.jpg", "2", "2"}));
    form.BtnDownClick();
    form.BtnDownClick();
    EXPECT_EQ(paths(), "acb");
    EXPECT_EQ(selected(), "001");
    form.BtnDownClick();
    EXPECT_EQ(paths(), "acb");

    // Sorting restores the order a, b, c, and b keeps its own rotation, effect and interval.
    form.BitBtnSortingClick();
    EXPECT_EQ(paths(), "abc");
    EXPECT_EQ(form.Row(1), (TProjectRow{1, "/b.jpg", "2", "2"}));
}

// The hook stands in for the browser and records each page. The button and the H key each open the
// same help page once.
TEST_F(ProjectManagerTest, HelpButtonAndKeyOpenTheProjectManagerPage) {
    TFormProjectNew& form = Form();
    QStringList opened;
    SetHelpBrowser([&opened](const QUrl& page) {
        opened << page.toLocalFile();
        return true;
    });
    QTest::mouseClick(form.BtnHelp, Qt::LeftButton);
    QTest::keyClick(&form, Qt::Key_H);
    SetHelpBrowser(nullptr);
    const QString page = HelpFolder() + "projectmanagerdialogbox.htm";
    EXPECT_EQ(opened, QStringList({page, page}));
}

// Sizes come from the files on disk. The images add up to 1000 + 536 = 1536 bytes (1.50 KB). The
// missing picture adds zero bytes but still counts as a file. The sound is 1024 bytes and still
// reads "1024 byte".
TEST_F(ProjectManagerTest, Info_SizesAndMissingFilesCountZero) {
    Touch(Path("a.jpg"), 1000);
    Touch(Path("b.jpg"), 536);
    Touch(Path("s.wav"), 1024);
    Touch(Path("big.mp3"), 1048576);
    TFormProjectNew& form = Form();
    form.SetRows({TFormProjectNew::NewRow(Path("a.jpg")), TFormProjectNew::NewRow(Path("b.jpg")),
                  TFormProjectNew::NewRow(Path("gone.jpg"))});
    FormSound->ListView1->addItem(Path("s.wav"));
    // The project's size counts the player template that a package starts with, not the main program.
    const QString templatePath = PlayerTemplatePath();
    // A 2048-byte template makes the project size 1536 + 1024 + 2048 = 4608 bytes. The template is
    // removed right after the click.
    Touch(templatePath, 2048);
    form.BtnInfoClick();
    QFile::remove(templatePath);
    ASSERT_EQ(fMessages.size(), 1);
    const QString program = SizeText(1536 + 1024 + 2048);
    // The message joins its lines with "\n\r" and reaches the hook with the caption "Project
    // Manager".
    EXPECT_EQ(fMessages[0],
              "Project Manager|Files: 3\n\rImage files size: 1.50 KB\n\rMusic files size: 1024 byte"
              "\n\rProject size: " +
                  program);
    EXPECT_TRUE(fErrors.isEmpty());

    FormSound->ListView1->clear();
    FormSound->ListView1->addItem(Path("big.mp3"));
    // A 1048576-byte sound shows as "1024.00 KB", the largest size still written in kilobytes.
    form.BtnInfoClick();
    EXPECT_TRUE(fMessages[1].contains("Music files size: 1024.00 KB"));
}

// Show with no rows leaves SlideList as it was, but it still switches folder monitoring off.
TEST_F(ProjectManagerTest, Show_FillsSlideListAndSwitchesMonitoringOff) {
    TFormProjectNew& form = Form();
    SlideList = {"old"};
    Settings.FolderMonitor = true;
    form.BitBtnOkClick();
    EXPECT_EQ(SlideList, QStringList({"old"})); // an empty project leaves the list
    EXPECT_FALSE(Settings.FolderMonitor);

    Settings.FolderMonitor = true;
    RandomHistory = {"3"};
    // Each row becomes a slide line: ImageIndex 1 becomes m90 and 2.5 s becomes 2500. The show
    // starts at slide 0, and the link's SetSlideLines empties RandomHistory.
    form.SetRows({{1, "/p/a b.jpg", "12", "2.5"}, {0, "/p/c.jpg", "", "0.1"}});
    form.BitBtnOkClick();
    EXPECT_EQ(SlideList, QStringList({"\"/p/a b.jpg\",m90,12,2500", "\"/p/c.jpg\",,,100"}));
    EXPECT_EQ(CurrentSlideIndex, 0);
    EXPECT_TRUE(RandomHistory.isEmpty());
    EXPECT_FALSE(Settings.FolderMonitor);
}

TEST_F(ProjectManagerTest, EscDuringAddAll_StopsAndLeavesTheDialogOpen) {
    // A tree large enough that the walk is still running when the first pending events are processed.
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 5; ++b)
            for (int c = 0; c < 50; ++c) Touch(Path(QString("d%1/e%2/img%3.jpg").arg(a).arg(b).arg(c)));
    // The 4 × 5 × 50 = 1000 pictures lie in 20 sub-folders, so the walk needs sub-folders switched
    // on.
    Settings.IncludeSubfolders = true;
    TFormProjectNew& form = Form();
    form.FormShow();
    form.show();
    form.ShowFolder(fDir.path());
    bool addEnabledDuringJob = true, saveEnabledDuringJob = true;
    QString statusDuringJob;
    int rowsBeforeNested = -1, rowsAfterNested = -1;
    // The zero-time timer fires only when the walk lets events through, so this code runs in the
    // middle of the job. It records the controls and the status, tries a nested Add All and the S
    // key, and then presses Esc.
    QTimer::singleShot(0, &form, [&] {
        addEnabledDuringJob = form.BitBtnAdd->isEnabled();
        saveEnabledDuringJob = form.BtnSave->isEnabled();
        statusDuringJob = form.StatusText();
        rowsBeforeNested = form.RowCount();
        form.BitBtnAddAllClick(); // a nested start is refused
        rowsAfterNested = form.RowCount();
        QTest::keyClick(&form, Qt::Key_S); // commands other than Esc are off
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    // The call returns after the stopped walk. By then the controls are restored, the abort flag
    // and the status are cleared, the progress bar is hidden, and the dialog is still open with
    // fewer than all 1000 rows.
    form.BitBtnAddAllClick();
    EXPECT_LT(form.RowCount(), 1000);
    EXPECT_EQ(rowsBeforeNested, rowsAfterNested);
    EXPECT_FALSE(addEnabledDuringJob);
    EXPECT_FALSE(saveEnabledDuringJob);
    EXPECT_EQ(statusDuringJob, "Press ESC to abort");
    // An empty dialog log shows that the S key opened no save dialog.
    EXPECT_TRUE(fDialogs.isEmpty());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(TLongJobGuard::Running());
    EXPECT_FALSE(AbortFlag);
    EXPECT_TRUE(form.BitBtnAdd->isEnabled());
    EXPECT_TRUE(form.ListView1->isEnabled());
    EXPECT_FALSE(form.JvProgressBar1->isVisible());
    EXPECT_EQ(form.StatusText(), "");

    // Without Esc the same add runs to its end.
    form.BitBtnRemoveAllClick();
    form.BitBtnAddAllClick();
    EXPECT_EQ(form.RowCount(), 1000);
    EXPECT_EQ(form.GroupBox1->title(), "Files: 1000");
}

// While a TLongJobGuard is started, it clears AbortFlag, holds a copy of the rows taken at its
// start, disables the dialog's controls except the progress bar, refuses a second guard and keeps
// the dialog from closing. When it leaves its scope, it turns back on only the controls that were
// on before, clears AbortFlag and, after SetCompleted, shows "Completed".
TEST_F(ProjectManagerTest, LongJobGuard_SnapshotNestingAndRestore) {
    TFormProjectNew& form = Form();
    form.show();
    form.SetRows({{0, "/a.jpg", "1", "3"}, {2, "/b.jpg", "", "2.5"}});
    form.BtnUp->setEnabled(false); // a control that was off stays off afterwards
    form.SetStatusText("before");
    AbortFlag = true;
    {
        TLongJobGuard job(&form);
        ASSERT_TRUE(job.Started());
        EXPECT_FALSE(AbortFlag); // a job starts with the flag cleared
        form.SetRows({});        // what the job works on was taken at its start
        EXPECT_EQ(job.Rows().size(), 2);
        EXPECT_EQ(job.Rows()[1], (TProjectRow{2, "/b.jpg", "", "2.5"}));
        TLongJobGuard nested(&form);
        EXPECT_FALSE(nested.Started());
        for (QWidget* w : std::initializer_list<QWidget*>{form.BitBtnOk, form.ListView1, form.FilterComboBox2,
                                                          form.JvFileListBox1, form.CheckBoxInclude})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(form.JvProgressBar1->isEnabled());
        form.done(QDialog::Rejected); // the dialog does not close while a job runs
        EXPECT_TRUE(form.isVisible());
        AbortFlag = true;
        // Poll returns false once AbortFlag is set.
        EXPECT_FALSE(job.Poll());
        job.SetCompleted();
    }
    EXPECT_FALSE(AbortFlag);
    EXPECT_TRUE(form.BitBtnOk->isEnabled());
    EXPECT_TRUE(form.ListView1->isEnabled());
    EXPECT_FALSE(form.BtnUp->isEnabled());
    EXPECT_EQ(form.StatusText(), "Completed");
    // With the first guard gone, a new guard can start.
    TLongJobGuard again(&form);
    EXPECT_TRUE(again.Started());
}

// Keys reach the dialog's commands from any child widget, so S in the interval editor opens the
// save dialog.
TEST_F(ProjectManagerTest, Keys_PreviewedEverywhereAndEscNeverCloses) {
    TFormProjectNew& form = Form();
    form.FormShow();
    form.show();
    form.AppendRows({{0, "/a.jpg", "1", "3"}});
    form.EditInterval->show();
    QTest::keyClick(form.EditInterval, Qt::Key_S);
    EXPECT_EQ(fDialogs, QStringList({"save:Save Quorvane project to file ..."}));
    // Each press counts once, however far it travels, and a second press is a new key.
    QTest::keyClick(form.BtnInfo, Qt::Key_O);
    EXPECT_EQ(fDialogs.size(), 2);
    EXPECT_EQ(fDialogs.last(), "open:Open Quorvane project from file ...");
    QTest::keyClick(form.BtnInfo, Qt::Key_O);
    EXPECT_EQ(fDialogs.size(), 3);
    // Esc sets AbortFlag, which long jobs poll. It never closes the dialog, whether pressed in an
    // editor or on the dialog itself.
    QTest::keyClick(form.EditInterval, Qt::Key_Escape);
    EXPECT_TRUE(AbortFlag);
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
}

// BitBtnSoundClick returns only once the sound dialog is closed, so the zero-time timer runs while
// that dialog is open. The timer sees the dialog shown with playback off, then accepts it.
// Afterwards playback is on again and the current track is reset to -1.
TEST_F(ProjectManagerTest, Sound_PlayListPausedWhileTheDialogIsOpen) {
    TFormProjectNew& form = Form();
    MusicPlaying = true;
    CurrentTrack = 2;
    bool playingWhileOpen = true;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = FormSound->isVisible();
        playingWhileOpen = MusicPlaying;
        FormSound->accept();
    });
    form.BitBtnSoundClick();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(playingWhileOpen);
    EXPECT_TRUE(MusicPlaying);
    EXPECT_EQ(CurrentTrack, -1);
}

// BitBtn1Click with no rows only shows the no-files message through the hook.
TEST_F(ProjectManagerTest, EmptyProject_OutputCommandsShowTheMessage) {
    TFormProjectNew& form = Form();
    form.BitBtn1Click();
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_EQ(fMessages[0], "Information|The slide show project contains NO FILES.\r\nPlease add files.");
}

// The rows include a path with quotes and a 16.1 s interval, so quoting and the millisecond
// conversion are both checked in each direction.
TEST_F(ProjectManagerTest, SaveAndOpen_ThroughTheDialogs) {
    WriteWav(Path("Music/One.wav"));
    WriteWav(Path("Music/Two.WAV"));
    TFormProjectNew& form = Form();
    const QList<TProjectRow> rows = {{1, Path("p \"1\".jpg"), "0", "16.1"}, {0, Path("p2.jpg"), "", "0.1"}};
    form.SetRows(rows);
    FormSound->ListView1->addItems({Path("Music/One.wav"), Path("Music/Two.WAV")});
    fNextFile = Path("proj.qvrz");
    // The save dialog hook names proj.qvrz, and the project is written there.
    form.BtnSaveClick();
    EXPECT_TRUE(QFileInfo::exists(fNextFile));

    FormSound->ListView1->clear();
    form.BitBtnRemoveAllClick();
    // Open uses the same fNextFile, so it reads proj.qvrz back into the emptied rows and sound
    // list.
    form.BitBtnOpenClick();
    EXPECT_EQ(form.Rows(), rows);
    EXPECT_EQ(form.GroupBox1->title(), "Files: 2");
    // The sounds come back in the order they were saved in, however often the project goes round.
    EXPECT_EQ(FormSound->SoundList(), QStringList({Path("Music/One.wav"), Path("Music/Two.WAV")}));
    fNextFile = Path("again.qvrz");
    form.BtnSaveClick();
    FormSound->ListView1->clear();
    form.BitBtnOpenClick();
    EXPECT_EQ(FormSound->SoundList(), QStringList({Path("Music/One.wav"), Path("Music/Two.WAV")}));

    // A file with a bad line changes nothing and says why.
    QFile bad(Path("bad.qvrz"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(("\"/x.jpg\",,1,abc\r\n" + Path("Music/One.wav") + "\r\n").toUtf8());
    bad.close();
    fNextFile = Path("bad.qvrz");
    form.BitBtnOpenClick();
    EXPECT_EQ(form.Rows(), rows);
    EXPECT_EQ(FormSound->ListView1->count(), 2);
    ASSERT_EQ(fErrors.size(), 1);
    EXPECT_TRUE(fErrors[0].contains("Line 1"));

    // Cancelled dialogs do nothing.
    fNextFile.clear();
    form.BitBtnOpenClick();
    form.BtnSaveClick();
    EXPECT_EQ(form.Rows(), rows);
}

// Intervals typed into a project file outside what the interval editor offers (below 0, above 1000 s) open
// held to its nearest end: shown so in the list, and so the package and the next save get them.
TEST_F(ProjectManagerTest, Open_IntervalsOutsideTheEditorsRangeAreHeldToIt) {
    // -5000 ms and 5000000 ms lie outside the range of 0 to 1000 s, while 2500 ms lies inside it.
    QFile file(Path("edited.qvrz"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("\"" + Path("a.jpg") + "\",,1,-5000\r\n\"" + Path("b.jpg") + "\",,1,5000000\r\n\"" +
                Path("c.jpg") + "\",,1,2500\r\n")
                   .toUtf8());
    file.close();
    TFormProjectNew& form = Form();
    fNextFile = Path("edited.qvrz");
    form.BitBtnOpenClick();
    EXPECT_TRUE(fErrors.isEmpty()) << fErrors.join('\n').toStdString();
    ASSERT_EQ(form.RowCount(), 3);
    // Held to the range, the first two show as "0" and "1000" seconds, and the third keeps 2.5 s.
    const QStringList expected{"0", "1000", "2.5"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(form.Row(i).Interval, expected[i]) << i;
        EXPECT_EQ(form.ListView1->topLevelItem(i)->text(3), expected[i]) << i;
    }
    fNextFile = Path("saved.qvrz");
    // The save writes the held values back as 0 ms and 1000000 ms.
    form.BtnSaveClick();
    EXPECT_EQ(ReadAll(Path("saved.qvrz")), ("\"" + Path("a.jpg") + "\",,1,0\r\n\"" + Path("b.jpg") +
                                            "\",,1,1000000\r\n\"" + Path("c.jpg") + "\",,1,2500\r\n")
                                               .toUtf8());
}

// The file is built with ProjectFileLines from two rows and three sounds, and only one of the
// sounds exists.
TEST_F(ProjectManagerTest, Open_ASoundThatMovedIsReportedAndTheSlidesOpen) {
    WriteWav(Path("Music/kept.wav"));
    const QList<TProjectRow> rows = {{1, Path("a.jpg"), "12", "2.5"}, {3, Path("b.jpg"), "0", "3"}};
    QFile file(Path("moved.qvrz"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QString& line :
         ProjectFileLines(rows, {Path("Music/gone.wav"), Path("Music/kept.wav"), Path("Old/also gone.MP3")}))
        file.write((line + "\r\n").toUtf8());
    file.close();
    TFormProjectNew& form = Form();
    fNextFile = Path("moved.qvrz");
    form.BitBtnOpenClick();
    EXPECT_EQ(form.Rows(), rows);
    EXPECT_EQ(form.GroupBox1->title(), "Files: 2");
    // The sound list takes the file it can use; the report names the others.
    EXPECT_EQ(FormSound->SoundList(), QStringList({Path("Music/kept.wav")}));
    // All missing sounds go into one error report. The report does not name the kept sound, and
    // the rows still open.
    ASSERT_EQ(fErrors.size(), 1);
    EXPECT_TRUE(fErrors[0].contains(Path("Music/gone.wav"))) << fErrors[0].toStdString();
    EXPECT_TRUE(fErrors[0].contains(Path("Old/also gone.MP3"))) << fErrors[0].toStdString();
    EXPECT_FALSE(fErrors[0].contains("kept.wav")) << fErrors[0].toStdString();
}

// Closing the dialog with changes that were not saved asks first: Cancel stays, Yes saves (a cancelled save
// stays too), No drops them; what was opened, saved or shown closes without a question.
TEST_F(ProjectManagerTest, CloseWithUnsavedChanges_AsksYesSavesNoDropsCancelStays) {
    // ShowProjectManager returns only after its dialog closes, so each zero-time timer below acts
    // on the open dialog.
    TFormMain main({});
    TFormTransitionList transitions;
    FormTransitionList = &transitions;
    main.show();
    QCoreApplication::processEvents();
    SlideList = {"\"/p/a.jpg\",,5,3000", "\"/p/b.jpg\",,5,3000"};
    QList<QMessageBox::StandardButton> answers;
    QStringList questions;
    // Answers are taken in order from the queue, and once the queue is empty every question gets
    // Cancel.
    ProjectMessageHook = [&](TProjectMessageKind, const QString&, const QString& text) {
        questions << text;
        return answers.isEmpty() ? QMessageBox::Cancel : answers.takeFirst();
    };
    // Turning the first row is a change that needs saving.
    auto turnFirst = [](TFormProjectNew& form) {
        TProjectRow row = form.Row(0);
        row.ImageIndex = 1;
        form.SetRow(0, row);
    };
    // Unchanged: no question.
    QTimer::singleShot(0, [&] { FormProjectNew->close(); });
    ShowProjectManager(&main);
    EXPECT_TRUE(questions.isEmpty());

    // Cancel stays open with the change; No then drops it.
    bool openAfterCancel = false;
    QTimer::singleShot(0, [&] {
        TFormProjectNew& form = *FormProjectNew;
        turnFirst(form);
        answers = {QMessageBox::Cancel, QMessageBox::No};
        form.close();
        // The first close is answered Cancel, so the same form stays open with its change. The
        // second close is answered No and closes it.
        openAfterCancel = FormProjectNew == &form && form.isVisible() && form.Row(0).ImageIndex == 1;
        form.close();
    });
    ShowProjectManager(&main);
    EXPECT_TRUE(openAfterCancel);
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[0], "The project has changed. Do you want to save your changes?");
    // No dropped the change, so SlideList still holds the unturned first slide.
    EXPECT_EQ(SlideList.first(), "\"/p/a.jpg\",,5,3000");

    // Yes with the save dialog cancelled stays; Yes with a file saves it and closes.
    bool openAfterCancelledSave = false;
    QTimer::singleShot(0, [&] {
        TFormProjectNew& form = *FormProjectNew;
        // fNextFile is still empty at this point, so the first save dialog is cancelled.
        form.FileDialogHook = [&](TProjectFileDialog& d, bool) {
            if (fNextFile.isEmpty()) return false;
            d.FileName = fNextFile;
            return true;
        };
        turnFirst(form);
        answers = {QMessageBox::Yes, QMessageBox::Yes};
        // Yes opens the save dialog, which is cancelled, so the dialog stays open. Once fNextFile
        // is set, the second Yes saves kept.qvrz and closes.
        form.close();
        openAfterCancelledSave = FormProjectNew == &form && form.isVisible();
        fNextFile = Path("kept.qvrz");
        form.close();
    });
    ShowProjectManager(&main);
    EXPECT_TRUE(openAfterCancelledSave);
    EXPECT_EQ(questions.size(), 4);
    QFile kept(Path("kept.qvrz"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // In the saved file the first row is turned to m90.
    EXPECT_TRUE(kept.readAll().startsWith("\"/p/a.jpg\",m90,5,3000\r\n"));

    // Saved, then closed: no question.
    QTimer::singleShot(0, [&] {
        TFormProjectNew& form = *FormProjectNew;
        form.FileDialogHook = [&](TProjectFileDialog& d, bool) {
            d.FileName = Path("again.qvrz");
            return true;
        };
        turnFirst(form);
        // Saving clears the change, so the close that follows asks nothing.
        form.BtnSaveClick();
        form.close();
    });
    ShowProjectManager(&main);
    EXPECT_EQ(questions.size(), 4);
    EXPECT_TRUE(QFileInfo::exists(Path("again.qvrz")));
    FormTransitionList = nullptr;
}

// Three pictures and two sounds: built, saved, reopened and shown in the main window.
TEST_F(ProjectManagerTest, ProjectCommand_BuildSaveReopenAndShow) {
    QFile::remove(Paths::SettingsFile());
    const QString pics = Path("pics");
    QDir().mkpath(pics);
    WritePicture(pics + "/one.png", 40, 30, QColor(200, 40, 90));
    WritePicture(pics + "/two.png", 50, 30, QColor(20, 140, 210));
    WritePicture(pics + "/three.png", 60, 30, QColor(90, 220, 30));
    WriteWav(Path("Sound A.wav"));
    WriteWav(Path("b.mid.wav"));

    TFormMain main({});
    TFormTransitionList transitions;
    FormTransitionList = &transitions;
    main.show();
    QCoreApplication::processEvents();
    Settings.FolderMonitor = true;
    Settings.LastFolderProject = pics;

    QList<TProjectRow> built;
    // This runs inside the dialog. It adds the three pictures from the remembered folder, sorts
    // them (one, three, two), turns and edits the second row and adds two sounds. It then saves,
    // clears everything, reopens the file and presses Ok.
    QTimer::singleShot(0, [&] {
        TFormProjectNew* form = FormProjectNew;
        ASSERT_NE(form, nullptr);
        form->FileDialogHook = [&](TProjectFileDialog& d, bool) {
            d.FileName = Path("show.qvrz");
            return true;
        };
        EXPECT_EQ(form->JvFileListBox1->Directory(), pics + "/");
        form->BitBtnAddAllClick();
        ASSERT_EQ(form->RowCount(), 3);
        form->BitBtnSortingClick();
        TProjectRow r = form->Row(1);
        r.ImageIndex = 1;
        r.Transition = "12";
        r.Interval = "2.5";
        form->SetRow(1, r);
        FormSound->ListView1->addItems({Path("Sound A.wav"), Path("b.mid.wav")});
        built = form->Rows();
        form->BtnSaveClick();
        form->BitBtnRemoveAllClick();
        FormSound->ListView1->clear();
        form->BitBtnOpenClick();
        EXPECT_EQ(form->Rows(), built);
        form->BitBtnOk->click();
    });
    ShowProjectManager(&main);

    // After Ok the dialog is gone, and FormProjectNew is null.
    EXPECT_EQ(FormProjectNew, nullptr);
    ASSERT_EQ(built.size(), 3);
    ASSERT_EQ(SlideList.size(), 3);
    // After sorting, one.png is first with the effect 0 and the 3000 ms it was added with.
    // three.png is second with m90, effect 12 and 2500 ms.
    EXPECT_EQ(SlideList[0], "\"" + pics + "/one.png\",,0,3000");
    EXPECT_EQ(SlideList[1], "\"" + pics + "/three.png\",m90,12,2500");
    EXPECT_EQ(CurrentSlideIndex, 0);
    // Show switched folder monitoring off, so the main window watches no folder, and the first
    // slide, 40 pixels wide, is on screen.
    EXPECT_FALSE(Settings.FolderMonitor);
    EXPECT_TRUE(main.FolderMonitor1->directories().isEmpty());
    EXPECT_EQ(main.ImageView1->IEBitmap().Width(), 40);
    EXPECT_EQ(FormSound->SoundList(), QStringList({Path("Sound A.wav"), Path("b.mid.wav")}));

    // Opened again, the project manager shows the same rows from SlideList.
    QList<TProjectRow> reopened;
    QString folderShown;
    // A second run shows the rows rebuilt from SlideList and opens the folder that all three
    // slides share.
    QTimer::singleShot(0, [&] {
        reopened = FormProjectNew->Rows();
        folderShown = FormProjectNew->JvDirectoryListBox1->Directory();
        FormProjectNew->reject();
    });
    ShowProjectManager(&main);
    EXPECT_EQ(reopened, built);
    EXPECT_EQ(folderShown, pics + "/"); // the one folder all slides share
    FormTransitionList = nullptr;
}
} // namespace
