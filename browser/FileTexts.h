// The texts the browser shows for a file: its size, the number of colours of its picture, and the
// description of the picture in the preview.
#pragma once

#include <QSize>
#include <QString>

#include "platform/image/TImageIO.h"

// n + " bytes"; above 1024 bytes the size in KB, above 1048576 in MB, each with two decimals and the user's
// decimal separator. Sizes of 2 GiB and more are shown like any other.
QString FileSizeText(qint64 bytes);

// The number of colours bitsPerPixel give: "2" to "256" for 1 to 8 bits, "65,536" for 16, "16.7M" for 24,
// "Unknown" for any other depth. Not translated.
QString ColorCountText(int bitsPerPixel);

// The name of a picture file format as the information dialog shows it ("JPEG", "Windows Bitmap (BMP)").
QString FileTypeText(TIOFileType type);

// The picture's size as it is shown: the stored sides, swapped when its EXIF orientation turns it.
QSize ShownPictureSize(const TIOParams& params);

// "<path> (<width> x <height> x <bits>bit, <size>)" for the status bar: the picture as it is shown (sides of
// a turned picture swapped), bits = bits per sample x samples per pixel, size by FileSizeText.
QString PictureStatusText(const QString& path, const TIOParams& params, qint64 fileSize);
