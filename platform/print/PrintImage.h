// Printing one picture on a page and drawing the page-shaped preview of it, both by the page layout.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include "platform/print/PageLayout.h"
#include "platform/print/TPrinter.h"

// A picture to print: its pixels (which may be a reduced copy) and the size and resolution of the picture it
// stands for, by which it is placed.
struct TPrintPicture {
    QImage Image;
    QSize Size;
    int DpiX = 96;
    int DpiY = 96;
};

// Places the picture on the printer's current page by the layout, corrects its gamma and draws it. False,
// with the reason in error, when the printer did not take it.
bool PrintImage(TPrinter& printer, const TPrintPicture& picture, const TPrintLayout& layout, QString* error);

// A page as the preview draws it: the printable area from (0, 0), the whole sheet around it in the same
// device pixels, and their resolution.
struct TPrintPage {
    QRect Paper;
    QSize Printable;
    int Dpi = 0;
};
TPrintPage PageOf(const TPrinter& printer);

// The preview of a page: where the paper and the picture go in a view, at the page's proportions.
struct TPreviewGeometry {
    QSize Bitmap;    // no larger than the view
    QRect Paper;     // the whole sheet, in bitmap pixels
    QRect Printable; // its printable area
    QRect Picture;   // the placed picture (may reach beyond the paper)
};
TPreviewGeometry PreviewGeometry(QSize view, const TPrintPage& page, const TPrintLayout& layout,
                                 QSize pictureSize, int pictureDpiX, int pictureDpiY);
// White paper with a shadow on the background and the placed picture (gamma corrected) clipped to the
// printable area; the picture's pixels should be a copy reduced to about the view's size (or null: the paper
// alone). A view or page without area gives a null image.
QImage PreviewPrintImage(QSize view, const TPrintPage& page, const TPrintPicture& picture,
                         const TPrintLayout& layout, QColor background);
