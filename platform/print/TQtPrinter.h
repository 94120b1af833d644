// The program's printer: one QPrinter for the whole run, so Printer Setup, the print dialog's preview and
// every print command share the chosen printer, paper and orientation. It prints on the system's (CUPS)
// printers when there are any, else into a PDF file.
#pragma once

#include <QPainter>
#include <functional>
#include <memory>

#include "platform/core/SafeReplace.h"
#include "platform/print/TPrinter.h"

class QPrinter;

// The one printer of the program, made on first use (after the application object), at high resolution.
QPrinter& ProgramPrinter();

// True when the system has a printer to print on (tests set it with SetPrinterHook).
bool PrinterInstalled();

// A printer for one command: the Qt printer over ProgramPrinter(), or what a test has set.
std::unique_ptr<TPrinter> OpenProgramPrinter();

// Tests: the printer each command gets (an empty function keeps the Qt printer) and whether a printer counts
// as installed, until ResetPrinterHook.
void SetPrinterHook(std::function<std::unique_ptr<TPrinter>()> open, bool installed);
void ResetPrinterHook();

class TQtPrinter : public TPrinter {
public:
    explicit TQtPrinter(QPrinter& printer) : fPrinter(printer) {}
    ~TQtPrinter() override;

    bool Begin(const QString& title, QString* error) override;
    bool NewPage(QString* error) override;
    bool SetOrientation(TPageOrientation orientation) override;
    TPageOrientation Orientation() const override;
    QSize PageSizePx() const override;
    int Dpi() const override;
    QRect PaperRectPx() const override;
    bool Draw(const QImage& image, const QRect& rect, QString* error) override;
    bool End(QString* error) override;
    void Abort() override;

private:
    QPrinter& fPrinter;
    QPainter fPainter;
    // Output into a file goes to a new file beside it, which replaces the old one only when the job ends.
    std::unique_ptr<TSafeReplace> fFile;
    QString fTarget;
};
