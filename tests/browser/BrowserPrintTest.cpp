// The browser's Print command driven as a user would: "Browse", a folder, the Print command, the real print
// settings dialog with its live preview, then the job. Into real PDF files read back by poppler when no
// printer is installed; on a recording printer for the unsaved-changes question, empty selections, damaged
// pictures and a failing page.
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "TestFiles.h"
#include "browser/UnitBrowse.h"
#include "platform/core/Application.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/media/FakeAudioBackend.h"
#include "platform/print/FakePrinter.h"
#include "platform/print/PdfTools.h"
#include "platform/print/TQtPrinter.h"
#include "projects/UnitPrint.h"
#include "show/SettingsStore.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "viewer/Unit1.h"
#include "widgets/WindowModes.h"

namespace {

class BrowserPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings = TSettings();
        TApplication::SetExceptionSink([this](const QString& m) { fErrors << m; });
        SetModalDialogHook([this](QDialog& dialog) { return Answer(dialog); });
        OpenProgramWindows(fMain, fSound, fTransitions);
        ProgramPrinter().setPageOrientation(QPageLayout::Portrait);
        ProgramPrinter().setOutputFileName(QString());
    }
    void TearDown() override {
        CloseProgramWindows(fMain, fSound, fTransitions);
        SetModalDialogHook(nullptr);
        TApplication::SetExceptionSink(nullptr);
        ResetPrinterHook();
        ProgramPrinter().setOutputFileName(QString());
    }

    // The print dialog gets fPrintAnswer; the PDF file dialog is given fPdf; message boxes are recorded and
    // answered from fAnswers (Cancel when none is left).
    int Answer(QDialog& dialog) {
        if (auto* print = qobject_cast<TFormPrint*>(&dialog)) return fPrintAnswer(*print);
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            ++fFileDialogs;
            fOffered = files->selectedFiles().value(0);
            // Without a name of the test's own, the name offered is taken.
            if (!fPdf.isEmpty()) files->selectFile(fPdf);
            return QDialog::Accepted;
        }
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            fQuestions << box->text();
            return fAnswers.isEmpty() ? QMessageBox::Cancel : fAnswers.takeFirst();
        }
        return QDialog::Rejected;
    }
    // OK on the given choice of what to print.
    void Choose(int choice, int across = 3, int down = 5) {
        fPrintAnswer = [=](TFormPrint& form) {
            form.ComboWhatPrint->setCurrentIndex(choice);
            form.EditThumbWidth->setValue(across);
            form.EditThumbHeight->setValue(down);
            return int(QDialog::Accepted);
        };
    }
    QString Picture(const QString& name, int w, int h, QRgb rgb) {
        return WritePlainPicture(fDir.path(), name, w, h, rgb);
    }
    TFormBrowse& Browse() {
        fMain->ButtonBrowseClick();
        FormBrowse->ShowTreeFolder(fDir.path());
        return *FormBrowse;
    }
    void Click(TFormBrowse& b, int index, Qt::KeyboardModifiers modifiers = {}) {
        b.ImageMView1->EnsureVisible(index);
        QTest::mouseClick(b.ImageMView1->viewport(), Qt::LeftButton, modifiers,
                          b.ImageMView1->CellRect(index).center());
    }
    static void Print(TFormBrowse& b) { b.findChild<QAction*>("ItemPrint")->trigger(); }
    // The dialog's preview may turn the page; a job is what prints.
    static bool JobStarted(const TFakePrinterRecord& record) {
        return std::any_of(record.Calls.begin(), record.Calls.end(),
                           [](const QString& call) { return call.startsWith("Begin:"); });
    }
    // A recording printer stands in for an installed one.
    std::shared_ptr<TFakePrinterRecord> InstallFakePrinter() {
        auto record = std::make_shared<TFakePrinterRecord>();
        SetPrinterHook([record] { return std::make_unique<TFakePrinter>(record); }, true);
        return record;
    }

    QTemporaryDir fDir;
    QTemporaryDir fOut;
    std::unique_ptr<TFormMain> fMain;
    std::unique_ptr<TFormSound> fSound;
    std::unique_ptr<TFormTransitionList> fTransitions;
    std::function<int(TFormPrint&)> fPrintAnswer;
    QString fPdf;
    QString fOffered;
    int fFileDialogs = 0;
    QStringList fErrors;
    QStringList fQuestions;
    QList<int> fAnswers;
};

TEST_F(BrowserPrintTest, AFolderPrintsAsPagesAndAsContactSheetsIntoPdfFilesWithoutAPrinter) {
    SetPrinterHook({}, false); // no printer: the Qt printer writes PDF files
    Picture("01 wide.png", 300, 150, qRgb(220, 30, 40));
    Picture("02 tall.jpg", 150, 300, qRgb(30, 60, 220));
    Picture("03 wide.png", 320, 200, qRgb(40, 180, 60));
    for (int i = 4; i <= 16; ++i) Picture(QString("%1 more.png").arg(i), 60, 40, qRgb(100, 100, 10 * i));
    TFormBrowse& b = Browse();
    ASSERT_EQ(b.ImageMView1->ImageCount(), 16);
    EXPECT_TRUE(b.findChild<QAction*>("ItemPrint")->isEnabled());
    EXPECT_TRUE(b.findChild<QAction*>("PopPrint")->isEnabled());

    // The three first pictures, selected: one document of three pages turned one by one.
    Click(b, 0);
    Click(b, 1, Qt::ControlModifier);
    Click(b, 2, Qt::ControlModifier);
    Choose(0);
    fPdf = fOut.path() + "/selected.pdf";
    Print(b);
    EXPECT_EQ(fFileDialogs, 1);
    TPdfInfo info = ReadPdfInfo(fPdf);
    EXPECT_EQ(info.Title, "Quorvane - Selected Pages");
    ASSERT_EQ(info.PageSizes.size(), 3);
    EXPECT_GT(info.PageSizes[0].width(), info.PageSizes[0].height());
    EXPECT_LT(info.PageSizes[1].width(), info.PageSizes[1].height());
    EXPECT_GT(info.PageSizes[2].width(), info.PageSizes[2].height());
    const QImage tallPage = RenderPdfPage(fPdf, 2, 20);
    EXPECT_TRUE(NearColor(tallPage.pixel(tallPage.width() / 2, tallPage.height() / 2), qRgb(30, 60, 220)));
    // The preview shows the last picture printed.
    EXPECT_EQ(b.Preview.FileName(), fDir.path() + "/03 wide.png");

    // Every picture of the folder, one page each.
    Choose(1);
    fPdf = fOut.path() + "/all.pdf";
    Print(b);
    info = ReadPdfInfo(fPdf);
    EXPECT_EQ(info.Title, "Quorvane - All Pages");
    EXPECT_EQ(info.Pages, 16);

    // Contact sheets, 3 x 5: 16 pictures make two pages of one document.
    Choose(2);
    fPdf = fOut.path() + "/sheets.pdf";
    Print(b);
    info = ReadPdfInfo(fPdf);
    EXPECT_EQ(info.Title, "Thumbnails");
    EXPECT_EQ(info.Pages, 2);
    const QImage first = RenderPdfPage(fPdf, 1, 30);
    const int cw = first.width() / 3, ch = first.height() / 5;
    EXPECT_TRUE(NearColor(first.pixel(cw / 2, ch / 2), qRgb(220, 30, 40)));
    EXPECT_TRUE(NearColor(first.pixel(cw + cw / 2, ch / 2), qRgb(30, 60, 220)));
    EXPECT_EQ(fFileDialogs, 3); // asked once per command
    EXPECT_TRUE(fErrors.isEmpty()) << fErrors.join('\n').toStdString();
    EXPECT_TRUE(fQuestions.isEmpty()) << fQuestions.join('\n').toStdString();
}

// On an account without a documents folder the PDF file offered is saved all the same: the folder is made.
TEST_F(BrowserPrintTest, WithoutADocumentsFolderTheOfferedPdfIsSaved) {
    SetPrinterHook({}, false);
    // A home of the test's own, without a documents folder, as the program's start found it.
    const QString documents = fOut.path() + "/home/Documents";
    const QByteArray home = qgetenv("HOME");
    const QString before = MyDocumentsDir;
    qputenv("HOME", QFile::encodeName(fOut.path() + "/home"));
    MyDocumentsDir = Paths::DocumentsFolder();
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", home);
        MyDocumentsDir = before;
    });
    ASSERT_EQ(MyDocumentsDir, documents + "/");
    ASSERT_FALSE(QFileInfo::exists(documents));
    Picture("a.png", 60, 40, qRgb(220, 30, 40));
    TFormBrowse& b = Browse();
    Click(b, 0);
    Choose(0);
    Print(b);
    EXPECT_EQ(fFileDialogs, 1);
    EXPECT_EQ(fOffered, documents + "/Quorvane.pdf");
    EXPECT_TRUE(fErrors.isEmpty()) << fErrors.join('\n').toStdString();
    EXPECT_EQ(ReadPdfInfo(documents + "/Quorvane.pdf").Pages, 1);
}

TEST_F(BrowserPrintTest, MarginsSetInTheDialogAreMeasuredFromThePapersEdge) {
    SetPrinterHook({}, false); // the Qt printer writes a PDF file
    // A printer that cannot print the outer quarter inch of a Letter sheet (for this test only).
    const QPageLayout before = ProgramPrinter().pageLayout();
    const auto restore = qScopeGuard([&] { ProgramPrinter().setPageLayout(before); });
    ProgramPrinter().setPageSize(QPageSize(QPageSize::Letter));
    ASSERT_TRUE(ProgramPrinter().setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch));
    const QRgb colour = qRgb(30, 60, 220);
    Picture("a.png", 60, 80, colour); // taller than wide: the page stays upright
    TFormBrowse& b = Browse();
    Click(b, 0);
    fPrintAnswer = [](TFormPrint& form) {
        form.ComboBox2->setCurrentIndex(0); // inches
        for (QLineEdit* margin : {form.Edit1, form.Edit2, form.Edit3, form.Edit4}) margin->setText("0.5");
        form.ComboBox1->setCurrentIndex(2); // stretched into the margins
        form.CheckAutoOrient->setChecked(false);
        form.ComboWhatPrint->setCurrentIndex(0);
        return int(QDialog::Accepted);
    };
    fPdf = fOut.path() + "/margins.pdf";
    Print(b);
    const QImage page = RenderPdfPage(fPdf, 1, 100); // the whole sheet, 850 x 1100
    ASSERT_EQ(page.size(), QSize(850, 1100));
    int left = -1, top = -1;
    for (int x = 0; x < page.width() && left < 0; ++x)
        if (NearColor(page.pixel(x, page.height() / 2), colour, 40)) left = x;
    for (int y = 0; y < page.height() && top < 0; ++y)
        if (NearColor(page.pixel(page.width() / 2, y), colour, 40)) top = y;
    EXPECT_NEAR(left, 50, 1.5) << "half an inch from the paper's edge";
    EXPECT_NEAR(top, 50, 1.5);
    EXPECT_TRUE(fErrors.isEmpty()) << fErrors.join('\n').toStdString();
}

TEST_F(BrowserPrintTest, ThePreviewShowsThePageThePictureOrTheFirstSheetAsTheyWillPrint) {
    auto record = InstallFakePrinter();
    Picture("a.png", 400, 200, qRgb(200, 20, 20));
    Picture("b.png", 100, 300, qRgb(20, 20, 200));
    TFormBrowse& b = Browse();
    Click(b, 0);
    QImage pagePreview, marginPreview, sheetPreview;
    fPrintAnswer = [&](TFormPrint& form) {
        // Auto orientation turns the page for the wide picture before anything is printed.
        EXPECT_EQ(record->Orientation, TPageOrientation::Landscape);
        pagePreview = form.ImageView1->IEBitmap().Image();
        form.Edit2->setText("3"); // a left margin of 3 inches
        form.DrawPreview();
        marginPreview = form.ImageView1->IEBitmap().Image();
        form.ComboWhatPrint->setCurrentIndex(2);
        form.EditThumbWidth->setValue(2);
        form.EditThumbHeight->setValue(1);
        form.DrawPreview();
        sheetPreview = form.ImageView1->IEBitmap().Image();
        return int(QDialog::Rejected);
    };
    Print(b);
    EXPECT_FALSE(JobStarted(*record)); // Cancel prints nothing

    // A landscape page filled by the picture, white paper where it does not reach.
    ASSERT_FALSE(pagePreview.isNull());
    EXPECT_GT(pagePreview.width(), pagePreview.height());
    const QPoint centre(pagePreview.width() / 2, pagePreview.height() / 2);
    EXPECT_TRUE(NearColor(pagePreview.pixel(centre), qRgb(200, 20, 20)));
    EXPECT_EQ(pagePreview.pixel(centre.x(), 10), qRgb(255, 255, 255));
    // The margin moves the picture right: the paper's left part is white now.
    EXPECT_EQ(marginPreview.pixel(marginPreview.width() / 4, centre.y()), qRgb(255, 255, 255));
    EXPECT_TRUE(NearColor(marginPreview.pixel(marginPreview.width() * 3 / 4, centre.y()), qRgb(200, 20, 20)));
    // The first sheet, 2 x 1: the wide picture in the left half, the tall one in the right.
    ASSERT_FALSE(sheetPreview.isNull());
    const int y = sheetPreview.height() / 2;
    bool red = false, blue = false;
    for (int x = 0; x < sheetPreview.width(); ++x) {
        red = red || (NearColor(sheetPreview.pixel(x, y), qRgb(200, 20, 20)) && x < sheetPreview.width() / 2);
        blue =
            blue || (NearColor(sheetPreview.pixel(x, y), qRgb(20, 20, 200)) && x > sheetPreview.width() / 2);
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);
}

TEST_F(BrowserPrintTest, ImpossiblePrintSettingsLoadIntoTheirRangesAndPrintARealPage) {
    // A settings file with measures no paper has: they load as numbers the dialog can show.
    CloseProgramWindows(fMain, fSound, fTransitions);
    {
        TIniFile ini(Paths::SettingsFile());
        const char* const stored[][2] = {
            {"PrinterMarginTop", "nan"},   {"PrinterMarginLeft", "inf"}, {"PrinterMarginRight", "-inf"},
            {"PrinterMarginBottom", "-5"}, {"PrinterWidth", "1e308"},    {"PrinterHeight", "inf"},
            {"PrinterGamma", "1e30"},      {"PrinterSizeIndex", "1"},    {"PrinterPosition", "5"},
        };
        for (const auto& [key, value] : stored) ini.WriteString("Print", key, value);
        ini.UpdateFile();
    }
    OpenProgramWindows(fMain, fSound, fTransitions);
    const QLocale locale;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SetPrinterHook({}, false); // no printer: the Qt printer writes a PDF file
    Picture("a.png", 300, 200, qRgb(200, 30, 40));
    TFormBrowse& b = Browse();
    Click(b, 0);
    QStringList shown;
    fPrintAnswer = [&](TFormPrint& form) {
        for (QLineEdit* edit :
             {form.Edit1, form.Edit2, form.Edit3, form.Edit4, form.Edit5, form.Edit6, form.Edit7})
            shown << edit->text();
        return int(QDialog::Accepted);
    };
    fPdf = fOut.path() + "/page.pdf";
    Print(b);
    // Top, left, right, bottom, width, height, gamma.
    EXPECT_EQ(shown, QStringList({"0.00", "0.00", "0.00", "0.00", "1000.00", "4.00", "10.00"}));
    ASSERT_EQ(ReadPdfInfo(fPdf).Pages, 1);
    // The picture fills the page's middle, lightened by the greatest gamma the settings hold.
    const QImage page = RenderPdfPage(fPdf, 1, 20);
    const QRgb middle = page.pixel(page.width() / 2, page.height() / 2);
    EXPECT_TRUE(NearColor(middle, qRgb(249, 206, 212), 16)) << std::hex << middle;
    // Stored back by OK as the dialog showed them.
    EXPECT_EQ(Settings.PrinterGamma, 10.0f);
    EXPECT_EQ(Settings.PrinterMarginLeft, 0.0f);
    EXPECT_TRUE(fErrors.isEmpty()) << fErrors.join('\n').toStdString();
    QLocale::setDefault(locale);
}

TEST_F(BrowserPrintTest, UnsavedChangesAreAskedAboutFirst_NothingToPrintStartsNoJob) {
    auto record = InstallFakePrinter();
    Picture("a.png", 40, 20, qRgb(1, 2, 3));
    Picture("b.png", 40, 20, qRgb(1, 2, 3));
    TFormBrowse& b = Browse();
    Click(b, 0);
    b.Preview.SaveUndo();
    b.Preview.Picture().Fill(QColor(0, 200, 0));

    // Cancel on the question prints nothing and keeps the change.
    Choose(1);
    Print(b);
    ASSERT_EQ(fQuestions.size(), 1);
    EXPECT_TRUE(fQuestions[0].contains("has changed. Do you want to save your changes?"))
        << fQuestions[0].toStdString();
    EXPECT_FALSE(JobStarted(*record));
    EXPECT_TRUE(b.Preview.Modified());

    // No drops the change; the job prints the files, and the preview shows the last one from its file.
    record->Calls.clear();
    fAnswers = {QMessageBox::No};
    Print(b);
    EXPECT_EQ(record->CallText(), "Begin:Quorvane - All Pages | Draw | NewPage | Draw | End");
    EXPECT_FALSE(b.Preview.Modified());
    EXPECT_EQ(b.Preview.FileName(), fDir.path() + "/b.png");
    EXPECT_EQ(b.Preview.Picture().Image().pixel(0, 0), qRgb(1, 2, 3));

    // Nothing selected: no question, no job.
    record->Calls.clear();
    fQuestions.clear();
    b.ImageMView1->DeselectAll();
    Choose(0);
    Print(b);
    EXPECT_FALSE(JobStarted(*record));
    EXPECT_TRUE(fQuestions.isEmpty());
}

TEST_F(BrowserPrintTest, DamagedPicturesAreNamedOnceAfterTheJob_AFailingPageGivesOneError) {
    auto record = InstallFakePrinter();
    Picture("a.png", 40, 20, qRgb(1, 2, 3));
    ASSERT_TRUE(WriteAll(fDir.path() + "/b.jpg", "not a picture"));
    ASSERT_TRUE(WriteAll(fDir.path() + "/c.png", "not one either"));
    Picture("d.png", 40, 20, qRgb(1, 2, 3));
    TFormBrowse& b = Browse();
    Choose(1);
    Print(b);
    EXPECT_EQ(record->Calls.count("Draw"), 2);
    EXPECT_EQ(fQuestions,
              QStringList({"These pictures could not be read and were not printed:\nb.jpg\nc.png"}));
    EXPECT_TRUE(fErrors.isEmpty());

    // Contact sheets: the damaged ones leave white cells and are named the same way.
    fQuestions.clear();
    Choose(2, 2, 2);
    Print(b);
    EXPECT_EQ(record->Calls.count("Begin:Thumbnails"), 1);
    EXPECT_EQ(fQuestions.size(), 1);

    // A page that fails ends the job at once, with one error.
    record->Calls.clear();
    record->DrawCalls = 0;
    record->ThrowAtDraw = 0;
    fQuestions.clear();
    Choose(1);
    Print(b);
    EXPECT_EQ(record->CallText(), "Begin:Quorvane - All Pages | Draw | Abort");
    ASSERT_EQ(fErrors.size(), 1);
    EXPECT_TRUE(fErrors[0].contains("paper jam"));
}

} // namespace
