// What the player writes over a slide: the text overlay in the player's own sizing (the font size as set,
// no wrapping, no box behind the text, each line a full line height from the last), with its macros taken
// from what the package stored about the picture, and the watermark picture the package names, when that
// file is on the playing computer.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

#include "show/Overlays.h"
#include "show/SlidePackage.h"

struct TSettings;

struct TOverlayGeometry {
    QRect Block;              // the frame
    std::vector<QRect> Lines; // each line's text object, in drawing order
};
// Where the block and its lines go inside the area left, top, right, bottom (right and bottom exclusive),
// for the extents of the lines and the layout of this drawing.
TOverlayGeometry PlayerOverlayGeometry(const std::vector<QSize>& lineExtents, const TOverlayLayout& layout,
                                       int left, int top, int right, int bottom);

// The file-name part of a stored path, whichever separator the packing system used.
QString StoredFileName(const QString& path);
// The description a stored picture carries in its own format: the IPTC caption of a JPEG, else the
// description of a TIFF, TGA, GIF or PNM picture.
QString StoredDescription(const SlidePackage::TParamsBlock& stored);
// The macros of a packed picture. They never look at the playing computer's files: the dates are empty,
// the file macros come from the stored source path, the page, description and title from the stored record.
TOverlayMacros PackagedMacros(const SlidePackage::TParamsBlock& stored);

// The text overlay inside the area for a picture of the given size (its orientation picks the layout).
void DrawPlayerTextOverlay(TImageVect& vect, int left, int top, int right, int bottom, int pictureWidth,
                           int pictureHeight, const TOverlayMacros& macros, const TSettings& settings);

// A watermark file the package may name: an absolute path to a regular file of a known picture format. The
// file is examined with stat before anything opens it, so a device or a pipe never blocks the show.
bool IsUsableWatermarkFile(const QString& path);
// The watermark when its file is usable; nothing is drawn and nothing is said otherwise.
bool DrawPackagedWatermark(TImageVect& vect, const TSettings& settings);
