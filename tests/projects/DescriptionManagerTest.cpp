// The description manager driven through its controls: what can be saved, what is written, the preview's
// zoom, and the main window's "Description" command from the slide on screen to its caption bar; and the
// About box.
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EventWait.h"
#include "TestFiles.h"
#include "TestTiff.h"
#include "platform/core/Application.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/image/CaptionFixtures.h"
#include "platform/image/TImageCaptions.h"
#include "projects/FilePanel.h"
#include "projects/UnitAbout.h"
#include "projects/UnitDescription.h"
#include "show/LangChanger.h"
#include "show/SettingsStore.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "viewer/MainWindowFixture.h"
#include "viewer/Unit1.h"
#include "viewer/UnitOptions.h"
#include "widgets/TImageView.h"
#include "widgets/WindowModes.h"

using namespace CaptionFixture;

namespace {

// Each test gets default global Settings and a fresh temporary folder, which is removed with its
// contents when the fixture is destroyed; exception messages sent to the application's sink are
// collected in fErrors.
class DescriptionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings is global, so it is reset here to keep values changed by an earlier test out of
        // this one.
        Settings = TSettings();
        // The sink captures this fixture, so TearDown must clear it before the fixture goes away.
        TApplication::SetExceptionSink([this](const QString& m) { fErrors << m; });
    }
    void TearDown() override { TApplication::SetExceptionSink(nullptr); }
    // A failed write records a non-fatal failure but still returns the path, so the test goes on
    // and fails at its own checks.
    QString Write(const QString& name, const QByteArray& data) {
        const QString path = fDir.filePath(name);
        EXPECT_TRUE(WriteAll(path, data));
        return path;
    }
    QTemporaryDir fDir;
    QStringList fErrors;
};

TEST_F(DescriptionManagerTest, JpegShowsAndSaves_TheStoredTextComesBack) {
    const QString photo =
        Write("photo.jpg", JpegWithIptc(IptcRecord(2, 120, "Old caption"), PlainJpeg(64, 48)));
    // An empty file beside the photo gives the folder list more than one entry, while the form is
    // still asked to open at photo.jpg.
    Write("other.png", QByteArray());
    TFormDescription form;
    // Naming a file selects it, and the global DescriptionFileName follows the selection to that
    // file's full path.
    form.ShowFolder(fDir.path(), "photo.jpg");
    EXPECT_EQ(DescriptionFileName, photo);
    EXPECT_EQ(form.Edit1->text(), "Old caption");
    EXPECT_TRUE(form.BitBtnSave->isEnabled());
    EXPECT_EQ(form.ImageView1->IEBitmap().Width(), 64);

    // Leading and trailing blanks and the CRLF break go in; the checks below expect them stored as
    // "Harbour at dawn", with the ends trimmed and the line break turned into one space.
    form.Edit1->setText("  Harbour\r\nat dawn  ");
    QStringList saved;
    // OnSaved gets the path once for each successful save, so one click must leave exactly one
    // entry.
    form.OnSaved = [&](const QString& path) { saved << path; };
    form.BitBtnSave->click();
    EXPECT_EQ(TImageCaptions::ReadFileCaption(photo), "Harbour at dawn");
    EXPECT_EQ(form.Edit1->text(), "Harbour at dawn"); // as the file holds it
    EXPECT_EQ(DescriptionText, "Harbour at dawn");
    EXPECT_EQ(saved, QStringList{photo});
    // result() keeps its starting value of 0, because the Save button neither accepts nor rejects
    // the dialog.
    EXPECT_EQ(form.result(), 0); // saving does not close the dialog
}

// Both files decode as PNG, and one of them carries a .jpg name. Save stays off for both, so the
// check goes by the file's contents and not by its extension.
TEST_F(DescriptionManagerTest, SaveStaysDisabled_ForWhatCannotHoldADescription) {
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::green);
    ASSERT_TRUE(png.save(fDir.filePath("plain.png")));
    ASSERT_TRUE(png.save(fDir.filePath("really-png.jpg"), "PNG"));
    Write("gone.jpg", PlainJpeg());
    TFormDescription form;
    // Opening the folder once without a name fills the file list; each pass of the loop then
    // selects one file.
    form.ShowFolder(fDir.path());
    for (const char* name : {"plain.png", "really-png.jpg"}) {
        form.ShowFolder(fDir.path(), name);
        EXPECT_EQ(DescriptionFileName, fDir.filePath(name)) << name;
        // The preview still shows a picture that cannot hold a description; only saving is
        // refused.
        EXPECT_FALSE(form.ImageView1->IEBitmap().IsEmpty()) << name;
        EXPECT_FALSE(form.BitBtnSave->isEnabled()) << name;
        EXPECT_EQ(form.Edit1->text(), "") << name;
    }
    // A listed file that has become a folder.
    QFile::remove(fDir.filePath("gone.jpg"));
    // The list was filled while gone.jpg was still a file, so its entry remains after the file is
    // replaced by a folder of the same name.
    QDir(fDir.path()).mkdir("gone.jpg");
    // Selecting the entry directly runs the form's selection handling rather than ShowFolder; the
    // checks below expect it to clear the file name and the preview.
    form.FileListBox1->setCurrentItem(form.FileListBox1->findItems("gone.jpg", Qt::MatchExactly).first());
    EXPECT_FALSE(form.BitBtnSave->isEnabled());
    EXPECT_TRUE(DescriptionFileName.isEmpty());
    EXPECT_TRUE(form.ImageView1->IEBitmap().IsEmpty());
}

// Also as root, whom the system lets write anything: a file or folder without write permission is read-only.
TEST_F(DescriptionManagerTest, ReadOnlyFileOrFolder_SaveDisabled) {
    // The file is made read-only with mode 0444. The folder "closed" gets a writable photo first,
    // and only then loses its own write permission.
    const QString locked = Write("locked.jpg", PlainJpeg());
    ::chmod(QFile::encodeName(locked).constData(), 0444);
    QDir(fDir.path()).mkdir("closed");
    Write("closed/photo.jpg", PlainJpeg());
    TFormDescription form;
    form.ShowFolder(fDir.path(), "locked.jpg");
    EXPECT_EQ(DescriptionFileName, locked);
    EXPECT_FALSE(form.BitBtnSave->isEnabled());
    ::chmod(QFile::encodeName(fDir.filePath("closed")).constData(), 0555);
    // Here the file itself stays writable, yet Save is still disabled, because its folder is
    // read-only.
    form.ShowFolder(fDir.filePath("closed"), "photo.jpg");
    // After this check the folder gets mode 0755 back, so that the temporary folder can delete
    // what it holds.
    EXPECT_FALSE(form.BitBtnSave->isEnabled());
    ::chmod(QFile::encodeName(fDir.filePath("closed")).constData(), 0755);
}

// Each button gets a fresh form, and the file must stay byte for byte as written.
TEST_F(DescriptionManagerTest, OkAndCancelWriteNothing_AFailedSaveSaysWhy) {
    const QByteArray data = JpegWithIptc(IptcRecord(2, 120, "Kept"));
    const QString photo = Write("photo.jpg", data);
    for (const char* button : {"ok", "cancel"}) {
        TFormDescription form;
        form.ShowFolder(fDir.path(), "photo.jpg");
        form.Edit1->setText("Never written");
        (QString(button) == "ok" ? form.BitBtn1 : form.BitBtnCancel)->click();
        // OK accepts and Cancel rejects; neither writes the edited text to the file.
        EXPECT_EQ(form.result(), QString(button) == "ok" ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(ReadAll(photo), data) << button;
    }
    // The picture decodes, but its IPTC block does not add up: refused, and the user hears why.
    const QByteArray damaged = JpegWithIptc(IptcRecord(2, 120, "Caption") + "garbage");
    // A valid record followed by trailing bytes: the picture still decodes, so the file is listed
    // as one that can be saved.
    const QString bad = Write("bad.jpg", damaged);
    TFormDescription form;
    QStringList messages;
    // MessageHook receives the message text in place of a message box, so the test can read it.
    form.MessageHook = [&](const QString& text) { messages << text; };
    form.ShowFolder(fDir.path(), "bad.jpg");
    ASSERT_TRUE(form.BitBtnSave->isEnabled());
    form.Edit1->setText("New");
    form.BitBtnSave->click();
    // The failed save produces exactly one message, which names the file and IPTC.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The description could not be saved.\n\n"))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(bad));
    EXPECT_TRUE(messages[0].contains("IPTC"));
    // A refused save leaves the file's bytes untouched.
    EXPECT_EQ(ReadAll(bad), damaged);
    EXPECT_EQ(form.Edit1->text(), "New"); // the text stays for another try
}

// The form must be shown and exposed, because QTest mouse events need a visible widget.
TEST_F(DescriptionManagerTest, Preview_ClicksZoomAndAFolderOpensWithOneClick) {
    Write("photo.jpg", PlainJpeg(400, 300));
    QDir(fDir.path()).mkdir("sub");
    Write("sub/inner.jpg", PlainJpeg());
    TFormDescription form;
    form.resize(900, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, kEventWaitMs));
    form.ShowFolder(fDir.path(), "photo.jpg");
    TImageView* view = form.ImageView1;
    // The zoom right after loading is the fitted baseline for the clicks below.
    const double fitted = view->Zoom();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    // A left click multiplies the zoom by the square root of 2, and a right click divides it back.
    // For example, a fitted 0.5 goes to about 0.707, then returns to 0.5.
    EXPECT_NEAR(view->Zoom(), fitted * std::sqrt(2.0), 0.01);
    QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
    EXPECT_NEAR(view->Zoom(), fitted, 0.01);
    // A drag moves the picture and zooms nothing.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    // Two left clicks from the fitted zoom give twice the fitted value. The drag below must leave
    // that value exactly unchanged.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    const double zoomed = view->Zoom();
    // A press, a move of 40 by 30 pixels and a release form a drag, and the release must not count
    // as a click.
    QTest::mousePress(view, Qt::LeftButton, {}, view->rect().center());
    QTest::mouseMove(view, view->rect().center() + QPoint(40, 30));
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->rect().center() + QPoint(40, 30));
    EXPECT_EQ(view->Zoom(), zoomed);

    QListWidgetItem* sub = nullptr;
    for (int i = 0; i < form.DirectoryListBox1->count(); ++i)
        if (form.DirectoryListBox1->item(i)->text().trimmed() == "sub") sub = form.DirectoryListBox1->item(i);
    ASSERT_NE(sub, nullptr);
    const QRect at = form.DirectoryListBox1->visualItemRect(sub);
    // One click on the item's rectangle inside the viewport is enough to open that folder.
    QTest::mouseClick(form.DirectoryListBox1->viewport(), Qt::LeftButton, {}, at.center());
    // Directory() ends with a slash, and the new listing holds only inner.jpg.
    EXPECT_EQ(form.FileListBox1->Directory(), fDir.filePath("sub") + "/");
    EXPECT_EQ(form.FileListBox1->count(), 1);
}

// The main window's command, from the slide on screen to its caption bar.
class DescriptionCommandTest : public MainWindowFixture {
protected:
    // The names img1.png to img3.png are removed from fDir, and captions are turned on with
    // transitions off, before any test writes its own files.
    void SetUp() override {
        MainWindowFixture::SetUp();
        for (int i = 1; i <= 3; ++i) QFile::remove(fDir.filePath(QString("img%1.png").arg(i)));
        StoreOption("Show Caption", "1");
        StoreOption("Caption Selection", "1");
        StoreOption("Enable Transition", "0");
    }
    QString Write(const QString& name, const QByteArray& data) {
        const QString path = fDir.filePath(name);
        EXPECT_TRUE(WriteAll(path, data));
        return path;
    }
    // Runs the command; inside sees the dialog as it opened and uses it, then OK closes it.
    void RunCommand(const std::function<void(TFormDescription&)>& inside) {
        // seen counts the dialogs the hook receives; the command must open exactly one.
        int seen = 0;
        // The hook runs in place of the dialog's modal loop. It returns Accepted as if OK had been
        // pressed, without any click.
        SetModalDialogHook([&](QDialog& dialog) {
            auto* form = dynamic_cast<TFormDescription*>(&dialog);
            EXPECT_NE(form, nullptr);
            // While the dialog is open, the global FormDescription points at it; once the command
            // returns, it is reset to nullptr.
            EXPECT_EQ(FormDescription, form);
            if (form) inside(*form);
            ++seen;
            return QDialog::Accepted;
        });
        fMain->ButtonDescriptionClick();
        // The hook is cleared so that later dialogs open as usual.
        SetModalDialogHook(nullptr);
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(FormDescription, nullptr);
    }
};

TEST_F(DescriptionCommandTest, OpensOnTheSlideAndTheCaptionBarFollows) {
    const QString jpeg = Write("a.jpg", JpegWithIptc(IptcRecord(2, 120, "First"), PlainJpeg(40, 30)));
    const QString tiff = fDir.filePath("b.tif");
    // A three-page TIFF with the description "Pages" follows the JPEG, and it becomes the next
    // slide.
    ASSERT_TRUE(WriteTestTiff(tiff, {.pages = 3, .description = "Pages"}));
    Start({fDir.path()});
    ASSERT_EQ(CurrentSlidePath, jpeg);
    EXPECT_EQ(fMain->LabelCaption->text(), "First");
    // copy() takes the pixels shown now, so the later decode can be compared with them.
    const QImage jpegPixels = fMain->ImageView1->IEBitmap().Image().copy();

    RunCommand([&](TFormDescription& form) {
        EXPECT_EQ(form.DirectoryListBox1->Directory(), fDir.path() + "/");
        EXPECT_EQ(form.FileListBox1->FileName(), jpeg);
        EXPECT_EQ(form.Edit1->text(), "First");
        // The text contains non-ASCII letters, which must come back unchanged both from the file
        // and in the caption bar.
        form.Edit1->setText(QString::fromUtf8("Été à Köln"));
        form.BitBtnSave->click();
    });
    EXPECT_EQ(fMain->LabelCaption->text(), QString::fromUtf8("Été à Köln"));
    EXPECT_EQ(TImageCaptions::ReadFileCaption(jpeg), QString::fromUtf8("Été à Köln"));

    // ButtonRightClick moves the show to the next slide, the TIFF.
    fMain->ButtonRightClick();
    ASSERT_EQ(CurrentSlidePath, tiff);
    EXPECT_EQ(fMain->LabelCaption->text(), "Pages");
    RunCommand([&](TFormDescription& form) {
        EXPECT_EQ(form.FileListBox1->FileName(), tiff);
        form.Edit1->setText("Three pages");
        form.BitBtnSave->click();
    });
    EXPECT_EQ(fMain->LabelCaption->text(), "Three pages");
    EXPECT_EQ(TImageCaptions::ReadFileCaption(tiff), "Three pages");
    // The JPEG's pixels decode as before.
    TImageIO io;
    // The JPEG is decoded again from disk, and its pixels must equal those shown before the
    // caption was written.
    TIEBitmap again;
    ASSERT_TRUE(io.LoadFromFile(jpeg, again, nullptr));
    EXPECT_EQ(again.Image(), jpegPixels);
}

TEST_F(DescriptionCommandTest, TheSlideTimerGetsItsStateBack) {
    Write("a.jpg", PlainJpeg());
    Write("b.jpg", PlainJpeg());
    Start({fDir.path()});
    // After Start the show is stopped; the command must leave it stopped and on slide 0.
    ASSERT_FALSE(fMain->Timer1->isActive());
    RunCommand([&](TFormDescription&) { EXPECT_FALSE(fMain->Timer1->isActive()); });
    EXPECT_FALSE(fMain->Timer1->isActive()); // a stopped show does not move on
    EXPECT_EQ(CurrentSlideIndex, 0);
    // Once the show is running, the timer is paused while the dialog is open and runs again after
    // the command returns.
    fMain->ButtonStartClick();
    ASSERT_TRUE(fMain->Timer1->isActive());
    RunCommand([&](TFormDescription&) { EXPECT_FALSE(fMain->Timer1->isActive()); });
    EXPECT_TRUE(fMain->Timer1->isActive());
}

TEST_F(DescriptionCommandTest, WithoutASlide_OpensTheLastFolder) {
    const QString last = fDir.filePath("last");
    QDir().mkpath(last);
    Start({});
    ASSERT_TRUE(CurrentSlidePath.isEmpty());
    // LastFolder is set after Start, and the command reads it at the moment it runs.
    Settings.LastFolder = last;
    RunCommand([&](TFormDescription& form) {
        EXPECT_EQ(form.DirectoryListBox1->Directory(), last + "/");
        EXPECT_TRUE(DescriptionFileName.isEmpty());
        EXPECT_FALSE(form.BitBtnSave->isEnabled());
    });
}

TEST_F(DescriptionCommandTest, OptionsDialogOpensItOnTheLastFolder) {
    const QString last = fDir.filePath("last");
    QDir().mkpath(last);
    Start({});
    Settings.LastFolder = last;
    QStringList seen;
    // The options dialog's button opens the description manager inside it. That nested dialog's
    // hook finishes before the click returns, so "description" is recorded before "options".
    SetModalDialogHook([&](QDialog& dialog) {
        if (auto* options = dynamic_cast<TFormOptions*>(&dialog)) {
            EXPECT_TRUE(options->BitBtnDescriptionManager->isEnabled());
            options->BitBtnDescriptionManager->click();
            seen << "options";
            return QDialog::Rejected;
        }
        if (auto* form = dynamic_cast<TFormDescription*>(&dialog)) {
            EXPECT_EQ(form->DirectoryListBox1->Directory(), last + "/");
            seen << "description";
        }
        return QDialog::Rejected;
    });
    fMain->ButtonOptionsClick();
    SetModalDialogHook(nullptr);
    EXPECT_EQ(seen, QStringList({"description", "options"}));
}

TEST_F(DescriptionCommandTest, LanguageTemplateHoldsTheAboutBoxAndTheDescriptionManager) {
    Start({});
    // Both globals are cleared first, and they must still be null after the template is written.
    FormAbout = nullptr;
    FormDescription = nullptr;
    fMain->ButtonGetLanguageClick();
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join("\n").toStdString();
    EXPECT_EQ(FormAbout, nullptr);
    EXPECT_EQ(FormDescription, nullptr);
    QFile native(NativeLngPath());
    ASSERT_TRUE(native.open(QIODevice::ReadOnly));
    // mid(2) drops the first two bytes (the byte-order mark), and the rest is read as UTF-16 code
    // units, half as many as bytes.
    const QByteArray raw = native.readAll().mid(2);
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
    for (const char* expected :
         {"FormAbout.Label1", "Product Name :", "FormDescription.BitBtnSave", "Description Manager",
          "Note. Description will be saved in your graphic file (file will be changed)."})
        EXPECT_TRUE(text.contains(expected)) << expected;
}

TEST_F(DescriptionCommandTest, AboutShowsVersionYearAndPinnedLinks) {
    Start({});
    // The host and address are replaced with example values for the test and put back after
    // About1Click returns.
    const QString home = MakerHomePage, support = MakerSupportAddress;
    MakerHomePage = "https://www.example.com/";
    MakerSupportAddress = "support@example.com";
    QList<QUrl> opened;
    bool ran = false;
    SetModalDialogHook([&](QDialog& dialog) {
        auto* about = dynamic_cast<TFormAbout*>(&dialog);
        EXPECT_EQ(about, FormAbout);
        if (!about) return QDialog::Rejected;
        TFormAbout& box = *about;
        EXPECT_EQ(box.Label4->text(), VersionString);
        EXPECT_FALSE(VersionString.isEmpty());
        // Label5 must end with the current year.
        EXPECT_TRUE(box.Label5->text().endsWith(QString::number(QDate::currentDate().year())));
        EXPECT_EQ(box.Label7->text(), "https://www.example.com/");
        EXPECT_EQ(box.Label9->text(), "support@example.com");
        // OpenUrlHook collects the URLs that clicks on the labels would open.
        box.OpenUrlHook = [&](const QUrl& url) { opened << url; };
        QTest::mouseClick(box.Label7, Qt::LeftButton);
        QTest::mouseClick(box.Label9, Qt::LeftButton);
        ran = true;
        return QDialog::Accepted;
    });
    fMain->About1Click();
    MakerHomePage = home;
    MakerSupportAddress = support;
    ASSERT_TRUE(ran);
    ASSERT_EQ(opened.size(), 2);
    // The home page link gets the page name and a clickfrom query with the version appended. The
    // mail link puts the version in the subject, with spaces encoded as %20.
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded),
              "https://www.example.com/quorvane.htm?clickfrom=quorvane_" + VersionString);
    EXPECT_EQ(opened[1].toString(QUrl::FullyEncoded),
              "mailto:support@example.com?subject=Feedback%20(Quorvane%20" + VersionString + ")");

    // Built without a host or an address, the box offers neither.
    TFormAbout plain;
    EXPECT_TRUE(plain.Label7->isHidden());
    EXPECT_TRUE(plain.HomePage->isHidden());
    EXPECT_TRUE(plain.Label9->isHidden());
}

} // namespace
