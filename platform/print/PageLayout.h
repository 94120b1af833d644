// Where a picture goes on a printed page: the nine positions, the size modes, the margins and the gamma of
// the print settings, and the cells of a contact sheet of thumbnails. Pure functions on device pixels.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

enum TVerticalPos { ievpTop, ievpCenter, ievpBottom };
enum THorizontalPos { iehpLeft, iehpCenter, iehpRight };
// The stored numbers of the size modes (3 is not used).
enum TPrintSize { iesNormal = 0, iesFitToPage = 1, iesFitToPageStretch = 2, iesSpecifiedSize = 4 };

// How one picture is printed on a page; lengths in inches.
struct TPrintLayout {
    double MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
    TVerticalPos VerticalPos = ievpCenter;
    THorizontalPos HorizontalPos = iehpCenter;
    TPrintSize PrintSize = iesFitToPage;
    double SpecWidth = 6, SpecHeight = 4;
    double GammaCorrection = 1;
};

// Position 1..9 in reading order of a 3 x 3 grid; any other number is the middle.
TVerticalPos VerticalPosOf(int position);
THorizontalPos HorizontalPosOf(int position);
// The size mode of the list "Normal", "Fit to page", "Stretch to page", "Specified size"; any other index
// fits to the page.
TPrintSize PrintSizeOf(int index);

// The rectangle a picture of pictureSize pixels (at pictureDpiX x pictureDpiY, 96 where 0 or less) takes on
// a page whose whole sheet is paper and whose printable area is printable (device pixels at dpi):
// - the margin box is the sheet less the margins, measured from the paper's edge (negative margins count as
//   0), and no larger than the printable area: a margin narrower than the printer's own edge is that edge;
// - Normal: the picture at its own resolution, fitted as below when it is larger than the box;
// - Fit: the largest rectangle of the picture's proportions inside the box (its other side rounded down),
//   enlarging too; Stretch: the box; Specified: SpecWidth x SpecHeight inches, not clipped to the box;
// - anchored left, centre or right and top, middle or bottom in the box, centre offsets rounded down.
QRect PlacePicture(const QRect& paper, const QRect& printable, int dpi, const TPrintLayout& layout,
                   QSize pictureSize, int pictureDpiX, int pictureDpiY);

// Gamma per channel: v -> round(255 * (v / 255)^(1 / gamma)); a gamma of 0 or less counts as 1. Alpha and
// the format stay. Large pictures are done in bands of rows.
void ApplyGamma(QImage& image, double gamma);

// Contact sheets: a page of across x down cells, each picture fitted into its cell and drawn at 95 % of the
// fitted size from the fitted rectangle's top-left corner (which leaves a gap right and below). Proportions
// are single-precision, the divisions and truncations double-precision, as the layout always was.
QSize ContactSheetCellSize(QSize sheet, int across, int down);
struct TSheetPlacement {
    QRect Fitted; // the picture fitted and centred in its cell, in sheet pixels
    QRect Drawn;  // where it is drawn: 95 % of Fitted from its top-left corner; empty when under a pixel
};
TSheetPlacement ContactSheetPlacement(QSize cell, int column, int row, QSize pictureSize);
// Across and down as a sheet takes them: 1..1000.
int ClampSheetCount(int count);
// The sheets that entries pictures fill: entries / (across x down), rounded up; 0 for none.
int ContactSheetCount(int entries, int across, int down);
