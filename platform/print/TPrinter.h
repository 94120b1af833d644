// A printer as the print commands use it: one job of pages, each page with its own orientation, pictures
// drawn into rectangles of device pixels. The program prints on TQtPrinter; tests record on a fake.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

enum class TPageOrientation { Portrait, Landscape };

class TPrinter {
public:
    virtual ~TPrinter() = default;

    // Starts a job with its first page. False, with the reason in error, when no job was started.
    virtual bool Begin(const QString& title, QString* error) = 0;
    // Ends the current page and starts the next one.
    virtual bool NewPage(QString* error) = 0;
    // The orientation of the pages started from now on (by Begin or NewPage); false when the printer keeps
    // its orientation.
    virtual bool SetOrientation(TPageOrientation orientation) = 0;
    virtual TPageOrientation Orientation() const = 0;
    // The printable area of a page in the current orientation, in device pixels, and their resolution.
    virtual QSize PageSizePx() const = 0;
    virtual int Dpi() const = 0;
    // The whole sheet of paper in the same pixels, the printable area starting at (0, 0) inside it.
    virtual QRect PaperRectPx() const { return {QPoint(0, 0), PageSizePx()}; }
    // Draws a picture scaled into rect on the current page.
    virtual bool Draw(const QImage& image, const QRect& rect, QString* error) = 0;
    // Ends the job: the pages go to the printer or the file. False, with the reason, when they did not.
    virtual bool End(QString* error) = 0;
    // Ends the job without printing it; a file being written is left as it was before.
    virtual void Abort() = 0;
};
