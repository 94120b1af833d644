// The image view.
#include "platform/widgets/TImageView.h"

#include <QPainter>
#include <cmath>

TImageView::TImageView(QWidget* parent) : QWidget(parent) {
    // The paint event fills the whole widget first, which makes the opaque-paint attribute hold.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void TImageView::Update() {
    update();
}

void TImageView::Blank() {
    fBitmap.Clear();
    update();
}

void TImageView::SetBackground(QColor color) {
    fBackground = color;
    update();
}

void TImageView::SetFitMode(bool reduce, bool enlarge) {
    fReduce = reduce;
    fEnlarge = enlarge;
    update();
}

QRect TImageView::PictureRect() const {
    if (fBitmap.IsEmpty() || width() <= 0 || height() <= 0) return {};
    const double bw = fBitmap.Width(), bh = fBitmap.Height();
    // Fits both sides: a 2000x1000 bitmap in a 500x500 view gives scale 0.25, a 500x250 picture at
    // (0,125). With reduce off, the scale stays 1 and the centred picture overhangs all sides.
    double scale = std::min(width() / bw, height() / bh);
    if (scale > 1.0 && !fEnlarge) scale = 1.0;
    if (scale < 1.0 && !fReduce) scale = 1.0;
    const int w = std::max(1, int(std::lround(bw * scale)));
    const int h = std::max(1, int(std::lround(bh * scale)));
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void TImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), fBackground);
    const QRect r = PictureRect();
    if (r.isEmpty()) return;
    // Smoothing applies only when the picture is drawn at a size other than its own.
    p.setRenderHint(QPainter::SmoothPixmapTransform, r.size() != fBitmap.Image().size());
    p.drawImage(r, fBitmap.Image());
}
