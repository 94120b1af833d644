// A slide of several pictures: the grid's cells, where each picture goes in its cell, and the composition of
// the slide from the lines of the slide list (with the text overlay per cell and the watermark once).
#pragma once

#include <QColor>
#include <QHash>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/image/TImageIO.h"
#include "show/Overlays.h"
#include "widgets/TImageVect.h"

struct TSettings;

struct TGridCells {
    int Columns = 1;
    int Rows = 1;
    int CellWidth = 0;
    int CellHeight = 0;
    float CellAspect = 0.0f;
};
// Turns a picture by a rotation code: "m90" a quarter clockwise, "p90" counter-clockwise, "p180" half.
void RotateByCode(TIEBitmap& bitmap, const QString& code);

// Cells of a view of the given size; column and row counts below 1 count as 1.
TGridCells GridCells(QSize view, int columns, int rows);
// The rectangle a picture of the given size takes in cell (column, row): fitted, centred, then cut to 95 %
// on the right and bottom. Right and bottom are exclusive; an empty rectangle when it is under 1 pixel.
QRect PlaceInCell(int column, int row, const TGridCells& cells, int pictureWidth, int pictureHeight);

// What composing needs of the outside world; each left empty is the real one (file existence, the busy
// test, loading with TImageIO at about the cell's size with the EXIF orientation as the settings say).
// The fields of one line of the slide list.
struct TGridLine {
    QString Path;
    QString Rotation;
    QString EffectText;
    int Interval = 0;
};
struct TGridHooks {
    std::function<bool(const QString& path)> Exists;
    std::function<bool(const QString& path)> IsBusy;
    std::function<bool(const QString& path, QSize cell, TIEBitmap& out, TIOParams& params)> Load;
    // For lists whose lines are not slide lines (the player's package entries): fills the line's fields
    // (also when its picture cannot be read) and loads its picture; false leaves the cell empty. When set,
    // Exists, IsBusy and Load are not used and no line is ever removed.
    std::function<bool(const QString& line, QSize cell, TGridLine& fields, TIEBitmap& out, TIOParams& params)>
        LoadLine;
    // The text overlay of one cell (right and bottom exclusive), drawn right after the cell's line was
    // loaded; empty: DrawTextOverlayMultiple with the settings.
    std::function<void(TImageVect& vect, int left, int top, int right, int bottom,
                       const TOverlayPicture& cell)>
        CellOverlay;
    // The picture watermark, drawn once over the composed slide; empty: DrawImageWatermark.
    std::function<void(TImageVect& vect)> Watermark;
};

struct TMultipleSlide {
    int StartIndex = 0;       // the first line of the slide
    QString EffectText;       // effect field of the last line read
    int Interval = 0;         // interval field of the last line read, 0 when empty or not a number
    QString Rotation;         // rotation field of the last line read
    QString LastPath;         // path of the last line read
    TIOParams LastParams;     // parameters of the last line's picture (default when it was not loaded)
    std::vector<QRect> Cells; // rectangles of the pictures drawn, in order
};

// Composes the slide that begins at currentSlideIndex into the surface (resized to viewSize and filled with
// background): each line's picture is rotated by its rotation code and stretched into its cell, with the
// text overlay when Settings.WatermarkEnable is on; the watermark follows when Settings.wmi_enable is on.
// A line that is not a known picture format or whose file is missing leaves its cell empty (and is removed
// from slideList with Settings.FolderMonitor on); so does a busy or undecodable picture. currentSlideIndex
// ends on the last line used (0 when the list became empty); an index outside the list starts at 0.
TMultipleSlide ComposeMultipleSlide(TImageVect& vect, QSize viewSize, QColor background,
                                    QStringList& slideList, int& currentSlideIndex, const TSettings& settings,
                                    const TGridHooks& hooks = {});

// A page's files as a worker read them ahead of composing: whether each exists, is busy, and its picture.
struct TGridPicture {
    bool Exists = false;
    bool Busy = false;
    bool Ok = false;
    TIEBitmap Bitmap;
    TIOParams Params;
};
using TGridPictures = QHash<QString, TGridPicture>;
// Reads the files of the page that ComposeMultipleSlide would compose from the same list, index, view size
// and settings, as its default hooks would; safe on any thread (it changes nothing of the list).
TGridPictures ReadGridPictures(QStringList slideList, int currentSlideIndex, QSize viewSize,
                               const TSettings& settings);
// Hooks that compose the page from pictures read ahead; a file not among them leaves its cell empty and its
// line in the list.
TGridHooks GridHooksFrom(const TGridPictures& pictures);

// The window caption of a slide of several pictures: title, " [", start + 1, "-", last + 1, "/", count, "] ".
QString MultipleSlideCaption(const QString& title, int startIndex, int lastIndex, int count);
