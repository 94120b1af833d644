// Fit-into-a-box resampling.
#include "platform/gdi/Resample.h"

#include <algorithm>
#include <cmath>

void ResampleIntoBox(TIEBitmap& bitmap, int width, int height, bool shrinkOnly, QColor background,
                     TResampleFilter filter) {
    // A zero or negative box becomes one pixel, so the canvas always has pixels.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Already the box, opaque: the result would be a copy of the same pixels.
    if (bitmap.Width() == width && bitmap.Height() == height &&
        bitmap.Image().format() == QImage::Format_RGB32)
        return;
    TIEBitmap picture;
    if (!bitmap.IsEmpty()) {
        // The smaller ratio makes both sides fit: 400 x 200 into 100 x 100 gives min(0.25, 0.5) =
        // 0.25, so 100 x 50, placed 25 rows down.
        double scale = std::min(double(width) / bitmap.Width(), double(height) / bitmap.Height());
        if (shrinkOnly) scale = std::min(scale, 1.0);
        const int w = std::max(1, int(std::lround(bitmap.Width() * scale)));
        const int h = std::max(1, int(std::lround(bitmap.Height() * scale)));
        if (w != bitmap.Width() || h != bitmap.Height())
            TImageProc::Resample(bitmap, picture, w, h, filter);
        else
            picture.Assign(bitmap.Image().convertToFormat(QImage::Format_RGB32));
    }
    TIEBitmap canvas(width, height);
    // Background alpha is dropped so the canvas is opaque.
    canvas.Fill(QColor(background.red(), background.green(), background.blue()));
    if (!picture.IsEmpty())
        canvas.CopyRect(picture, QRect(0, 0, picture.Width(), picture.Height()),
                        (width - picture.Width()) / 2, (height - picture.Height()) / 2);
    bitmap = std::move(canvas);
}
