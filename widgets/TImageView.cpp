// The image view and its live transitions.
#include "widgets/TImageView.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>
#include <cmath>

#include "transitions/EffectsPanZoom.h"
#include "transitions/TImageProcTransitions.h"

TImageView::TImageView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

TImageView::~TImageView() = default;

void TImageView::Update() {
    update();
}

void TImageView::Blank() {
    AbortTransition();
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

QRect TImageView::VisibleRect() const {
    const QRect whole(0, 0, fBitmap.Width(), fBitmap.Height());
    if (fVisibleRect.isEmpty() || fBitmap.Image().cacheKey() != fVisibleKey) return whole;
    const QRect r = fVisibleRect.intersected(whole);
    return r.isEmpty() ? whole : r;
}

void TImageView::SetVisibleRect(const QRect& rect) {
    fVisibleRect = rect;
    fVisibleKey = fBitmap.Image().cacheKey();
    update();
}

QRect TImageView::PictureRectFor(QSize size) const {
    const QRect source = VisibleRect();
    if (fBitmap.IsEmpty() || source.isEmpty() || size.width() <= 0 || size.height() <= 0) return {};
    const double bw = source.width(), bh = source.height();
    double scale = fZoom / 100.0;
    if (fAutoFit) {
        scale = std::min(size.width() / bw, size.height() / bh);
        if (scale > 1.0 && !fEnlarge) scale = 1.0;
        if (scale < 1.0 && !fReduce) scale = 1.0;
    }
    const int w = std::max(1, int(std::lround(bw * scale)));
    const int h = std::max(1, int(std::lround(bh * scale)));
    const QPointF scroll = fAutoFit ? QPointF() : ClampedScroll(size, w, h);
    return QRect((size.width() - w) / 2 + int(std::lround(scroll.x())),
                 (size.height() - h) / 2 + int(std::lround(scroll.y())), w, h);
}

QPointF TImageView::ClampedScroll(QSize size, double w, double h) const {
    const double spareX = std::max(0.0, (w - size.width()) / 2),
                 spareY = std::max(0.0, (h - size.height()) / 2);
    return QPointF(std::clamp(fScroll.x(), -spareX, spareX), std::clamp(fScroll.y(), -spareY, spareY));
}

void TImageView::ScrollBy(double dx, double dy) {
    const QRect r = PictureRect();
    if (r.isEmpty() || fAutoFit) return;
    fScroll = ClampedScroll(size(), r.width(), r.height()) + QPointF(dx, dy);
    fScroll = ClampedScroll(size(), r.width(), r.height());
    update();
}

void TImageView::wheelEvent(QWheelEvent* event) {
    if (!fWheelZoom || fBitmap.IsEmpty()) {
        QWidget::wheelEvent(event);
        return;
    }
    event->accept();
    const QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::AltModifier) {
        // Some systems turn Alt with the wheel into a sideways turn.
        ScrollBy(0, delta.y() != 0 ? delta.y() : delta.x());
        return;
    }
    if (delta.y() == 0) return;
    const bool in = delta.y() > 0;
    const QRect before = PictureRect();
    const QPointF at = event->position();
    // The picture point under the pointer stays under it.
    const double oldZoom = Zoom();
    const double newZoom = in ? oldZoom * 1.4142135623730951 : oldZoom * 0.7071067811865476;
    const QPointF picturePoint = (at - QPointF(before.topLeft())) / (oldZoom / 100.0);
    SetZoom(newZoom);
    const QSize zoomed = PictureRect().size();
    const QPointF centred((width() - zoomed.width()) / 2, (height() - zoomed.height()) / 2);
    fScroll = at - picturePoint * (Zoom() / 100.0) - centred;
    fScroll = ClampedScroll(size(), zoomed.width(), zoomed.height());
    update();
    if (in)
        emit OnZoomIn();
    else
        emit OnZoomOut();
}

void TImageView::mousePressEvent(QMouseEvent* event) {
    if (fDragScroll && event->button() == Qt::LeftButton && !fAutoFit) {
        fDragging = true;
        fDragFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TImageView::mouseMoveEvent(QMouseEvent* event) {
    if (fDragging) {
        const QPointF now = event->position();
        ScrollBy(now.x() - fDragFrom.x(), now.y() - fDragFrom.y());
        fDragFrom = now;
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (fDragging && event->button() == Qt::LeftButton) {
        fDragging = false;
        unsetCursor();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

QRect TImageView::PictureRect() const {
    return PictureRectFor(size());
}

double TImageView::Zoom() const {
    if (!fAutoFit) return fZoom;
    const QRect r = PictureRect();
    const QRect source = VisibleRect();
    return r.isEmpty() || source.isEmpty() ? 100.0 : 100.0 * r.width() / source.width();
}

void TImageView::SetZoom(double percent) {
    fAutoFit = false;
    fZoom = std::clamp(percent, 0.5, 10000.0);
    update();
}

void TImageView::Fit() {
    fAutoFit = true;
    fScroll = QPointF();
    update();
}

void TImageView::FitToHeight() {
    const QRect source = VisibleRect();
    if (source.isEmpty() || height() <= 0) return;
    SetZoom(100.0 * height() / source.height());
}

void TImageView::PaintContent(QPainter& p, QSize size) const {
    const QRect all(QPoint(0, 0), size);
    switch (fBackgroundStyle) {
    case iebsGradient: {
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, fBackground);
        g.setColorAt(1, fGradientEndColor);
        p.fillRect(all, g);
        break;
    }
    case iebsWallpaper:
        p.fillRect(all, fBackground);
        if (!fWallpaper.isNull()) {
            if (fWallpaperStyle == iewoStretch)
                p.drawImage(all, fWallpaper);
            else if (fWallpaperStyle == iewoNormal)
                p.drawImage(0, 0, fWallpaper);
            else
                p.drawTiledPixmap(all, QPixmap::fromImage(fWallpaper));
        }
        break;
    default:
        p.fillRect(all, fBackground);
        break;
    }
    const QRect r = PictureRectFor(size);
    if (r.isEmpty()) return;
    const QRect source = VisibleRect();
    p.setRenderHint(QPainter::SmoothPixmapTransform, r.size() != source.size());
    p.drawImage(r, fBitmap.Image(), source);
}

void TImageView::PaintTo(TIEBitmap& bitmap, QSize size) {
    bitmap.Allocate(size.width(), size.height());
    if (bitmap.IsEmpty()) return;
    QPainter p(&bitmap.Image());
    PaintContent(p, size);
}

void TImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (fPaintLocked) {
        // During a run only the engine's frames are shown.
        if (fFrame && !fFrame->IsEmpty()) p.drawImage(0, 0, fFrame->Image());
        return;
    }
    PaintContent(p, size());
}

void TImageView::resizeEvent(QResizeEvent* event) {
    AbortTransition();
    QWidget::resizeEvent(event);
}

void TImageView::SetupTransition() {
    if (fTransition) return;
    fTransition = std::make_unique<TIETransitionEffects>(static_cast<TTransitionOwner*>(this));
    fTransition->SetOnTransitionStop([this] { emit OnTransitionStop(); });
    fTransition->SetOnTransitionStep([this](int step) { emit OnTransitionStep(step); });
    fTransition->SetOnTransitionPaint([this](TIEBitmap& bitmap, TIETransitionEffects& engine, int step) {
        emit OnTransitionPaint(&bitmap, &engine, step);
    });
}

bool TImageView::GetTransitionRunning() const {
    return fTransition && fTransition->Running();
}

void TImageView::PrepareTransition() {
    if (width() <= 0 || height() <= 0) return;
    SetupTransition();
    fTransition->SetSizes(width(), height());
    // A stop handler may have started the next run meanwhile; its snapshot stays.
    if (fTransition->Running()) return;
    PaintTo(fTransition->SourceShot(), QSize(fTransition->Width(), fTransition->Height()));
}

void TImageView::RunTransition(TIETransitionType effect, int duration) {
    if (width() <= 0 || height() <= 0) return;
    if (effect == iettPanZoom) PrepareTransition();
    SetupTransition();
    TIETransitionEffects& engine = *fTransition;
    engine.SetTransition(effect);
    engine.Params().Assign(fTransitionParams);
    engine.SetDuration(duration >= 1 ? duration : fTransitionDuration);
    engine.SetBackground(fBackground);
    // The target is painted at the snapshot's size; without a fresh snapshot the run does not start.
    if (engine.SourceShot().Width() == engine.Width() && engine.SourceShot().Height() == engine.Height())
        PaintTo(engine.TargetShot(), QSize(engine.Width(), engine.Height()));
    engine.SetFullImage(&fBitmap);
    engine.Run(true);
    if (effect == iettPanZoom) SetVisibleRect(engine.EndRect());
}

void TImageView::RunTransition(const QRect& startRect, const QRect& endRect, bool maintainAspectRatio,
                               int duration, int smoothing) {
    RunTransition(iettPanZoom, duration, startRect, endRect, maintainAspectRatio, smoothing);
}

void TImageView::RunTransition(TIETransitionType effect, int duration, const QRect& startRect,
                               const QRect& endRect, bool maintainAspectRatio, int smoothing) {
    SetupTransition();
    if (maintainAspectRatio && !fBitmap.IsEmpty() && width() > 0 && height() > 0) {
        const double aspect = double(width()) / height();
        const QRect bounds(0, 0, fBitmap.Width(), fBitmap.Height());
        fTransition->SetStartRect(FitRectToAspect(startRect, aspect, bounds));
        fTransition->SetEndRect(FitRectToAspect(endRect, aspect, bounds));
    } else {
        fTransition->SetStartRect(startRect);
        fTransition->SetEndRect(endRect);
    }
    fTransitionParams.PanZoomSmoothing = smoothing;
    RunTransition(effect, duration);
}

void TImageView::RunTransition(TIEPanZoomType panZoomEffect, int effectZoom, int duration, int smoothing) {
    RunTransition(iettPanZoom, duration, panZoomEffect, effectZoom, smoothing);
}

void TImageView::RunTransition(TIETransitionType effect, int duration, TIEPanZoomType panZoomEffect,
                               int effectZoom, int smoothing) {
    QRect startRect, endRect;
    GetPanZoomEffectStartEndRects(width(), height(), fBitmap.Width(), fBitmap.Height(), panZoomEffect,
                                  effectZoom, startRect, endRect);
    RunTransition(effect, duration, startRect, endRect, true, smoothing);
}

void TImageView::AbortTransition() {
    if (fTransition) fTransition->Stop();
}

void TImageView::TransitionLockPaint() {
    fPaintLocked = true;
}

void TImageView::TransitionUnlockPaint() {
    fPaintLocked = false;
    fFrame = nullptr;
}

void TImageView::TransitionRepaint() {
    update();
    repaint();
}

void TImageView::TransitionShowFrame(const TIEBitmap& frame) {
    fFrame = &frame;
    update();
}
