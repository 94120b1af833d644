// The image view and its live transitions.
#include "widgets/TImageView.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gdi/GdiDraw.h"
#include "transitions/EffectsPanZoom.h"
#include "transitions/TImageProcTransitions.h"

TImageView::TImageView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

TImageView::~TImageView() = default;

void TImageView::Update() {
    UpdateScrollBars();
    update();
}

void TImageView::Blank() {
    AbortTransition();
    fBitmap.Clear();
    UpdateScrollBars();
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

// The stored rectangle holds only while the bitmap still has the image it was set on (same cache
// key). A new picture, an unset rectangle or one lying wholly outside the picture gives the whole
// picture instead.
QRect TImageView::VisibleRect() const {
    const QRect whole(0, 0, fBitmap.Width(), fBitmap.Height());
    if (fVisibleRect.isEmpty() || fBitmap.Image().cacheKey() != fVisibleKey) return whole;
    const QRect r = fVisibleRect.intersected(whole);
    return r.isEmpty() ? whole : r;
}

// The key is taken now, so a later change of picture makes VisibleRect ignore this rectangle on
// its own.
void TImageView::SetVisibleRect(const QRect& rect) {
    fVisibleRect = rect;
    fVisibleKey = fBitmap.Image().cacheKey();
    update();
}

// A zero or negative scale falls back to 1, since PlacementFor, ViewCentre and Zoom all divide or
// multiply by it.
void TImageView::SetSourceScale(double scale) {
    fSourceScale = scale > 0.0 ? scale : 1.0;
    UpdateScrollBars();
    update();
}

// Maps the visible source rectangle into a widget of the given size. For example, a 1600x1200
// source in an 800x600 widget with auto fit on and source scale 1 first gets scale 0.5. With
// reducing off it is held at the true size, 1. That gives a 1600x1200 target, centred at x = -400
// and y = -300.
TImageView::TPlacement TImageView::PlacementFor(QSize size) const {
    TPlacement pl;
    pl.source = VisibleRect();
    // On an empty picture or size the target stays empty, and every caller treats an empty target
    // as nothing shown.
    if (fBitmap.IsEmpty() || pl.source.isEmpty() || size.width() <= 0 || size.height() <= 0) return pl;
    const double bw = pl.source.width(), bh = pl.source.height();
    // Bitmap pixels drawn at the picture's true size.
    const double trueSize = 1.0 / fSourceScale;
    double scale = fZoom / 100.0 * trueSize;
    if (fAutoFit) {
        scale = std::min(size.width() / bw, size.height() / bh);
        if (scale > trueSize && !fEnlarge) scale = trueSize;
        if (scale < trueSize && !fReduce) scale = trueSize;
    }
    // At least one pixel each way, so even a tiny zoom leaves a non-empty target.
    const int w = std::max(1, int(std::lround(bw * scale)));
    const int h = std::max(1, int(std::lround(bh * scale)));
    int x = (size.width() - w) / 2, y = (size.height() - h) / 2;
    // Larger than the widget, zoomed by hand or at its true size with reducing off.
    if (w > size.width() || h > size.height()) {
        // A picture larger than the widget shows the part around the centre, never past its edges.
        const QPointF centre = std::isnan(fCentre.x()) ? QRectF(pl.source).center() : fCentre * fSourceScale;
        // fCentre is kept in picture units and is turned into bitmap pixels by the source scale.
        // The clamp range [widget - w, 0] keeps both edges outside the widget. Continuing the
        // example, a centre of (800, 600) gives x = clamp(400 - 800, -800, 0) = -400.
        if (w > size.width())
            x = std::clamp(int(std::lround(size.width() / 2.0 - (centre.x() - pl.source.x()) * scale)),
                           size.width() - w, 0);
        if (h > size.height())
            y = std::clamp(int(std::lround(size.height() / 2.0 - (centre.y() - pl.source.y()) * scale)),
                           size.height() - h, 0);
    }
    pl.target = QRect(x, y, w, h);
    pl.scale = scale;
    return pl;
}

QRect TImageView::PictureRect() const {
    return PlacementFor(size()).target;
}

// The inverse of the placement, in bitmap pixels. It gives (0, 0) when no picture is shown.
QPointF TImageView::ViewToBitmap(QPointF at) const {
    const TPlacement pl = PlacementFor(size());
    if (pl.target.isEmpty()) return {};
    return QPointF(pl.source.topLeft()) + (at - QPointF(pl.target.topLeft())) / pl.scale;
}

QPointF TImageView::BitmapToView(QPointF at) const {
    const TPlacement pl = PlacementFor(size());
    if (pl.target.isEmpty()) return {};
    return QPointF(pl.target.topLeft()) + (at - QPointF(pl.source.topLeft())) * pl.scale;
}

// The picture point under the widget's middle, in units, so it can be stored as fCentre. Because
// the placement is clamped, it reports where the picture really stopped, not where it was asked to
// be.
QPointF TImageView::ViewCentre() const {
    const TPlacement pl = PlacementFor(size());
    if (pl.target.isEmpty()) return {};
    const double cx = pl.source.x() + (width() / 2.0 - pl.target.x()) / pl.scale;
    const double cy = pl.source.y() + (height() / 2.0 - pl.target.y()) / pl.scale;
    return QPointF(cx, cy) / fSourceScale;
}

// In auto fit the percentage comes from the fitted scale, in units. For example, scale 1 with
// source scale 0.5 reads as 50%.
double TImageView::Zoom() const {
    if (!fAutoFit) return fZoom;
    const TPlacement pl = PlacementFor(size());
    return pl.target.isEmpty() ? 100.0 : 100.0 * pl.scale * fSourceScale;
}

// The centre and whether a picture was shown are read first, because both depend on the auto-fit
// state that is changed next.
void TImageView::SetZoom(double percent) {
    // The zoom starts from the middle of what is shown; a pan-zoom's end rectangle gives way to the whole
    // picture, so every part of it can be scrolled to.
    const QPointF centre = ViewCentre();
    const bool hadPicture = !PlacementFor(size()).target.isEmpty();
    fAutoFit = false;
    // Kept between 0.5% and 10000%. Clearing the visible rectangle makes VisibleRect return the
    // whole picture.
    fZoom = std::clamp(percent, 0.5, 10000.0);
    fVisibleRect = QRect();
    // With nothing shown there is no centre to keep, so NaN makes the placement use the source's
    // own centre.
    fCentre = hadPicture ? centre : QPointF(qQNaN(), qQNaN());
    UpdateScrollBars();
    update();
}

void TImageView::Fit() {
    fAutoFit = true;
    fCentre = QPointF(qQNaN(), qQNaN());
    UpdateScrollBars();
    update();
}

// The zoom percentage that makes the visible part exactly as tall as the widget. For example, a
// 600-pixel widget and a 1200-pixel source at source scale 1 give 50%, which PlacementFor turns
// back into scale 0.5.
void TImageView::FitToHeight() {
    const QRect source = VisibleRect();
    if (source.isEmpty() || height() <= 0) return;
    SetZoom(100.0 * height() / source.height() * fSourceScale);
}

// Resampled pictures in the cache were made with the old filter, so the cache is dropped. Setting
// the same filter again does nothing, not even a repaint.
void TImageView::SetZoomFilter(TResampleFilter filter) {
    if (filter == fZoomFilter) return;
    fZoomFilter = filter;
    fScaled = TScaledCache();
    update();
}

bool TImageView::CanScroll(Qt::Orientation orientation) const {
    const QRect target = PlacementFor(size()).target;
    return orientation == Qt::Horizontal ? target.width() > width() : target.height() > height();
}

// Widget pixels are turned into units at the current zoom. For example, at 200% a 10-pixel move
// shifts the centre by 5 units.
void TImageView::ScrollBy(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    const double zoom = Zoom();
    if (zoom <= 0.0) return;
    const double unitsPerPixel = 100.0 / zoom;
    fCentre = ViewCentre() + QPointF(dx * unitsPerPixel, dy * unitsPerPixel);
    // Kept where the edges stopped it, so a push past an edge is not owed back later.
    fCentre = ViewCentre();
    UpdateScrollBars();
    update();
}

void TImageView::SetScrollBars(TScrollStyle style) {
    fScrollBars = style;
    UpdateScrollBars();
}

// Both bars are made together the first time either is needed. After that they are only shown,
// hidden and placed. They are children of the widget, so Qt deletes them with it.
void TImageView::UpdateScrollBars() {
    const TPlacement pl = PlacementFor(size());
    const bool horz = (fScrollBars == ssHorizontal || fScrollBars == ssBoth) && CanScroll(Qt::Horizontal);
    const bool vert = (fScrollBars == ssVertical || fScrollBars == ssBoth) && CanScroll(Qt::Vertical);
    if ((horz || vert) && !fHorzBar) {
        fHorzBar = new QScrollBar(Qt::Horizontal, this);
        fVertBar = new QScrollBar(Qt::Vertical, this);
        for (QScrollBar* bar : {fHorzBar, fVertBar}) {
            bar->setObjectName(bar == fHorzBar ? QStringLiteral("HorzScrollBar")
                                               : QStringLiteral("VertScrollBar"));
            bar->setCursor(Qt::ArrowCursor);
            connect(bar, &QScrollBar::valueChanged, this, [this] { ScrollBarMoved(); });
        }
    }
    if (!fHorzBar) return;
    // While this flag is set, the valueChanged signals raised by setValue below return at once in
    // ScrollBarMoved, so setting the bars does not scroll the picture.
    fSettingBars = true;
    // The bars lie over the picture's edges, so showing them does not change what fits.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    fHorzBar->setVisible(horz);
    fVertBar->setVisible(vert);
    if (horz) {
        // When both bars show, each stops one bar's width short, leaving the corner square empty.
        fHorzBar->setGeometry(0, height() - extent, width() - (vert ? extent : 0), extent);
        // A bar's value is how far the picture's left edge lies left of the widget. For example, a
        // 1600-wide target at x = -400 in an 800-wide widget gives range 0 to 800 and value 400.
        fHorzBar->setRange(0, pl.target.width() - width());
        fHorzBar->setPageStep(width());
        fHorzBar->setSingleStep(std::max(1, width() / 20));
        fHorzBar->setValue(-pl.target.x());
    }
    if (vert) {
        fVertBar->setGeometry(width() - extent, 0, extent, height() - (horz ? extent : 0));
        fVertBar->setRange(0, pl.target.height() - height());
        fVertBar->setPageStep(height());
        fVertBar->setSingleStep(std::max(1, height() / 20));
        fVertBar->setValue(-pl.target.y());
    }
    fSettingBars = false;
}

// The difference between the bar's value and the current offset is the number of pixels to scroll.
// For example, value 450 against x = -400 scrolls by 50. A hidden bar adds nothing.
void TImageView::ScrollBarMoved() {
    if (fSettingBars) return;
    const TPlacement pl = PlacementFor(size());
    if (pl.target.isEmpty()) return;
    const int dx = fHorzBar->isVisible() ? fHorzBar->value() + pl.target.x() : 0;
    const int dy = fVertBar->isVisible() ? fVertBar->value() + pl.target.y() : 0;
    ScrollBy(dx, dy);
}

// Drag scrolling starts only when the picture can move in some direction. The cursor is saved so
// it can be put back on release.
void TImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && fDragScroll &&
        (CanScroll(Qt::Horizontal) || CanScroll(Qt::Vertical))) {
        fDragging = true;
        fDragFrom = event->position().toPoint();
        fCursorBeforeDrag = cursor();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Scrolling by the last point minus the new one moves the picture with the pointer. For example, a
// drag 10 pixels to the right scrolls by -10, so the picture moves right.
void TImageView::mouseMoveEvent(QMouseEvent* event) {
    if (fDragging) {
        // The picture follows the hand.
        const QPoint at = event->position().toPoint();
        ScrollBy(fDragFrom.x() - at.x(), fDragFrom.y() - at.y());
        fDragFrom = at;
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (fDragging && event->button() == Qt::LeftButton) {
        fDragging = false;
        setCursor(fCursorBeforeDrag);
        // Ends the drag on the left button and restores the saved cursor.
        update(); // the filter's own quality again, after the quick one of the drag
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Wheel zoom, when on and a picture is loaded, takes every wheel turn. Only up and down turns
// zoom, and a sideways-only turn is accepted without effect.
void TImageView::wheelEvent(QWheelEvent* event) {
    QPoint delta = event->angleDelta();
    if (fWheelZoom && !fBitmap.IsEmpty()) {
        event->accept();
        if (event->modifiers() & Qt::AltModifier) {
            // Up and down only; some systems turn Alt with the wheel into a sideways turn.
            WheelScrollBy(QPoint(0, delta.y() != 0 ? delta.y() : delta.x()));
            return;
        }
        if (delta.y() != 0) WheelZoomStep(delta.y() > 0, event->position());
        return;
    }
    const bool horz = CanScroll(Qt::Horizontal), vert = CanScroll(Qt::Vertical);
    // Ignored turns are passed on, so a parent can scroll instead.
    if (!fWheelScroll || (!horz && !vert)) {
        event->ignore();
        return;
    }
    // With Shift, or on a picture that only scrolls sideways, the wheel moves it sideways.
    if (delta.x() == 0 && ((event->modifiers() & Qt::ShiftModifier) || !vert)) delta = QPoint(delta.y(), 0);
    WheelScrollBy(delta);
    event->accept();
}

// One wheel notch (120) moves an eighth of the widget. For example, in an 800-pixel-high widget a
// notch away from the user gives dy = -100, which scrolls up.
void TImageView::WheelScrollBy(QPoint delta) {
    const int dx = -delta.x() * std::max(1, width() / 8) / 120;
    const int dy = -delta.y() * std::max(1, height() / 8) / 120;
    ScrollBy(dx, dy);
}

// Each step changes the zoom by the square root of 2, so two steps double or halve it. The picture
// point under the pointer stays under it.
void TImageView::WheelZoomStep(bool in, QPointF at) {
    const TPlacement before = PlacementFor(size());
    if (before.target.isEmpty()) return;
    // The picture point (units) under the pointer, put back under it at the new zoom.
    const QPointF point =
        (QPointF(before.source.topLeft()) + (at - QPointF(before.target.topLeft())) / before.scale) /
        fSourceScale;
    SetZoom(in ? Zoom() * std::numbers::sqrt2 : Zoom() / std::numbers::sqrt2);
    // fZoom is percent of units, so at 100% one unit is one widget pixel.
    const double pixelsPerUnit = fZoom / 100.0;
    // For example, a pointer at (100, 300) over unit (500, 400) in an 800x600 widget, zoomed to
    // 200%, gives centre (500 + 300 / 2, 400 + 0) = (650, 400).
    fCentre = point + (QPointF(width() / 2.0, height() / 2.0) - at) / pixelsPerUnit;
    // Kept where the edges stopped it, as for scrolling.
    fCentre = ViewCentre();
    UpdateScrollBars();
    update();
    if (in)
        emit OnZoomIn();
    else
        emit OnZoomOut();
}

// Paints the background and the picture into any painter at the given size. It serves both the
// screen and the transition snapshots.
void TImageView::PaintContent(QPainter& p, QSize size) const {
    const QRect all(QPoint(0, 0), size);
    const TPlacement pl = PlacementFor(size);
    // The background only where the picture leaves it visible: an opaque picture drawn pixel for pixel
    // hides what lies under it, and at 4K a fill under a full-screen slide is a pass over 33 MB for nothing.
    const QRect covered =
        !fBitmap.IsEmpty() && !fBitmap.Image().hasAlphaChannel() && pl.target.size() == pl.source.size()
            ? pl.target & all
            : QRect();
    if (covered != all) {
        p.save();
        // The background is clipped to the part the picture leaves uncovered. When nothing is
        // covered, it fills everything.
        if (!covered.isEmpty()) p.setClipRegion(QRegion(all).subtracted(QRegion(covered)));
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
                // Stretch fills the widget and Normal draws once at the top left. Any other style
                // tiles the picture, converting it to a pixmap on each paint.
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
        p.restore();
    }
    DrawPicture(p, size, pl);
}

// For example, source (0, 0, 800, 600) at scale 2 gives target (-400, -300, 1600, 1200). Shown (0,
// 0, 800, 600) then maps back to source (200, 150, 400, 300).
void TImageView::DrawPicture(QPainter& p, QSize size, const TPlacement& pl) const {
    const QRect shown = pl.target & QRect(QPoint(0, 0), size);
    if (shown.isEmpty()) return;
    const QImage& image = fBitmap.Image();
    // The part of the source behind what is shown, so a picture zoomed far past the widget costs no more
    // than the widget.
    const QRectF from(pl.source.x() + (shown.x() - pl.target.x()) / pl.scale,
                      pl.source.y() + (shown.y() - pl.target.y()) / pl.scale, shown.width() / pl.scale,
                      shown.height() / pl.scale);
    // At one-to-one there is nothing to scale, so the pixels are copied.
    if (pl.target.size() == pl.source.size()) {
        p.drawImage(shown.topLeft(), image, from.toRect());
        return;
    }
    // No filter, the fast filter or an ongoing drag use the painter's own scaling. Releasing the
    // drag repaints with the chosen filter.
    if (fZoomFilter == rfNone || fZoomFilter == rfFastLinear || fDragging) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, fZoomFilter != rfNone);
        p.drawImage(QRectF(shown), image, from);
        return;
    }
    // The resampling filters scale whole pixels of the source into their place on screen.
    const QRect part = from.toAlignedRect() & pl.source;
    const QRect to(int(std::lround(pl.target.x() + (part.x() - pl.source.x()) * pl.scale)),
                   int(std::lround(pl.target.y() + (part.y() - pl.source.y()) * pl.scale)),
                   std::max(1, int(std::lround(part.width() * pl.scale))),
                   std::max(1, int(std::lround(part.height() * pl.scale))));
    // The resampled piece is kept until the image, the part, the output size or the filter
    // changes, so repaints that change none of them resample nothing. The cache is written from
    // this const paint.
    TScaledCache& cache = fScaled;
    if (cache.key != image.cacheKey() || cache.source != part || cache.size != to.size() ||
        cache.filter != fZoomFilter || cache.image.isNull()) {
        TIEBitmap piece;
        // When the part is the whole image, it is handed over as it is instead of being copied.
        if (part == QRect(0, 0, image.width(), image.height()))
            piece.Image() = image;
        else
            piece.Image() = image.copy(part);
        TIEBitmap scaled;
        TImageProc::Resample(piece, scaled, to.width(), to.height(), fZoomFilter);
        cache = {image.cacheKey(), part, to.size(), fZoomFilter, scaled.Image()};
    }
    p.drawImage(to.topLeft(), cache.image);
}

void TImageView::PaintTo(TIEBitmap& bitmap, QSize size) {
    bitmap.Allocate(size.width(), size.height());
    // An empty size gives an empty bitmap and nothing is painted.
    if (bitmap.IsEmpty()) return;
    // A slide decoded for the screen fills the view at its own size: painting it would give its pixels as
    // they are, so the snapshot shares them (no copy until either side writes), or copies the part shown.
    const TPlacement pl = PlacementFor(size);
    const QRect source = pl.source;
    // The fast path needs an RGB32 picture that fills the size exactly at one-to-one. Any other
    // case, such as scaled, offset or with alpha, paints the full content with background below.
    if (pl.target == QRect(QPoint(0, 0), size) && source.size() == size &&
        fBitmap.Image().format() == QImage::Format_RGB32) {
        if (source.topLeft() == QPoint(0, 0) && fBitmap.Image().size() == size)
            bitmap.Assign(fBitmap);
        else
            BlockCopy(bitmap, 0, 0, size.width(), size.height(), fBitmap, source.x(), source.y());
        return;
    }
    QPainter p(&bitmap.Image());
    PaintContent(p, size);
}

// While paint is locked, only the engine's current frame is drawn. Before the first frame, nothing
// is drawn.
void TImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (fPaintLocked) {
        // During a run only the engine's frames are shown.
        if (fFrame && !fFrame->IsEmpty()) p.drawImage(0, 0, fFrame->Image());
        return;
    }
    PaintContent(p, size());
}

// Running snapshots have the old widget size, so a resize stops the run.
void TImageView::resizeEvent(QResizeEvent* event) {
    AbortTransition();
    QWidget::resizeEvent(event);
    UpdateScrollBars();
}

// The engine is made once and reused. Its callbacks are relayed as this widget's signals.
void TImageView::SetupTransition() {
    if (fTransition) return;
    fTransition = std::make_unique<TIETransitionEffects>(static_cast<TTransitionOwner*>(this));
    fTransition->SetOnTransitionStop([this] { emit OnTransitionStop(); });
    fTransition->SetOnTransitionStep([this](int step) {
        // The show goes on past a failed transition, so the reason is written where it can be found later.
        if (step < 0) {
            const QString& reason = fTransition->Failure();
            qWarning("Transition stopped: %s", qUtf8Printable(reason));
            emit OnTransitionFailed(reason);
        }
        emit OnTransitionStep(step);
    });
    fTransition->SetOnTransitionPaint([this](TIEBitmap& bitmap, TIETransitionEffects& engine, int step) {
        emit OnTransitionPaint(&bitmap, &engine, step);
    });
}

bool TImageView::GetTransitionRunning() const {
    return fTransition && fTransition->Running();
}

// Paints the source snapshot at the sizes the engine now holds, which makes them match what
// RunTransition checks for.
void TImageView::PrepareTransition() {
    if (width() <= 0 || height() <= 0) return;
    SetupTransition();
    fTransition->SetSizes(width(), height());
    // A stop handler may have started the next run meanwhile; its snapshot stays.
    if (fTransition->Running()) return;
    PaintTo(fTransition->SourceShot(), QSize(fTransition->Width(), fTransition->Height()));
}

void TImageView::ReserveTransitionMemory() {
    if (width() <= 0 || height() <= 0) return;
    SetupTransition();
    fTransition->ReserveMemory(width(), height());
}

// A pan-zoom takes its own source snapshot of what is shown now. Other effects rely on an earlier
// PrepareTransition.
void TImageView::RunTransition(TIETransitionType effect, int duration) {
    if (width() <= 0 || height() <= 0) return;
    if (effect == iettPanZoom) PrepareTransition();
    SetupTransition();
    TIETransitionEffects& engine = *fTransition;
    engine.SetTransition(effect);
    engine.Params().Assign(fTransitionParams);
    // A duration below 1 falls back to the view's default duration.
    engine.SetDuration(duration >= 1 ? duration : fTransitionDuration);
    engine.SetBackground(fBackground);
    // The target is painted at the snapshot's size; without a fresh snapshot the run does not start.
    if (engine.SourceShot().Width() == engine.Width() && engine.SourceShot().Height() == engine.Height())
        PaintTo(engine.TargetShot(), QSize(engine.Width(), engine.Height()));
    // The engine keeps a pointer to this bitmap. Blank stops the run before clearing it.
    engine.SetFullImage(&fBitmap);
    engine.Run(true);
    // The view keeps showing the end rectangle once the pan-zoom is done, until the picture
    // changes or the zoom is set.
    if (effect == iettPanZoom) SetVisibleRect(engine.EndRect());
}

void TImageView::RunTransition(const QRect& startRect, const QRect& endRect, bool maintainAspectRatio,
                               int duration, int smoothing) {
    RunTransition(iettPanZoom, duration, startRect, endRect, maintainAspectRatio, smoothing);
}

void TImageView::RunTransition(TIETransitionType effect, int duration, const QRect& startRect,
                               const QRect& endRect, bool maintainAspectRatio, int smoothing) {
    SetupTransition();
    // Both rectangles are reshaped to the widget's aspect within the picture's bounds. The
    // smoothing goes into the parameters that RunTransition copies to the engine.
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

// The start and end rectangles are worked out from the widget and picture sizes for the chosen
// pan-zoom kind.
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

// The frame belongs to the engine, so the pointer is dropped once paint is unlocked.
void TImageView::TransitionUnlockPaint() {
    fPaintLocked = false;
    fFrame = nullptr;
}

// update schedules a paint and repaint paints at once, so the frame shows before control returns.
void TImageView::TransitionRepaint() {
    update();
    repaint();
}

// Only a pointer is kept: the frame must stay alive until the next frame or the unlock.
void TImageView::TransitionShowFrame(const TIEBitmap& frame) {
    fFrame = &frame;
    update();
}
