// The image view's zoom in the original picture's pixels, its scrolling (drag, wheel, scroll bars) and the
// filter that scales the picture on screen.
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "widgets/TImageView.h"

namespace {

// Every pixel differs: red counts the columns, green the rows.
QImage Gradient(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x, y, 100));
    return img;
}

struct ZoomRig {
    TImageView view;
    explicit ZoomRig(const QImage& picture, QSize size = QSize(80, 60)) {
        view.resize(size);
        view.SetBackground(QColor(1, 2, 3));
        view.show();
        view.IEBitmap().Assign(picture);
        view.Update();
    }
    // What the view shows at a point of the widget.
    QRgb Shown(int x, int y) {
        TIEBitmap shot;
        view.PaintTo(shot, view.size());
        return shot.Pixel(x, y) & 0xFFFFFF;
    }
};

} // namespace

TEST(TImageViewZoom, ZoomCountsInTheOriginalsPixelsWhateverSizeWasDecoded) {
    // A 200 x 100 original decoded at half size.
    ZoomRig rig(Gradient(100, 50));
    rig.view.SetSourceScale(0.5);
    rig.view.SetFitMode(true, true);
    rig.view.Fit();
    EXPECT_DOUBLE_EQ(rig.view.Zoom(), 40.0); // 200 x 100 fitted into 80 x 60
    rig.view.SetFitMode(false, false);
    rig.view.Fit();
    EXPECT_EQ(rig.view.PictureRect().size(), QSize(200, 100)); // neither reduced nor enlarged: true size
    rig.view.SetZoom(100.0);
    EXPECT_EQ(rig.view.PictureRect().size(), QSize(200, 100));
    rig.view.ScrollBy(30, 0);
    const QPointF centre = rig.view.ViewCentre();
    EXPECT_DOUBLE_EQ(centre.x(), 130.0);

    // The same picture decoded whole: the zoom and the place shown stay, now in true pixels.
    rig.view.IEBitmap().Assign(Gradient(200, 100));
    rig.view.SetSourceScale(1.0);
    EXPECT_DOUBLE_EQ(rig.view.Zoom(), 100.0);
    EXPECT_EQ(rig.view.ViewCentre(), centre);
    EXPECT_EQ(rig.Shown(40, 30), qRgb(130, 50, 100) & 0xFFFFFF); // the original's pixel (130, 50)
}

TEST(TImageViewZoom, DragAndWheelScrollAZoomedPictureOnlyWhenSwitchedOnAndNeverPastItsEdges) {
    ZoomRig rig(Gradient(200, 100));
    rig.view.SetZoom(100.0);
    ASSERT_EQ(rig.view.ViewCentre(), QPointF(100, 50));
    EXPECT_TRUE(rig.view.CanScroll(Qt::Horizontal));
    EXPECT_TRUE(rig.view.CanScroll(Qt::Vertical));
    auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(&rig.view, Qt::LeftButton, {}, from);
        QTest::mouseMove(&rig.view, to);
        QTest::mouseRelease(&rig.view, Qt::LeftButton, {}, to);
    };
    drag(QPoint(40, 30), QPoint(20, 25));
    EXPECT_EQ(rig.view.ViewCentre(), QPointF(100, 50)) << "dragging is an option, off by default";

    rig.view.SetDragScroll(true);
    drag(QPoint(40, 30), QPoint(20, 25)); // the picture follows the hand
    EXPECT_EQ(rig.view.ViewCentre(), QPointF(120, 55));
    EXPECT_EQ(rig.Shown(40, 30), qRgb(120, 55, 100) & 0xFFFFFF);
    drag(QPoint(0, 0), QPoint(79, 59)); // twice far past the top-left corner: the edges stop it
    drag(QPoint(0, 0), QPoint(79, 59));
    EXPECT_EQ(rig.view.ViewCentre(), QPointF(40, 30));
    EXPECT_EQ(rig.Shown(0, 0), qRgb(0, 0, 100) & 0xFFFFFF);

    auto wheel = [&](QPoint delta, Qt::KeyboardModifiers mods) {
        QWheelEvent e(QPointF(40, 30), rig.view.mapToGlobal(QPointF(40, 30)), QPoint(), delta, Qt::NoButton,
                      mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&rig.view, &e);
    };
    wheel(QPoint(0, -120), Qt::NoModifier);
    EXPECT_EQ(rig.view.ViewCentre(), QPointF(40, 30)) << "the wheel is an option, off by default";
    rig.view.SetWheelScroll(true);
    wheel(QPoint(0, -120), Qt::NoModifier); // one notch down: an eighth of the view
    EXPECT_EQ(rig.view.ViewCentre(), QPointF(40, 37));
    wheel(QPoint(0, -120), Qt::ShiftModifier); // sideways with Shift
    EXPECT_EQ(rig.view.ViewCentre(), QPointF(50, 37));

    // Fitted, nothing scrolls.
    rig.view.Fit();
    EXPECT_FALSE(rig.view.CanScroll(Qt::Horizontal));
    drag(QPoint(40, 30), QPoint(10, 10));
    EXPECT_EQ(rig.view.PictureRect(), QRect(0, 10, 80, 40));
}

TEST(TImageViewZoom, WheelZoomsWhenSwitchedOnAndScrollsWithAlt) {
    ZoomRig rig(Gradient(200, 100));
    auto wheel = [&](int turn, Qt::KeyboardModifiers mods) {
        QWheelEvent e(QPointF(40, 30), rig.view.mapToGlobal(QPointF(40, 30)), QPoint(), QPoint(0, turn),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&rig.view, &e);
    };
    rig.view.SetZoom(100.0);
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(rig.view.Zoom(), 100.0) << "off by default";
    rig.view.SetWheelZoom(true);
    wheel(120, Qt::NoModifier);
    wheel(120, Qt::NoModifier);
    EXPECT_NEAR(rig.view.Zoom(), 200.0, 1e-9);
    wheel(-120, Qt::NoModifier);
    EXPECT_NEAR(rig.view.Zoom(), 141.42135623730951, 1e-9);
    const QPointF centre = rig.view.ViewCentre();
    wheel(-120, Qt::AltModifier); // one notch down: an eighth of the view, further down the picture
    EXPECT_NEAR(rig.view.Zoom(), 141.42135623730951, 1e-9);
    EXPECT_EQ(rig.view.ViewCentre().x(), centre.x());
    EXPECT_GT(rig.view.ViewCentre().y(), centre.y());
}

TEST(TImageViewZoom, ScrollBarsFollowTheirStyleAndMoveThePicture) {
    ZoomRig rig(Gradient(200, 50)); // at 100 % only wider than the 80 x 60 view
    auto bar = [&](const char* name) { return rig.view.findChild<QScrollBar*>(name); };
    rig.view.SetZoom(100.0);
    EXPECT_TRUE(bar("HorzScrollBar") == nullptr || !bar("HorzScrollBar")->isVisible()) << "none by default";
    rig.view.SetScrollBars(ssBoth);
    ASSERT_NE(bar("HorzScrollBar"), nullptr);
    EXPECT_TRUE(bar("HorzScrollBar")->isVisible());
    EXPECT_FALSE(bar("VertScrollBar")->isVisible()); // the height fits
    EXPECT_EQ(bar("HorzScrollBar")->maximum(), 120);
    EXPECT_EQ(bar("HorzScrollBar")->value(), 60);
    bar("HorzScrollBar")->setValue(0);
    EXPECT_EQ(rig.view.ViewCentre().x(), 40.0);
    rig.view.ScrollBy(30, 0);
    EXPECT_EQ(bar("HorzScrollBar")->value(), 30);
    rig.view.SetScrollBars(ssVertical);
    EXPECT_FALSE(bar("HorzScrollBar")->isVisible());
    rig.view.SetScrollBars(ssBoth);
    rig.view.Fit();
    EXPECT_FALSE(bar("HorzScrollBar")->isVisible());
}

TEST(TImageViewZoom, ZoomFilterDecidesHowScaledPixelsLook) {
    // Black and white side by side, enlarged a hundred times: plain pixels keep a hard edge, the filters
    // blend across it.
    QImage pair(2, 1, QImage::Format_RGB32);
    pair.setPixel(0, 0, qRgb(0, 0, 0));
    pair.setPixel(1, 0, qRgb(255, 255, 255));
    struct Case {
        TResampleFilter filter;
        bool blends;
    };
    for (const Case c :
         {Case{rfNone, false}, Case{rfFastLinear, true}, Case{rfLanczos3, true}, Case{rfBSpline, true}}) {
        ZoomRig rig(pair, QSize(200, 100));
        rig.view.SetFitMode(true, true);
        rig.view.SetZoomFilter(c.filter);
        ASSERT_EQ(rig.view.PictureRect(), QRect(0, 0, 200, 100));
        EXPECT_LT(qRed(rig.Shown(5, 50)), 20) << int(c.filter);
        EXPECT_GT(qRed(rig.Shown(195, 50)), 235) << int(c.filter);
        const int edge = qRed(rig.Shown(99, 50));
        if (c.blends)
            EXPECT_TRUE(edge > 20 && edge < 235) << int(c.filter) << ": " << edge;
        else
            EXPECT_EQ(edge, 0);
    }
}

// The background shows only where the picture leaves it visible: around a picture smaller than the view, and
// under transparent pixels; an opaque picture covering the view is all that is painted (the window's own
// paint and the snapshot alike).
TEST(TImageViewZoom, BackgroundShowsOnlyWhereThePictureLeavesItVisible) {
    QImage translucent(80, 60, QImage::Format_ARGB32);
    translucent.fill(Qt::transparent);
    const struct {
        const char* Name;
        QImage Picture;
        QPoint At;
        QRgb Expected;
    } cases[] = {
        {"bar beside a small picture", Gradient(40, 30), {5, 5}, qRgb(1, 2, 3)},
        {"inside a small picture", Gradient(40, 30), {23, 19}, qRgb(3, 4, 100)},
        {"a picture covering the view", Gradient(80, 60), {79, 59}, qRgb(79, 59, 100)},
        {"under transparent pixels", translucent, {40, 30}, qRgb(1, 2, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ZoomRig rig(c.Picture);
        rig.view.SetFitMode(false, false);
        rig.view.Fit();
        EXPECT_EQ(rig.view.grab().toImage().pixel(c.At) & 0xFFFFFF, c.Expected & 0xFFFFFF);
        // A snapshot painted over old pixels.
        TIEBitmap shot(80, 60);
        shot.Fill(Qt::white);
        rig.view.PaintTo(shot, rig.view.size());
        EXPECT_EQ(shot.Pixel(c.At.x(), c.At.y()) & 0xFFFFFF, c.Expected & 0xFFFFFF);
    }
}
