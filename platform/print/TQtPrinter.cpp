// The program's printer on Qt's print engines (PDF-based on Linux: CUPS printers and PDF files).
#include "platform/print/TQtPrinter.h"

#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// Set switches the hook on. Installed then answers PrinterInstalled, and Open, when given, makes
// the printer.
struct TPrinterHook {
    bool Set = false;
    bool Installed = false;
    std::function<std::unique_ptr<TPrinter>()> Open;
};

TPrinterHook& Hook() {
    static TPrinterHook hook;
    return hook;
}

void Say(QString* error, const QString& text) {
    if (error) *error = text;
}

} // namespace

// One QPrinter serves every job, so its settings carry from one job to the next. Every TQtPrinter
// opened without a hook wraps it.
QPrinter& ProgramPrinter() {
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

bool PrinterInstalled() {
    if (Hook().Set) return Hook().Installed;
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

std::unique_ptr<TPrinter> OpenProgramPrinter() {
    // A hook without Open still gives the program's printer.
    if (Hook().Set && Hook().Open) return Hook().Open();
    return std::make_unique<TQtPrinter>(ProgramPrinter());
}

void SetPrinterHook(std::function<std::unique_ptr<TPrinter>()> open, bool installed) {
    Hook() = {true, installed, std::move(open)};
}

void ResetPrinterHook() {
    // A default hook has Set false, which brings back the real printers.
    Hook() = {};
}

TQtPrinter::~TQtPrinter() {
    // A job nobody ended prints nothing and replaces no file.
    if (fPainter.isActive() || fFile) Abort();
}

bool TQtPrinter::Begin(const QString& title, QString* error) {
    fPrinter.setDocName(title);
    // The chosen file name is kept, because the engine is pointed at a temporary file until End or
    // Abort puts it back.
    fTarget = fPrinter.outputFileName();
    if (!fTarget.isEmpty()) {
        if (fPrinter.outputFormat() != QPrinter::PdfFormat) fPrinter.setOutputFormat(QPrinter::PdfFormat);
        fFile = std::make_unique<TSafeReplace>(fTarget);
        // On failure, fFile is dropped, so neither Abort nor the destructor cancels a file that
        // was never opened.
        if (!fFile->Open(error)) {
            fFile.reset();
            return false;
        }
        // The engine writes the file by name: the new, still empty file made for this job.
        fPrinter.setOutputFileName(fFile->TempPath());
    }
    if (!fPainter.begin(&fPrinter)) {
        if (fFile) {
            // The printer gets its file name back, so the next job writes to the same target.
            fPrinter.setOutputFileName(fTarget);
            fFile->Cancel();
            fFile.reset();
        }
        Say(error, fTarget.isEmpty()
                       ? QStringLiteral("The printer could not start the job \"%1\".").arg(title)
                       : QStringLiteral("The file %1 could not be written.").arg(fTarget));
        return false;
    }
    // QPainter resets its settings in begin, so the hint is set afterwards.
    fPainter.setRenderHint(QPainter::SmoothPixmapTransform);
    return true;
}

bool TQtPrinter::NewPage(QString* error) {
    if (fPrinter.newPage()) return true;
    Say(error, QStringLiteral("The printer refused a new page."));
    return false;
}

bool TQtPrinter::SetOrientation(TPageOrientation orientation) {
    // This returns whatever QPrinter returns, which is false when the orientation was not taken.
    return fPrinter.setPageOrientation(orientation == TPageOrientation::Landscape ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait);
}

TPageOrientation TQtPrinter::Orientation() const {
    return fPrinter.pageLayout().orientation() == QPageLayout::Landscape ? TPageOrientation::Landscape
                                                                         : TPageOrientation::Portrait;
}

QSize TQtPrinter::PageSizePx() const {
    return fPrinter.pageLayout().paintRectPixels(fPrinter.resolution()).size();
}

int TQtPrinter::Dpi() const {
    return fPrinter.resolution();
}

QRect TQtPrinter::PaperRectPx() const {
    const QPageLayout layout = fPrinter.pageLayout();
    const QRect printable = layout.paintRectPixels(fPrinter.resolution());
    // The full sheet is moved so that the printable area starts at (0, 0). With printable starting
    // at (100, 120), the paper starts at (-100, -120).
    return layout.fullRectPixels(fPrinter.resolution()).translated(-printable.topLeft());
}

bool TQtPrinter::Draw(const QImage& image, const QRect& rect, QString* error) {
    if (!fPainter.isActive()) {
        Say(error, QStringLiteral("No print job is open."));
        return false;
    }
    fPainter.drawImage(QRectF(rect), image);
    return true;
}

bool TQtPrinter::End(QString* error) {
    // end is called only on an active painter. A job that was never begun counts as not ended.
    const bool ended = fPainter.isActive() && fPainter.end();
    if (!fFile) {
        if (!ended) Say(error, QStringLiteral("The printer could not finish the job."));
        return ended;
    }
    fPrinter.setOutputFileName(fTarget);
    // Moving fFile out leaves it null on every path below, so the temporary file is settled
    // exactly once.
    const std::unique_ptr<TSafeReplace> file = std::move(fFile);
    // An empty temporary file counts as a failure. It is cancelled, and the target stays as it
    // was.
    if (!ended || QFileInfo(file->TempPath()).size() == 0) {
        file->Cancel();
        Say(error, QStringLiteral("The file %1 could not be written.").arg(fTarget));
        return false;
    }
    return file->Commit(error);
}

void TQtPrinter::Abort() {
    if (fPainter.isActive()) {
        // The printer's job is aborted before the painter ends, so ending the painter does not
        // finish the job.
        fPrinter.abort();
        fPainter.end();
    }
    if (fFile) {
        fPrinter.setOutputFileName(fTarget);
        fFile->Cancel();
        fFile.reset();
    }
}
