// The image view: shows a TIEBitmap fitted into the widget (never enlarged unless asked), on a solid
// background colour, and repaints itself whenever the bitmap changes. It hosts the transition engine: a
// snapshot of what it shows (PrepareTransition), then an animated change to what it shows next
// (RunTransition), ending with OnTransitionStop.
#pragma once

#include <QColor>
#include <QWidget>
#include <memory>

#include "platform/image/TIEBitmap.h"
#include "transitions/TIETransitionEffects.h"

class TImageView : public QWidget, private TTransitionOwner {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);
    ~TImageView() override;

    TIEBitmap& IEBitmap() { return fBitmap; }
    const TIEBitmap& IEBitmap() const { return fBitmap; }
    // Call after changing IEBitmap() in place.
    void Update();
    // Clears the picture; a running transition stops first.
    void Blank();

    QColor Background() const { return fBackground; }
    void SetBackground(QColor color);
    // Fit: the picture is scaled down to the client area keeping its aspect ratio; Enlarge also scales up.
    void SetFitMode(bool reduce, bool enlarge);
    // The rectangle of the client area where the picture is drawn.
    QRect PictureRect() const;
    // The part of the picture shown (the end rectangle of a pan-zoom run); the whole picture when none is
    // set or the picture has changed since.
    QRect VisibleRect() const;
    void SetVisibleRect(const QRect& rect);
    // Paints what the view shows now (background and picture) into bitmap at the given size.
    void PaintTo(TIEBitmap& bitmap, QSize size);

    // Zoom: with automatic fitting the picture follows SetFitMode; a zoom set by hand (percent) stays until
    // Fit is asked again.
    double Zoom() const;
    void SetZoom(double percent);
    void Fit();
    void FitToHeight();
    bool AutoFit() const { return fAutoFit; }

    // Mouse zooming and scrolling, both off unless switched on: the wheel zooms by a factor of the square
    // root of two about the point under the pointer (Alt with the wheel scrolls up and down instead),
    // announced by OnZoomIn / OnZoomOut after each step; dragging with the left button moves a picture larger
    // than the view. A picture smaller than the view stays centred.
    void SetMouseWheelZoom(bool on) { fWheelZoom = on; }
    void SetMouseDragScroll(bool on) { fDragScroll = on; }
    // Moves the picture by (dx, dy) client pixels within its bounds.
    void ScrollBy(double dx, double dy);

    // Background styles: a solid colour, a vertical gradient to a second colour, or a wallpaper picture.
    enum TBackgroundStyle { iebsSolid, iebsGradient, iebsWallpaper };
    enum TWallpaperStyle { iewoTile, iewoStretch, iewoNormal };
    void SetBackgroundStyle(TBackgroundStyle style) {
        fBackgroundStyle = style;
        update();
    }
    TBackgroundStyle BackgroundStyle() const { return fBackgroundStyle; }
    void SetGradientEndColor(QColor color) {
        fGradientEndColor = color;
        update();
    }
    void SetWallpaper(const QImage& picture, TWallpaperStyle style) {
        fWallpaper = picture;
        fWallpaperStyle = style;
        update();
    }
    const QImage& Wallpaper() const { return fWallpaper; }

    // Transitions.
    void SetupTransition();
    bool GetTransitionRunning() const;
    bool TransitionRunning() const { return GetTransitionRunning(); }
    void PrepareTransition();
    // Duration in milliseconds; 0 or less means TransitionDuration.
    void RunTransition(TIETransitionType effect, int duration);
    // Pan-zoom motion between two rectangles of the picture.
    void RunTransition(const QRect& startRect, const QRect& endRect, bool maintainAspectRatio, int duration,
                       int smoothing);
    // An effect with explicit rectangles.
    void RunTransition(TIETransitionType effect, int duration, const QRect& startRect, const QRect& endRect,
                       bool maintainAspectRatio, int smoothing);
    // Pan-zoom motion by a ready-made preset; effectZoom in percent (below 2 acts as 20).
    void RunTransition(TIEPanZoomType panZoomEffect, int effectZoom, int duration, int smoothing);
    // An effect with the rectangles of a preset.
    void RunTransition(TIETransitionType effect, int duration, TIEPanZoomType panZoomEffect, int effectZoom,
                       int smoothing);
    void AbortTransition();
    TIETransitionParams& GetTransitionParams() { return fTransitionParams; }
    TIETransitionParams& TransitionParams() { return fTransitionParams; }
    TIETransitionType TransitionEffect() const { return fTransitionEffect; }
    void SetTransitionEffect(TIETransitionType value) { fTransitionEffect = value; }
    int TransitionDuration() const { return fTransitionDuration; }
    void SetTransitionDuration(int value) { fTransitionDuration = value; }
    // The engine, or null before the first transition.
    TIETransitionEffects* Transition() const { return fTransition.get(); }

signals:
    // Raised once when a started transition ends, by time, abort, re-preparation, resize or blanking.
    void OnTransitionStop();
    // Before each live frame with its step 0..1024, or -1 after a failure inside a frame.
    void OnTransitionStep(int step);
    // After each live frame with the composed frame.
    void OnTransitionPaint(TIEBitmap* bitmap, TIETransitionEffects* transition, int step);
    // After a wheel step of the mouse zoom has changed the zoom.
    void OnZoomIn();
    void OnZoomOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The picture's offset from centred, kept within the range that leaves no gap at a side the picture
    // overhangs.
    QPointF ClampedScroll(QSize size, double w, double h) const;
    void TransitionLockPaint() override;
    void TransitionUnlockPaint() override;
    void TransitionRepaint() override;
    void TransitionShowFrame(const TIEBitmap& frame) override;
    void PaintContent(QPainter& painter, QSize size) const;
    QRect PictureRectFor(QSize size) const;

    TIEBitmap fBitmap;
    QColor fBackground{Qt::black};
    bool fReduce = true;
    bool fEnlarge = false;
    QRect fVisibleRect;
    bool fAutoFit = true;
    double fZoom = 100.0;
    TBackgroundStyle fBackgroundStyle = iebsSolid;
    QColor fGradientEndColor{Qt::black};
    QImage fWallpaper;
    TWallpaperStyle fWallpaperStyle = iewoTile;
    qint64 fVisibleKey = 0;
    bool fWheelZoom = false;
    bool fDragScroll = false;
    QPointF fScroll;
    QPointF fDragFrom;
    bool fDragging = false;

    std::unique_ptr<TIETransitionEffects> fTransition;
    TIETransitionParams fTransitionParams;
    TIETransitionType fTransitionEffect = iettNone;
    int fTransitionDuration = 1000;
    bool fPaintLocked = false;
    const TIEBitmap* fFrame = nullptr;
};
