// The image view: shows a TIEBitmap fitted into the widget (never enlarged unless asked), on a solid
// background colour, and repaints itself whenever the bitmap changes.
#pragma once

#include <QColor>
#include <QWidget>

#include "platform/image/TIEBitmap.h"

class TImageView : public QWidget {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);

    TIEBitmap& IEBitmap() { return fBitmap; }
    const TIEBitmap& IEBitmap() const { return fBitmap; }
    // Call after changing IEBitmap() in place.
    void Update();
    void Blank();

    QColor Background() const { return fBackground; }
    void SetBackground(QColor color);
    // Fit: the picture is scaled down to the client area keeping its aspect ratio; Enlarge also scales up.
    void SetFitMode(bool reduce, bool enlarge);
    // The rectangle of the client area where the picture is drawn.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TIEBitmap fBitmap;
    QColor fBackground{Qt::black};
    bool fReduce = true;
    bool fEnlarge = false;
};
