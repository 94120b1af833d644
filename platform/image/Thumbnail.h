// Thumbnails for the picture grid: a file's picture fitted into a cell and turned upright, decoded no larger
// than the cell needs (a JPEG at a reduced DCT scale, or the camera's own Exif thumbnail when that is big
// enough and shows the same picture). Safe to call on several threads at once.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>

// Loads path fitted into box (proportions kept, never enlarged), upright by its EXIF orientation, into out
// (RGB32, or ARGB32 when the picture has transparency). False with the reason in error, and out null, when
// the file cannot be read: missing, not a regular file, damaged, empty or over the pixel limit. The memory of
// the decoded picture is drawn from the process's decoding budget until it has been scaled into the box; a
// load that waits for it gives up once cancel (may be null) is true (see TImageIO::Cancel).
bool LoadThumbnail(const QString& path, QSize box, QImage& out, QString* error,
                   const std::atomic<bool>* cancel = nullptr);

// Whether an Exif thumbnail of thumbSize may stand for a picture of pictureSize in a cell of box: its long
// side reaches the box's and its proportions are the picture's within 1 % (cameras pad 3:2 pictures into
// 4:3 thumbnails).
bool ExifThumbnailServes(QSize thumbSize, QSize pictureSize, QSize box);

// Called, when set, with the size each thumbnail was decoded at before it was scaled into its box and whether
// it came from the Exif thumbnail. Set it while no thumbnail loads; it is called on the loading thread.
using TThumbnailDecodeHook = std::function<void(const QString& path, QSize decoded, bool fromExif)>;
void SetThumbnailDecodeHook(TThumbnailDecodeHook hook);
