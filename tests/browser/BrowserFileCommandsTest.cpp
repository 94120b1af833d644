// The browser's file commands driven through the real window, from its menu items, with every dialog
// answered as a user would: moving and copying through the replace dialog's buttons with the history of
// target folders, renaming, deleting, mailing through a stand-in xdg-email, and the information dialog.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BrowserTestSupport.h"
#include "EventWait.h"
#include "TestFiles.h"
#include "browser/FileOperations.h"
#include "browser/FileTexts.h"
#include "browser/UnitBrowse.h"
#include "browser/UnitFileReplace.h"
#include "browser/UnitInfo.h"
#include "browser/UnitMoveCopy.h"
#include "browser/UnitRename.h"
#include "platform/core/Application.h"
#include "platform/core/Paths.h"
#include "show/Overlays.h"
#include "show/SettingsStore.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "viewer/Unit1.h"
#include "widgets/WindowModes.h"

// Readable values in failures (defined with the browser window's tests).
void PrintTo(const QString& s, std::ostream* os);

namespace {

// A 4-bit palette PNG of 16 colours, which Qt's own writer would store with 8 bits.
QByteArray FourBitPalettePng(int w, int h) {
    // Computes the CRC-32 that ends each PNG chunk, bit by bit; 0u - (c & 1u) is all ones when the
    // low bit is set and zero otherwise, so the polynomial is XORed in only then, without a
    // branch.
    auto crc = [](const QByteArray& bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (char byte : bytes) {
            c ^= quint8(byte);
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    // PNG stores its lengths and sizes big-endian, most significant byte first.
    auto be32 = [](quint32 v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    // The length counts the data alone; the CRC covers the type and the data but not the length.
    auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type) + data;
        return be32(quint32(data.size())) + body + be32(crc(body));
    };
    QByteArray palette, rows;
    // Sixteen palette entries of three bytes each; entry 1, for example, is 16, 239, 8.
    for (int i = 0; i < 16; ++i) palette += char(i * 16) + QByteArray(1, char(255 - i * 16)) + char(i * 8);
    // Each row opens with filter byte 0 and packs two pixels per byte, the first in the high half:
    // pixel (x, y) has index (x + y) % 16, so row 0 starts with byte 0x01 and row 1 holds 0xF0 at
    // x = 14. All sixteen indices occur, which the information test expects to read as 16 colours.
    for (int y = 0; y < h; ++y) {
        rows += char(0);
        for (int x = 0; x < w; x += 2) rows += char((((x + y) % 16) << 4) | ((x + y + 1) % 16));
    }
    const QByteArray header = be32(quint32(w)) + be32(quint32(h)) + QByteArray("\x04\x03\x00\x00\x00", 5);
    // qCompress puts a four-byte length before the zlib stream; mid(4) drops it, leaving the
    // stream that IDAT holds.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("PLTE", palette) +
           chunk("IDAT", qCompress(rows).mid(4)) + chunk("IEND", {});
}

// Each test starts with no settings and no target history, collects every exception the
// application reports and hands each modal dialog to Answer; TearDown closes the windows first and
// only then checks that no exception came.
class BrowserFileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both files outlive a test, and later expectations compare the history byte for byte.
        QFile::remove(Paths::SettingsFile());
        QFile::remove(HistoryFileName());
        TApplication::SetExceptionSink([this](const QString& m) { fErrors << m; });
        SetModalDialogHook([this](QDialog& dialog) { return Answer(dialog); });
        OpenProgramWindows(fMain, fSound, fTransitions);
    }
    void TearDown() override {
        CloseProgramWindows(fMain, fSound, fTransitions);
        SetModalDialogHook(nullptr);
        TApplication::SetExceptionSink(nullptr);
        // One test leaves the history read-only; write permission is given back before the file is
        // removed.
        if (QFile::exists(HistoryFileName())) {
            QFile::setPermissions(HistoryFileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile::remove(HistoryFileName());
        }
        EXPECT_TRUE(fErrors.isEmpty()) << fErrors.join('\n').toStdString();
    }

    // Message boxes are recorded and answered from fBoxAnswers (No, or OK when only OK is offered, once
    // they run out); every other dialog goes to fDialog.
    int Answer(QDialog& dialog) {
        // Message boxes are taken first, so fDialog only ever sees the program's own forms.
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            fMessages << box->text();
            if (!fBoxAnswers.isEmpty()) return fBoxAnswers.takeFirst();
            // Without a queued answer a question is declined, so the first Delete in the delete
            // test removes nothing.
            return box->standardButtons() == QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::No;
        }
        // A dialog no test expects fails the test and is rejected.
        if (fDialog) return fDialog(dialog);
        ADD_FAILURE() << "unexpected dialog " << dialog.metaObject()->className();
        return QDialog::Rejected;
    }

    QString Path(const QString& name) const { return fDir.path() + "/" + name; }
    // By default a 20x10 picture in one colour; tests pass other sizes and colours to tell files
    // apart.
    void Picture(const QString& name, int w = 20, int h = 10, QRgb rgb = qRgb(10, 120, 230)) {
        MakePicture(Path(name), w, h, rgb);
    }
    TFormBrowse& Browse(const QString& folder) { return OpenBrowser(*fMain, folder); }
    // Cell texts are the 1-based position and the name, such as "1:b.png".
    QStringList GridNames(TFormBrowse& b) const { return ::GridNames(*b.ImageMView1); }
    void Click(TFormBrowse& b, int index, Qt::KeyboardModifiers modifiers = {}) {
        ClickCell(*b.ImageMView1, index, modifiers);
    }
    // Runs a command from the browser's menu bar, as a user picks it.
    void Command(TFormBrowse& b, const char* item) {
        // The action is found by object name; a disabled one fails the test instead of doing
        // nothing. ASSERT here only leaves this helper, so the test goes on after such a failure.
        QAction* action = b.findChild<QAction*>(item);
        ASSERT_TRUE(action) << item;
        ASSERT_TRUE(action->isEnabled()) << item;
        action->trigger();
    }
    // Only files, hidden ones included, sorted by name; subfolders are not listed.
    QStringList Files(const QString& folder) const {
        return QDir(Path(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The move/copy dialog typed into: the folder, then OK.
    std::function<int(QDialog&)> TypeFolder(const QString& folder) {
        // The folder is captured by value, so the answer stays valid after the caller's argument
        // is gone.
        return [folder](QDialog& d) {
            auto* form = qobject_cast<TFormMoveCopy*>(&d);
            EXPECT_TRUE(form);
            if (!form) return int(QDialog::Rejected);
            form->LabeledEdit1->setText(folder);
            return int(QDialog::Accepted);
        };
    }

    // Declared before the windows, so the folder is removed only after they are destroyed.
    QTemporaryDir fDir;
    std::unique_ptr<TFormMain> fMain;
    std::unique_ptr<TFormSound> fSound;
    std::unique_ptr<TFormTransitionList> fTransitions;
    QStringList fErrors;
    QStringList fMessages;
    QList<int> fBoxAnswers;
    // Set by each test before its command; it answers every dialog that is not a message box.
    std::function<int(QDialog&)> fDialog;
};

// All three files move to dst, where b.png already exists: the replace dialog comes once, for b,
// and Skip leaves both copies of b in place. a is in the preview with an edit, so its move raises
// the save question, answered by the queued Yes.
TEST_F(BrowserFileCommandsTest, MoveWithTheSecondClashSkipped_GridFavoritesAndPreviewFollow) {
    for (const char* name : {"src/a.png", "src/b.png", "src/c.png"}) Picture(name);
    Picture("dst/b.png", 40, 30, qRgb(200, 0, 0));
    const QByteArray clashing = ReadAll(Path("dst/b.png"));
    TFormBrowse& b = Browse(Path("src"));
    Click(b, 0);
    // One undo step marks the preview as changed.
    b.Preview.SaveUndo(); // an edit not yet saved
    // Favourites under src follow their files to dst; the one elsewhere is kept as it is.
    b.FavoritesList = {Path("src/a.png"), Path("src/c.png"), Path("elsewhere.png")};
    b.PopSelectAllClick();

    int replaceShown = 0;
    fDialog = [&](QDialog& d) {
        if (auto* form = qobject_cast<TFormMoveCopy*>(&d)) {
            EXPECT_EQ(form->windowTitle(), "Move files");
            EXPECT_EQ(form->Label1->text(), "Where would you like to move these 3 files ?");
            form->LabeledEdit1->setText(Path("dst"));
            return int(QDialog::Accepted);
        }
        auto* replace = qobject_cast<TFormFileReplace*>(&d);
        EXPECT_TRUE(replace);
        ++replaceShown;
        EXPECT_EQ(replace->FileNameOld->text(), "b.png");
        EXPECT_EQ(replace->FileNameNew->text(), "b.png");
        // The "Old" fields describe the file being moved and the "New" ones the file already in
        // the target, as the sizes show: 20x10 for the source, 40x30 for dst/b.png.
        EXPECT_EQ(replace->SizeOld->text(), "20x10, " + FileSizeText(QFileInfo(Path("src/b.png")).size()));
        EXPECT_EQ(replace->SizeNew->text(), "40x30, " + FileSizeText(clashing.size()));
        // The path is kept to at most 250 pixels wide.
        EXPECT_LE(replace->fontMetrics().horizontalAdvance(replace->PathOld->text()), 250);
        // The second view shows the target's picture, whose corner pixel is the red it was made
        // with.
        EXPECT_EQ(replace->ImageView2->IEBitmap().Image().pixel(0, 0), qRgb(200, 0, 0));
        EXPECT_TRUE(replace->BitBtn2->isEnabled());
        replace->BitBtn4->click(); // Skip
        return int(QDialog::Rejected);
    };
    fBoxAnswers = {QMessageBox::Yes};
    Command(b, "ItemMove");

    EXPECT_EQ(replaceShown, 1);
    // The skipped b.png stays in src, and dst/b.png keeps its own bytes.
    EXPECT_EQ(Files("src"), QStringList{"b.png"});
    EXPECT_EQ(Files("dst"), QStringList({"a.png", "b.png", "c.png"}));
    EXPECT_EQ(ReadAll(Path("dst/b.png")), clashing);
    EXPECT_EQ(GridNames(b), QStringList{"1:b.png"});
    // The preview went with its file; as that file left the grid, the preview moves on to the cell now in
    // its place, once the edit has been saved into the moved file.
    EXPECT_EQ(fMessages, QStringList{"The image, " + Path("dst/a.png") +
                                     " has changed. Do you want to save your changes?"});
    // The saved edit went into the moved file, which still reads as a 20x10 picture.
    EXPECT_EQ(QImage(Path("dst/a.png")).size(), QSize(20, 10));
    // Cell 0 is now b.png, selected and shown with no edit carried over.
    EXPECT_EQ(b.ImageMView1->SelectedImage(), 0);
    EXPECT_EQ(b.Preview.FileName(), Path("src/b.png"));
    EXPECT_EQ(b.Preview.UndoCount(), 0);
    EXPECT_FALSE(b.ImageView1->IEBitmap().IsEmpty());
    EXPECT_EQ(b.FavoritesList, QStringList({Path("dst/a.png"), Path("dst/c.png"), Path("elsewhere.png")}));
    // The history holds the target folder and CRLF, in UTF-8.
    EXPECT_EQ(ReadAll(HistoryFileName()), (Path("dst") + "\r\n").toUtf8());
}

TEST_F(BrowserFileCommandsTest, MoveCancelledAtTheSecondClash_AndTheHistoryOfTargets) {
    for (const char* name : {"src/a.png", "src/b.png", "src/c.png", "dst/b.png", "dst/c.png"}) Picture(name);
    ASSERT_TRUE(QDir(fDir.path()).mkpath("other"));
    ASSERT_TRUE(QDir().mkpath(Paths::DataFolder()));
    // Two entries, one of them a folder that does not exist; it stays listed throughout.
    ASSERT_TRUE(WriteAll(HistoryFileName(), (Path("other") + "\r\n/gone\r\n").toUtf8()));
    TFormBrowse& b = Browse(Path("src"));
    b.PopSelectAllClick();

    // A new folder typed: it goes first; Cancel at the second clash stops the command there.
    fDialog = [&](QDialog& d) {
        if (auto* form = qobject_cast<TFormMoveCopy*>(&d)) {
            // The last target is offered at the start, the history in its order.
            EXPECT_EQ(form->LabeledEdit1->text(), Path("other"));
            // Both history entries are listed, /gone included.
            EXPECT_EQ(form->ListBoxHistory->count(), 2);
            return TypeFolder(Path("dst"))(d);
        }
        // Every replace dialog returns mrCancel: a has moved, then the clash at b stops the
        // command, so b and c stay in src.
        return int(mrCancel);
    };
    Command(b, "ItemMove");
    EXPECT_EQ(Files("src"), QStringList({"b.png", "c.png"}));
    EXPECT_EQ(Files("dst"), QStringList({"a.png", "b.png", "c.png"}));
    EXPECT_EQ(GridNames(b), QStringList({"1:b.png", "2:c.png"}));
    // The new target goes first, the older entries follow in their order.
    EXPECT_EQ(ReadAll(HistoryFileName()), (Path("dst") + "\r\n" + Path("other") + "\r\n/gone\r\n").toUtf8());

    // A folder picked from the history keeps its place.
    b.PopSelectAllClick();
    fDialog = [&](QDialog& d) {
        if (auto* form = qobject_cast<TFormMoveCopy*>(&d)) {
            // Page 1 shows the history list, so the click lands on a visible row; row 1 is
            // "other", after "dst".
            form->PageControl1->setCurrentIndex(1);
            QListWidget* list = form->ListBoxHistory;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(1)).center());
            EXPECT_EQ(form->LabeledEdit1->text(), Path("other"));
            return int(QDialog::Accepted);
        }
        return int(mrCancel);
    };
    Command(b, "ItemCopy");
    // Copying leaves src as it was; b and c are now in other as well.
    EXPECT_EQ(Files("other"), QStringList({"b.png", "c.png"}));
    // Picking an entry from the list does not move it to the front: the file is as after the move.
    EXPECT_EQ(ReadAll(HistoryFileName()), (Path("dst") + "\r\n" + Path("other") + "\r\n/gone\r\n").toUtf8());

    // A history without write permission is left as it is, and nobody is told.
    ASSERT_TRUE(QFile::setPermissions(HistoryFileName(), QFileDevice::ReadOwner));
    const QByteArray before = ReadAll(HistoryFileName());
    ASSERT_TRUE(QDir(fDir.path()).mkpath("third"));
    fDialog = TypeFolder(Path("third"));
    Command(b, "ItemCopy");
    EXPECT_EQ(Files("third"), QStringList({"b.png", "c.png"}));
    EXPECT_EQ(ReadAll(HistoryFileName()), before);
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join('\n').toStdString();
}

TEST_F(BrowserFileCommandsTest, AFolderPickedInTheTreeIsTheTargetAndStaysUnderThePointer) {
    // Forty folders f00 to f39 in a small form, so the tree must scroll to reach f24.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(QDir(fDir.path()).mkdir(QString("f%1").arg(i, 2, 10, QChar('0'))));
    TFormMoveCopy form;
    QFileSystemModel* model = form.DirectoryModel;
    // The model reads folders on its own thread; each one it has read is announced on this one.
    QSet<QString> loaded;
    // directoryLoaded arrives on the GUI thread once a folder's rows are read; the set records
    // which folders have been.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, [&](const QString& path) { loaded << path; });
    form.resize(300, 320); // a tree of a few rows, which scrolls
    form.show();
    QTreeView* tree = form.DirectoryTreeView1;
    // The row follows its folder while the rows around it arrive and are sorted.
    const QPersistentModelIndex row = model->index(Path("f24"));
    ASSERT_TRUE(row.isValid());
    tree->setCurrentIndex(row); // as a click or the arrow keys do
    EXPECT_EQ(form.LabeledEdit1->text(), Path("f24"));
    // Every folder on the way has been read, and the picked one's neighbours are in their places.
    QStringList folders;
    // Collects the temporary folder and each folder above it; the loop stops after adding the
    // root.
    for (QDir up(fDir.path());; up.cdUp()) {
        folders << up.absolutePath();
        if (up.isRoot()) break;
    }
    // Waits until every folder on the way is read and f24's parent holds all 40 rows, with f24
    // sorted into row 24; the persistent index has followed its folder through the inserts.
    ASSERT_TRUE(WaitForEvent([&] {
        for (const QString& folder : folders)
            if (!loaded.contains(folder)) return false;
        return model->rowCount(row.parent()) == 40 && row.row() == 24;
    })) << "read: "
        << QStringList(loaded.values()).join(", ").toStdString();
    // Scrolled so the row is at the top; a value above 0 proves the tree really scrolled.
    tree->scrollTo(row, QAbstractItemView::PositionAtTop);
    ASSERT_EQ(tree->visualRect(row).top(), 0);
    const int scrolled = tree->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    EXPECT_EQ(form.LabeledEdit1->text(), Path("f24"));
    // A folder above it read again (other programs write there all the time) leaves the picked row where
    // the user left it, chosen.
    emit model->directoryLoaded(fDir.path());
    QCoreApplication::processEvents();
    EXPECT_EQ(tree->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(model->filePath(tree->currentIndex()), Path("f24"));
    EXPECT_EQ(form.LabeledEdit1->text(), Path("f24"));
}

TEST_F(BrowserFileCommandsTest, AnEmptyRelativeOrMissingTargetFolderIsRefusedAndNothingHappens) {
    Picture("src/a.png");
    TFormBrowse& b = Browse(Path("src"));
    // An empty text, a relative name and a folder that does not exist are each refused on OK: the
    // form stays open, one message box comes, nothing moves, no history is written and no "dst"
    // folder appears.
    for (const QString& folder : {QString(), QString("dst"), Path("missing")}) {
        fMessages.clear();
        bool stayedOpen = false;
        fDialog = [&](QDialog& d) {
            auto* form = qobject_cast<TFormMoveCopy*>(&d);
            form->LabeledEdit1->setText(folder);
            // Pressed inside the hook, so isVisible right after tells whether OK closed the form.
            form->BtnOk->click();
            stayedOpen = form->isVisible();
            return int(QDialog::Rejected);
        };
        Command(b, "ItemMove");
        EXPECT_TRUE(stayedOpen) << folder.toStdString();
        EXPECT_EQ(fMessages.size(), 1) << folder.toStdString();
        EXPECT_EQ(Files("src"), QStringList{"a.png"});
        EXPECT_EQ(GridNames(b), QStringList{"1:a.png"});
    }
    EXPECT_FALSE(QFile::exists(HistoryFileName()));
    EXPECT_FALSE(QFile::exists(Path("dst")));
}

TEST_F(BrowserFileCommandsTest, CopyThroughEachButtonOfTheReplaceDialog) {
    // Two clashes, a.png and b.png, copied with each button of the replace dialog: OK replaces one
    // at a time, All answers both at once, Skip leaves each target, Cancel and the close box end
    // the command at the first clash, and Rename to copies under a new name.
    struct TCase {
        const char* name;
        std::function<void(TFormFileReplace&)> press;
        int shown;         // how often the dialog was shown for the two clashes
        bool overwritten;  // both targets hold the sources now
        QStringList extra; // new files in the target folder
    };
    const TCase cases[] = {
        {"OK", [](TFormFileReplace& r) { r.BitBtn2->click(); }, 2, true, {}},
        {"All", [](TFormFileReplace& r) { r.BitBtn3->click(); }, 1, true, {}},
        {"Skip", [](TFormFileReplace& r) { r.BitBtn4->click(); }, 2, false, {}},
        {"Cancel", [](TFormFileReplace& r) { r.BitBtn5->click(); }, 1, false, {}},
        {"close box", [](TFormFileReplace& r) { r.close(); }, 1, false, {}},
        {"Rename to",
         [this](TFormFileReplace& r) {
             // A taken name is refused in the dialog, which stays with the name for correcting.
             r.Edit1->setText("b.png");
             r.BitBtn1->click();
             EXPECT_TRUE(r.isVisible());
             EXPECT_EQ(fMessages.size(), 1);
             fMessages.clear();
             // FileNameOld holds the source's name, a.png then b.png, giving new-a.png and
             // new-b.png.
             r.Edit1->setText("new-" + r.FileNameOld->text());
             r.BitBtn1->click();
         },
         2,
         false,
         {"new-a.png", "new-b.png"}},
    };
    for (const TCase& c : cases) {
        // Each case starts from a fresh target folder with the same two red pictures.
        QDir(Path("dst")).removeRecursively();
        Picture("src/a.png", 20, 10, qRgb(0, 200, 0));
        Picture("src/b.png", 20, 10, qRgb(0, 0, 200));
        Picture("dst/a.png", 30, 30, qRgb(200, 0, 0));
        Picture("dst/b.png", 30, 30, qRgb(200, 0, 0));
        // dst/b.png is made just like dst/a.png, so this one copy stands for both targets in the
        // check below.
        const QByteArray old = ReadAll(Path("dst/a.png"));
        TFormBrowse& b = Browse(Path("src"));
        b.PopSelectAllClick();
        int shown = 0;
        fDialog = [&](QDialog& d) {
            if (qobject_cast<TFormMoveCopy*>(&d)) return TypeFolder(Path("dst"))(d);
            auto* replace = qobject_cast<TFormFileReplace*>(&d);
            ++shown;
            c.press(*replace);
            // Every press returns Rejected, so the results differ only by the button pressed, and
            // each press must have closed the dialog.
            EXPECT_FALSE(replace->isVisible()) << c.name;
            return int(QDialog::Rejected);
        };
        Command(b, "ItemCopy");
        EXPECT_EQ(shown, c.shown) << c.name;
        for (const char* name : {"a.png", "b.png"}) {
            EXPECT_EQ(ReadAll(Path(QString("dst/") + name)),
                      c.overwritten ? ReadAll(Path(QString("src/") + name)) : old)
                << c.name << " " << name;
        }
        EXPECT_EQ(Files("dst"), (QStringList{"a.png", "b.png"} + c.extra)) << c.name;
        for (const QString& extra : c.extra)
            EXPECT_EQ(ReadAll(Path("dst/" + extra)), ReadAll(Path("src/" + extra.mid(4)))) << c.name;
        EXPECT_EQ(Files("src"), QStringList({"a.png", "b.png"})) << c.name;
        EXPECT_TRUE(fMessages.isEmpty()) << c.name << fMessages.join('\n').toStdString();
    }
}

// The renamed file stays in the preview with its edit and in the favourites under its new name;
// then a taken name, one with "../" and an empty one are each refused with one message naming the
// file.
TEST_F(BrowserFileCommandsTest, RenameIsFollowedByPreviewAndFavorites_ATakenNameIsRefused) {
    Picture("src/a.png");
    Picture("src/b.png");
    TFormBrowse& b = Browse(Path("src"));
    Click(b, 0);
    b.Preview.SaveUndo();
    b.FavoritesList = {Path("src/a.png")};
    fDialog = [&](QDialog& d) {
        auto* form = qobject_cast<TFormRename*>(&d);
        EXPECT_EQ(form->EditOldName->text(), "a.png");
        EXPECT_TRUE(form->EditOldName->isReadOnly());
        EXPECT_EQ(form->EditNewName->text(), "a.png");
        form->EditNewName->setText("c.png");
        return int(QDialog::Accepted);
    };
    Command(b, "ItemRename");
    EXPECT_EQ(Files("src"), QStringList({"b.png", "c.png"}));
    EXPECT_EQ(GridNames(b), QStringList({"1:b.png", "2:c.png"}));
    EXPECT_EQ(b.Preview.FileName(), Path("src/c.png"));
    EXPECT_EQ(b.Preview.UndoCount(), 1);
    EXPECT_EQ(b.FavoritesList, QStringList{Path("src/c.png")});
    EXPECT_TRUE(fMessages.isEmpty());

    const QByteArray before = ReadAll(Path("src/c.png"));
    // Index 0 is now b.png, so every refusal below names src/b.png.
    b.ImageMView1->SetSelectedImage(0);
    for (const QString& name : {QString("c.png"), QString("../b.png"), QString()}) {
        fMessages.clear();
        fDialog = [&](QDialog& d) {
            qobject_cast<TFormRename*>(&d)->EditNewName->setText(name);
            return int(QDialog::Accepted);
        };
        Command(b, "ItemRename");
        ASSERT_EQ(fMessages.size(), 1) << name.toStdString();
        EXPECT_TRUE(fMessages[0].contains(Path("src/b.png"))) << fMessages[0].toStdString();
    }
    EXPECT_EQ(Files("src"), QStringList({"b.png", "c.png"}));
    EXPECT_EQ(ReadAll(Path("src/c.png")), before);
}

TEST_F(BrowserFileCommandsTest,
       DeleteNamesTheSelectedFilesInTheUsersLanguage_ThePreviewMovesOnToTheCellInItsPlace) {
    // The language file is UTF-16 with a byte order mark, written to the program folder under a
    // name with the process id, and removed at the end.
    const QString language = QString("FileCommands%1.lng").arg(QCoreApplication::applicationPid());
    const QString text =
        "[Messages]\r\nAre you sure you want to delete=Wirklich l\u00F6schen\r\nthe file=die Datei\r\n"
        "these=diese\r\nfiles=Dateien\r\n";
    // FF FE marks little-endian UTF-16; the text's code units follow as they lie in memory.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    ASSERT_TRUE(WriteAll(Paths::ProgramFolder() + language, bytes));
    Settings.Language = language;
    for (const char* name : {"src/a.png", "src/b.png", "src/c.png"}) Picture(name);
    TFormBrowse& b = Browse(Path("src"));
    // a selected, b clicked last but no longer selected.
    Click(b, 0);
    Click(b, 1, Qt::ControlModifier);
    Click(b, 1, Qt::ControlModifier);
    ASSERT_EQ(b.ImageMView1->SelectedImage(), 1);
    Command(b, "ItemDelete"); // answered No
    EXPECT_EQ(fMessages, QStringList{"Wirklich l\u00F6schen die Datei, " + Path("src/a.png") + " ?"});
    EXPECT_EQ(Files("src"), QStringList({"a.png", "b.png", "c.png"}));

    // A third Ctrl-click selects b again, now shown in the preview, which then gets an edit.
    Click(b, 1, Qt::ControlModifier);
    ASSERT_EQ(b.Preview.FileName(), Path("src/b.png"));
    b.Preview.SaveUndo();
    fMessages.clear();
    fBoxAnswers = {QMessageBox::Yes};
    Command(b, "ItemDelete");
    EXPECT_EQ(fMessages, QStringList{"Wirklich l\u00F6schen diese 2 Dateien ?"});
    EXPECT_EQ(Files("src"), QStringList{"c.png"});
    EXPECT_EQ(GridNames(b), QStringList{"1:c.png"});
    // The deleted picture's edit is gone with it; the cell now in its place is selected and shown.
    EXPECT_EQ(b.ImageMView1->SelectedImage(), 0);
    EXPECT_EQ(b.Preview.FileName(), Path("src/c.png"));
    EXPECT_EQ(b.Preview.UndoCount(), 0);
    EXPECT_FALSE(b.ImageView1->IEBitmap().IsEmpty());
    // The status bar is redone for c: zoom, the selection count and the file's description.
    EXPECT_EQ(b.StatusPanel0->text(), QString("Zoom: %1%").arg(int(b.ImageView1->Zoom())));
    EXPECT_EQ(b.StatusPanel1->text(), "Selected: 1 of 1");
    EXPECT_TRUE(b.StatusPanel2->text().startsWith(Path("src/c.png")));

    // A file gone before the command reaches it is named with the reason.
    Settings.Language.clear();
    ASSERT_TRUE(QFile::remove(Path("src/c.png")));
    fMessages.clear();
    fBoxAnswers = {QMessageBox::Yes};
    Command(b, "ItemDelete");
    ASSERT_EQ(fMessages.size(), 2);
    EXPECT_TRUE(fMessages[1].contains(Path("src/c.png") + ": No such file or directory"))
        << fMessages[1].toStdString();
    // Nothing is left to select, and nothing is shown.
    EXPECT_TRUE(GridNames(b).isEmpty());
    EXPECT_TRUE(b.Preview.FileName().isEmpty());
    EXPECT_TRUE(b.ImageView1->IEBitmap().IsEmpty());
    // With the grid empty, Delete is disabled.
    EXPECT_FALSE(b.findChild<QAction*>("ItemDelete")->isEnabled());
    QFile::remove(Paths::ProgramFolder() + language);
}

TEST_F(BrowserFileCommandsTest, AfterARenameAMoveOrADeleteTheSelectedCellIsThePictureShown) {
    for (const char* name : {"src/a.png", "src/b.png", "src/c.png", "src/d.png", "src/e.png"}) Picture(name);
    ASSERT_TRUE(QDir(fDir.path()).mkpath("dst"));
    TFormBrowse& b = Browse(Path("src"));
    // The selected cell's bottom text, or empty when no cell is selected.
    auto selectedName = [&] {
        const int i = b.ImageMView1->SelectedImage();
        return i < 0 ? QString() : b.ImageMView1->ImageBottomText(i);
    };
    auto deleteSelected = [&] {
        fMessages.clear();
        fBoxAnswers = {QMessageBox::Yes};
        Command(b, "ItemDelete");
    };

    // Renamed: the new name is selected, and a Delete then takes the picture shown.
    Click(b, 2);
    fDialog = [&](QDialog& d) {
        qobject_cast<TFormRename*>(&d)->EditNewName->setText("z.png");
        return int(QDialog::Accepted);
    };
    Command(b, "ItemRename");
    EXPECT_EQ(GridNames(b), QStringList({"1:a.png", "2:b.png", "3:d.png", "4:e.png", "5:z.png"}));
    EXPECT_EQ(selectedName(), "z.png");
    // Only the renamed cell is selected, so Delete takes that one picture.
    EXPECT_EQ(b.ImageMView1->MultiSelectedImagesCount(), 1);
    EXPECT_EQ(b.Preview.FileName(), Path("src/z.png"));
    EXPECT_EQ(b.StatusPanel1->text(), "Selected: 1 of 5");
    deleteSelected();
    EXPECT_EQ(fMessages,
              QStringList{"Are you sure you want to delete the file, " + Path("src/z.png") + " ?"});
    EXPECT_EQ(Files("src"), QStringList({"a.png", "b.png", "d.png", "e.png"}));
    // Deleted: the cell now at its place, the last one here, is selected and shown.
    EXPECT_EQ(selectedName(), "e.png");
    EXPECT_EQ(b.Preview.FileName(), Path("src/e.png"));

    // Moved away: the cell now at its place is selected, shown and described in the status bar.
    Click(b, 1);
    fDialog = TypeFolder(Path("dst"));
    Command(b, "ItemMove");
    EXPECT_EQ(Files("dst"), QStringList{"b.png"});
    EXPECT_EQ(GridNames(b), QStringList({"1:a.png", "2:d.png", "3:e.png"}));
    EXPECT_EQ(selectedName(), "d.png");
    EXPECT_EQ(b.Preview.FileName(), Path("src/d.png"));
    EXPECT_TRUE(b.StatusPanel2->text().startsWith(Path("src/d.png") + " ("))
        << b.StatusPanel2->text().toStdString();
    EXPECT_EQ(b.StatusPanel1->text(), "Selected: 1 of 3");
    // The preview's index is the selected cell's, 1.
    EXPECT_EQ(b.PreviewImageIndex, 1);
    deleteSelected();
    EXPECT_EQ(Files("src"), QStringList({"a.png", "e.png"}));

    // An edited picture moved away: the question about its edit comes first. Cancel keeps it in the
    // preview, and then no cell is selected, so that no command acts on a picture that is not shown.
    Click(b, 0);
    b.Preview.SaveUndo();
    fDialog = TypeFolder(Path("dst"));
    fBoxAnswers = {QMessageBox::Cancel};
    fMessages.clear();
    Command(b, "ItemMove");
    EXPECT_EQ(GridNames(b), QStringList{"1:e.png"});
    EXPECT_EQ(fMessages, QStringList{"The image, " + Path("dst/a.png") +
                                     " has changed. Do you want to save your changes?"});
    EXPECT_EQ(b.Preview.FileName(), Path("dst/a.png"));
    EXPECT_EQ(b.Preview.UndoCount(), 1);
    // No cell is selected while the preview still shows the moved file.
    EXPECT_EQ(b.ImageMView1->SelectedImage(), -1);
    EXPECT_EQ(b.ImageMView1->MultiSelectedImagesCount(), 0);
    EXPECT_FALSE(b.findChild<QAction*>("ItemDelete")->isEnabled());
}

TEST_F(BrowserFileCommandsTest, EmailHandsTheSelectionToXdgEmail_AMissingOrFailingOneIsTold) {
    // A stand-in xdg-email first on the search path, which writes down its arguments.
    QTemporaryDir bin;
    const QString log = bin.filePath("arguments");
    ASSERT_TRUE(
        WriteAll(bin.filePath("xdg-email"),
                 "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$QV_MAIL_LOG.part\"\n"
                 "mv \"$QV_MAIL_LOG.part\" \"$QV_MAIL_LOG\"\nexit ${QV_MAIL_EXIT:-0}\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(bin.filePath("xdg-email")).constData(), 0755), 0);
    const QByteArray path = qgetenv("PATH");
    // Put first on PATH for this process and the programs it starts.
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
    qputenv("QV_MAIL_LOG", QFile::encodeName(log));
    // Waits for the log, reads its lines and removes it, so the next call waits for a new one.
    auto mailed = [&] {
        EXPECT_TRUE(WaitForEvent([&] { return QFile::exists(log); }));
        const QStringList lines = QString::fromUtf8(ReadAll(log)).split('\n', Qt::SkipEmptyParts);
        QFile::remove(log);
        return lines;
    };

    // Made out of order; the grid lists them by name, with ü after the plain letters.
    for (const char* name : {"m/d.png", "m/b.png", "m/a.png", "m/c.png", "m/\u00FCber.png"}) Picture(name);
    TFormBrowse& b = Browse(Path("m"));
    ASSERT_EQ(GridNames(b), QStringList({"1:a.png", "2:b.png", "3:c.png", "4:d.png", "5:\u00FCber.png"}));
    Click(b, 0);
    Command(b, "ItemEmail");
    // One file: its name is the subject.
    EXPECT_EQ(mailed(), QStringList({"--subject", "a.png", "--attach", Path("m/a.png")}));
    for (int i : {1, 2, 3}) Click(b, i, Qt::ControlModifier);
    Command(b, "ItemEmail");
    // Several files: the subject counts them and the attachments follow grid order.
    EXPECT_EQ(mailed(),
              QStringList({"--subject", "4 Files", "--attach", Path("m/a.png"), "--attach", Path("m/b.png"),
                           "--attach", Path("m/c.png"), "--attach", Path("m/d.png")}));
    Click(b, 4);
    Command(b, "ItemEmail");
    // A name outside ASCII puts --utf8 first.
    EXPECT_EQ(mailed(),
              QStringList({"--utf8", "--subject", "\u00FCber.png", "--attach", Path("m/\u00FCber.png")}));
    EXPECT_TRUE(fMessages.isEmpty());

    // A failing exit is reported later, hence the wait, with its exit code in the message.
    qputenv("QV_MAIL_EXIT", "3");
    Command(b, "ItemEmail");
    EXPECT_TRUE(WaitForEvent([&] { return !fMessages.isEmpty(); }));
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].contains("exit code 3")) << fMessages[0].toStdString();
    qunsetenv("QV_MAIL_EXIT");

    fMessages.clear();
    // With PATH pointing at a folder that does not exist the program is not found; the message is
    // already there when the command returns, and PATH is restored at once.
    qputenv("PATH", QFile::encodeName(bin.filePath("nothing-here")));
    Command(b, "ItemEmail");
    qputenv("PATH", path);
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].contains("xdg-email is not installed")) << fMessages[0].toStdString();
    qunsetenv("QV_MAIL_LOG");
}

TEST_F(BrowserFileCommandsTest, InformationDescribesThePictureFile_AVanishedOneIsNamed) {
    // A 300-dpi JPEG with a fixed modification time, the 16-colour 4-bit PNG and an RGBA PNG; the
    // first is checked field by field, the others by their colour text.
    QImage photo(640, 480, QImage::Format_RGB32);
    photo.fill(qRgb(30, 60, 90));
    // 300 dots per inch as dots per metre: 300 / 0.0254 rounds to 11811.
    photo.setDotsPerMeterX(qRound(300 / 0.0254));
    photo.setDotsPerMeterY(qRound(300 / 0.0254));
    ASSERT_TRUE(QDir(fDir.path()).mkdir("i"));
    ASSERT_TRUE(photo.save(Path("i/a.jpg")));
    ASSERT_TRUE(WriteAll(Path("i/b.png"), FourBitPalettePng(16, 16)));
    QImage rgba(8, 8, QImage::Format_ARGB32);
    rgba.fill(qRgba(1, 2, 3, 100));
    ASSERT_TRUE(rgba.save(Path("i/c.png")));
    const QDateTime midnight(QDate(2020, 2, 29), QTime(0, 0));
    // Access and modification time are both set to that local midnight, in whole seconds.
    const struct timespec times[2] = {{midnight.toSecsSinceEpoch(), 0}, {midnight.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Path("i/a.jpg")).constData(), times, 0), 0);

    TFormBrowse& b = Browse(Path("i"));
    QStringList shown;
    fDialog = [&](QDialog& d) {
        auto* info = qobject_cast<TFormInfo*>(&d);
        // The eight fields in dialog order: name, folder, type, size in pixels, dpi, colours, file
        // size and date.
        shown = QStringList{info->TextImageName1->text(), info->TextLocation1->text(),
                            info->TextType1->text(),      info->TextImageSize1->text(),
                            info->TextDPI1->text(),       info->TextNoColors1->text(),
                            info->TextFileSize1->text(),  info->TextFileDate1->text()};
        return int(QDialog::Accepted);
    };
    Click(b, 0);
    Command(b, "ItemInfo");
    EXPECT_EQ(shown, QStringList({"a.jpg", Path("i"), "JPEG", "640 x 480 pixel", "300 x 300 dpi",
                                  "16.7M (24bits/pixel)", FileSizeText(QFileInfo(Path("i/a.jpg")).size()),
                                  ShortDateText(midnight)}));
    Click(b, 1);
    Command(b, "ItemInfo");
    EXPECT_EQ(shown.value(5), "16 (4bits/pixel)");
    Click(b, 2);
    Command(b, "ItemInfo");
    EXPECT_EQ(shown.value(5), "Unknown (32bits/pixel)");

    shown.clear();
    // c.png is still selected but gone: no dialog opens, and the one message names the file.
    ASSERT_TRUE(QFile::remove(Path("i/c.png")));
    Command(b, "ItemInfo");
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].contains(Path("i/c.png"))) << fMessages[0].toStdString();
}

} // namespace
