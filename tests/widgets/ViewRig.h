// An image view under the offscreen platform with a transition engine on a clock the test moves by hand.
#pragma once

#include <QImage>

#include "widgets/TImageView.h"

inline QImage Solid(int w, int h, QRgb rgb) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(rgb);
    return img;
}

struct TViewRig {
    TImageView view;
    uint32_t clock = 0;
    TViewRig(int w, int h, const QImage& picture) {
        view.resize(w, h);
        view.SetBackground(QColor(1, 2, 3));
        view.show();
        view.IEBitmap().Assign(picture);
        view.SetupTransition();
        view.Transition()->SetTickSource([this] { return clock; });
    }
    // Snapshots what is shown and puts a solid picture of the view's size in its place.
    void Next(QRgb rgb) {
        view.PrepareTransition();
        view.IEBitmap().Assign(Solid(view.width(), view.height(), rgb));
        view.Update();
    }
};
