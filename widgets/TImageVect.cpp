// Vector objects and their drawing onto a bitmap: each object is rendered into a small layer of its own size
// (text is laid out unrotated and turned by an exact quarter turn), its soft shadow is blurred from the
// layer's coverage, and both are laid over the picture with the object's transparency.
#include "widgets/TImageVect.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/image/TImageIO.h"

int FontPixelSize(int points) {
    return std::max(1, int(std::lround(points * 96.0 / 72.0)));
}

QFont MakeQFont(const TIEVFont& font) {
    QFont f(font.Name);
    f.setPixelSize(FontPixelSize(font.Size));
    ApplyFontStyles(f, font.Style);
    f.setStyleStrategy(QFont::PreferAntialias);
    // Text is measured character by character, so it is drawn without kerning pairs, the same way.
    f.setKerning(false);
    return f;
}

namespace {

// The shadow's sums run over long rows; the compiler vectorises these loops only when asked to, and only with
// the promise that the rows do not overlap.
#if defined(__GNUC__) && !defined(__clang__)
#define QV_VECTORISE __attribute__((optimize("O3")))
#else
#define QV_VECTORISE
#endif

QV_VECTORISE void AddRow(uint16_t* __restrict out, const uint8_t* __restrict in, int n) {
    for (int x = 0; x < n; ++x) out[x] = uint16_t(out[x] + in[x]);
}

QV_VECTORISE void AddRow(uint32_t* __restrict out, const uint16_t* __restrict in, int n) {
    for (int x = 0; x < n; ++x) out[x] += in[x];
}

QV_VECTORISE void AlphaOf(uint8_t* __restrict out, const uint32_t* __restrict in, int n) {
    for (int x = 0; x < n; ++x) out[x] = uint8_t(in[x] >> 24);
}

// Premultiplied black is the alpha byte alone.
QV_VECTORISE void ShadowPixels(uint32_t* __restrict out, const uint32_t* __restrict sum, int n,
                               uint32_t scale) {
    for (int x = 0; x < n; ++x) out[x] = ((sum[x] * scale) >> 16) << 24;
}

// The soft shadow of a premultiplied layer: black, with the layer's coverage blurred by a box of radius r
// each way, at 60 % strength. The result is the layer's size plus the radius on every side. The work planes
// are kept between calls (a watermark's shadow is made on every slide), and the sums are plain loops over
// whole rows, which the compiler turns into vector code.
QImage MakeShadow(const QImage& layer, int r) {
    const int lw = layer.width(), lh = layer.height();
    // The alpha plane has the radius twice on every side: once for the shadow's own spread, once more so the
    // box sums never leave the plane.
    const int pw = lw + 4 * r, ph = lh + 4 * r;
    static std::vector<uint8_t> alpha;
    static std::vector<uint16_t> rowSums;
    static std::vector<uint32_t> sum;
    alpha.assign(size_t(pw) * size_t(ph), 0);
    for (int y = 0; y < lh; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(layer.constScanLine(y));
        AlphaOf(alpha.data() + size_t(y + 2 * r) * size_t(pw) + size_t(2 * r), src, lw);
    }
    const int ow = lw + 2 * r, oh = lh + 2 * r; // the shadow's size
    // Sums along rows for the output columns r .. r + ow - 1 of the plane.
    rowSums.assign(size_t(ow) * size_t(ph), 0);
    for (int y = 0; y < ph; ++y) {
        uint16_t* out = rowSums.data() + size_t(y) * size_t(ow);
        const uint8_t* in = alpha.data() + size_t(y) * size_t(pw);
        for (int k = 0; k <= 2 * r; ++k) AddRow(out, in + k, ow);
    }
    const int window = (2 * r + 1) * (2 * r + 1);
    const uint32_t scale = uint32_t((65536.0 * 153.0 / 255.0) / window + 0.5);
    QImage shadow(ow, oh, QImage::Format_ARGB32_Premultiplied);
    sum.resize(size_t(ow));
    for (int y = 0; y < oh; ++y) {
        std::fill(sum.begin(), sum.end(), 0u);
        for (int k = 0; k <= 2 * r; ++k) AddRow(sum.data(), rowSums.data() + size_t(y + k) * size_t(ow), ow);
        ShadowPixels(reinterpret_cast<uint32_t*>(shadow.scanLine(y)), sum.data(), ow, scale);
    }
    return shadow;
}

struct TBitmapCache {
    QString path;
    QDateTime modified;
    qint64 size = -1;
    std::shared_ptr<const QImage> image;
};

TBitmapCache& BitmapCache() {
    static TBitmapCache cache;
    return cache;
}

} // namespace

const QFontMetrics& TBitmapSurface::Metrics(const TIEVFont& font) {
    TIEVFont key = font;
    key.Color = Qt::black;
    key.Angle = 0;
    if (!fMetrics || !(key == fMetricsFont)) {
        fMetricsFont = key;
        const QFont f = MakeQFont(key);
        fMetrics = std::make_unique<QFontMetrics>(f);
        fMetricsF = std::make_unique<QFontMetricsF>(f);
        fAdvances.assign(kSimpleTextEnd, -1.0);
    }
    return *fMetrics;
}

QSize TBitmapSurface::TextExtent(const TIEVFont& font, const QString& text) {
    const QFontMetrics& fm = Metrics(font);
    // Text of the scripts drawn glyph by glyph (Latin, Greek, Cyrillic) is measured as the sum of its
    // characters' advances, kept per font: wrapping measures many prefixes of one line. Other scripts need
    // shaping and are measured whole.
    double width = 0.0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= kSimpleTextEnd || (u >= 0x0300 && u < 0x0370))
            return QSize(fm.horizontalAdvance(text), fm.height());
        double& advance = fAdvances[u];
        if (advance < 0.0) advance = fMetricsF->horizontalAdvance(c);
        width += advance;
    }
    return QSize(int(std::lround(width)), fm.height());
}

void TBitmapSurface::PaintLevelObject(QPainter& p, const TIEVObject& o) {
    const QRect rect(0, 0, o.Width, o.Height);
    if (o.Kind == iekBOX) {
        if (o.BrushStyle == bsSolid) p.fillRect(rect, o.BrushColor);
        if (o.PenStyle == psSolid) {
            p.setPen(QPen(o.PenColor, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(0, 0, o.Width - 1, o.Height - 1));
        }
        return;
    }
    // Level text: what reaches beyond the object's rectangle is cut off, as its own picture would cut it.
    p.setClipRect(rect, Qt::IntersectClip);
    if (o.BrushStyle == bsSolid) p.fillRect(rect, o.BrushColor);
    const QFont font = MakeQFont(o.Font);
    const QFontMetrics& fm = Metrics(o.Font);
    const int advance = TextExtent(o.Font, o.Text).width();
    int x = 0;
    if (o.TextAlign == iejCenter)
        x = (o.Width - advance) / 2;
    else if (o.TextAlign == iejRight)
        x = o.Width - advance;
    if (o.TextBrushStyle == bsSolid) p.fillRect(QRect(x, 0, advance, fm.height()), o.TextBrushColor);
    if (DrawGlyphPictures(p, o, font, x, fm.ascent())) return;
    p.setFont(font);
    p.setPen(o.Font.Color);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.drawText(x, fm.ascent(), o.Text);
}

bool TBitmapSurface::DrawGlyphPictures(QPainter& p, const TIEVObject& o, const QFont& font, int x,
                                       int baseline) {
    // Above this size the raster engine fills every glyph as an outline, each time it is drawn. Far above
    // it few glyphs fit on any picture, and their pictures would take much memory.
    constexpr int kEngineCachedPixels = 64, kLargestPictured = 256;
    if (p.worldTransform().type() > QTransform::TxTranslate || font.underline() || font.strikeOut())
        return false;
    if (font.pixelSize() <= kEngineCachedPixels || font.pixelSize() > kLargestPictured) return false;
    for (const QChar c : o.Text) {
        const char16_t u = c.unicode();
        if (u >= kSimpleTextEnd || (u >= 0x0300 && u < 0x0370)) return false;
    }
    if (!(fGlyphFont == o.Font)) {
        fGlyphFont = o.Font;
        fGlyphs.assign(kSimpleTextEnd, TGlyphPicture());
    }
    const QFontMetrics& fm = Metrics(o.Font);
    double pen = x;
    for (const QChar c : o.Text) {
        TGlyphPicture& glyph = fGlyphs[c.unicode()];
        if (!glyph.Made) {
            glyph.Made = true;
            // The glyph's box, with room for antialiasing and for what a font draws beyond its box.
            const int room = 2 + fm.height() / 8;
            const QRect box = fm.boundingRect(c).adjusted(-room, -room, room, room);
            if (!c.isSpace() && box.width() > 0 && box.height() > 0) {
                glyph.Picture = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
                glyph.Picture.fill(Qt::transparent);
                QPainter g(&glyph.Picture);
                g.setFont(font);
                g.setPen(o.Font.Color);
                g.setRenderHint(QPainter::TextAntialiasing);
                g.drawText(-box.left(), -box.top(), QString(c));
                glyph.Offset = box.topLeft();
            }
        }
        if (!glyph.Picture.isNull())
            p.drawImage(QPoint(int(std::lround(pen)) + glyph.Offset.x(), baseline + glyph.Offset.y()),
                        glyph.Picture);
        pen += fAdvances[c.unicode()] >= 0.0 ? fAdvances[c.unicode()] : fMetricsF->horizontalAdvance(c);
    }
    return true;
}

namespace {
bool IsLevel(const TIEVObject& o) {
    return o.Kind == iekBOX || (o.Kind == iekTEXT && ((o.Font.Angle % 360) + 360) % 360 == 0);
}
} // namespace

QImage TBitmapSurface::RenderObject(const TIEVObject& o) {
    return RenderObject(o, QRect(0, 0, o.Width, o.Height));
}

QImage TBitmapSurface::RenderObject(const TIEVObject& o, const QRect& part) {
    if (o.Width <= 0 || o.Height <= 0 || part.isEmpty()) return {};
    // An object larger than any picture this layer decodes (a runaway font size) is not drawn at all.
    if (qint64(o.Width) * o.Height > TImageIO::MaxPixels) return {};
    if (IsLevel(o)) {
        QImage layer(part.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter p(&layer);
        p.translate(-part.topLeft());
        PaintLevelObject(p, o);
        return layer;
    }
    switch (o.Kind) {
    case iekBITMAP: {
        if (!o.Bitmap || o.Bitmap->isNull()) return {};
        QImage layer;
        if (part == QRect(0, 0, o.Width, o.Height) && o.Bitmap->size() == part.size() &&
            o.Bitmap->format() == QImage::Format_ARGB32_Premultiplied && !o.BitmapBorder) {
            layer = *o.Bitmap; // shared, not copied
        } else {
            layer = QImage(part.size(), QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            QPainter p(&layer);
            p.translate(-part.topLeft());
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(0, 0, o.Width, o.Height), *o.Bitmap);
            if (o.BitmapBorder) {
                p.setPen(QPen(o.PenColor, 1));
                p.drawRect(QRect(0, 0, o.Width - 1, o.Height - 1));
            }
        }
        return layer;
    }
    case iekTEXT: {
        // Turned text: laid out level in the frame it runs in, then turned by an exact quarter turn.
        const int angle = ((o.Font.Angle % 360) + 360) % 360;
        const bool across = angle == 90 || angle == 270;
        TIEVObject level = o;
        level.Font.Angle = 0;
        level.Width = across ? o.Height : o.Width;
        level.Height = across ? o.Width : o.Height;
        QImage frame(level.Width, level.Height, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        {
            QPainter p(&frame);
            PaintLevelObject(p, level);
        }
        // Counter-clockwise on screen: Qt's y axis points down, so the angle turns negative.
        const QImage turned = frame.transformed(QTransform().rotate(-angle));
        return part == turned.rect() ? turned : turned.copy(part);
    }
    case iekBOX:
    case iekNONE:
        break;
    }
    return {};
}

void TBitmapSurface::DrawObject(const TIEVObject& o) {
    if (fBack.IsEmpty() || o.Width <= 0 || o.Height <= 0) return;
    if (qint64(o.Width) * o.Height > TImageIO::MaxPixels) return;
    const int opacity = std::clamp(o.Transparency, 0, 255);
    if (opacity == 0) return;
    const QRect bounds(0, 0, Width(), Height());
    const QRect target = o.Rect();
    const QRect shadowArea =
        target.adjusted(-kSoftShadowRadius, -kSoftShadowRadius, kSoftShadowRadius, kSoftShadowRadius)
            .translated(kSoftShadowOffset, kSoftShadowOffset);
    if (!target.intersects(bounds) && !(o.SoftShadow && shadowArea.intersects(bounds))) return;
    const double sx = Scaled() ? double(fBack.Width()) / fUnits.width() : 1.0,
                 sy = Scaled() ? double(fBack.Height()) / fUnits.height() : 1.0;
    const bool level = IsLevel(o);
    if (level && !o.SoftShadow && opacity == 255) {
        // Opaque level text and boxes are painted straight into the picture, at the picture's own scale:
        // nothing is rendered that does not show.
        QPainter p(&fBack.Image());
        p.scale(sx, sy);
        p.translate(o.Left, o.Top);
        PaintLevelObject(p, o);
        return;
    }
    // Only the part of the object that can show is rendered: what lies on the picture, with a margin wide
    // enough for the shadow's blur to reach into it. Level objects are rendered at the picture's own scale,
    // their shadow with it; others at the original's size, then reduced as the picture was.
    QImage layer;
    QRect drawn; // where the layer goes, in the pixels it was rendered in
    int radius = kSoftShadowRadius, offset = kSoftShadowOffset;
    const bool reduceAfter = Scaled() && !level;
    if (Scaled() && level) {
        const double s = std::min(sx, sy);
        radius = std::max(1, int(std::lround(kSoftShadowRadius * s)));
        offset = int(std::lround(kSoftShadowOffset * s));
        const QRect outTarget(
            QPoint(int(std::floor(o.Left * sx)), int(std::floor(o.Top * sy))),
            QPoint(int(std::ceil((o.Left + o.Width) * sx)) - 1, int(std::ceil((o.Top + o.Height) * sy)) - 1));
        const int margin = 2 * radius + offset;
        drawn = QRect(0, 0, fBack.Width(), fBack.Height())
                    .adjusted(-margin, -margin, margin, margin)
                    .intersected(outTarget);
        if (drawn.isEmpty()) return;
        layer = QImage(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter p(&layer);
        p.translate(-drawn.topLeft());
        p.scale(sx, sy);
        p.translate(o.Left, o.Top);
        PaintLevelObject(p, o);
    } else {
        const int margin =
            2 * kSoftShadowRadius + kSoftShadowOffset + (reduceAfter ? int(std::ceil(1.0 / sx)) + 1 : 0);
        const QRect part = bounds.adjusted(-margin, -margin, margin, margin)
                               .intersected(target)
                               .translated(-target.topLeft());
        layer = RenderObject(o, part);
        drawn = part.translated(target.topLeft());
    }
    if (layer.isNull()) return;
    QImage piece = layer;
    QRect area = drawn;
    if (o.SoftShadow && opacity == 255 && !reduceAfter) {
        // An opaque object simply covers its shadow.
        const QRect shadowOf = drawn.adjusted(-radius, -radius, radius, radius).translated(offset, offset);
        QPainter p(&fBack.Image());
        p.drawImage(shadowOf.topLeft(), MakeShadow(layer, radius));
        p.drawImage(drawn.topLeft(), layer);
        return;
    }
    if (o.SoftShadow) {
        // The object covers its own shadow, and the transparency applies to both together, so a see-through
        // object does not show its shadow through itself.
        const QRect shadowOf = drawn.adjusted(-radius, -radius, radius, radius).translated(offset, offset);
        area = drawn.united(shadowOf);
        QImage combined(area.size(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter c(&combined);
            c.setCompositionMode(QPainter::CompositionMode_Source);
            c.fillRect(combined.rect(), Qt::transparent);
            c.drawImage(shadowOf.topLeft() - area.topLeft(), MakeShadow(layer, radius));
            c.setCompositionMode(QPainter::CompositionMode_SourceOver);
            c.drawImage(drawn.topLeft() - area.topLeft(), layer);
        }
        piece = std::move(combined);
    }
    if (reduceAfter) {
        // Drawn at the original's size, then reduced as the picture was: a bitmap keeps its look.
        const QRect to(int(std::lround(area.x() * sx)), int(std::lround(area.y() * sy)),
                       std::max(1, int(std::lround(area.width() * sx))),
                       std::max(1, int(std::lround(area.height() * sy))));
        piece = piece.scaled(to.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        area = to;
    }
    QPainter p(&fBack.Image());
    p.setOpacity(opacity / 255.0);
    p.drawImage(area.topLeft(), piece);
}

void TBitmapSurface::Reset(int width, int height, QColor fill) {
    fBack.Allocate(std::max(width, 1), std::max(height, 1));
    fBack.Fill(fill);
}

void TBitmapSurface::StretchDraw(const QRect& dest, const TIEBitmap& picture) {
    if (fBack.IsEmpty() || picture.IsEmpty() || dest.width() < 1 || dest.height() < 1) return;
    QPainter p(&fBack.Image());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(dest, picture.Image());
}

bool TImageVect::SetObjBitmapFromFile(const QString& path) {
    fTemplate.Bitmap.reset();
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    TBitmapCache& cache = BitmapCache();
    if (cache.image && cache.path == info.absoluteFilePath() && cache.modified == info.lastModified() &&
        cache.size == info.size()) {
        fTemplate.Bitmap = cache.image;
        return true;
    }
    TImageIO io;
    TIEBitmap loaded;
    if (!io.LoadFromFile(path, loaded, nullptr)) return false;
    auto image =
        std::make_shared<QImage>(loaded.Image().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    cache = TBitmapCache{info.absoluteFilePath(), info.lastModified(), info.size(), image};
    fTemplate.Bitmap = std::move(image);
    return true;
}

int TImageVect::AddNewObject() {
    fObjects.push_back(fTemplate);
    return int(fObjects.size()) - 1;
}

void TImageVect::CopyObjectToBack(int index) {
    if (index < 0 || index >= ObjectsCount()) return;
    fSurface.DrawObject(fObjects[size_t(index)]);
}

void TImageVect::RemoveObject(int index) {
    if (index < 0 || index >= ObjectsCount()) return;
    fObjects.erase(fObjects.begin() + index);
}
