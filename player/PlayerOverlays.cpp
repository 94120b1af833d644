// The player's text overlay, its macros and its watermark.
#include "player/PlayerOverlays.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>

#include "platform/core/Colors.h"
#include "show/SettingsStore.h"

using namespace SlidePackage;

TOverlayGeometry PlayerOverlayGeometry(const std::vector<QSize>& lineExtents, const TOverlayLayout& layout,
                                       int left, int top, int right, int bottom) {
    // The block length is the widest line times 1.1, and the stack is the tallest line times the
    // line count. Lines of 100x20 and 80x18 give length 110 and stack 40, so rotation 1 makes w =
    // 40 and h = 110.
    int widest = 0, tallest = 0;
    for (const QSize& e : lineExtents) {
        widest = std::max(widest, e.width());
        tallest = std::max(tallest, e.height());
    }
    const int rot = layout.Rotation;
    const bool across = rot == 1 || rot == 3;
    const int length = int(widest * 1.1);
    const int stack = tallest * int(lineExtents.size());
    const int w = across ? stack : length;
    const int h = across ? length : stack;
    const QPoint at = BlockPosition(layout.Position, w, h, left, top, right, bottom);
    // The layout's X and Y offsets apply after the block is anchored to its position.
    int x = at.x() + layout.X;
    int y = at.y() + layout.Y;

    TOverlayGeometry g;
    g.Block = QRect(x, y, w, h);
    // Turned text starts at the far end of the block and steps back towards it.
    if (rot == 2) y += h;
    if (rot == 3) x += w;
    for (const QSize& e : lineExtents) {
        const int lh = e.height();
        if (across) {
            if (rot == 3) x -= lh;
            g.Lines.emplace_back(x, y, lh, h);
            if (rot == 1) x += lh;
        } else {
            if (rot == 2) y -= lh;
            g.Lines.emplace_back(x, y, w, lh);
            if (rot == 0) y += lh;
        }
    }
    return g;
}

QString StoredFileName(const QString& path) {
    // Cuts at the last slash of either kind. A name with no separator gives -1, and the whole
    // string is kept.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

QString StoredDescription(const TParamsBlock& stored) {
    // The description comes from the field that belongs to the stored file's format. Other formats
    // give empty text.
    switch (stored.FileType) {
    case ioJPEG:
        return stored.IPTCCaption;
    case ioTIFF:
        return stored.TIFFDescription;
    case ioTGA:
        return stored.TGADescriptor;
    case ioGIF:
        return stored.GIFComment;
    case ioPXM:
        return stored.PNMComment;
    default:
        return QString();
    }
}

TOverlayMacros PackagedMacros(const TParamsBlock& stored) {
    const QString path = stored.FileName;
    const QString name = StoredFileName(path);
    TOverlayMacros m;
    // Date and time macros give empty text. The page count is always 1, and the page number counts
    // from 1.
    m.Date = m.Time = m.DateTime = [] { return QString(); };
    m.FileWithExt = [name] { return name; };
    m.FileWithoutExt = [name] {
        const qsizetype dot = name.lastIndexOf(u'.');
        return dot < 0 ? name : name.left(dot);
    };
    m.FilePath = [path] { return path; };
    m.PageNumber = [page = stored.PageIndex] { return QString::number(page + 1); };
    m.PageCount = [] { return QStringLiteral("1"); };
    m.Description = [text = StoredDescription(stored)] { return text; };
    m.Title = [title = stored.EXIFTitle] { return title; };
    return m;
}

void DrawPlayerTextOverlay(TImageVect& vect, int left, int top, int right, int bottom, int pictureWidth,
                           int pictureHeight, const TOverlayMacros& macros, const TSettings& s) {
    QString text = s.txt_str;
    // "{-}" becomes a line break before the macros expand, so the split below sees it as a line
    // boundary.
    text.replace(QLatin1String("{-}"), QLatin1String("\r\n"));
    text = ExpandOverlayMacros(text, macros);
    if (text.isEmpty()) return;
    const TOverlayLayout layout = OverlayLayout(s, pictureWidth, pictureHeight);

    vect.ResetTemplate();
    TIEVObject& t = vect.ObjTemplate();
    TIEVFont font;
    font.Name = s.txt_fname;
    font.Size = s.txt_fsize; // points; the surface converts them at 96 dpi for measuring and drawing
    font.Style = s.txt_fstyleSet;
    font.Color = ColorToQColor(s.txt_color);
    const QStringList lines = SplitOverlayLines(text);
    std::vector<QSize> extents;
    for (const QString& line : lines) extents.push_back(vect.Surface().TextExtent(font, line));
    const TOverlayGeometry g = PlayerOverlayGeometry(extents, layout, left, top, right, bottom);

    // Other align values leave the alignment that ResetTemplate set.
    if (s.txt_align == 1) t.TextAlign = iejLeft;
    if (s.txt_align == 2) t.TextAlign = iejCenter;
    if (s.txt_align == 3) t.TextAlign = iejRight;
    t.SoftShadow = s.txt_shad;
    t.Transparency = std::clamp(s.txt_transp, 0, 255);
    // Adds a copy of the template, paints it onto the picture, then removes that same last object,
    // so the object list ends as it started.
    auto draw = [&vect] {
        vect.CopyObjectToBack(vect.AddNewObject());
        vect.RemoveObject(vect.ObjectsCount() - 1);
    };
    // The border box uses the text colour and is drawn before the text, so the text lies on top.
    if (s.txt_bord) {
        t.Kind = iekBOX;
        t.Left = g.Block.left();
        t.Top = g.Block.top();
        t.Width = g.Block.width();
        t.Height = g.Block.height();
        t.PenStyle = psSolid;
        t.PenColor = font.Color;
        draw();
    }
    t.Kind = iekTEXT;
    t.PenStyle = psClear;
    t.BrushStyle = bsClear;
    t.TextBrushStyle = bsClear;
    // Rotation counts quarter turns: 0..3 become 0, 90, 180 and 270 degrees.
    font.Angle = layout.Rotation * 90;
    t.Font = font;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // g.Lines holds one rectangle per measured line, so index i matches lines[i].
        const QRect& r = g.Lines[size_t(i)];
        t.Text = lines[i];
        t.Left = r.left();
        t.Top = r.top();
        t.Width = r.width();
        t.Height = r.height();
        draw();
    }
}

bool IsUsableWatermarkFile(const QString& path) {
    // Relative paths are refused. stat follows links and must find a regular file, and the format
    // must be one the image reader knows.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute()) return false;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return TImageIO::IsKnownReadFormat(path);
}

bool DrawPackagedWatermark(TImageVect& vect, const TSettings& settings) {
    // Nothing is drawn unless the watermark path passes these file checks.
    if (!IsUsableWatermarkFile(settings.wmi_i)) return false;
    return DrawImageWatermark(vect, settings);
}
