// Selections drawn with the mouse over a TImageView, as a layer on top of it: rectangles or ellipses in
// bitmap coordinates. Shift adds a region to those drawn (where several are allowed), Alt (or Ctrl, since
// window managers take Alt with the mouse) keeps a square or a circle, dragging inside the selection moves
// it and a single rectangle can be resized by its handles. The selection's outline is animated and, where
// asked, the area outside it is darkened. The wheel still zooms the view; a drag past the view's edge
// scrolls it.
#pragma once

#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "platform/image/TSelectionMask.h"

class TImageView;

enum class TSelectionTool { Rectangle, Ellipse };

class TImageSelection : public QWidget {
    Q_OBJECT
public:
    TImageSelection(TImageView* view, TSelectionTool tool);

    TSelectionTool Tool() const { return fTool; }
    // Several regions, the later ones drawn with Shift (ellipses of the red-eye tool).
    void SetMultiple(bool on) { fMultiple = on; }
    // Clicks without moving zoom the view: left in, right out (the crop tool).
    void SetClickZoom(bool on) { fClickZoom = on; }
    // The area outside the selection drawn darker.
    void SetMarkOutside(bool on);

    bool HasSelection() const { return !fShapes.empty(); }
    const std::vector<TSelectionShape>& Shapes() const { return fShapes; }
    void SetShapes(std::vector<TSelectionShape> shapes);
    void Deselect();
    // The selected pixels of the view's bitmap.
    TSelectionMask Mask() const;
    // The bounding rectangle of the selection in whole bitmap pixels, within the bitmap.
    QRect SelectionRect() const;

signals:
    void SelectionChanged();
    // The bitmap pixel under the mouse as it moves over the view.
    void MouseMoved(QPoint bitmapPixel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class TDrag { None, Draw, Move, Resize };
    QPointF ToBitmap(QPointF at) const;
    QRectF ToView(const QRectF& bitmapRect) const;
    // Which handle of the single rectangle lies under at: 0..7 from the top left clockwise, -1 none.
    int HandleAt(QPointF at) const;
    bool InsideSelection(QPointF bitmapPoint) const;
    QRectF Constrained(QPointF from, QPointF to, bool keepSquare) const;
    void ScrollTowards(QPoint at);

    TImageView* fView;
    TSelectionTool fTool;
    bool fMultiple = false;
    bool fClickZoom = false;
    bool fMarkOutside = false;
    std::vector<TSelectionShape> fShapes;
    std::vector<TSelectionShape> fBeforeDrag;
    TDrag fDrag = TDrag::None;
    int fHandle = -1;
    QPointF fAnchor;   // bitmap point where the drag started (the fixed corner while resizing)
    QPoint fPressedAt; // widget point of the press
    bool fMoved = false;
    bool fAdding = false; // the drag adds a region to those drawn
    QTimer fAnts;
    int fAntsOffset = 0;
};
