// The image view: shows a TIEBitmap fitted into the widget (never enlarged unless asked) or at a zoom set by
// hand, on a background, and repaints itself whenever the bitmap changes. A zoomed picture larger than the
// widget can be scrolled (scroll bars, and as options dragging and the wheel). It hosts the transition
// engine: a snapshot of what it shows (PrepareTransition), then an animated change to what it shows next
// (RunTransition), ending with OnTransitionStop.
#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>
#include <memory>

#include "platform/image/TIEBitmap.h"
#include "platform/image/TImageProc.h"
#include "transitions/TIETransitionEffects.h"

class QScrollBar;

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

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
    // The bitmap point (in pixels, fractional) drawn at a point of the widget, and the other way round;
    // outside the picture the point lies beyond the bitmap's edges.
    QPointF ViewToBitmap(QPointF at) const;
    QPointF BitmapToView(QPointF at) const;
    // The part of the picture shown (the end rectangle of a pan-zoom run); the whole picture when none is
    // set or the picture has changed since.
    QRect VisibleRect() const;
    void SetVisibleRect(const QRect& rect);
    // Paints what the view shows now (background and picture) into bitmap at the given size.
    void PaintTo(TIEBitmap& bitmap, QSize size);

    // Picture units: a picture decoded at a reduced size keeps the size of its original as its units, so
    // that zoom and scroll positions mean the same whatever size was decoded. scale is the bitmap's pixels
    // per unit (1 for a picture at full size); it stays until set again.
    double SourceScale() const { return fSourceScale; }
    void SetSourceScale(double scale);

    // Zoom in percent of the picture units: with automatic fitting the picture follows SetFitMode (never
    // reduced or enlarged past its true size unless asked); a zoom set by hand stays until Fit is asked
    // again, and scrolls from the middle of what was shown.
    double Zoom() const;
    void SetZoom(double percent);
    void Fit();
    void FitToHeight();
    bool AutoFit() const { return fAutoFit; }

    // The filter that scales the picture on screen: rfNone shows plain pixels, rfFastLinear blends the four
    // nearest, any other is the resampling filter of that number.
    TResampleFilter ZoomFilter() const { return fZoomFilter; }
    void SetZoomFilter(TResampleFilter filter);

    // Scrolling a picture larger than the widget (zoomed by hand, or fitted with reducing off). The bars show
    // where the style allows and the picture overflows; ScrollBy moves what is shown by view pixels
    // (positive: further right or down). Dragging with the left button and turning the wheel scroll when
    // their options are on; with the wheel zoom on, the wheel zooms instead and scrolls only with Alt.
    void SetScrollBars(TScrollStyle style);
    TScrollStyle ScrollBars() const { return fScrollBars; }
    bool CanScroll(Qt::Orientation orientation) const;
    void ScrollBy(int dx, int dy);
    // The picture point (units) shown in the middle of the widget.
    QPointF ViewCentre() const;
    void SetDragScroll(bool on) { fDragScroll = on; }
    bool DragScroll() const { return fDragScroll; }
    void SetWheelScroll(bool on) { fWheelScroll = on; }
    bool WheelScroll() const { return fWheelScroll; }
    // The wheel zooms by a factor of the square root of two about the picture point under the pointer (Alt
    // with the wheel scrolls up and down instead); OnZoomIn / OnZoomOut follow each step. Off by default.
    void SetWheelZoom(bool on) { fWheelZoom = on; }
    bool WheelZoom() const { return fWheelZoom; }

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
    TWallpaperStyle WallpaperStyle() const { return fWallpaperStyle; }

    // Transitions.
    void SetupTransition();
    bool GetTransitionRunning() const;
    bool TransitionRunning() const { return GetTransitionRunning(); }
    void PrepareTransition();
    // The memory of a transition at the view's size, taken before it is needed (while a show waits for its
    // tick), so the transition starts at once.
    void ReserveTransitionMemory();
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
    // A failure inside a frame ended the run, for this reason (the error's message); raised before the step
    // event's -1 and the stop event. The view also writes it to the standard error output.
    void OnTransitionFailed(const QString& reason);
    // After each live frame with the composed frame.
    void OnTransitionPaint(TIEBitmap* bitmap, TIETransitionEffects* transition, int step);
    // After a step of the wheel zoom has changed the zoom.
    void OnZoomIn();
    void OnZoomOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Where the shown part of the picture (the source, in bitmap pixels) is drawn: the target may be larger
    // than the widget when zoomed by hand.
    struct TPlacement {
        QRect source;
        QRect target;
        double scale = 1.0; // drawn pixels per bitmap pixel
    };
    TPlacement PlacementFor(QSize size) const;
    // Draws the picture where pl (for size) places it.
    void DrawPicture(QPainter& painter, QSize size, const TPlacement& pl) const;
    void UpdateScrollBars();
    void ScrollBarMoved();
    // One wheel step of the wheel zoom, keeping the picture point under at where it is.
    void WheelZoomStep(bool in, QPointF at);
    // Scrolls by the wheel's turn: an eighth of the view per notch.
    void WheelScrollBy(QPoint delta);

    void TransitionLockPaint() override;
    void TransitionUnlockPaint() override;
    void TransitionRepaint() override;
    void TransitionShowFrame(const TIEBitmap& frame) override;
    void PaintContent(QPainter& painter, QSize size) const;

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
    double fSourceScale = 1.0;
    // The view's middle in picture units while zoomed by hand; NaN: the middle of the picture.
    QPointF fCentre{qQNaN(), qQNaN()};
    TResampleFilter fZoomFilter = rfFastLinear;
    TScrollStyle fScrollBars = ssNone;
    QScrollBar* fHorzBar = nullptr;
    QScrollBar* fVertBar = nullptr;
    bool fSettingBars = false;
    bool fDragScroll = false;
    bool fWheelScroll = false;
    bool fWheelZoom = false;
    bool fDragging = false;
    QPoint fDragFrom;
    QCursor fCursorBeforeDrag;
    // The last picture scaled by a resampling filter, kept while nothing it depends on changes.
    struct TScaledCache {
        qint64 key = 0;
        QRect source;
        QSize size;
        TResampleFilter filter = rfNone;
        QImage image;
    };
    mutable TScaledCache fScaled;

    std::unique_ptr<TIETransitionEffects> fTransition;
    TIETransitionParams fTransitionParams;
    TIETransitionType fTransitionEffect = iettNone;
    int fTransitionDuration = 1000;
    bool fPaintLocked = false;
    const TIEBitmap* fFrame = nullptr;
};
