// The texts the browser shows for a file: its size, and the description of the picture in the preview.
#pragma once

#include <QString>

#include "platform/image/TImageIO.h"

// n + " bytes"; above 1024 bytes the size in KB, above 1048576 in MB, each with two decimals and the user's
// decimal separator. Sizes of 2 GiB and more are shown like any other.
QString FileSizeText(qint64 bytes);

// "<path> (<width> x <height> x <bits>bit, <size>)" for the status bar: the picture as it is shown (sides of
// a turned picture swapped), bits = bits per sample x samples per pixel, size by FileSizeText.
QString PictureStatusText(const QString& path, const TIOParams& params, qint64 fileSize);
