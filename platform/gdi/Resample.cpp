// Fit-into-a-box resampling.
#include "platform/gdi/Resample.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

void ResampleIntoBox(TIEBitmap& bitmap, int width, int height, bool shrinkOnly, QColor background,
                     TResampleFilter filter) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    QImage picture = bitmap.Image().convertToFormat(QImage::Format_RGB32);
    if (!picture.isNull()) {
        double scale = std::min(double(width) / picture.width(), double(height) / picture.height());
        if (shrinkOnly) scale = std::min(scale, 1.0);
        const int w = std::max(1, int(std::lround(picture.width() * scale)));
        const int h = std::max(1, int(std::lround(picture.height() * scale)));
        if (w != picture.width() || h != picture.height())
            picture = picture.scaled(w, h, Qt::IgnoreAspectRatio,
                                     filter == rfNone ? Qt::FastTransformation : Qt::SmoothTransformation);
    }
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(QColor(background.red(), background.green(), background.blue()));
    if (!picture.isNull()) {
        QPainter p(&canvas);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage((width - picture.width()) / 2, (height - picture.height()) / 2, picture);
    }
    bitmap.Assign(canvas);
}
