// The selection layer over the image view.
#include "widgets/TImageSelection.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "widgets/TImageView.h"

namespace {
// Pixels the mouse may move before a press becomes a drag, and the reach of a handle.
constexpr int kDragSlop = 3;
constexpr double kHandleReach = 5.0;
constexpr double kZoomStep = 1.4142135623730951;
} // namespace

TImageSelection::TImageSelection(TImageView* view, TSelectionTool tool)
    : QWidget(view), fView(view), fTool(tool) {
    setObjectName(QStringLiteral("Selection"));
    setMouseTracking(true);
    setGeometry(view->rect());
    view->installEventFilter(this);
    // The offset steps through 8 values because the 4-on, 4-off dash pattern repeats every 8
    // pixels, so the ants move every 120 ms without a jump.
    fAnts.setInterval(120);
    connect(&fAnts, &QTimer::timeout, this, [this] {
        fAntsOffset = (fAntsOffset + 1) % 8;
        update();
    });
    show();
}

bool TImageSelection::eventFilter(QObject* watched, QEvent* event) {
    // Only the view's resizes are acted on, keeping this layer over the view's whole area; the
    // base result is returned so the view still gets the event.
    if (watched == fView && event->type() == QEvent::Resize) setGeometry(fView->rect());
    return QWidget::eventFilter(watched, event);
}

void TImageSelection::SetMarkOutside(bool on) {
    fMarkOutside = on;
    update();
}

// Every shape is normalized and takes its Ellipse flag from the tool, whatever the caller set.
// Shapes with no width or height are dropped, so a rect from (10,10) to (5,20) is kept as 5 by 10,
// but a line is not. The ants run only while something is selected, and SelectionChanged is
// emitted on every call, even when nothing changed.
void TImageSelection::SetShapes(std::vector<TSelectionShape> shapes) {
    fShapes.clear();
    for (TSelectionShape& s : shapes) {
        s.Rect = s.Rect.normalized();
        s.Ellipse = fTool == TSelectionTool::Ellipse;
        if (s.Rect.width() > 0 && s.Rect.height() > 0) fShapes.push_back(s);
    }
    if (fShapes.empty())
        fAnts.stop();
    else
        fAnts.start();
    update();
    emit SelectionChanged();
}

void TImageSelection::Deselect() {
    SetShapes({});
}

TSelectionMask TImageSelection::Mask() const {
    return TSelectionMask::FromShapes(fShapes, fView->IEBitmap().Image().size());
}

QRect TImageSelection::SelectionRect() const {
    QRectF all;
    for (const TSelectionShape& s : fShapes) all |= s.Rect;
    if (all.isEmpty()) return {};
    // QRect's right and bottom are inclusive, hence the minus one. For example, a shape spanning x
    // 2.4 to 10.6 rounds to 2 and 11, giving pixels 2 to 10. The result is then cut to the bitmap.
    const QRect pixels(QPoint(int(std::lround(all.left())), int(std::lround(all.top()))),
                       QPoint(int(std::lround(all.right())) - 1, int(std::lround(all.bottom())) - 1));
    return pixels & QRect(QPoint(0, 0), fView->IEBitmap().Image().size());
}

QPointF TImageSelection::ToBitmap(QPointF at) const {
    return fView->ViewToBitmap(at);
}

QRectF TImageSelection::ToView(const QRectF& r) const {
    return QRectF(fView->BitmapToView(r.topLeft()), fView->BitmapToView(r.bottomRight()));
}

// Handles exist only for a single shape drawn with the rectangle tool and are tested in view
// coordinates. Where handles overlap on a tiny rectangle, the lowest index wins.
int TImageSelection::HandleAt(QPointF at) const {
    if (fTool != TSelectionTool::Rectangle || fShapes.size() != 1) return -1;
    const QRectF r = ToView(fShapes.front().Rect);
    const QPointF points[8] = {r.topLeft(),     QPointF(r.center().x(), r.top()),
                               r.topRight(),    QPointF(r.right(), r.center().y()),
                               r.bottomRight(), QPointF(r.center().x(), r.bottom()),
                               r.bottomLeft(),  QPointF(r.left(), r.center().y())};
    for (int i = 0; i < 8; ++i)
        if (std::fabs(points[i].x() - at.x()) <= kHandleReach &&
            std::fabs(points[i].y() - at.y()) <= kHandleReach)
            return i;
    return -1;
}

bool TImageSelection::InsideSelection(QPointF p) const {
    for (const TSelectionShape& s : fShapes) {
        if (!s.Ellipse) {
            if (s.Rect.contains(p)) return true;
            continue;
        }
        // A point is inside the ellipse when ((x-cx)/a)² + ((y-cy)/b)² ≤ 1. For the rect
        // 0,0,20,10: a=10, b=5, and (15,5) gives 0.25, so it is inside.
        const double a = s.Rect.width() / 2, b = s.Rect.height() / 2;
        const double dx = (p.x() - s.Rect.center().x()) / a, dy = (p.y() - s.Rect.center().y()) / b;
        if (dx * dx + dy * dy <= 1) return true;
    }
    return false;
}

QRectF TImageSelection::Constrained(QPointF from, QPointF to, bool keepSquare) const {
    // The larger extent is used on both axes, keeping the drag's direction. From (10,10) to
    // (4,13), side is 6, so to becomes (4,16).
    if (keepSquare) {
        const double side = std::max(std::fabs(to.x() - from.x()), std::fabs(to.y() - from.y()));
        to = QPointF(from.x() + (to.x() >= from.x() ? side : -side),
                     from.y() + (to.y() >= from.y() ? side : -side));
    }
    return QRectF(from, to).normalized();
}

void TImageSelection::ScrollTowards(QPoint at) {
    // Past the view's edge the view follows the mouse, so a selection can reach beyond what is shown.
    const int dx = at.x() < 0 ? at.x() : (at.x() >= width() ? at.x() - width() + 1 : 0);
    const int dy = at.y() < 0 ? at.y() : (at.y() >= height() ? at.y() - height() + 1 : 0);
    // The scroll is by the overshoot past the edge: a mouse at x = -3 scrolls by -3, and at width
    // + 2 by 3.
    if (dx || dy) fView->ScrollBy(dx, dy);
}

void TImageSelection::mousePressEvent(QMouseEvent* event) {
    if (fView->IEBitmap().IsEmpty()) return;
    const QPointF at = event->position();
    if (event->button() == Qt::RightButton) {
        if (fClickZoom) fView->SetZoom(fView->Zoom() / kZoomStep);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    fPressedAt = at.toPoint();
    fMoved = false;
    // The shapes before the press are kept so each move rebuilds from them instead of
    // accumulating, and a release without movement can restore them.
    fBeforeDrag = fShapes;
    const QPointF p = ToBitmap(at);
    const bool adding = fMultiple && (event->modifiers() & Qt::ShiftModifier);
    fAdding = adding;
    fHandle = HandleAt(at);
    if (fHandle >= 0) {
        // The corner (or edge) across from the handle stays where it is.
        const QRectF r = fShapes.front().Rect;
        const QPointF opposite[8] = {r.bottomRight(), r.bottomLeft(), r.bottomLeft(), r.topLeft(),
                                     r.topLeft(),     r.topLeft(),    r.topRight(),   r.topRight()};
        // For the corner handles (even indices) this is the diagonal corner. The edge branch of
        // the resize never reads fAnchor.
        fAnchor = opposite[fHandle];
        fDrag = TDrag::Resize;
    } else if (!adding && InsideSelection(p)) {
        fAnchor = p;
        fDrag = TDrag::Move;
    } else {
        // Without Shift the old selection vanishes at the press. A click that never moves leaves
        // it empty, unless click zoom restores it.
        if (!adding) fShapes.clear();
        fAnchor = p;
        fDrag = TDrag::Draw;
    }
}

void TImageSelection::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    const QPointF p = ToBitmap(at);
    // Emitted on every move, drag or not, with the bitmap pixel found by flooring.
    emit MouseMoved(QPoint(int(std::floor(p.x())), int(std::floor(p.y()))));
    if (fDrag == TDrag::None) {
        setCursor(HandleAt(at) >= 0 ? Qt::SizeAllCursor
                                    : (InsideSelection(p) ? Qt::OpenHandCursor : Qt::CrossCursor));
        return;
    }
    // Until the mouse has gone kDragSlop pixels (Manhattan) from the press, nothing changes. After
    // that fMoved stays true even if the mouse comes back.
    if (!fMoved && (at.toPoint() - fPressedAt).manhattanLength() < kDragSlop) return;
    fMoved = true;
    ScrollTowards(at.toPoint());
    const QPointF now = ToBitmap(at);
    const bool keepSquare = event->modifiers() & (Qt::AltModifier | Qt::ControlModifier);
    const bool ellipse = fTool == TSelectionTool::Ellipse;
    switch (fDrag) {
    case TDrag::Draw:
        // Only the shape being drawn is replaced: with Shift the earlier ones come back from
        // fBeforeDrag first.
        fShapes = fAdding ? fBeforeDrag : std::vector<TSelectionShape>{};
        fShapes.push_back({Constrained(fAnchor, now, keepSquare), ellipse});
        break;
    case TDrag::Move: {
        const QPointF d = now - fAnchor;
        fShapes = fBeforeDrag;
        // The whole offset since the press is applied to the copies from before the drag, so the
        // rounding of each move does not add up.
        for (TSelectionShape& s : fShapes) s.Rect.translate(d);
        break;
    }
    case TDrag::Resize: {
        const QRectF r = fBeforeDrag.front().Rect;
        QRectF moved;
        if (fHandle % 2 == 0) {
            // A corner: the opposite corner stays.
            moved = Constrained(fAnchor, now, keepSquare);
        } else {
            // An edge: only its side follows the mouse.
            moved = r;
            // An edge dragged past the opposite side makes an inverted rect, which normalized()
            // below turns back around.
            if (fHandle == 1) moved.setTop(now.y());
            if (fHandle == 3) moved.setRight(now.x());
            if (fHandle == 5) moved.setBottom(now.y());
            if (fHandle == 7) moved.setLeft(now.x());
        }
        // The Ellipse flag can be false because only the rectangle tool has handles.
        fShapes = {{moved.normalized(), false}};
        break;
    }
    case TDrag::None:
        break;
    }
    update();
}

void TImageSelection::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || fDrag == TDrag::None) return;
    const TDrag drag = fDrag;
    fDrag = TDrag::None;
    if (!fMoved) {
        // A click: zooms where asked, keeping the selection; otherwise a click beside the selection drops it.
        if (fClickZoom) {
            fShapes = fBeforeDrag;
            fView->SetZoom(fView->Zoom() * kZoomStep);
        } else if (drag == TDrag::Draw) {
            fShapes = fAdding ? fBeforeDrag : std::vector<TSelectionShape>{};
        } else {
            fShapes = fBeforeDrag;
        }
    }
    // Every release goes through SetShapes, which drops a zero-size shape left by a tiny drag and
    // emits SelectionChanged.
    SetShapes(fShapes);
}

void TImageSelection::paintEvent(QPaintEvent*) {
    if (fShapes.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    // Winding fill and simplified() merge overlapping shapes into one outline, so the ants trace
    // only the outer border and the darkening leaves every shape clear.
    path.setFillRule(Qt::WindingFill);
    for (const TSelectionShape& s : fShapes) {
        if (s.Ellipse)
            path.addEllipse(ToView(s.Rect));
        else
            path.addRect(ToView(s.Rect));
    }
    path = path.simplified();
    if (fMarkOutside) {
        QPainterPath outside;
        outside.addRect(QRectF(fView->PictureRect()));
        // The picture's area minus the selection is darkened with black at alpha 110; parts of the
        // view outside the picture are left as they are.
        p.fillPath(outside.subtracted(path), QColor(0, 0, 0, 110));
    }
    // Marching ants: white under black dashes that move.
    p.setPen(QPen(Qt::white, 1));
    p.drawPath(path);
    QPen dashes(Qt::black, 1, Qt::CustomDashLine);
    dashes.setDashPattern({4, 4});
    dashes.setDashOffset(fAntsOffset);
    p.setPen(dashes);
    p.drawPath(path);
    if (fTool == TSelectionTool::Rectangle && fShapes.size() == 1) {
        const QRectF r = ToView(fShapes.front().Rect);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        // The eight handles are 6 by 6 squares centred on the same points, in the same order, as
        // HandleAt uses.
        for (QPointF h :
             {r.topLeft(), QPointF(r.center().x(), r.top()), r.topRight(), QPointF(r.right(), r.center().y()),
              r.bottomRight(), QPointF(r.center().x(), r.bottom()), r.bottomLeft(),
              QPointF(r.left(), r.center().y())})
            p.drawRect(QRectF(h.x() - 3, h.y() - 3, 6, 6));
    }
}
