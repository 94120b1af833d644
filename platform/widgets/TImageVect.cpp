// Vector objects and their drawing onto a bitmap: each object is rendered into a small layer of its own size
// (text is laid out unrotated and turned by an exact quarter turn), its soft shadow is blurred from the
// layer's coverage, and both are laid over the picture with the object's transparency.
#include "platform/widgets/TImageVect.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/image/TImageIO.h"

// Points to pixels at 96 per inch: 12 pt gives 12 * 96 / 72 = 16 px. The result is never below 1,
// so a size of 0 or less still makes a usable font.
int FontPixelSize(int points) {
    return std::max(1, int(std::lround(points * 96.0 / 72.0)));
}

QFont MakeQFont(const TIEVFont& font) {
    QFont f(font.Name);
    f.setPixelSize(FontPixelSize(font.Size));
    ApplyFontStyles(f, font.Style);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

namespace {

// Box blur of an 8-bit plane along rows (step 1) or columns (step = stride), radius r, in place.
void BoxBlur(std::vector<uint8_t>& plane, int w, int h, int r, bool rows) {
    // Along rows, each of the h lines holds w values 1 apart; along columns the counts swap and
    // neighbours are w apart.
    const int n = rows ? w : h;
    const int lines = rows ? h : w;
    const int step = rows ? 1 : w;
    const int lineStep = rows ? w : 1;
    const int window = 2 * r + 1;
    // The line is copied first because the running sum must read original values that the loop
    // below overwrites in place.
    std::vector<uint8_t> line(static_cast<size_t>(n));
    for (int l = 0; l < lines; ++l) {
        uint8_t* p = plane.data() + size_t(l) * size_t(lineStep);
        for (int i = 0; i < n; ++i) line[size_t(i)] = p[size_t(i) * size_t(step)];
        int sum = 0;
        // The first window spans -r..r, and positions outside the line count as 0. The divisor is
        // always the full window, so edges fade: with r = 2 and a line of all 255, the first
        // output is 3 * 255 / 5 = 153.
        for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? line[size_t(i)] : 0;
        for (int i = 0; i < n; ++i) {
            p[size_t(i) * size_t(step)] = uint8_t(sum / window);
            // This slides the window for position i+1: the value leaving at i-r is subtracted and
            // the one entering at i+r+1 is added.
            const int out = i - r, in = i + r + 1;
            if (out >= 0) sum -= line[size_t(out)];
            if (in < n) sum += line[size_t(in)];
        }
    }
}

// The soft shadow of a premultiplied layer: black, with the layer's coverage blurred, padded by the radius.
QImage MakeShadow(const QImage& layer) {
    const int r = kSoftShadowRadius;
    // The padding gives the coverage room to spread past the layer's edges as it is blurred.
    const int w = layer.width() + 2 * r, h = layer.height() + 2 * r;
    std::vector<uint8_t> alpha(size_t(w) * size_t(h), 0);
    for (int y = 0; y < layer.height(); ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(layer.constScanLine(y));
        uint8_t* dst = alpha.data() + size_t(y + r) * size_t(w) + size_t(r);
        // In premultiplied ARGB32 read as a 32-bit word, the top byte is alpha, which is all the
        // shadow needs.
        for (int x = 0; x < layer.width(); ++x) dst[x] = uint8_t(src[x] >> 24);
    }
    // Two box passes each way approximate a Gaussian closely enough for a shadow.
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass uses half the radius, rounded up, in each direction, and the two passes
        // together widen the spread.
        BoxBlur(alpha, w, h, (r + 1) / 2, true);
        BoxBlur(alpha, w, h, (r + 1) / 2, false);
    }
    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(shadow.scanLine(y));
        const uint8_t* src = alpha.data() + size_t(y) * size_t(w);
        // Black at 60 % of the coverage: premultiplied black is only the alpha byte.
        for (int x = 0; x < w; ++x) dst[x] = uint32_t(src[x] * 153 / 255) << 24;
    }
    return shadow;
}

// Holds one loaded file. A hit needs the same absolute path, modification time and size. The
// shared pointer keeps an image alive for objects that use it after the cache moves on.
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

// Colour and angle are reset in the key because they do not change measurements, so a colour
// change alone does not rebuild the metrics. The reference stays valid only until a different font
// is asked for.
const QFontMetrics& TBitmapSurface::Metrics(const TIEVFont& font) {
    TIEVFont key = font;
    key.Color = Qt::black;
    key.Angle = 0;
    if (!fMetrics || !(key == fMetricsFont)) {
        fMetricsFont = key;
        fMetrics = std::make_unique<QFontMetrics>(MakeQFont(key));
    }
    return *fMetrics;
}

// The width is the text's advance and the height is the font's line height, not the tight ink box.
QSize TBitmapSurface::TextExtent(const TIEVFont& font, const QString& text) {
    const QFontMetrics& fm = Metrics(font);
    return QSize(fm.horizontalAdvance(text), fm.height());
}

QImage TBitmapSurface::RenderObject(const TIEVObject& o) {
    // An object with zero or negative size yields a null image, and DrawObject skips it.
    if (o.Width <= 0 || o.Height <= 0) return {};
    switch (o.Kind) {
    case iekBOX: {
        QImage layer(o.Width, o.Height, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter p(&layer);
        if (o.BrushStyle == bsSolid) p.fillRect(layer.rect(), o.BrushColor);
        if (o.PenStyle == psSolid) {
            p.setPen(QPen(o.PenColor, 1));
            p.setBrush(Qt::NoBrush);
            // The rectangle is one pixel short because drawRect with a 1-pixel pen covers columns
            // 0..Width-1, keeping the outline inside the layer.
            p.drawRect(QRect(0, 0, o.Width - 1, o.Height - 1));
        }
        return layer;
    }
    case iekBITMAP: {
        if (!o.Bitmap || o.Bitmap->isNull()) return {};
        QImage layer;
        // An image that already has the object's size and format, and needs no border, is shared
        // as it is. Any other image is scaled into a new layer.
        if (o.Bitmap->size() == QSize(o.Width, o.Height) &&
            o.Bitmap->format() == QImage::Format_ARGB32_Premultiplied && !o.BitmapBorder) {
            layer = *o.Bitmap; // shared, not copied
        } else {
            layer = QImage(o.Width, o.Height, QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            QPainter p(&layer);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(layer.rect(), *o.Bitmap);
            if (o.BitmapBorder) {
                p.setPen(QPen(o.PenColor, 1));
                p.drawRect(QRect(0, 0, o.Width - 1, o.Height - 1));
            }
        }
        return layer;
    }
    case iekTEXT: {
        // Normalises any angle into 0..359, so -90 becomes 270.
        const int angle = ((o.Font.Angle % 360) + 360) % 360;
        const bool across = angle == 90 || angle == 270;
        // For 90 and 270 the frame's sides are swapped so the turned layer has the object's size:
        // Width 20 and Height 100 at 90 give a 100x20 frame, which turns into 20x100.
        const int fw = across ? o.Height : o.Width; // the frame as the text runs, before turning
        const int fh = across ? o.Width : o.Height;
        QImage frame(fw, fh, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        {
            QPainter p(&frame);
            if (o.BrushStyle == bsSolid) p.fillRect(frame.rect(), o.BrushColor);
            const QFont font = MakeQFont(o.Font);
            const QFontMetrics& fm = Metrics(o.Font);
            const int advance = fm.horizontalAdvance(o.Text);
            int x = 0;
            // Left alignment keeps x at 0. Text wider than the frame gets a negative x when
            // centred or right-aligned, and is clipped.
            if (o.TextAlign == iejCenter)
                x = (fw - advance) / 2;
            else if (o.TextAlign == iejRight)
                x = fw - advance;
            // The text brush covers only the run of the text on the top line, not the whole frame.
            if (o.TextBrushStyle == bsSolid) p.fillRect(QRect(x, 0, advance, fm.height()), o.TextBrushColor);
            p.setFont(font);
            p.setPen(o.Font.Color);
            p.setRenderHint(QPainter::TextAntialiasing);
            // Drawing at the ascent puts the top of the text at the top of the frame.
            p.drawText(x, fm.ascent(), o.Text);
        }
        // Angles other than quarter turns give a bounding image larger than the frame, and
        // DrawObject places that image by its own size.
        if (angle == 0) return frame;
        // Counter-clockwise on screen: Qt's y axis points down, so the angle turns negative.
        return frame.transformed(QTransform().rotate(-angle));
    }
    case iekNONE:
        break;
    }
    return {};
}

void TBitmapSurface::DrawObject(const TIEVObject& o) {
    if (fBack.IsEmpty()) return;
    const QImage layer = RenderObject(o);
    if (layer.isNull()) return;
    // The target takes the layer's size rather than o.Width and o.Height, because the text path
    // builds its layer in its own frame.
    const QRect target(o.Left, o.Top, layer.width(), layer.height());
    const QRect shadowArea =
        target.adjusted(-kSoftShadowRadius, -kSoftShadowRadius, kSoftShadowRadius, kSoftShadowRadius)
            .translated(kSoftShadowOffset, kSoftShadowOffset);
    const QRect bounds(0, 0, fBack.Width(), fBack.Height());
    // An object whose layer, and any shadow, lies wholly outside the picture draws nothing.
    if (!target.intersects(bounds) && !(o.SoftShadow && shadowArea.intersects(bounds))) return;
    // Transparency 255 draws fully opaque and 0 draws nothing.
    const double opacity = std::clamp(o.Transparency, 0, 255) / 255.0;
    QPainter p(&fBack.Image());
    if (!o.SoftShadow) {
        p.setOpacity(opacity);
        p.drawImage(target.topLeft(), layer);
        return;
    }
    // The object covers its own shadow, and the transparency applies to both together, so a see-through
    // object does not show its shadow through itself.
    const QRect whole = target.united(shadowArea);
    QImage combined(whole.size(), QImage::Format_ARGB32_Premultiplied);
    combined.fill(Qt::transparent);
    {
        QPainter c(&combined);
        // The shadow goes in first so the layer covers it inside the combined image.
        c.drawImage(shadowArea.topLeft() - whole.topLeft(), MakeShadow(layer));
        c.drawImage(target.topLeft() - whole.topLeft(), layer);
    }
    p.setOpacity(opacity);
    p.drawImage(whole.topLeft(), combined);
}

void TBitmapSurface::Reset(int width, int height, QColor fill) {
    // Sizes below 1 become 1.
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
    // Cleared first, so a failed load leaves the template without any earlier bitmap.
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
    // The template is copied, so later template edits do not change the object. The result is the
    // new object's index.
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
