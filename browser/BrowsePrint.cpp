// The browser's Print command.
#include "browser/BrowsePrint.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinter>

#include "browser/UnitBrowse.h"
#include "platform/core/Application.h"
#include "platform/core/Paths.h"
#include "platform/print/PrintJobs.h"
#include "platform/print/TQtPrinter.h"
#include "projects/UnitPrint.h"
#include "show/Dialogs.h"
#include "show/LangChanger.h"
#include "show/MainWindowLink.h"
#include "show/SettingsStore.h"
#include "widgets/StandardDialogs.h"

namespace {

// The folder the PDF file is first offered in: the documents folder, made when the account has none yet (as
// the video maker does), else the home folder, so that what is offered can be saved.
QString PdfFolder() {
    const QString documents =
        QDir::cleanPath(MyDocumentsDir.isEmpty() ? Paths::DocumentsFolder() : MyDocumentsDir);
    if (QFileInfo(documents).isDir() || (QDir().mkpath(documents) && QFileInfo(documents).isDir()))
        return documents;
    return QDir::homePath();
}

// Without a printer the printout becomes a PDF file, whose name is asked once per command.
bool ChoosePdfFile(QWidget* parent) {
    QPrinter& printer = ProgramPrinter();
    QString path = printer.outputFileName();
    if (path.isEmpty()) path = PdfFolder() + QStringLiteral("/Quorvane.pdf");
    if (!AskSaveFile(
            parent,
            TranslateMessage(QStringLiteral("No printer is installed: save the printout as a PDF file")),
            TranslateMessage(QStringLiteral("PDF files")) + QStringLiteral(" (*.pdf)"), QStringLiteral("pdf"),
            TranslateMessage(QStringLiteral("already exists. Do you want to replace it?")), path))
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return true;
}

void ShowUnreadable(QWidget* parent, const QStringList& files) {
    QStringList names;
    for (const QString& file : files) names << Paths::ExtractFileName(file);
    QMessageBox box(
        QMessageBox::Warning, MainWindowTitle(),
        TranslateMessage(QStringLiteral("These pictures could not be read and were not printed:")) +
            QLatin1Char('\n') + names.join(QLatin1Char('\n')),
        QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    ExecModal(box);
}

} // namespace

const QImage& TFormBrowse::PrintPreviewPicture() const {
    return Preview.Picture().Image();
}

QString TFormBrowse::PrintPreviewFile() const {
    return Preview.FileName();
}

QStringList TFormBrowse::PrintSheetFiles(int count) const {
    QStringList files;
    const int shown = std::min(ImageMView1->ImageCount(), count);
    for (int i = 0; i < shown; ++i) files << ImageMView1->ImageFileName(i);
    return files;
}

QString PrintFromBrowser(TFormBrowse& browser) {
    TFormPrint form(&browser, &browser);
    if (ShowModalForm(form, FormPrint) != QDialog::Accepted) return {};
    const int choice = form.ComboWhatPrint->currentIndex();
    TImageMView& grid = *browser.ImageMView1;
    QStringList files;
    if (choice == 0) {
        for (int i : grid.MultiSelectedImages()) files << grid.ImageFileName(i);
    } else {
        for (int i = 0; i < grid.ImageCount(); ++i) files << grid.ImageFileName(i);
    }
    // Nothing to print starts no job.
    if (files.isEmpty()) return {};
    // Printing reads the files: changes not yet saved are saved or dropped first, or nothing is printed.
    if (!browser.PreviewReplaceGate()) return {};
    const QString previewFile = browser.Preview.FileName();
    if (!PrinterInstalled() && !ChoosePdfFile(&browser)) return previewFile;

    TPrintOutcome outcome;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const std::unique_ptr<TPrinter> printer = OpenProgramPrinter();
        if (choice == 2)
            outcome = PrintContactSheets(*printer, QStringLiteral("Thumbnails"), files, form.ThumbsAcross(),
                                         form.ThumbsDown(), form.Layout());
        else
            outcome = PrintPictures(*printer,
                                    choice == 0 ? QStringLiteral("Quorvane - Selected Pages")
                                                : QStringLiteral("Quorvane - All Pages"),
                                    files, form.Layout(), form.CheckAutoOrient->isChecked());
        QApplication::restoreOverrideCursor();
    }
    if (!outcome.Error.isEmpty()) TApplication::ShowException(outcome.Error);
    if (!outcome.Unreadable.isEmpty()) ShowUnreadable(&browser, outcome.Unreadable);
    // The preview shows the last picture printed; after the question above it shows its file as saved.
    return outcome.LastFile.isEmpty() ? previewFile : outcome.LastFile;
}
