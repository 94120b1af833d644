// Caption bar text, overlay macros and layout, wrapping, and the drawing of the text overlay and the
// picture watermark with vector objects.
#include "show/Overlays.h"

#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <deque>

#include "platform/core/Colors.h"
#include "platform/core/FontStyles.h"
#include "platform/core/Numeric.h"
#include "platform/core/PlainText.h"
#include "platform/image/TImageCaptions.h"
#include "platform/skins/TSkinData.h"
#include "show/SettingsStore.h"

QString ReadIptcCaption(const QString& path, const TIOParams& params) {
    return TImageCaptions::CaptionFromParams(path, params);
}

QString CaptionText(const QString& path, const TIOParams& params, const TSettings& settings) {
    switch (settings.CaptionSelection) {
    case 0:
        return QFileInfo(path).fileName();
    case 1:
        return ReadIptcCaption(path, params);
    case 2:
        return settings.GlobalCaption;
    case 3:
        return TImageCaptions::ReadXPTitle(path);
    default:
        return {};
    }
}

void SetCaptionText(QLabel* label, const QString& path, const TIOParams& params, const TSettings& settings) {
    if (!settings.ShowCaption || !label) return;
    SetElidedPlainText(label, CaptionText(path, params, settings));
}

void StyleCaptionBar(QLabel* label, QWidget* bar, const TSettings& settings) {
    QFont font(settings.CaptionFontName);
    font.setPixelSize(std::max(1, DelphiRound(settings.CaptionFontSize * 96.0 / 72.0)));
    ApplyFontStyles(font, settings.CaptionFontStyleSet);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColorToQColor(settings.CaptionColor));
    label->setPalette(palette);
    // The caption's own colour is a setting of its own: applying a skin must not paint over it.
    label->setProperty("tag", TSkinData::DisableTag);
    label->setFixedHeight(settings.CaptionFontSize * 2 + 8);
    bar->setFixedHeight(settings.CaptionFontSize * 2 + 10);
}

// ---- macros ----

QString ShortDateText(const QDateTime& when) {
    return QLocale::system().toString(when.date(), QLocale::ShortFormat);
}

QString LongTimeText(const QDateTime& when) {
    // The locale's long format names the time zone; the program's long time is hours to seconds only.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    format.replace(zone, QString());
    return QLocale::system().toString(when.time(), format.trimmed());
}

QString DateTimeText(const QDateTime& when) {
    if (when.time() == QTime(0, 0)) return ShortDateText(when);
    return ShortDateText(when) + QLatin1Char(' ') + LongTimeText(when);
}

TOverlayMacros MacrosFor(const TOverlayPicture& picture) {
    const QString file = picture.FileName;
    auto modified = [file] { return QFileInfo(file).lastModified(); };
    TOverlayMacros m;
    m.Date = [modified] { return ShortDateText(modified()); };
    m.Time = [modified] { return LongTimeText(modified()); };
    m.DateTime = [modified] { return DateTimeText(modified()); };
    m.FileWithExt = [file] { return QFileInfo(file).fileName(); };
    m.FileWithoutExt = [file] { return QFileInfo(file).completeBaseName(); };
    m.FilePath = [file] { return file; };
    m.PageNumber = [page = picture.PageIndex] { return QString::number(page + 1); };
    m.PageCount = [] { return QStringLiteral("1"); };
    m.Description = [file, params = picture.Params] { return ReadIptcCaption(file, params); };
    m.Title = [file] { return TImageCaptions::ReadXPTitle(file); };
    return m;
}

QString ExpandOverlayMacros(const QString& text, const TOverlayMacros& macros) {
    const struct {
        const char* name;
        const std::function<QString()>* value;
    } table[] = {{"{$D}", &macros.Date},           {"{$T}", &macros.Time},
                 {"{$DT}", &macros.DateTime},      {"{$FE}", &macros.FileWithExt},
                 {"{$F}", &macros.FileWithoutExt}, {"{$FP}", &macros.FilePath},
                 {"{$PN}", &macros.PageNumber},    {"{$PC}", &macros.PageCount},
                 {"{$DS}", &macros.Description},   {"{$TL}", &macros.Title}};
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype at = text.indexOf(QLatin1String("{$"), pos);
        if (at < 0) break;
        out += QStringView(text).mid(pos, at - pos);
        bool matched = false;
        for (const auto& m : table) {
            const QLatin1String name(m.name);
            if (QStringView(text).mid(at, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
                if (*m.value) out += (*m.value)();
                pos = at + name.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            out += QLatin1String("{$");
            pos = at + 2;
        }
    }
    out += QStringView(text).mid(pos);
    return out;
}

// ---- layout ----

int PortraitPosition(int position) {
    return 3 * (position % 3) + 2 - position / 3;
}

QPoint BlockPosition(int position, int w, int h, int left, int top, int right, int bottom) {
    const int col = position % 3, row = position / 3;
    return QPoint(col == 0   ? left
                  : col == 1 ? (left + right) / 2 - w / 2
                             : right - w,
                  row == 0   ? top
                  : row == 1 ? (top + bottom) / 2 - h / 2
                             : bottom - h);
}

namespace {
int NormalPosition(int position) {
    return position >= 0 && position <= 8 ? position : 0;
}
} // namespace

TOverlayLayout OverlayLayout(const TSettings& settings, int pictureWidth, int pictureHeight) {
    TOverlayLayout layout{NormalPosition(settings.txt_pos),
                          settings.txt_rot >= 0 && settings.txt_rot <= 3 ? settings.txt_rot : 0,
                          settings.txt_x, settings.txt_y};
    const bool landscape = pictureWidth > pictureHeight;
    const bool turned = settings.TxtDetect &&
                        ((!landscape && settings.TxtOrient == 0) || (landscape && settings.TxtOrient == 1));
    if (turned) {
        layout.Position = PortraitPosition(layout.Position);
        layout.Rotation = (layout.Rotation + 3) % 4;
        std::swap(layout.X, layout.Y);
    }
    return layout;
}

float OverlayFontScale(bool dynamicFont, int pictureHeight) {
    if (!dynamicFont) return 1.0f;
    return float(double(pictureHeight) * (1.0 / 1080.0));
}

int OverlayFontSize(int fontSize, float fontScale) {
    return int(double(fontSize) * double(fontScale));
}

// ---- wrapping ----

namespace {

// The width of a prefix of a line, measured on a copy of that prefix alone.
int PrefixWidth(QStringView line, qsizetype n, const TTextWidth& width) {
    return width(line.left(n).toString());
}

// The first prefix length whose width meets test, among prefixes that grow by doubling from a short one: a
// long line is measured only as far as the width needs, never whole. 0 when no prefix meets it.
qsizetype FirstProbe(QStringView line, const std::function<bool(int)>& test, const TTextWidth& width,
                     qsizetype& below) {
    below = 0;
    for (qsizetype probe = 64;; probe *= 2) {
        const qsizetype n = std::min(probe, line.size());
        if (test(PrefixWidth(line, n, width))) return n;
        below = n;
        if (n == line.size()) return 0;
    }
}

// WrapText on a view of a line, so the rest of a long line is never copied to be wrapped again.
int WrapView(QStringView line, int maxWidth, const TTextWidth& width) {
    const int length = int(line.size());
    if (length <= 1) return length;
    // The first prefix that reaches the width. Prefix widths grow with their length, so it is found by
    // halving, between the last probe below the width and the first at or above it.
    qsizetype below = 0;
    const qsizetype reaching = FirstProbe(
        line, [maxWidth](int w) { return w >= maxWidth; }, width, below);
    int n = length;
    if (reaching > 0) {
        qsizetype lo = std::max<qsizetype>(below + 1, 1), hi = reaching;
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (PrefixWidth(line, mid, width) >= maxWidth)
                hi = mid;
            else
                lo = mid + 1;
        }
        n = int(lo);
    }
    for (int k = n; k >= 2; --k)
        if (line[k - 1] == QLatin1Char(' ')) return k;
    // Even a first character wider than the picture keeps its own line, so wrapping always moves on.
    return std::max(n - 1, 1);
}

bool WiderThan(QStringView line, int maxWidth, const TTextWidth& width) {
    qsizetype below = 0;
    return FirstProbe(
               line, [maxWidth](int w) { return w > maxWidth; }, width, below) > 0;
}

} // namespace

int WrapText(const QString& line, int maxWidth, const TTextWidth& width) {
    return WrapView(line, maxWidth, width);
}

QStringList WrapLines(const QStringList& lines, int maxWidth, const TTextWidth& width, int maxLines) {
    QStringList out;
    for (const QString& source : lines) {
        qsizetype at = 0;
        do {
            if (out.size() >= maxLines) return out;
            const QStringView rest = QStringView(source).mid(at);
            if (rest.size() <= 1 || !WiderThan(rest, maxWidth, width)) {
                out << rest.toString();
                break;
            }
            const int keep = WrapView(rest, maxWidth, width);
            out << rest.left(keep).toString();
            at += keep;
        } while (at < source.size());
    }
    return out;
}

QString FirstOverlayLines(const QString& text, int count) {
    int breaks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        if (++breaks >= count) return text.left(i);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    }
    return text;
}

int OverlayLinesThatFit(int extent, int lineHeight) {
    if (extent <= 0) return 1;
    // Lines follow each other at 0.99 of their height at the least; one more may show in part.
    return int(std::ceil(double(extent) / (std::max(lineHeight, 1) * 0.99))) + 1;
}

// ---- drawing ----

QStringList SplitOverlayLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast(); // a final break adds no line
    return lines;
}

namespace {

// The overlay block inside the area (left, top, right, bottom) for the picture's orientation and data. Every
// template property the objects use is set here, so nothing carries over from an earlier drawing.
void DrawOverlayBlock(TImageVect& vect, int left, int top, int right, int bottom,
                      const TOverlayPicture& picture, float fontScale, bool cell, const TSettings& s) {
    TVectSurface& surface = vect.Surface();
    // The text with its line marks as breaks and its macros filled in for this picture.
    QString text = s.txt_str;
    text.replace(QLatin1String("{-}"), QLatin1String("\r\n"));
    text = ExpandOverlayMacros(text, MacrosFor(picture));
    if (text.isEmpty()) return;
    // Where the block goes and which way its lines run, for this picture's orientation.
    const TOverlayLayout layout = OverlayLayout(s, picture.Width, picture.Height);
    const int rot = layout.Rotation;
    const bool across = rot == 1 || rot == 3;
    // A fresh template and the font, scaled with the view, that every line is measured with.
    vect.ResetTemplate();
    TIEVObject& t = vect.ObjTemplate();
    TIEVFont font;
    font.Name = s.txt_fname;
    font.Size = OverlayFontSize(s.txt_fsize, fontScale);
    font.Style = s.txt_fstyleSet;
    font.Color = ColorToQColor(s.txt_color);
    auto measure = [&](const QString& line) { return surface.TextExtent(font, line); };
    // Only what can show is laid out: no more lines than fit across the area the way the lines
    // follow each other. A longer text would be measured and wrapped in full, on every slide, for nothing.
    const int wrapWidth = across ? bottom - top : right - left;
    const int maxLines =
        OverlayLinesThatFit(across ? right - left : bottom - top, measure(QString()).height());
    QStringList lines = SplitOverlayLines(FirstOverlayLines(text, maxLines));
    const QStringList wrapped = WrapLines(
        lines, wrapWidth, [&](const QString& line) { return measure(line).width(); }, maxLines);
    if (!wrapped.isEmpty()) lines = wrapped;
    // The block: each line as tall as the tallest, the lines one after the other.
    int widest = 0, tallest = 0;
    std::vector<int> heights;
    for (const QString& line : lines) {
        const QSize e = measure(line);
        widest = std::max(widest, e.width());
        tallest = std::max(tallest, e.height());
        heights.push_back(e.height());
    }
    const int block = int(lines.size()) * tallest;
    // The block runs a tenth beyond its widest line as far as the area allows. Wrapped lines nearly fill the
    // area, and a block wider than it would start before its left edge in the centre and right columns,
    // cutting off the first letters of every line.
    const int length = std::max(widest, std::min(int(widest * 1.1), wrapWidth));
    const int w = across ? block : length;
    const int h = across ? length : block;
    // A block as long as the area, or longer (a wrapped line keeps its closing blank, a word may not fit),
    // starts where the area starts, so that each line shows from its first letter.
    QPoint at = BlockPosition(layout.Position, w, h, left, top, right, bottom);
    if (across)
        at.setY(std::max(top, std::min(at.y(), bottom - h)));
    else
        at.setX(std::max(left, std::min(at.x(), right - w)));
    int x = at.x() + layout.X;
    int y = int(double(at.y()) + double(layout.Y) * double(fontScale));
    // Alignment, shadow, transparency and background are shared by the frame and the lines.
    const int align = s.txt_align;
    t.TextAlign = align == 2 ? iejCenter : align == 3 ? iejRight : iejLeft;
    t.SoftShadow = s.txt_shad;
    t.Transparency = std::clamp(s.txt_transp, 0, 255);
    const TBrushStyle background = s.txt_background ? bsSolid : bsClear;
    const QColor backgroundColor = ColorToQColor(s.txt_bgcolor);
    t.BrushStyle = background;
    t.BrushColor = backgroundColor;
    // The frame, filled as the lines behind it will be.
    if (s.txt_bord) {
        t.Kind = iekBOX;
        t.Left = x;
        t.Top = y;
        t.Width = w;
        t.Height = h;
        t.PenStyle = psSolid;
        t.PenColor = font.Color;
        vect.CopyObjectToBack(vect.AddNewObject());
        vect.RemoveObject(vect.ObjectsCount() - 1);
    }
    // The lines: no outline, their background behind them, the font turned with the block.
    t.PenStyle = psClear;
    t.TextBrushStyle = background;
    t.TextBrushColor = backgroundColor;
    font.Angle = rot * 90;
    t.Font = font;
    t.Width = w;
    t.Height = h;
    // Turned by 180 or 270 degrees, the first line lies at the block's far edge: placing starts there and
    // steps back line by line.
    if (rot == 2) y += h;
    if (rot == 3) x += w;
    // One text object per line, each following the last in the direction the lines run.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineHeight = heights[size_t(i)];
        t.Kind = iekTEXT;
        t.Text = lines[i];
        if (across)
            t.Width = lineHeight;
        else
            t.Height = lineHeight;
        if (rot == 2) y -= lineHeight;
        if (rot == 3) x -= lineHeight;
        t.Left = x;
        t.Top = y;
        vect.CopyObjectToBack(vect.AddNewObject());
        vect.RemoveObject(vect.ObjectsCount() - 1);
        if (i + 1 < lines.size()) {
            if (rot == 0) y = cell ? y + lineHeight : int(lineHeight * 0.99 + y);
            if (rot == 1) x += lineHeight;
        }
    }
}

} // namespace

void DrawTextOverlay(TImageVect& vect, const TOverlayPicture& picture, const TSettings& settings) {
    TVectSurface& surface = vect.Surface();
    const int W = surface.Width(), H = surface.Height();
    TOverlayPicture shown = picture;
    shown.Width = W;
    shown.Height = H;
    DrawOverlayBlock(vect, 0, 0, W, H, shown, OverlayFontScale(settings.txt_dynfont, H), false, settings);
}

void DrawTextOverlayMultiple(TImageVect& vect, int left, int top, int right, int bottom,
                             const TOverlayPicture& cell, const TSettings& settings) {
    const float scale = OverlayFontScale(settings.txt_dynfont, vect.Surface().Height());
    DrawOverlayBlock(vect, left, top, right, bottom, cell, scale, true, settings);
}

bool DrawImageWatermark(TImageVect& vect, const TSettings& s) {
    if (!QFileInfo(s.wmi_i).isFile() || !TImageIO::IsKnownReadFormat(s.wmi_i)) return false;
    vect.ResetTemplate();
    if (!vect.SetObjBitmapFromFile(s.wmi_i)) return false;
    TIEVObject& t = vect.ObjTemplate();
    const int w = t.Bitmap->width(), h = t.Bitmap->height();
    const int W = vect.Surface().Width(), H = vect.Surface().Height();
    const QPoint at = BlockPosition(NormalPosition(s.wmi_p), w, h, 0, 0, W, H);
    t.Kind = iekBITMAP;
    t.Left = at.x() + s.wmi_x;
    t.Top = at.y() + s.wmi_y;
    t.Width = w;
    t.Height = h;
    t.SoftShadow = s.wmi_s != 0;
    t.BitmapBorder = s.wmi_b != 0;
    t.PenStyle = psSolid;
    t.PenColor = Qt::black;
    t.Transparency = std::clamp(s.wmi_t, 0, 255);
    vect.CopyObjectToBack(vect.AddNewObject());
    vect.RemoveObject(vect.ObjectsCount() - 1);
    return true;
}

void DrawTextOverlay(TIEBitmap& picture, const QString& path, const TIOParams& params,
                     const TSettings& settings, QSize units) {
    if (picture.IsEmpty()) return;
    TBitmapSurface surface(picture, units);
    TImageVect vect(surface);
    DrawTextOverlay(vect, TOverlayPicture{path, params, surface.Width(), surface.Height(), 0}, settings);
}

void DrawImageWatermark(TIEBitmap& picture, const TSettings& settings, QSize units) {
    if (picture.IsEmpty()) return;
    TBitmapSurface surface(picture, units);
    TImageVect vect(surface);
    DrawImageWatermark(vect, settings);
}
