// One picture on a page, printed or previewed.
#include "platform/print/PrintImage.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// Around the paper in a preview: a border of background and the paper's shadow below and to the right.
constexpr int kPreviewBorder = 6;
constexpr int kShadow = 4;
} // namespace

bool PrintImage(TPrinter& printer, const TPrintPicture& picture, const TPrintLayout& layout, QString* error) {
    const QRect rect = PlacePicture(printer.PaperRectPx(), QRect(QPoint(0, 0), printer.PageSizePx()),
                                    printer.Dpi(), layout, picture.Size, picture.DpiX, picture.DpiY);
    if (rect.isEmpty() || picture.Image.isNull()) return true; // nothing of it lands on the page
    QImage image = picture.Image;
    ApplyGamma(image, layout.GammaCorrection);
    return printer.Draw(image, rect, error);
}

TPrintPage PageOf(const TPrinter& printer) {
    return {printer.PaperRectPx(), printer.PageSizePx(), printer.Dpi()};
}

TPreviewGeometry PreviewGeometry(QSize view, const TPrintPage& page, const TPrintLayout& layout,
                                 QSize pictureSize, int pictureDpiX, int pictureDpiY) {
    TPreviewGeometry g;
    const int roomW = view.width() - 2 * kPreviewBorder - kShadow;
    const int roomH = view.height() - 2 * kPreviewBorder - kShadow;
    if (roomW < 1 || roomH < 1 || page.Paper.isEmpty() || page.Printable.isEmpty()) return g;
    const double scale = std::min(double(roomW) / page.Paper.width(), double(roomH) / page.Paper.height());
    const int paperW = std::max(1, int(std::lround(page.Paper.width() * scale)));
    const int paperH = std::max(1, int(std::lround(page.Paper.height() * scale)));
    g.Bitmap = QSize(std::min(view.width(), paperW + 2 * kPreviewBorder + kShadow),
                     std::min(view.height(), paperH + 2 * kPreviewBorder + kShadow));
    g.Paper = QRect(kPreviewBorder, kPreviewBorder, paperW, paperH);
    const double sx = double(paperW) / page.Paper.width(), sy = double(paperH) / page.Paper.height();
    // Device pixels to bitmap pixels, edges rounded.
    const auto map = [&](const QRect& r) {
        const int left = kPreviewBorder + int(std::lround((double(r.x()) - page.Paper.x()) * sx));
        const int top = kPreviewBorder + int(std::lround((double(r.y()) - page.Paper.y()) * sy));
        const int right =
            kPreviewBorder + int(std::lround((double(r.x()) + r.width() - page.Paper.x()) * sx));
        const int bottom =
            kPreviewBorder + int(std::lround((double(r.y()) + r.height() - page.Paper.y()) * sy));
        return QRect(left, top, std::max(1, right - left), std::max(1, bottom - top));
    };
    g.Printable = map(QRect(QPoint(0, 0), page.Printable));
    const QRect placed = PlacePicture(page.Paper, QRect(QPoint(0, 0), page.Printable), page.Dpi, layout,
                                      pictureSize, pictureDpiX, pictureDpiY);
    if (!placed.isEmpty()) g.Picture = map(placed);
    return g;
}

QImage PreviewPrintImage(QSize view, const TPrintPage& page, const TPrintPicture& picture,
                         const TPrintLayout& layout, QColor background) {
    const TPreviewGeometry g = PreviewGeometry(view, page, layout, picture.Size, picture.DpiX, picture.DpiY);
    if (g.Bitmap.isEmpty()) return {};
    QImage out(g.Bitmap, QImage::Format_RGB32);
    out.fill(background);
    QPainter painter(&out);
    painter.fillRect(g.Paper.translated(kShadow, kShadow), QColor(96, 96, 96));
    painter.fillRect(g.Paper, Qt::white);
    if (!picture.Image.isNull() && !g.Picture.intersected(g.Printable).isEmpty()) {
        // The picture handed in is at most view-sized, so correcting its copy costs little; the painter then
        // scales only what shows on the paper.
        QImage image = picture.Image;
        ApplyGamma(image, layout.GammaCorrection);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipRect(g.Printable); // the printer prints nothing outside it
        painter.drawImage(QRectF(g.Picture), image);
    }
    return out;
}
