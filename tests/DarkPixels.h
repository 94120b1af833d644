// How much of a picture is drawn in dark ink: the count of dark pixels in a rectangle, for tests of text and
// strokes that look only at where something was drawn.
#pragma once

#include <QRect>
#include <QtGui/qrgb.h>

#include "platform/image/TIEBitmap.h"

inline int DarkPixels(const TIEBitmap& b, QRect r) {
    r = r.intersected(QRect(0, 0, b.Width(), b.Height()));
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += qGray(b.Pixel(x, y)) < 100;
    return n;
}
