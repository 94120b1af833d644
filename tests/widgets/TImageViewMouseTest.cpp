// The view's optional mouse zoom and drag scrolling: off by default, the wheel zooms about the pointer and
// announces each step, dragging moves only a picture larger than the view.
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "ViewRig.h"
#include "widgets/TImageView.h"

namespace {

QImage Coded(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x & 255, y & 255, (x / 256) * 40 + (y / 256) * 7));
    return img;
}

void Wheel(TImageView& view, QPoint at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
}

// The picture pixel shown at a client point.
QPointF PictureAt(const TImageView& view, QPoint at) {
    const QRect r = view.PictureRect();
    return QPointF(at - r.topLeft()) / (view.Zoom() / 100.0);
}

} // namespace

TEST(TImageViewMouse, WheelZoomIsOffByDefault_ZoomsAboutThePointerAndAnnouncesEachStep) {
    // The same 400 x 300 bitmap as a whole picture and as the half-size decode of an 800 x 600 original: the
    // point under the pointer stays put in both.
    for (const double sourceScale : {1.0, 0.5}) {
        SCOPED_TRACE(sourceScale);
        TViewRig rig(200, 150, Coded(400, 300));
        TImageView& view = rig.view;
        view.SetSourceScale(sourceScale);
        const double fitted = view.Zoom();
        QSignalSpy ins(&view, &TImageView::OnZoomIn), outs(&view, &TImageView::OnZoomOut);
        Wheel(view, QPoint(50, 40), 120);
        EXPECT_TRUE(view.AutoFit());
        EXPECT_EQ(ins.count(), 0);

        view.SetWheelZoom(true);
        const QPointF before = PictureAt(view, QPoint(50, 40));
        Wheel(view, QPoint(50, 40), 120);
        EXPECT_NEAR(view.Zoom(), fitted * 1.4142135623730951, 1e-9);
        EXPECT_EQ(ins.count(), 1);
        const QPointF after = PictureAt(view, QPoint(50, 40));
        EXPECT_NEAR(after.x(), before.x(), 1.5 / sourceScale);
        EXPECT_NEAR(after.y(), before.y(), 1.5 / sourceScale);
        Wheel(view, QPoint(50, 40), -120);
        EXPECT_NEAR(view.Zoom(), fitted, 1e-9);
        EXPECT_EQ(outs.count(), 1);
    }
}

TEST(TImageViewMouse, WithTheWheelZoomAltAndTheWheelScrollsUpAndDown) {
    TViewRig rig(200, 150, Coded(400, 300));
    TImageView& view = rig.view;
    view.SetWheelZoom(true);
    view.SetZoom(200);
    const QRect start = view.PictureRect();
    // One notch down moves an eighth of the view; a turn Alt made sideways still scrolls up and down.
    Wheel(view, QPoint(100, 75), -120, Qt::AltModifier);
    EXPECT_EQ(view.Zoom(), 200);
    EXPECT_EQ(view.PictureRect(), start.translated(0, -150 / 8));
    QWheelEvent sideways(QPointF(100, 75), view.mapToGlobal(QPointF(100, 75)), QPoint(), QPoint(120, 0),
                         Qt::NoButton, Qt::AltModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &sideways);
    EXPECT_EQ(view.PictureRect(), start);
}

TEST(TImageViewMouse, DragMovesALargePictureWithinItsBounds_ASmallOneStaysCentred) {
    TViewRig rig(200, 150, Coded(400, 300));
    TImageView& view = rig.view;
    view.SetDragScroll(true);
    view.SetZoom(100);
    const QRect start = view.PictureRect();
    EXPECT_EQ(start, QRect(-100, -75, 400, 300));
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&view, QPoint(130, 90));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(130, 90));
    EXPECT_EQ(view.PictureRect(), start.translated(30, -10));
    // Never past an edge: the picture's right and bottom stay at or beyond the view's.
    view.ScrollBy(1000, 1000);
    EXPECT_EQ(view.PictureRect(), QRect(-200, -150, 400, 300));

    view.SetZoom(25);
    view.ScrollBy(-40, -40);
    EXPECT_EQ(view.PictureRect(), QRect(50, 37, 100, 75));
    view.Fit();
    EXPECT_EQ(view.PictureRect(), QRect(0, 0, 200, 150));
}
