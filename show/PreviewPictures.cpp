// The preview pictures: a landscape, a still life, a panorama and a target, painted with gradients and
// shapes only (no fonts, so they look the same everywhere).
#include "show/PreviewPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>

#include "widgets/TImageView.h"

namespace {
// An opaque RGB32 canvas is filled black first, so any pixel that no shape or gradient covers has
// a defined colour.
QImage Canvas(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// Hills under an evening sky with a low sun.
QImage DrawLandscape(int w, int h) {
    QImage image = Canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The sky gradient runs only over the top 65% of the height, and fillRect covers the whole
    // image, so everything below that takes the end colour. Most of it is hidden by the hills
    // anyway.
    QLinearGradient sky(0, 0, 0, h * 0.65);
    sky.setColorAt(0, QColor(40, 70, 160));
    sky.setColorAt(1, QColor(250, 170, 90));
    p.fillRect(image.rect(), sky);
    // The sun's colour fades to full transparency at its rim, so its edge blends into the sky
    // instead of ending in a hard circle.
    QRadialGradient sun(QPointF(w * 0.68, h * 0.5), h * 0.16);
    sun.setColorAt(0, QColor(255, 250, 210));
    sun.setColorAt(1, QColor(255, 200, 80, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(w * 0.68, h * 0.5), h * 0.16, h * 0.16);
    const QColor hills[] = {QColor(70, 110, 60), QColor(40, 80, 45), QColor(25, 55, 30)};
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath path;
        // The layers sit lower one after another (0.55h, 0.67h, 0.79h), and each is painted over
        // the one before, so later layers hide the feet of earlier ones.
        const double base = h * (0.55 + 0.12 * layer);
        path.moveTo(0, h);
        path.lineTo(0, base);
        for (int i = 0; i <= 8; ++i) {
            const double x = w * i / 8.0;
            // The crest height alternates with (i + layer). When it is a multiple of 3 the factor
            // is 1.4, when it is odd 0.6, otherwise 1.0. For layer 0: i=0 gives 1.4, so y = base −
            // 0.098h; i=1 gives 0.6; i=2 gives 1.0.
            const double y = base - h * 0.07 * (((i + layer) % 3) == 0 ? 1.4 : ((i + layer) % 2 ? 0.6 : 1.0));
            // Each segment is w/8 wide. Its control point lies half a segment back at the crest
            // height, and the curve ends at the layer's lowered base, which rounds the crest
            // between points.
            path.quadTo(x - w / 16.0, y, x, base - h * 0.02 * layer);
        }
        path.lineTo(w, h);
        path.closeSubpath();
        p.setBrush(hills[layer]);
        p.drawPath(path);
    }
    return image;
}

// Three coloured balls on a table against a dark wall.
QImage DrawStillLife(int w, int h) {
    QImage image = Canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wall(0, 0, w, h);
    wall.setColorAt(0, QColor(60, 30, 70));
    wall.setColorAt(1, QColor(20, 20, 40));
    p.fillRect(image.rect(), wall);
    // The table fills the lower 32% of the picture, below the wall gradient.
    p.fillRect(QRectF(0, h * 0.68, w, h * 0.32), QColor(150, 100, 60));
    const struct {
        double x, y, r;
        QColor c;
    } balls[] = {{0.3, 0.58, 0.16, QColor(220, 40, 40)},
                 {0.62, 0.52, 0.2, QColor(40, 170, 220)},
                 {0.45, 0.7, 0.12, QColor(240, 210, 40)}};
    p.setPen(Qt::NoPen);
    for (const auto& b : balls) {
        const QPointF c(w * b.x, h * b.y);
        // The radius comes from the shorter side so the balls stay round and fit. For the 228 x
        // 228 still life, the red ball's radius is 228 × 0.16 = 36.48.
        const double r = std::min(w, h) * b.r;
        // The highlight centre is offset up and to the left. The gradient radius of 1.2r puts its
        // darkest colour just beyond the ball's edge.
        QRadialGradient g(c - QPointF(r * 0.35, r * 0.35), r * 1.2);
        g.setColorAt(0, b.c.lighter(180));
        g.setColorAt(1, b.c.darker(160));
        p.setBrush(g);
        p.drawEllipse(c, r, r);
    }
    return image;
}

// A mountain range from left to right with a lake: the pan moves along it.
QImage DrawPanorama(int w, int h) {
    QImage image = Canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, w, 0);
    sky.setColorAt(0, QColor(120, 170, 230));
    sky.setColorAt(1, QColor(240, 200, 150));
    p.fillRect(image.rect(), sky);
    QPainterPath range;
    range.moveTo(0, h * 0.7);
    for (int i = 0; i <= 12; ++i) {
        const double x = w * i / 12.0;
        // (i*7) % 5 cycles through 0..4, so peaks range from 0.25h to 0.45h. For example, i=1
        // gives 7 % 5 = 2 and a peak at 0.35h.
        const double peak = h * (0.25 + 0.2 * ((i * 7) % 5) / 4.0);
        // Each peak lies half a step left of x, and each valley returns to 0.6h, which makes a
        // saw-tooth ridge across the whole width.
        range.lineTo(x - w / 24.0, peak);
        range.lineTo(x, h * 0.6);
    }
    range.lineTo(w, h * 0.7);
    range.lineTo(w, h);
    range.lineTo(0, h);
    range.closeSubpath();
    // The rock gradient spans from the highest possible peak (0.25h) to the range's foot (0.7h),
    // so every peak's top is pale and its base dark.
    QLinearGradient rock(0, h * 0.25, 0, h * 0.7);
    rock.setColorAt(0, QColor(245, 245, 250));
    rock.setColorAt(0.3, QColor(120, 110, 130));
    rock.setColorAt(1, QColor(60, 80, 60));
    p.setPen(Qt::NoPen);
    p.setBrush(rock);
    p.drawPath(range);
    QLinearGradient lake(0, h * 0.78, 0, h);
    lake.setColorAt(0, QColor(40, 90, 150));
    lake.setColorAt(1, QColor(10, 40, 80));
    // The lake is painted after the range, so it covers the range's foot from 0.78h down.
    p.fillRect(QRectF(0, h * 0.78, w, h * 0.22), lake);
    return image;
}

// Rings around a bright centre: the zoom closes in on it.
QImage DrawTarget(int w, int h) {
    QImage image = Canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), QColor(30, 60, 40));
    const QPointF c(w / 2.0, h / 2.0);
    // The outer radius is 0.48 of the shorter side. For 320 x 240 that is 115.2, so the rings stay
    // inside the image.
    const double r = std::min(w, h) * 0.48;
    const QColor rings[] = {QColor(250, 250, 240), QColor(30, 30, 30), QColor(40, 120, 220),
                            QColor(220, 50, 40), QColor(250, 210, 40)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        p.setBrush(rings[i]);
        // Rings are painted from largest to smallest, and each one covers the centre of the last.
        // The radii run r·5/5 down to r·1/5, which is 115.2, 92.16, 69.12, 46.08 and 23.04 for the
        // zoom picture.
        p.drawEllipse(c, r * (5 - i) / 5.0, r * (5 - i) / 5.0);
    }
    return image;
}
} // namespace

const QImage& PreviewPicture(TPreviewPicture which) {
    // Function-local statics are built once, on the first call and under the language's
    // thread-safe initialisation. The first call draws all four pictures whichever one is asked
    // for, and the returned references stay valid for the rest of the program.
    static const QImage photo1 = DrawLandscape(185, 209);
    static const QImage photo2 = DrawStillLife(228, 228);
    static const QImage pan1 = DrawPanorama(630, 210);
    static const QImage zoom1 = DrawTarget(320, 240);
    switch (which) {
    case TPreviewPicture::Photo1:
        return photo1;
    case TPreviewPicture::Photo2:
        return photo2;
    case TPreviewPicture::Pan1:
        return pan1;
    case TPreviewPicture::Zoom1:
        // Zoom1 falls through to the final return, which also serves any value outside the enum.
        break;
    }
    return zoom1;
}

void ShowNextPreviewPhoto(TImageView& view, int& phase, TResampleFilter filter) {
    // The view takes its snapshot before its bitmap is replaced, so the transition runs from the
    // old picture to the new one.
    view.PrepareTransition();
    // Only phase 1 selects Photo2. Any other value, 0 included, selects Photo1 and leaves phase at
    // 1.
    const QImage& picture = PreviewPicture(phase == 1 ? TPreviewPicture::Photo2 : TPreviewPicture::Photo1);
    phase = phase == 1 ? 2 : 1;
    // The width is at least 1, so a view that has no width yet still receives a resampled bitmap.
    const int width = std::max(view.width(), 1);
    // The height is computed in 64 bits, then kept at least 1. Example: a 400-pixel-wide view with
    // Photo1 (185 x 209) gives 209 × 400 / 185 = 451.
    const int height = std::max(1, int(qint64(picture.height()) * width / picture.width()));
    TImageProc::Resample(TIEBitmap(picture), view.IEBitmap(), width, height, filter);
    view.Update();
}

void ShowPreviewPicture(TImageView& view, TPreviewPicture which) {
    view.PrepareTransition();
    // The picture is put in at its own size, without resampling.
    view.IEBitmap() = TIEBitmap(PreviewPicture(which));
    view.Update();
}
