// Enhanced metafiles, our own player: the records real files use are drawn onto a QPainter (shapes, paths,
// pens, brushes, fonts and text, device-independent bitmaps, mapping modes and world transforms, clipping,
// saved states) at the size the caller needs, on white. Unknown records are passed over; a malformed record
// ends the drawing and keeps what was drawn. The drawing's work is bounded, whatever the file asks and at any
// size: it ends in the same way once its records, path and clip elements or painted work reach the bound, and
// a drawing with a side beyond what Qt's rasterizer draws quickly is refused as too complex.
#include "platform/image/ImageCodecs.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <variant>

using namespace ImageCodecs;

namespace {

// Record types.
enum : uint32_t {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_SETARCDIRECTION = 57,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
};

enum TMapMode {
    MM_TEXT = 1,
    MM_LOMETRIC,
    MM_HIMETRIC,
    MM_LOENGLISH,
    MM_HIENGLISH,
    MM_TWIPS,
    MM_ISOTROPIC,
    MM_ANISOTROPIC
};

// Bytes of one record, read with bounds checks: a read past the end gives 0 and marks the record bad.
class TRecord {
public:
    TRecord(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
    uint32_t U32(size_t at) {
        if (at + 4 > fSize) return Bad();
        return uint32_t(fData[at]) | uint32_t(fData[at + 1]) << 8 | uint32_t(fData[at + 2]) << 16 |
               uint32_t(fData[at + 3]) << 24;
    }
    int32_t I32(size_t at) { return int32_t(U32(at)); }
    int16_t I16(size_t at) {
        if (at + 2 > fSize) return int16_t(Bad());
        return int16_t(fData[at] | fData[at + 1] << 8);
    }
    float F32(size_t at) {
        const uint32_t bits = U32(at);
        float f;
        std::memcpy(&f, &bits, 4);
        return std::isfinite(f) ? f : 0.0f;
    }
    QPointF Point(size_t at) { return QPointF(I32(at), I32(at + 4)); }
    QRectF Rect(size_t at) {
        const double l = I32(at), t = I32(at + 4), r = I32(at + 8), b = I32(at + 12);
        return QRectF(QPointF(l, t), QPointF(r, b)).normalized();
    }
    // True when count items of itemSize bytes fit from at on.
    bool Fits(size_t at, uint64_t count, size_t itemSize) {
        if (at > fSize || count > (fSize - at) / std::max<size_t>(itemSize, 1)) return Bad(), false;
        return true;
    }
    const uint8_t* Bytes(size_t at) const { return fData + at; }
    size_t Size() const { return fSize; }
    bool Ok() const { return fOk; }

private:
    uint32_t Bad() {
        fOk = false;
        return 0;
    }
    const uint8_t* fData;
    size_t fSize;
    bool fOk = true;
};

QColor ColorRef(uint32_t c) {
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

struct TFontSpec {
    int32_t height = 0;
    int32_t escapement = 0; // tenths of a degree, counter-clockwise
    int32_t weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    QString face;
};

using TObject = std::variant<std::monostate, QPen, QBrush, TFontSpec>;

struct TState {
    int mapMode = MM_TEXT;
    QPointF windowOrg, viewportOrg;
    QSizeF windowExt{1, 1}, viewportExt{1, 1};
    QTransform world;
    QPen pen{QColor(Qt::black), 0};
    QBrush brush{Qt::white};
    TFontSpec font;
    QColor textColor{Qt::black}, bkColor{Qt::white};
    bool opaqueBk = true;
    uint32_t textAlign = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    bool clockwise = false;
    QPointF position;
    std::optional<QPainterPath> clip; // in reference device pixels
};

// The work bound of one drawing: records, path elements and clip elements in all (a few a microsecond), and
// painted work up to eight times the picture's pixels but never more than kMaxPainted pixels' worth. A shape
// counts by the pixels it covers and by its outline: Qt's antialiasing rasterizer visits a cell for every
// row and column an edge crosses (as dear as kCellWork pixels), and it renders an outline in bands of as
// many rows as its pool of cells holds, walking every edge that reaches into a band along its whole length
// again (kBandWork pixels a cell): long edges over many rows cost about the square of their length (fifty
// of them over a canvas 32000 pixels high took over five minutes, two hundred lines 20000 pixels long
// thirteen seconds). A line counts by its length and width, a dashed one far more for its dashes, one wider
// than a pixel by the outline of its two sides too; large glyphs by their outlines; a stretched bitmap eight
// times its pixels. No combination of clips is larger than the most complex real ones need: Qt's path
// clipper takes time that grows faster than the elements it combines.
constexpr qint64 kMaxUnits = qint64(1) << 24;
constexpr double kPaintedPictures = 8;
constexpr double kPaintedSlack = double(1 << 24);
constexpr double kMaxPainted = double(1 << 28);
constexpr double kCellWork = 30;
constexpr double kBandWork = 4;
constexpr double kBandCells = 170;
// A glyph at least this many pixels high is filled as an outline, not drawn from Qt's cache of glyphs.
constexpr double kOutlinedGlyph = 64;
constexpr double kDashedLengthWork = 16;
constexpr double kStretchedBitmapWork = 8;
constexpr int kMaxClipElements = 4096;
// Qt's rasterizer keeps to coordinates below this; beyond it every shape is cut by slow path operations.
// A drawing is made at most this large on each side.
constexpr int kMaxDrawnSide = 32767;

class TEmfPlayer {
public:
    TEmfPlayer(QPainter& painter, const QTransform& toOutput, QSizeF deviceMillimetres, QSizeF devicePixels,
               int handles, QSize output)
        : fPainter(painter), fOutput(toOutput), fMm(deviceMillimetres), fPx(devicePixels),
          fObjects(size_t(std::max(handles, 1))), fOutputRect(QPointF(0, 0), QSizeF(output)),
          fAreaLimit(
              std::min(kPaintedPictures * output.width() * output.height() + kPaintedSlack, kMaxPainted)) {
        Apply();
    }

    // Plays one record; false when the record is malformed or ends the file.
    bool Play(uint32_t type, TRecord& r);
    // Counts the work of one record more; false once the drawing has reached its bound.
    bool Afford(qint64 units, double area = 0) {
        fUnits += units;
        fArea += area;
        if (fUnits > kMaxUnits || fArea > fAreaLimit) fExhausted = true;
        return !fExhausted;
    }
    bool Exhausted() const { return fExhausted; }

private:
    QTransform Page() const {
        // Fixed mapping modes: logical units of a length, y pointing up.
        auto fixed = [&](double unitsPerMm) {
            const double sx = fPx.width() / fMm.width() / unitsPerMm,
                         sy = fPx.height() / fMm.height() / unitsPerMm;
            return QTransform(sx, 0, 0, -sy, 0, 0);
        };
        const TState& s = fState;
        QTransform scale;
        switch (s.mapMode) {
        case MM_LOMETRIC:
            scale = fixed(10);
            break;
        case MM_HIMETRIC:
            scale = fixed(100);
            break;
        case MM_LOENGLISH:
            scale = fixed(100 / 25.4);
            break;
        case MM_HIENGLISH:
            scale = fixed(1000 / 25.4);
            break;
        case MM_TWIPS:
            scale = fixed(1440 / 25.4);
            break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC: {
            double sx = s.windowExt.width() ? s.viewportExt.width() / s.windowExt.width() : 1;
            double sy = s.windowExt.height() ? s.viewportExt.height() / s.windowExt.height() : 1;
            if (s.mapMode == MM_ISOTROPIC) {
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            scale = QTransform(sx, 0, 0, sy, 0, 0);
            break;
        }
        default:
            break;
        }
        return QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y()) * scale *
               QTransform::fromTranslate(s.viewportOrg.x(), s.viewportOrg.y());
    }
    // Logical coordinates to reference device pixels.
    QTransform ToDevice() const { return fState.world * Page(); }

    void Apply() {
        // The painter keeps its clip through changes of its transform: it is set again only when it changed.
        if (fClipChanged) {
            fClipChanged = false;
            fPainter.setTransform(fOutput);
            if (fState.clip) {
                // A clip path is rasterized as a shape is filled.
                if (!Afford(fState.clip->elementCount(), OutlineWork(*fState.clip, fOutput))) return;
                fPainter.setClipPath(*fState.clip);
            } else {
                fPainter.setClipping(false);
            }
        }
        fPainter.setTransform(ToDevice() * fOutput);
        fPainter.setPen(fState.pen);
        fPainter.setBrush(fState.brush);
        fPainter.setBackground(fState.bkColor);
        fPainter.setBackgroundMode(fState.opaqueBk ? Qt::OpaqueMode : Qt::TransparentMode);
    }
    void ApplyTransform() { fPainter.setTransform(ToDevice() * fOutput); }

    void Clip(const QPainterPath& device, int mode) {
        QPainterPath whole;
        whole.addRect(QRectF(-1e7, -1e7, 2e7, 2e7));
        fClipChanged = true;
        if (!fState.clip) { // against everything: at most one combination, with a rectangle
            if (mode == 1 || mode == 5 || mode < 1 || mode > 5) {
                fState.clip = device;
            } else if (mode != 2) {
                if (device.elementCount() > kMaxClipElements) {
                    fExhausted = true;
                    return;
                }
                fState.clip = whole.subtracted(device);
            }
            Apply();
            return;
        }
        const QPainterPath current = *fState.clip;
        const int elements = current.elementCount() + device.elementCount();
        if (!Afford(elements) || elements > kMaxClipElements) {
            fExhausted = true;
            return;
        }
        switch (mode) {
        case 1: // and
            fState.clip = current.intersected(device);
            break;
        case 2: // or
            fState.clip = current.united(device);
            break;
        case 3: // xor
            fState.clip = current.united(device).subtracted(current.intersected(device));
            break;
        case 4: // diff
            fState.clip = current.subtracted(device);
            break;
        default: // copy
            fState.clip = device;
            break;
        }
        Apply();
    }

    // The cells of an outline mapped by t into the output (the rows and columns each edge spans there, the
    // closing edge of each figure too, curves by their control points), and the sum over its edges of their
    // cells times the rows of each line they are drawn as: how far the band renderer walks them.
    struct TOutline {
        double cells = 0, reach = 0;
    };
    TOutline Outline(const QPainterPath& path, const QTransform& t) const {
        const double rows = fOutputRect.height(), columns = fOutputRect.width();
        auto span = [](double a, double b, double limit) {
            if ((a < 0 && b < 0) || (a > limit && b > limit)) return 1.0;
            return std::min(std::abs(b - a), limit) + 1;
        };
        TOutline outline;
        QPointF start, previous;
        // A curve is flattened into about as many short lines as the square root of its length in pixels.
        auto edge = [&](QPointF from, QPointF to, bool curve) {
            const double down = span(from.y(), to.y(), rows), cells = down + span(from.x(), to.x(), columns);
            outline.cells += cells;
            outline.reach += cells * (curve ? std::sqrt(down) : down);
        };
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            const QPointF p = t.map(QPointF(e.x, e.y));
            if (e.isMoveTo()) {
                if (i > 0) edge(previous, start, false);
                start = p;
            } else {
                edge(previous, p, !e.isLineTo());
            }
            previous = p;
        }
        edge(previous, start, false);
        return outline;
    }
    // What rasterizing an outline costs beside the pixels it covers; a stroke's outline has the path's edges
    // on each of its two sides.
    double OutlineWork(const QPainterPath& path, const QTransform& t, double sides = 1) const {
        const TOutline outline = Outline(path, t);
        const QRectF covered = t.mapRect(path.controlPointRect()) & fOutputRect;
        const double cellsPerRow = sides * outline.cells / std::max(1.0, covered.height());
        // A band is at least one row high.
        const double bandsPerRow = std::min(1.0, cellsPerRow / kBandCells);
        return sides * (outline.cells * kCellWork + outline.reach * bandsPerRow * kBandWork);
    }
    // The work of a fill of path with the painter's transform: the output pixels it covers at most and its
    // outline.
    double FillArea(const QPainterPath& path) const {
        const QTransform& t = fPainter.transform();
        const QRectF r = t.mapRect(path.controlPointRect()) & fOutputRect;
        return r.width() * r.height() + OutlineWork(path, t);
    }
    // The work of a stroke of path with pen: the output pixels it covers at most (its length times its
    // width, or its bounds), far more for a dashed line; a pen wider than a pixel is drawn as an outline of
    // both sides of the line.
    double StrokeArea(const QPainterPath& path, const QPen& pen) const {
        if (pen.style() == Qt::NoPen) return 0;
        const QTransform& t = fPainter.transform();
        const double scale = std::sqrt(std::abs(t.determinant()));
        const double width = std::max(1.0, pen.widthF() * scale);
        const QRectF r =
            t.mapRect(path.controlPointRect()).adjusted(-width, -width, width, width) & fOutputRect;
        const double length = path.length() * scale;
        double work = std::min(r.width() * r.height(), length * width);
        if (pen.style() != Qt::SolidLine) work += length * kDashedLengthWork;
        // A pen of some width is drawn as the outline of the line's two sides.
        if (!pen.isCosmetic()) work += OutlineWork(path, t, 2);
        return work;
    }

    // Adds a shape to the open path, or draws it.
    void Shape(const QPainterPath& shape, bool fill) {
        if (!Afford(shape.elementCount())) return;
        if (fInPath) {
            fPath.addPath(shape);
            return;
        }
        QPainterPath p = shape;
        p.setFillRule(fState.fillRule);
        if (!Afford(0, (fill ? FillArea(p) : 0) + StrokeArea(p, fState.pen))) return;
        if (fill)
            fPainter.drawPath(p);
        else
            fPainter.strokePath(p, fState.pen);
    }

    bool Points(TRecord& r, size_t at, uint32_t count, bool small, QPolygonF& out) {
        if (!r.Fits(at, count, small ? 4 : 8)) return false;
        out.resize(qsizetype(count));
        for (uint32_t i = 0; i < count; ++i)
            out[qsizetype(i)] =
                small ? QPointF(r.I16(at + i * 4), r.I16(at + i * 4 + 2)) : r.Point(at + i * 8);
        return r.Ok();
    }

    bool Poly(uint32_t type, TRecord& r);
    bool PolyPoly(uint32_t type, TRecord& r);
    bool ArcLike(uint32_t type, TRecord& r);
    bool Text(uint32_t type, TRecord& r);
    bool Bitmap(uint32_t type, TRecord& r);
    bool Select(uint32_t index);
    QPen ExtPen(TRecord& r);

    QPainter& fPainter;
    QTransform fOutput;
    QSizeF fMm, fPx;
    std::vector<TObject> fObjects;
    TState fState;
    std::vector<TState> fSaved;
    bool fInPath = false;
    QPainterPath fPath;
    QRectF fOutputRect;
    double fAreaLimit;
    qint64 fUnits = 0;
    double fArea = 0;
    bool fExhausted = false;
    bool fClipChanged = true;
};

bool TEmfPlayer::Poly(uint32_t type, TRecord& r) {
    const bool small = type >= EMR_POLYBEZIER16;
    QPolygonF points;
    // Bounds, the number of points, the points.
    if (!Points(r, 28, r.U32(24), small, points) || points.isEmpty()) return r.Ok();
    const uint32_t base = small ? type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : type;
    QPainterPath path;
    const bool continues = base == EMR_POLYBEZIERTO || base == EMR_POLYLINETO;
    qsizetype i = 0;
    if (continues) {
        path.moveTo(fState.position);
    } else {
        path.moveTo(points[0]);
        i = 1;
    }
    if (base == EMR_POLYBEZIER || base == EMR_POLYBEZIERTO) {
        for (; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
    } else {
        for (; i < points.size(); ++i) path.lineTo(points[i]);
    }
    if (continues) {
        fState.position = path.currentPosition();
        if (fInPath) {
            // A continued figure joins the open path's current figure.
            if (fPath.elementCount() == 0) fPath.moveTo(path.elementAt(0));
            for (int k = 1; k < path.elementCount(); ++k) {
                const auto e = path.elementAt(k);
                if (e.isLineTo())
                    fPath.lineTo(e);
                else if (e.type == QPainterPath::CurveToElement && k + 2 < path.elementCount()) {
                    fPath.cubicTo(e, path.elementAt(k + 1), path.elementAt(k + 2));
                    k += 2;
                }
            }
            return true;
        }
    }
    if (base == EMR_POLYGON) path.closeSubpath();
    Shape(path, base == EMR_POLYGON);
    return true;
}

bool TEmfPlayer::PolyPoly(uint32_t type, TRecord& r) {
    const bool small = type == EMR_POLYPOLYLINE16 || type == EMR_POLYPOLYGON16;
    const bool polygon = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
    // Bounds, the numbers of figures and of points, each figure's number of points, the points.
    const uint32_t polys = r.U32(24), total = r.U32(28);
    if (!r.Fits(32, polys, 4)) return false;
    const size_t pointsAt = 32 + size_t(polys) * 4;
    QPolygonF points;
    if (!Points(r, pointsAt, total, small, points)) return false;
    QPainterPath path;
    uint64_t used = 0;
    for (uint32_t p = 0; p < polys; ++p) {
        const uint32_t n = r.U32(32 + size_t(p) * 4);
        if (used + n > total) return false;
        for (uint32_t k = 0; k < n; ++k) {
            const QPointF& pt = points[qsizetype(used + k)];
            if (k == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        if (polygon && n > 0) path.closeSubpath();
        used += n;
    }
    Shape(path, polygon);
    return true;
}

bool TEmfPlayer::ArcLike(uint32_t type, TRecord& r) {
    const QRectF box = r.Rect(8);
    const QPointF start = r.Point(24), end = r.Point(32);
    if (!r.Ok() || box.isEmpty()) return r.Ok();
    const QPointF c = box.center();
    // Angles as Qt counts them (counter-clockwise on a y-down page); the sweep follows the arc direction.
    const double a0 = std::atan2(-(start.y() - c.y()), start.x() - c.x()) * 180 / M_PI;
    const double a1 = std::atan2(-(end.y() - c.y()), end.x() - c.x()) * 180 / M_PI;
    double sweep = a1 - a0;
    if (fState.clockwise) {
        while (sweep >= 0) sweep -= 360;
    } else {
        while (sweep <= 0) sweep += 360;
    }
    QPainterPath path;
    if (type == EMR_PIE) {
        path.moveTo(c);
        path.arcTo(box, a0, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(box, a0);
        if (type == EMR_ARCTO) {
            const QPointF arcStart = path.currentPosition();
            path = QPainterPath();
            path.moveTo(fState.position);
            path.lineTo(arcStart);
        }
        path.arcTo(box, a0, sweep);
        if (type == EMR_CHORD) path.closeSubpath();
    }
    if (type == EMR_ARCTO) fState.position = path.currentPosition();
    Shape(path, type == EMR_PIE || type == EMR_CHORD);
    return true;
}

QPen TEmfPlayer::ExtPen(TRecord& r) {
    // EMR_EXTCREATEPEN: handle, bitmap offsets and sizes, then the pen: style, width, brush style, colour.
    const uint32_t style = r.U32(24), width = r.U32(28), brushStyle = r.U32(32), color = r.U32(36);
    if ((style & 0xf) == 5 || brushStyle == 1) return QPen(Qt::NoPen);
    const bool geometric = (style & 0x10000) != 0;
    QPen pen(ColorRef(color), geometric ? double(width) : 0.0);
    static const Qt::PenStyle kStyles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine,   Qt::DashDotLine,
                                           Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine, Qt::SolidLine};
    pen.setStyle(kStyles[style & 7]);
    static const Qt::PenCapStyle kCaps[] = {Qt::RoundCap, Qt::SquareCap, Qt::FlatCap};
    static const Qt::PenJoinStyle kJoins[] = {Qt::RoundJoin, Qt::BevelJoin, Qt::MiterJoin};
    pen.setCapStyle(kCaps[std::min<uint32_t>((style >> 8) & 0xf, 2)]);
    pen.setJoinStyle(kJoins[std::min<uint32_t>((style >> 12) & 0xf, 2)]);
    return pen;
}

bool TEmfPlayer::Select(uint32_t index) {
    if (index & 0x80000000u) {
        switch (index & 0x7fffffff) {
        case 0:
            fState.brush = QBrush(Qt::white);
            break;
        case 1:
            fState.brush = QBrush(QColor(192, 192, 192));
            break;
        case 2:
            fState.brush = QBrush(QColor(128, 128, 128));
            break;
        case 3:
            fState.brush = QBrush(QColor(64, 64, 64));
            break;
        case 4:
            fState.brush = QBrush(Qt::black);
            break;
        case 5:
            fState.brush = QBrush(Qt::NoBrush);
            break;
        case 6:
            fState.pen = QPen(QColor(Qt::white), 0);
            break;
        case 7:
            fState.pen = QPen(QColor(Qt::black), 0);
            break;
        case 8:
            fState.pen = QPen(Qt::NoPen);
            break;
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17:
            fState.font = TFontSpec();
            break;
        default:
            break;
        }
    } else if (index < fObjects.size()) {
        const TObject& o = fObjects[index];
        if (const auto* pen = std::get_if<QPen>(&o)) fState.pen = *pen;
        if (const auto* brush = std::get_if<QBrush>(&o)) fState.brush = *brush;
        if (const auto* font = std::get_if<TFontSpec>(&o)) fState.font = *font;
    }
    fPainter.setPen(fState.pen);
    fPainter.setBrush(fState.brush);
    return true;
}

bool TEmfPlayer::Text(uint32_t type, TRecord& r) {
    // Bounds, graphics mode and scales, then the text: reference point, length, offset, options, rectangle.
    const QPointF reference = r.Point(36);
    const uint32_t count = r.U32(44), offset = r.U32(48), options = r.U32(52);
    const QRectF rect = r.Rect(56);
    const bool wide = type == EMR_EXTTEXTOUTW;
    if (!r.Ok() || !r.Fits(offset, count, wide ? 2 : 1)) return false;
    QString text;
    if (wide) {
        text.resize(qsizetype(count));
        for (uint32_t i = 0; i < count; ++i)
            text[qsizetype(i)] = QChar(char16_t(r.Bytes(offset)[i * 2] | r.Bytes(offset)[i * 2 + 1] << 8));
    } else {
        text = DecodeText(QByteArray(reinterpret_cast<const char*>(r.Bytes(offset)), qsizetype(count)));
    }
    const QTransform toDevice = ToDevice() * fOutput;
    constexpr uint32_t kOpaque = 2, kClipped = 4;
    if ((options & kOpaque) && !rect.isEmpty()) {
        QPainterPath box;
        box.addRect(rect);
        if (!Afford(1, FillArea(box))) return true;
        fPainter.fillRect(rect, fState.bkColor);
    }
    if (text.isEmpty()) return true;

    // The font is sized in output pixels and drawn unscaled, turned by its escapement.
    const TFontSpec& spec = fState.font;
    const double scaleY = std::hypot(toDevice.m21(), toDevice.m22());
    double height = std::abs(double(spec.height)) * scaleY;
    if (spec.height == 0) height = 16 * std::hypot(fOutput.m21(), fOutput.m22());
    QFont font(spec.face.isEmpty() ? QStringLiteral("Liberation Sans") : spec.face);
    font.setWeight(QFont::Weight(std::clamp(spec.weight / 10 * 10, 100, 900)));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    font.setPixelSize(std::max(1, int(std::lround(height))));
    if (spec.height > 0) {
        // A positive height is the cell (ascent and descent), not the character height.
        const QFontMetricsF probe(font);
        const double cell = probe.ascent() + probe.descent();
        if (cell > 0) font.setPixelSize(std::max(1, int(std::lround(height * height / cell))));
    }
    if (height < 0.5 || height > 1e5) return true;
    const QFontMetricsF metrics(font);
    const bool updateCp = (fState.textAlign & 1) != 0;
    const QPointF origin = toDevice.map(updateCp ? fState.position : reference);
    double dx = 0, dy = 0;
    const double width = metrics.horizontalAdvance(text);
    switch (fState.textAlign & 6) {
    case 2: // right
        dx = -width;
        break;
    case 6: // centre
        dx = -width / 2;
        break;
    default:
        break;
    }
    switch (fState.textAlign & 24) {
    case 8: // bottom
        dy = -metrics.descent();
        break;
    case 24: // baseline
        break;
    default: // top
        dy = metrics.ascent();
        break;
    }
    // What the glyphs cover: the text's box, turned with it.
    const QRectF textBox = QTransform::fromTranslate(origin.x(), origin.y())
                               .rotate(-spec.escapement / 10.0)
                               .mapRect(QRectF(dx, dy - metrics.ascent(), width, metrics.height())) &
                           fOutputRect;
    // Large glyphs are filled as outlines, a few edges of each crossing every row of the text.
    const double glyphRows = std::min(metrics.height(), fOutputRect.height());
    const double outlines =
        metrics.height() >= kOutlinedGlyph
            ? double(text.size()) * 4 * glyphRows * (kCellWork + glyphRows * 4 / kBandCells * kBandWork)
            : 0;
    if (!Afford(text.size(), textBox.width() * textBox.height() + outlines)) return true;
    fPainter.save();
    if ((options & kClipped) && !rect.isEmpty()) fPainter.setClipRect(rect, Qt::IntersectClip);
    fPainter.setTransform(QTransform::fromTranslate(origin.x(), origin.y()));
    fPainter.rotate(-spec.escapement / 10.0);
    fPainter.setFont(font);
    if (fState.opaqueBk)
        fPainter.fillRect(QRectF(dx, dy - metrics.ascent(), width, metrics.height()), fState.bkColor);
    fPainter.setPen(fState.textColor);
    fPainter.drawText(QPointF(dx, dy), text);
    fPainter.restore();
    if (updateCp) {
        // The current position moves on by the text's advance, in logical units.
        const QTransform back = toDevice.inverted();
        fState.position = back.map(origin + QPointF(width, 0));
    }
    return true;
}

bool TEmfPlayer::Bitmap(uint32_t type, TRecord& r) {
    QRectF dest, source;
    uint32_t offBmi, cbBmi, offBits, cbBits, rop;
    if (type == EMR_STRETCHDIBITS) {
        dest = QRectF(r.I32(24), r.I32(28), r.I32(72), r.I32(76));
        source = QRectF(r.I32(32), r.I32(36), r.I32(40), r.I32(44));
        offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60), rop = r.U32(68);
    } else {
        dest = QRectF(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
        rop = r.U32(40);
        offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
        source = QRectF(r.I32(44), r.I32(48), dest.width(), dest.height());
        if (type == EMR_STRETCHBLT) source.setSize(QSizeF(r.I32(100), r.I32(104)));
    }
    if (!r.Ok()) return false;
    dest = dest.normalized();
    {
        QPainterPath box;
        box.addRect(dest);
        if (!Afford(1, FillArea(box) * kStretchedBitmapWork)) return true;
    }
    if (cbBmi == 0) {
        // No bitmap: a fill of the destination with the brush, black or white.
        if (rop == 0x00000042)
            fPainter.fillRect(dest, Qt::black);
        else if (rop == 0x00FF0062)
            fPainter.fillRect(dest, Qt::white);
        else if (fState.brush.style() != Qt::NoBrush)
            fPainter.fillRect(dest, fState.brush);
        return true;
    }
    if (!r.Fits(offBmi, cbBmi, 1) || !r.Fits(offBits, cbBits, 1) || cbBmi < 40) return false;
    // The bitmap is handed to the BMP reader as a file: file header, info header and colours, then rows.
    QByteArray file(14, '\0');
    const uint32_t total = 14 + cbBmi + cbBits, pixelsAt = 14 + cbBmi;
    file[0] = 'B', file[1] = 'M';
    for (int i = 0; i < 4; ++i) {
        file[2 + i] = char(total >> (8 * i));
        file[10 + i] = char(pixelsAt >> (8 * i));
    }
    file.append(reinterpret_cast<const char*>(r.Bytes(offBmi)), qsizetype(cbBmi));
    file.append(reinterpret_cast<const char*>(r.Bytes(offBits)), qsizetype(cbBits));
    TIOParams params;
    const QString name = QStringLiteral("bitmap");
    const TSource bitmapSource{name, file, QSize(), TDecodeBound::EachSide, params, nullptr};
    TIEBitmap bitmap;
    if (!LoadWithQt(bitmapSource, "bmp", bitmap)) return true; // a bad bitmap is passed over
    if (!Afford(qint64(bitmap.Width()) * bitmap.Height() / 64)) return true;
    const QImage& image = bitmap.Image();
    // Source rows count from the bottom for bottom-up bitmaps.
    const bool bottomUp = r.I32(offBmi + 8) > 0;
    source = source.normalized();
    if (bottomUp) source.moveTop(image.height() - source.bottom());
    if (source.isEmpty()) source = QRectF(image.rect());
    fPainter.drawImage(dest, image, source);
    return true;
}

bool TEmfPlayer::Play(uint32_t type, TRecord& r) {
    TState& s = fState;
    switch (type) {
    case EMR_EOF:
        return false;
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
        return Poly(type, r);
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
        return PolyPoly(type, r);
    case EMR_SETWINDOWEXTEX:
        s.windowExt = QSizeF(r.I32(8), r.I32(12));
        break;
    case EMR_SETWINDOWORGEX:
        s.windowOrg = r.Point(8);
        break;
    case EMR_SETVIEWPORTEXTEX:
        s.viewportExt = QSizeF(r.I32(8), r.I32(12));
        break;
    case EMR_SETVIEWPORTORGEX:
        s.viewportOrg = r.Point(8);
        break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
        const int32_t xNum = r.I32(8), xDen = r.I32(12), yNum = r.I32(16), yDen = r.I32(20);
        if (xDen == 0 || yDen == 0) break;
        QSizeF& ext = type == EMR_SCALEVIEWPORTEXTEX ? s.viewportExt : s.windowExt;
        ext = QSizeF(ext.width() * xNum / xDen, ext.height() * yNum / yDen);
        break;
    }
    case EMR_SETMAPMODE:
        s.mapMode = int(r.U32(8));
        break;
    case EMR_SETBKMODE:
        s.opaqueBk = r.U32(8) == 2;
        fPainter.setBackgroundMode(s.opaqueBk ? Qt::OpaqueMode : Qt::TransparentMode);
        return r.Ok();
    case EMR_SETPOLYFILLMODE:
        s.fillRule = r.U32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        return r.Ok();
    case EMR_SETTEXTALIGN:
        s.textAlign = r.U32(8);
        return r.Ok();
    case EMR_SETTEXTCOLOR:
        s.textColor = ColorRef(r.U32(8));
        return r.Ok();
    case EMR_SETBKCOLOR:
        s.bkColor = ColorRef(r.U32(8));
        fPainter.setBackground(s.bkColor);
        return r.Ok();
    case EMR_SETARCDIRECTION:
        s.clockwise = r.U32(8) == 2;
        return r.Ok();
    case EMR_MOVETOEX:
        s.position = r.Point(8);
        if (fInPath) fPath.moveTo(s.position);
        return r.Ok();
    case EMR_LINETO: {
        const QPointF to = r.Point(8);
        if (fInPath) {
            if (fPath.elementCount() == 0) fPath.moveTo(s.position);
            fPath.lineTo(to);
        } else {
            QPainterPath line(s.position);
            line.lineTo(to);
            if (Afford(1, StrokeArea(line, s.pen))) fPainter.drawLine(s.position, to);
        }
        s.position = to;
        return r.Ok();
    }
    case EMR_SETPIXELV:
        fPainter.save();
        fPainter.setTransform(QTransform());
        fPainter.setPen(ColorRef(r.U32(16)));
        fPainter.drawPoint((ToDevice() * fOutput).map(r.Point(8)));
        fPainter.restore();
        return r.Ok();
    case EMR_EXCLUDECLIPRECT:
    case EMR_INTERSECTCLIPRECT: {
        QPainterPath rect;
        rect.addRect(r.Rect(8));
        if (!r.Ok()) return false;
        Clip(ToDevice().map(rect), type == EMR_INTERSECTCLIPRECT ? 1 : 4);
        return true;
    }
    case EMR_EXTSELECTCLIPRGN: {
        // Region data in device pixels: header (size, type, count, bytes, bounds), then rectangles.
        const uint32_t size = r.U32(8), mode = r.U32(12);
        if (size == 0) { // no region: the clip is removed
            s.clip.reset();
            fClipChanged = true;
            Apply();
            return r.Ok();
        }
        const uint32_t count = r.U32(16 + 8);
        if (!r.Fits(16 + 32, count, 16)) return false;
        QPainterPath region;
        for (uint32_t i = 0; i < count; ++i) region.addRect(r.Rect(48 + size_t(i) * 16));
        Clip(region, int(mode));
        return true;
    }
    case EMR_SAVEDC:
        if (fSaved.size() < 1024) fSaved.push_back(s);
        return true;
    case EMR_RESTOREDC: {
        const int32_t which = r.I32(8);
        const int64_t index = which < 0 ? int64_t(fSaved.size()) + which : int64_t(which) - 1;
        if (index < 0 || index >= int64_t(fSaved.size())) return r.Ok();
        s = fSaved[size_t(index)];
        fSaved.resize(size_t(index));
        fClipChanged = true;
        break;
    }
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
        const QTransform t(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
        const uint32_t mode = type == EMR_SETWORLDTRANSFORM ? 4 : r.U32(32);
        if (mode == 1)
            s.world = QTransform();
        else if (mode == 2)
            s.world = t * s.world;
        else if (mode == 3)
            s.world = s.world * t;
        else if (mode == 4)
            s.world = t;
        break;
    }
    case EMR_SELECTOBJECT:
        return Select(r.U32(8)) && r.Ok();
    case EMR_CREATEPEN: {
        const uint32_t index = r.U32(8), style = r.U32(12), width = r.U32(16), color = r.U32(24);
        if (!r.Ok() || index >= fObjects.size()) return r.Ok();
        QPen pen(ColorRef(color), double(width));
        if ((style & 0xf) == 5)
            pen = QPen(Qt::NoPen);
        else if ((style & 0xf) >= 1 && (style & 0xf) <= 4)
            pen.setStyle(Qt::PenStyle(int(Qt::DashLine) + int(style & 0xf) - 1));
        fObjects[index] = pen;
        return true;
    }
    case EMR_EXTCREATEPEN: {
        const uint32_t index = r.U32(8);
        const QPen pen = ExtPen(r);
        if (r.Ok() && index < fObjects.size()) fObjects[index] = pen;
        return r.Ok();
    }
    case EMR_CREATEBRUSHINDIRECT: {
        const uint32_t index = r.U32(8), style = r.U32(12), color = r.U32(16), hatch = r.U32(20);
        if (!r.Ok() || index >= fObjects.size()) return r.Ok();
        static const Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::BDiagPattern,
                                                  Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        QBrush brush(ColorRef(color));
        if (style == 1) brush = QBrush(Qt::NoBrush);
        if (style == 2) brush.setStyle(kHatches[std::min<uint32_t>(hatch, 5)]);
        fObjects[index] = brush;
        return true;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT: {
        // The pattern's bitmap is not drawn: a mid grey keeps the shapes it fills visible.
        const uint32_t index = r.U32(8);
        if (r.Ok() && index < fObjects.size()) fObjects[index] = QBrush(QColor(128, 128, 128));
        return r.Ok();
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        const uint32_t index = r.U32(8);
        TFontSpec font;
        font.height = r.I32(12);
        font.escapement = r.I32(20);
        font.weight = r.I32(28);
        if (!r.Fits(12, 92, 1)) return false;
        font.italic = r.Bytes(32)[0] != 0;
        font.underline = r.Bytes(33)[0] != 0;
        font.strikeOut = r.Bytes(34)[0] != 0;
        for (int i = 0; i < 32; ++i) {
            const char16_t c = char16_t(r.Bytes(40)[i * 2] | r.Bytes(40)[i * 2 + 1] << 8);
            if (c == 0) break;
            font.face += QChar(c);
        }
        if (index < fObjects.size()) fObjects[index] = font;
        return true;
    }
    case EMR_DELETEOBJECT: {
        const uint32_t index = r.U32(8);
        if (index < fObjects.size()) fObjects[index] = std::monostate();
        return r.Ok();
    }
    case EMR_ELLIPSE:
    case EMR_RECTANGLE:
    case EMR_ROUNDRECT: {
        const QRectF box = r.Rect(8);
        if (!r.Ok()) return false;
        QPainterPath path;
        if (type == EMR_ELLIPSE)
            path.addEllipse(box);
        else if (type == EMR_RECTANGLE)
            path.addRect(box);
        else
            path.addRoundedRect(box, std::abs(r.I32(24)) / 2.0, std::abs(r.I32(28)) / 2.0);
        Shape(path, true);
        return r.Ok();
    }
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO:
        return ArcLike(type, r);
    case EMR_BEGINPATH:
        fInPath = true;
        fPath = QPainterPath();
        return true;
    case EMR_ENDPATH:
        fInPath = false;
        return true;
    case EMR_ABORTPATH:
        fInPath = false;
        fPath = QPainterPath();
        return true;
    case EMR_CLOSEFIGURE:
        if (fInPath) fPath.closeSubpath();
        return true;
    case EMR_FILLPATH:
    case EMR_STROKEANDFILLPATH:
    case EMR_STROKEPATH: {
        QPainterPath path = fPath;
        path.setFillRule(s.fillRule);
        fPath = QPainterPath();
        const double area = (type != EMR_STROKEPATH ? FillArea(path) : 0) +
                            (type != EMR_FILLPATH ? StrokeArea(path, s.pen) : 0);
        if (!Afford(path.elementCount(), area)) return true;
        if (type != EMR_STROKEPATH) fPainter.fillPath(path, s.brush);
        if (type != EMR_FILLPATH) fPainter.strokePath(path, s.pen);
        return true;
    }
    case EMR_SELECTCLIPPATH: {
        QPainterPath path = fPath;
        path.setFillRule(s.fillRule);
        fPath = QPainterPath();
        Clip(ToDevice().map(path), int(r.U32(8)));
        return r.Ok();
    }
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
        return Text(type, r);
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS:
        return Bitmap(type, r);
    default:
        return true; // records that do not change the picture, or that are not drawn here
    }
    if (!r.Ok()) return false;
    Apply();
    return true;
}

// The pixels of the largest bitmap the records hold, as far as the bitmap reader would accept it.
qint64 LargestBitmapPixels(const uint8_t* d, size_t end) {
    qint64 largest = 0;
    for (size_t pos = 0; pos + 8 <= end;) {
        const uint32_t type = Le32(d + pos), length = Le32(d + pos + 4);
        if (length < 8 || length % 4 != 0 || length > end - pos) break;
        if (type == EMR_BITBLT || type == EMR_STRETCHBLT || type == EMR_STRETCHDIBITS) {
            TRecord r(d + pos, length);
            const bool stretchDib = type == EMR_STRETCHDIBITS;
            const uint32_t offBmi = r.U32(stretchDib ? 48 : 84), cbBits = r.U32(stretchDib ? 60 : 96);
            const qint64 w = std::abs(qint64(r.I32(offBmi + 4))), h = std::abs(qint64(r.I32(offBmi + 8)));
            if (r.Ok())
                largest =
                    std::max(largest, std::min({w * h, TImageIO::MaxPixels,
                                                std::max(kAlwaysPlausiblePixels, qint64(cbBits) * 128)}));
        }
        pos += length;
    }
    return largest;
}

} // namespace

bool ImageCodecs::LoadEmf(const TSource& src, TIEBitmap& out) {
    const auto* d = reinterpret_cast<const uint8_t*>(src.data.constData());
    const size_t size = size_t(src.data.size());
    auto damaged = [&](const char* why) {
        SetError(src.error, DamagedText(src.path, QString::fromLatin1(why)));
        return false;
    };
    if (size < 88 || Le32(d) != EMR_HEADER || std::memcmp(d + 40, " EMF", 4) != 0)
        return damaged("the header is missing");
    TRecord header(d, std::min<size_t>(Le32(d + 4), size));
    const uint32_t fileBytes = header.U32(48);
    if (fileBytes > size) return damaged("the data ends too early");
    const int handles = int(header.U32(56) & 0xffff);
    // The frame (hundredths of a millimetre) inside the reference device (pixels and millimetres).
    const QRectF frame = header.Rect(24);
    const QSizeF devicePx(header.I32(72), header.I32(76)), deviceMm(header.I32(80), header.I32(84));
    if (!header.Ok() || devicePx.width() <= 0 || devicePx.height() <= 0 || deviceMm.width() <= 0 ||
        deviceMm.height() <= 0)
        return damaged("the header is damaged");
    QRectF frameDevice(frame.left() * devicePx.width() / (deviceMm.width() * 100),
                       frame.top() * devicePx.height() / (deviceMm.height() * 100),
                       frame.width() * devicePx.width() / (deviceMm.width() * 100),
                       frame.height() * devicePx.height() / (deviceMm.height() * 100));
    // Without a usable frame the bounds (reference device pixels, inclusive) stand for the picture.
    if (frameDevice.width() < 1 || frameDevice.height() < 1) {
        const QRectF bounds = header.Rect(8);
        frameDevice = QRectF(bounds.topLeft(), bounds.size() + QSizeF(1, 1));
    }
    const double naturalW = std::round(frame.width() / 2540.0 * 96.0),
                 naturalH = std::round(frame.height() / 2540.0 * 96.0);
    const qint64 w = naturalW >= 1 && naturalW < 1e9 ? qint64(naturalW) : qint64(frameDevice.width());
    const qint64 h = naturalH >= 1 && naturalH < 1e9 ? qint64(naturalH) : qint64(frameDevice.height());
    src.params.OriginalWidth = int(std::clamp<qint64>(w, 0, INT32_MAX));
    src.params.OriginalHeight = int(std::clamp<qint64>(h, 0, INT32_MAX));
    if (!CheckSize(src, w, h)) return false;
    if (src.headerOnly) return true;

    QSize outSize = ScaledDecodeSize(int(w), int(h), src.box, src.bound);
    // Wanted smaller than its own size, a drawing whose proportions would give it an overlong side beside
    // one of a pixel or two is drawn at the longest side that is drawn quickly: its caller scales it down.
    if (src.box.width() > 0 || src.box.height() > 0)
        outSize = outSize.boundedTo(QSize(kMaxDrawnSide, kMaxDrawnSide))
                      .expandedTo(NeededSize(int(w), int(h), src.box, src.bound));
    if (outSize.width() > kMaxDrawnSide || outSize.height() > kMaxDrawnSide) {
        SetError(
            src.error,
            QStringLiteral("The picture \"%1\" is too complex to draw at %2 x %3 pixels: a metafile is drawn "
                           "at most %4 pixels a side.")
                .arg(src.path)
                .arg(outSize.width())
                .arg(outSize.height())
                .arg(kMaxDrawnSide));
        return false;
    }
    const size_t end = std::min<size_t>(size, fileBytes ? fileBytes : size);
    // Beside the picture, one bitmap of the file at a time is read (and converted, and drawn from a copy).
    if (!Reserve(src, outSize.width(), outSize.height(), qint64(outSize.width()) * outSize.height() * 4,
                 LargestBitmapPixels(d, end) * 12))
        return false;
    QImage picture(outSize, QImage::Format_RGB32);
    if (picture.isNull()) {
        SetError(src.error, NoMemoryText(src.path, outSize.width(), outSize.height()));
        return false;
    }
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QTransform toOutput = QTransform::fromTranslate(-frameDevice.left(), -frameDevice.top()) *
                                    QTransform::fromScale(outSize.width() / frameDevice.width(),
                                                          outSize.height() / frameDevice.height());
        TEmfPlayer player(painter, toOutput, deviceMm, devicePx, handles, outSize);
        size_t pos = 0;
        while (pos + 8 <= end) {
            const uint32_t type = Le32(d + pos), length = Le32(d + pos + 4);
            if (length < 8 || length % 4 != 0 || length > end - pos) break;
            TRecord record(d + pos, length);
            if (!player.Afford(1) || (type != EMR_HEADER && !player.Play(type, record)) || player.Exhausted())
                break;
            pos += length;
        }
    }
    out.Image() = std::move(picture);
    return true;
}
