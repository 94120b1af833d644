// Vector objects over a picture: text (at 0, 90, 180 or 270 degrees, aligned, on a brush, with a soft shadow
// and transparency), boxes and bitmaps, set up on a template, added, copied into the picture's own pixels and
// removed again. The objects draw onto a surface; TBitmapSurface paints onto a TIEBitmap with QPainter.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

#include "platform/core/FontStyles.h"
#include "platform/image/TIEBitmap.h"

enum TIEVObjectKind : uint8_t { iekNONE, iekBOX, iekBITMAP, iekTEXT };
enum TIEAlignment : uint8_t { iejLeft, iejRight, iejCenter };
enum TPenStyle : uint8_t { psSolid, psClear };
enum TBrushStyle : uint8_t { bsSolid, bsClear };

// A font as the objects hold it: size in points (converted at 96 dpi), angle in degrees counter-clockwise.
struct TIEVFont {
    QString Name{QStringLiteral("Arial")};
    int Size = 10;
    TFontStyles Style;
    QColor Color{Qt::black};
    int Angle = 0;
    friend bool operator==(const TIEVFont&, const TIEVFont&) = default;
};

// Pixel height of a font size in points at 96 dpi; at least 1.
int FontPixelSize(int points);
// The Qt font of an object font (the angle is applied when drawing).
QFont MakeQFont(const TIEVFont& font);

struct TIEVObject {
    TIEVObjectKind Kind = iekNONE;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    QColor PenColor{Qt::black};
    TPenStyle PenStyle = psSolid;
    QColor BrushColor{Qt::white};
    TBrushStyle BrushStyle = bsClear;
    // Text objects: one line, aligned along the text direction inside the object's rectangle; the character
    // brush fills the cell behind the characters.
    QString Text;
    TIEVFont Font;
    TIEAlignment TextAlign = iejLeft;
    QColor TextBrushColor{Qt::white};
    TBrushStyle TextBrushStyle = bsClear;
    bool SoftShadow = false;
    int Transparency = 255; // 0 fully transparent .. 255 opaque
    // Bitmap objects: the picture stretched into the rectangle, with a one-pixel border in the pen colour.
    std::shared_ptr<const QImage> Bitmap;
    bool BitmapBorder = false;

    QRect Rect() const { return QRect(Left, Top, Width, Height); }
};

// Soft shadow geometry: the shadow is the object's coverage, blurred over this radius, moved by this offset.
constexpr int kSoftShadowRadius = 3;
constexpr int kSoftShadowOffset = 3;

// Where objects are drawn and text is measured; the picture of a slide, or a recording fake in tests.
class QPainter;

class TVectSurface {
public:
    virtual ~TVectSurface() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Width and height of one line of text in the font (the canvas's text extent).
    virtual QSize TextExtent(const TIEVFont& font, const QString& text) = 0;
    // Copies an object into the picture's pixels.
    virtual void DrawObject(const TIEVObject& object) = 0;
    // Canvas operations of a composed slide: a new picture of the given size filled with one colour, and a
    // picture stretched into a rectangle (right and bottom exclusive).
    virtual void Reset(int width, int height, QColor fill) = 0;
    virtual void StretchDraw(const QRect& dest, const TIEBitmap& picture) = 0;
};

class TBitmapSurface final : public TVectSurface {
public:
    explicit TBitmapSurface(TIEBitmap& back) : fBack(back) {}
    // Objects placed in units of a picture of the given size (its original, when back holds it decoded at a
    // reduced size): each is drawn at that size and scaled into back. An empty size means back's pixels.
    TBitmapSurface(TIEBitmap& back, QSize units) : fBack(back), fUnits(units) {}
    int Width() const override { return Scaled() ? fUnits.width() : fBack.Width(); }
    int Height() const override { return Scaled() ? fUnits.height() : fBack.Height(); }
    QSize TextExtent(const TIEVFont& font, const QString& text) override;
    void DrawObject(const TIEVObject& object) override;
    void Reset(int width, int height, QColor fill) override;
    void StretchDraw(const QRect& dest, const TIEBitmap& picture) override;

    // The object as drawn, before shadow and transparency: premultiplied ARGB of the object's size, or of the
    // part of it given (in the object's own pixels).
    QImage RenderObject(const TIEVObject& object);
    QImage RenderObject(const TIEVObject& object, const QRect& part);

private:
    const QFontMetrics& Metrics(const TIEVFont& font);
    // A box, or text at angle 0, painted in the object's own pixels (0, 0 at its top left corner).
    void PaintLevelObject(QPainter& painter, const TIEVObject& object);
    // Large text of the simple scripts drawn from one picture per character, each made once; false when the
    // text or its size is not of that kind.
    bool DrawGlyphPictures(QPainter& painter, const TIEVObject& object, const QFont& font, int x,
                           int baseline);
    bool Scaled() const { return !fUnits.isEmpty() && fUnits != QSize(fBack.Width(), fBack.Height()); }

    // Characters below this are measured from the advance table.
    static constexpr char16_t kSimpleTextEnd = 0x0530;

    TIEBitmap& fBack;
    QSize fUnits;
    TIEVFont fMetricsFont;
    std::unique_ptr<QFontMetrics> fMetrics;
    std::unique_ptr<QFontMetricsF> fMetricsF;
    std::vector<double> fAdvances;
    struct TGlyphPicture {
        bool Made = false;
        QImage Picture; // null for a blank
        QPoint Offset;  // of its top left corner from the pen on the base line
    };
    TIEVFont fGlyphFont;
    std::vector<TGlyphPicture> fGlyphs;
};

class TImageVect {
public:
    explicit TImageVect(TVectSurface& surface) : fSurface(surface) {}

    TVectSurface& Surface() { return fSurface; }
    // The template: the properties the next added object gets (object index -1).
    TIEVObject& ObjTemplate() { return fTemplate; }
    // Back to the default properties, so a drawing depends on nothing set before it.
    void ResetTemplate() { fTemplate = TIEVObject(); }
    // Loads a picture file into the template's bitmap; false (bitmap cleared) when it cannot be read. The
    // last file read is kept while its size and time stay the same, as a watermark is drawn on every slide.
    bool SetObjBitmapFromFile(const QString& path);

    // Adds a copy of the template; returns its index.
    int AddNewObject();
    void CopyObjectToBack(int index);
    void RemoveObject(int index);
    int ObjectsCount() const { return int(fObjects.size()); }
    const TIEVObject& Object(int index) const { return fObjects.at(size_t(index)); }

private:
    TVectSurface& fSurface;
    TIEVObject fTemplate;
    std::vector<TIEVObject> fObjects;
};
