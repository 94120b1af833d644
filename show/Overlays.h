// What is written over a slide: the caption bar's text, the text overlay with its macros (drawn at one of
// nine positions and four angles) and the picture watermark, drawn through the vector objects of TImageVect.
#pragma once

#include <QDateTime>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>

#include "platform/image/TImageIO.h"
#include "widgets/TImageVect.h"

class QLabel;
class QWidget;
struct TSettings;

// The picture an overlay describes: its file, the parameters it was loaded with, its size as shown and the
// page shown (0 for the first).
struct TOverlayPicture {
    QString FileName;
    TIOParams Params;
    int Width = 0;
    int Height = 0;
    int PageIndex = 0;
};

// ---- caption bar ----

// The picture's description, by the extension of path: the IPTC caption of a JPEG file, the description the
// loader found for TIFF, TGA, GIF and PNM files; "" otherwise. params are never changed.
QString ReadIptcCaption(const QString& path, const TIOParams& params);
// The caption bar's text for Settings.CaptionSelection: 0 the file name with its extension, 1 the
// description, 2 Settings.GlobalCaption, 3 the EXIF title; "" for any other value.
QString CaptionText(const QString& path, const TIOParams& params, const TSettings& settings);
// Sets label to CaptionText when Settings.ShowCaption is on (on one line, cut to the bar's width); leaves it
// alone otherwise.
void SetCaptionText(QLabel* label, const QString& path, const TIOParams& params, const TSettings& settings);
// Gives the caption label the caption font (points at 96 dots per inch), style and colour, and sizes it and
// the bar holding it by the font size.
void StyleCaptionBar(QLabel* label, QWidget* bar, const TSettings& settings);

// ---- macros ----

// Dates as the program writes them: the short date, the long time (without a time zone), and both with a
// blank between them, the time left out at exactly midnight.
QString ShortDateText(const QDateTime& when);
QString LongTimeText(const QDateTime& when);
QString DateTimeText(const QDateTime& when);

// Values of the macros; each is computed only when the text asks for it.
struct TOverlayMacros {
    std::function<QString()> Date, Time, DateTime, FileWithExt, FileWithoutExt, FilePath, PageNumber,
        PageCount, Description, Title;
};
TOverlayMacros MacrosFor(const TOverlayPicture& picture);
// Replaces "{$D}", "{$T}", "{$DT}", "{$FE}", "{$F}", "{$FP}", "{$PN}", "{$PC}", "{$DS}", "{$TL}" (letters in
// any case) in one pass: text that a macro brings in is never expanded again.
QString ExpandOverlayMacros(const QString& text, const TOverlayMacros& macros);

// ---- layout ----

// Position 0..8 for the quarter-turned layout of a picture whose orientation differs from the one the layout
// was made for: 3 * (p mod 3) + 2 - (p div 3).
int PortraitPosition(int position);
// Top left corner of a w x h block at position 0..8 of the 3 x 3 grid over the area left, top, right,
// bottom (right and bottom exclusive; halves truncated toward zero).
QPoint BlockPosition(int position, int w, int h, int left, int top, int right, int bottom);
struct TOverlayLayout {
    int Position = 0; // 0..8
    int Rotation = 0; // 0..3
    int X = 0;
    int Y = 0;
};
// The layout of one drawing. Stored positions outside 0..8 and rotations outside 0..3 count as 0; with
// detection on, a picture not of Settings.TxtOrient's orientation gets the quarter-turned layout.
TOverlayLayout OverlayLayout(const TSettings& settings, int pictureWidth, int pictureHeight);
// Height of the picture / 1080 as a 32-bit float with the dynamic size on, else 1.
float OverlayFontScale(bool dynamicFont, int pictureHeight);
int OverlayFontSize(int fontSize, float fontScale);

// ---- wrapping ----

using TTextWidth = std::function<int(const QString& text)>;
// Characters of line to keep on the first line at maxWidth: up to the last blank before the first prefix that
// reaches maxWidth, else one character less than that prefix; never less than 1 for a non-empty line.
int WrapText(const QString& line, int maxWidth, const TTextWidth& width);
// Each line wider than maxWidth is broken with WrapText until every part fits (or is one character); at most
// maxLines lines come out. A long line is measured only as far as its first lines need.
QStringList WrapLines(const QStringList& lines, int maxWidth, const TTextWidth& width,
                      int maxLines = std::numeric_limits<int>::max());
// The text up to its count-th line break ("\r\n", "\r" or "\n"), without it; all of it when it has fewer.
QString FirstOverlayLines(const QString& text, int count);
// How many lines of the given height can show, at least in part, in an extent of pixels (the height of the
// area for level text, its width for text turned a quarter); a text is laid out no further than that.
int OverlayLinesThatFit(int extent, int lineHeight);

// ---- drawing ----

// The lines of an expanded overlay text; a break at the very end adds no line.
QStringList SplitOverlayLines(const QString& text);

// The text overlay over the whole picture of the surface.
void DrawTextOverlay(TImageVect& vect, const TOverlayPicture& picture, const TSettings& settings);
// The text overlay inside the rectangle left, top, right, bottom of a composed slide, for the cell's own
// picture; the font scale follows the height of the whole composed picture.
void DrawTextOverlayMultiple(TImageVect& vect, int left, int top, int right, int bottom,
                             const TOverlayPicture& cell, const TSettings& settings);
// The watermark picture Settings.wmi_i at position Settings.wmi_p; false (nothing drawn) when the file does
// not exist, is not a picture format or cannot be read.
bool DrawImageWatermark(TImageVect& vect, const TSettings& settings);

// The main window's forms of the above, drawing into the bitmap of its view: path and params are the shown
// slide's file and the parameters it was loaded with. units is the size of the original picture when the
// bitmap was decoded smaller: sizes, offsets and the font scale then count in the original's pixels, so the
// overlay looks the same whatever size was decoded.
void DrawTextOverlay(TIEBitmap& picture, const QString& path, const TIOParams& params,
                     const TSettings& settings, QSize units = {});
void DrawImageWatermark(TIEBitmap& picture, const TSettings& settings, QSize units = {});
