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
    const QRect rect = PlacePicture(QRect(QPoint(0, 0), printer.PageSizePx()), printer.Dpi(), layout,
                                    picture.Size, picture.DpiX, picture.DpiY);
    if (rect.isEmpty() || picture.Image.isNull()) return true; // nothing of it lands on the page
    QImage image = picture.Image;
    ApplyGamma(image, layout.GammaCorrection);
    return printer.Draw(image, rect, error);
}

TPreviewGeometry PreviewGeometry(QSize view, QSize pagePx, int dpi, const TPrintLayout& layout,
                                 QSize pictureSize, int pictureDpiX, int pictureDpiY) {
    TPreviewGeometry g;
    const int roomW = view.width() - 2 * kPreviewBorder - kShadow;
    const int roomH = view.height() - 2 * kPreviewBorder - kShadow;
    if (roomW < 1 || roomH < 1 || pagePx.isEmpty()) return g;
    const double scale = std::min(double(roomW) / pagePx.width(), double(roomH) / pagePx.height());
    const int paperW = std::max(1, int(std::lround(pagePx.width() * scale)));
    const int paperH = std::max(1, int(std::lround(pagePx.height() * scale)));
    g.Bitmap = QSize(std::min(view.width(), paperW + 2 * kPreviewBorder + kShadow),
                     std::min(view.height(), paperH + 2 * kPreviewBorder + kShadow));
    g.Paper = QRect(kPreviewBorder, kPreviewBorder, paperW, paperH);
    const QRect placed =
        PlacePicture(QRect(QPoint(0, 0), pagePx), dpi, layout, pictureSize, pictureDpiX, pictureDpiY);
    if (!placed.isEmpty()) {
        const double sx = double(paperW) / pagePx.width(), sy = double(paperH) / pagePx.height();
        const int left = kPreviewBorder + int(std::lround(placed.x() * sx));
        const int top = kPreviewBorder + int(std::lround(placed.y() * sy));
        const int right = kPreviewBorder + int(std::lround((double(placed.x()) + placed.width()) * sx));
        const int bottom = kPreviewBorder + int(std::lround((double(placed.y()) + placed.height()) * sy));
        g.Picture = QRect(left, top, std::max(1, right - left), std::max(1, bottom - top));
    }
    return g;
}

QImage PreviewPrintImage(QSize view, QSize pagePx, int dpi, const TPrintPicture& picture,
                         const TPrintLayout& layout, QColor background) {
    const TPreviewGeometry g =
        PreviewGeometry(view, pagePx, dpi, layout, picture.Size, picture.DpiX, picture.DpiY);
    if (g.Bitmap.isEmpty()) return {};
    QImage out(g.Bitmap, QImage::Format_RGB32);
    out.fill(background);
    QPainter painter(&out);
    painter.fillRect(g.Paper.translated(kShadow, kShadow), QColor(96, 96, 96));
    painter.fillRect(g.Paper, Qt::white);
    if (!picture.Image.isNull() && !g.Picture.intersected(g.Paper).isEmpty()) {
        // The picture handed in is at most view-sized, so correcting its copy costs little; the painter then
        // scales only what shows on the paper.
        QImage image = picture.Image;
        ApplyGamma(image, layout.GammaCorrection);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipRect(g.Paper);
        painter.drawImage(QRectF(g.Picture), image);
    }
    return out;
}
