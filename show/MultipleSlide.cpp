// Composition of a slide of several pictures in a grid.
#include "show/MultipleSlide.h"

#include <QFileInfo>
#include <algorithm>

#include "platform/image/TImageProc.h"
#include "show/Overlays.h"
#include "show/SettingsStore.h"
#include "show/SlideDisplay.h"
#include "show/SlideLine.h"

// Clamps the column and row counts to at least one and sizes each cell by integer division, so
// leftover pixels at the right and bottom stay unused. For example, a 1000x600 view with 3 columns
// and 2 rows gives 333x300 cells with aspect 1.11. A zero-height view gives aspect 0.
TGridCells GridCells(QSize view, int columns, int rows) {
    TGridCells g;
    g.Columns = std::max(columns, 1);
    g.Rows = std::max(rows, 1);
    g.CellWidth = view.width() / g.Columns;
    g.CellHeight = view.height() / g.Rows;
    g.CellAspect = g.CellHeight > 0 ? float(g.CellWidth) / float(g.CellHeight) : 0.0f;
    return g;
}

// Fits the picture into one cell, keeping its aspect and centring it, then keeps 95% of the fitted
// size measured from that top-left corner. For example, a 200x150 cell and a 400x300 picture give
// 200x149, offsets 0 and 0, and a rect 189 wide and 141 high at the cell's corner. Zero-sized
// cells, pictures or results give an empty rect.
QRect PlaceInCell(int column, int row, const TGridCells& cells, int pictureWidth, int pictureHeight) {
    if (cells.CellWidth < 1 || cells.CellHeight < 1 || pictureWidth < 1 || pictureHeight < 1) return {};
    const float a = float(pictureWidth) / float(pictureHeight);
    int fw, fh;
    // Extended precision as the layout was made with: 200 / 1.3333334f stays just below 150.
    if (a >= cells.CellAspect) {
        fw = cells.CellWidth;
        fh = int((long double)cells.CellWidth / (long double)a);
    } else {
        fh = cells.CellHeight;
        fw = int((long double)cells.CellHeight * (long double)a);
    }
    // The centring offsets are truncated, so an odd spare pixel goes to the right or bottom.
    const int ox = int((cells.CellWidth - fw) * 0.5);
    const int oy = int((cells.CellHeight - fh) * 0.5);
    const int left = column * cells.CellWidth + ox;
    const int top = row * cells.CellHeight + oy;
    // 0.95 is the double nearest to it (just below), kept so: 200 x 0.95 truncates to 189.
    const long double factor = 0.95;
    const int right = int((long double)left + (long double)fw * factor);
    const int bottom = int((long double)top + (long double)fh * factor);
    // A fitted side scaled below one pixel yields an empty rect, which the composer skips.
    if (right - left < 1 || bottom - top < 1) return {};
    // QRect built from two points includes both corners, so one is taken off to keep the width
    // equal to right minus left.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

namespace {

// Decodes within a square bound of the cell's longer side. The params are copied out even when
// decoding fails. An empty bitmap counts as failure.
bool DefaultLoad(const QString& path, QSize cell, TIEBitmap& out, TIOParams& params, bool adjustOrientation) {
    TImageIO io;
    io.AdjustOrientation = adjustOrientation;
    // A cell needs few pixels; a square bound keeps enough for either orientation after rotation.
    const int side = std::max(cell.width(), cell.height());
    const bool ok = io.LoadFromFile(path, out, nullptr, QSize(side, side), TDecodeBound::FitInside);
    params = io.Params;
    return ok && !out.IsEmpty();
}

} // namespace

// Only the codes m90, p90 and p180 rotate the bitmap; any other text leaves it unchanged.
void RotateByCode(TIEBitmap& bitmap, const QString& code) {
    if (code == QLatin1String("m90"))
        TImageProc::Rotate(bitmap, -90);
    else if (code == QLatin1String("p90"))
        TImageProc::Rotate(bitmap, 90);
    else if (code == QLatin1String("p180"))
        TImageProc::Rotate(bitmap, 180);
}

// Draws one grid slide onto the surface, row by row from currentSlideIndex; each cell takes the
// next list line. The slide's path, rotation, effect, interval and params are those of the last
// line visited. On return currentSlideIndex points at the last line taken. Hooks replace the file
// checks, the loading and the overlays.
TMultipleSlide ComposeMultipleSlide(TImageVect& vect, QSize viewSize, QColor background,
                                    QStringList& slideList, int& currentSlideIndex, const TSettings& settings,
                                    const TGridHooks& hooks) {
    TMultipleSlide slide;
    // Without hooks the file system and the default loader are used.
    auto exists = hooks.Exists ? hooks.Exists : [](const QString& p) { return QFileInfo(p).isFile(); };
    auto isBusy = hooks.IsBusy ? hooks.IsBusy : [](const QString& p) { return IsFileBusy(p); };
    auto load =
        hooks.Load ? hooks.Load : [&settings](const QString& p, QSize c, TIEBitmap& o, TIOParams& params) {
            return DefaultLoad(p, c, o, params, settings.AdjustOrientation);
        };

    TVectSurface& surface = vect.Surface();
    surface.Reset(viewSize.width(), viewSize.height(), background);
    const TGridCells cells = GridCells(viewSize, settings.ThumbWidth, settings.ThumbHeight);
    // An index outside the list restarts at 0. With an empty list no cell is filled.
    if (currentSlideIndex < 0 || currentSlideIndex >= slideList.size()) currentSlideIndex = 0;
    slide.StartIndex = currentSlideIndex;

    for (int r = 0; r < cells.Rows; ++r) {
        for (int c = 0; c < cells.Columns && currentSlideIndex < slideList.size(); ++c) {
            const QString line = slideList[currentSlideIndex];
            TIEBitmap picture;
            TIOParams params;
            // The LoadLine hook parses and loads the line itself. Its line is consumed even when
            // loading fails.
            if (hooks.LoadLine) {
                TGridLine fields;
                const bool loaded =
                    hooks.LoadLine(line, QSize(cells.CellWidth, cells.CellHeight), fields, picture, params);
                slide.LastPath = fields.Path;
                slide.Rotation = fields.Rotation;
                slide.EffectText = fields.EffectText;
                slide.Interval = fields.Interval;
                // Cleared per line, so a cell left empty does not keep the previous picture's
                // params.
                slide.LastParams = TIOParams();
                ++currentSlideIndex;
                if (!loaded || picture.IsEmpty() || cells.CellWidth < 1 || cells.CellHeight < 1) continue;
            } else {
                const QString path = ListLineField(line, 0);
                slide.LastPath = path;
                slide.Rotation = ListLineField(line, 1);
                slide.EffectText = ListLineField(line, 2);
                bool ok = false;
                // An interval that is not a whole number becomes 0.
                slide.Interval = ListLineField(line, 3).trimmed().toInt(&ok);
                if (!ok) slide.Interval = 0;
                slide.LastParams = TIOParams();

                if (!TImageIO::IsKnownReadFormat(path) || !exists(path)) {
                    // Removing the line without advancing the index lets the next cell read the
                    // line that moved up. The column still advances, so this cell stays empty.
                    if (settings.FolderMonitor) {
                        slideList.removeAt(currentSlideIndex);
                        continue; // the cell stays empty; the next cell takes the line that moved up
                    }
                    ++currentSlideIndex;
                    continue;
                }
                ++currentSlideIndex;
                // The line is consumed even when the cells are too small to draw into.
                if (cells.CellWidth < 1 || cells.CellHeight < 1) continue;
                // A busy or undecodable picture leaves its cell empty; the slide still completes.
                if (isBusy(path)) continue;
                if (!load(path, QSize(cells.CellWidth, cells.CellHeight), picture, params) ||
                    picture.IsEmpty())
                    continue;
            }
            const QString path = slide.LastPath;
            slide.LastParams = params;
            // Rotating before placing makes the fit use the rotated width and height.
            RotateByCode(picture, slide.Rotation);
            const QRect rect = PlaceInCell(c, r, cells, picture.Width(), picture.Height());
            if (rect.isEmpty()) continue;
            surface.StretchDraw(rect, picture);
            slide.Cells.push_back(rect);
            // The text overlay receives the drawn rect with exclusive right and bottom edges.
            if (settings.WatermarkEnable) {
                const TOverlayPicture cell{path, params, picture.Width(), picture.Height(), 0};
                if (hooks.CellOverlay)
                    hooks.CellOverlay(vect, rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1,
                                      cell);
                else
                    DrawTextOverlayMultiple(vect, rect.left(), rect.top(), rect.right() + 1,
                                            rect.bottom() + 1, cell, settings);
            }
        }
    }
    // The image watermark is drawn once, over the whole surface, after all cells.
    if (settings.wmi_enable) {
        if (hooks.Watermark)
            hooks.Watermark(vect);
        else
            DrawImageWatermark(vect, settings);
    }
    // The walk leaves the index one past the last line taken, so one is subtracted. For example,
    // starting at 4 and taking 6 lines ends at 10, which becomes 9.
    currentSlideIndex = std::max(currentSlideIndex - 1, 0);
    return slide;
}

// Preloads, by path, the pictures that a composition from the same index would draw. The list is
// taken by value, so monitoring removals change only this copy.
TGridPictures ReadGridPictures(QStringList slideList, int currentSlideIndex, QSize viewSize,
                               const TSettings& settings) {
    TGridPictures pictures;
    const TGridCells cells = GridCells(viewSize, settings.ThumbWidth, settings.ThumbHeight);
    if (currentSlideIndex < 0 || currentSlideIndex >= slideList.size()) currentSlideIndex = 0;
    // The same walk as the composition's: a missing file that monitoring removes moves the next line up.
    for (int r = 0; r < cells.Rows; ++r) {
        for (int c = 0; c < cells.Columns && currentSlideIndex < slideList.size(); ++c) {
            const QString path = ListLineField(slideList[currentSlideIndex], 0);
            // Indexing creates the entry; a path listed twice shares one entry.
            TGridPicture& picture = pictures[path];
            picture.Exists = QFileInfo(path).isFile();
            if (!TImageIO::IsKnownReadFormat(path) || !picture.Exists) {
                if (settings.FolderMonitor)
                    slideList.removeAt(currentSlideIndex);
                else
                    ++currentSlideIndex;
                continue;
            }
            ++currentSlideIndex;
            // An entry already loaded is not decoded again.
            if (cells.CellWidth < 1 || cells.CellHeight < 1 || picture.Ok) continue;
            picture.Busy = IsFileBusy(path);
            if (!picture.Busy)
                picture.Ok = DefaultLoad(path, QSize(cells.CellWidth, cells.CellHeight), picture.Bitmap,
                                         picture.Params, settings.AdjustOrientation);
        }
    }
    return pictures;
}

// The hooks hold the map by reference, so it must outlive every call through them.
TGridHooks GridHooksFrom(const TGridPictures& pictures) {
    TGridHooks hooks;
    hooks.Exists = [&pictures](const QString& path) {
        const auto found = pictures.constFind(path);
        // A path missing from the map counts as existing, so its line is kept.
        return found == pictures.constEnd() || found->Exists;
    };
    hooks.IsBusy = [&pictures](const QString& path) {
        const auto found = pictures.constFind(path);
        // A path missing from the map counts as busy, which leaves its cell empty.
        return found == pictures.constEnd() || found->Busy;
    };
    // The cell size is ignored; the bitmap was already decoded to cell size when the map was read.
    hooks.Load = [&pictures](const QString& path, QSize, TIEBitmap& out, TIOParams& params) {
        const auto found = pictures.constFind(path);
        if (found == pictures.constEnd() || !found->Ok) return false;
        out = found->Bitmap;
        params = found->Params;
        return true;
    };
    return hooks;
}

QString MultipleSlideCaption(const QString& title, int startIndex, int lastIndex, int count) {
    // Zero-based indices are shown one-based. For example, "Show", 4, 9 and 20 give "Show
    // [5-10/20] " with a trailing blank.
    return QStringLiteral("%1 [%2-%3/%4] ").arg(title).arg(startIndex + 1).arg(lastIndex + 1).arg(count);
}
