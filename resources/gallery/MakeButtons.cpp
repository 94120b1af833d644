// Draws the web gallery's nine 26 x 26 navigation buttons into a folder as GIF pictures with a transparent
// background: run once by hand (quorvane_gallery_buttons resources/gallery) and the results committed.
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

#include "platform/image/TImageIO.h"

namespace {

enum class TGlyph { Next, Prev, Thumb, Play, Pause };

void Triangle(QPainter& p, QPointF a, QPointF b, QPointF c) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.drawPath(path);
}

// Each picture starts fully transparent, so only the plate and its glyph are opaque; the selected
// flag changes only the plate and rim colours, never the glyph.
QImage Draw(TGlyph glyph, bool selected) {
    QImage img(26, 26, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // With antialiasing off, every pixel stays either fully transparent or fully opaque, which is
    // all a GIF can hold, so no half-transparent edge pixels are lost.
    p.setRenderHint(QPainter::Antialiasing, false);
    // A rounded plate; the mouse-over version is lighter with a brighter rim.
    const QColor plate = selected ? QColor(86, 146, 214) : QColor(52, 98, 160);
    const QColor rim = selected ? QColor(214, 234, 255) : QColor(28, 56, 98);
    p.setPen(rim);
    p.setBrush(plate);
    // The half-pixel offset puts the one-pixel rim on pixel centres: the plate covers pixels 0 to
    // 24, leaving the last row and column transparent.
    p.drawRoundedRect(QRectF(0.5, 0.5, 24, 24), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    switch (glyph) {
    case TGlyph::Next: // a triangle against a bar: "to the next"
        Triangle(p, {7, 6}, {15, 13}, {7, 20});
        p.drawRect(16, 6, 3, 15);
        break;
    case TGlyph::Prev:
        Triangle(p, {19, 6}, {11, 13}, {19, 20});
        p.drawRect(7, 6, 3, 15);
        break;
    case TGlyph::Thumb:
        // A 3 x 3 grid of 4-pixel squares on a 5-pixel step: each row and column runs from pixel 6
        // to pixel 20.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) p.drawRect(6 + x * 5, 6 + y * 5, 4, 4);
        break;
    case TGlyph::Play:
        Triangle(p, {9, 6}, {19, 13}, {9, 20});
        break;
    case TGlyph::Pause:
        p.drawRect(8, 7, 4, 12);
        p.drawRect(14, 7, 4, 12);
        break;
    }
    // Ending the painter flushes the drawing into the image before it is returned.
    p.end();
    return img;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    struct TButton {
        const char* file;
        TGlyph glyph;
        bool selected;
    };
    // Each glyph gets a plain and a "Sel" variant, except Thumb, which has only the plain one,
    // making nine files.
    const TButton buttons[] = {{"Next.gif", TGlyph::Next, false},    {"Prev.gif", TGlyph::Prev, false},
                               {"Thumb.gif", TGlyph::Thumb, false},  {"NextSel.gif", TGlyph::Next, true},
                               {"PrevSel.gif", TGlyph::Prev, true},  {"Play.gif", TGlyph::Play, false},
                               {"PlaySel.gif", TGlyph::Play, true},  {"Pause.gif", TGlyph::Pause, false},
                               {"PauseSel.gif", TGlyph::Pause, true}};
    TImageIO io;
    for (const TButton& b : buttons) {
        QString error;
        // The first file that cannot be saved stops the run with exit code 1; files saved before
        // it stay in the folder.
        if (!io.SaveToFile(folder + QLatin1String(b.file), TIEBitmap(Draw(b.glyph, b.selected)), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}
