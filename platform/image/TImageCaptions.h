// Captions stored inside picture files, read without decoding pixels (the IPTC caption of JPEG files, the
// TIFF image description, the TGA image id, the first GIF and PNM comments, the EXIF XP title), the other
// things a JPEG's first markers hold that thumbnails need (the stored size and the camera's own thumbnail),
// and the description written into a file with nothing else in it changed.
#pragma once

#include "platform/image/TImageIO.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace TImageCaptions {

// Where a file keeps its description, by the file name's lower-cased extension: the IPTC caption for ".jpg",
// ".jpeg", ".jpe"; the image description for ".tif", ".tiff", ".fax", ".g3n", ".g3f"; the image id for
// ".tga", ".targa", ".vda", ".icb", ".vst", ".pix"; the comments for ".gif" and ".pxm", ".ppm", ".pgm",
// ".pbm"; nowhere for any other name.
enum class TCaptionKind { None, Iptc, Tiff, Tga, Gif, Pnm };
TCaptionKind CaptionKindOf(const QString& path);
// The picture format a file of that kind must hold (ioUnknown for None).
TIOFileType CaptionFileType(TCaptionKind kind);

// The IPTC caption (record 2, dataset 120) in the Photoshop resources of a JPEG file's bytes; "" when there
// is none. UTF-8 when the coded character set (record 1, dataset 90) says so or the bytes are valid UTF-8,
// else Windows-1252.
QString IptcCaptionFromJpeg(const QByteArray& jpeg);
// The EXIF XP title (tag 0x9C9B, UTF-16LE) of a JPEG file's Exif block or of a TIFF file's first directory.
QString XPTitleFromBytes(const QByteArray& data);
// The image description tag (270) of a TIFF file's first directory.
QString TiffDescriptionFromBytes(const QByteArray& tiff);
// The first comment extension of a GIF file.
QString GifCommentFromBytes(const QByteArray& gif);
// The first non-empty comment of a PBM/PGM/PPM header.
QString PnmCommentFromBytes(const QByteArray& pnm);
// The image id field of a TGA file.
QString TgaIdFromBytes(const QByteArray& tga);

// What the markers before a JPEG's image data tell: the stored picture size (empty when the frame header is
// not among the bytes given) and the JPEG thumbnail that the Exif block's second directory points to (empty
// when there is none or its place lies outside the block).
struct TJpegPreamble {
    QSize PictureSize;
    QByteArray ExifThumbnail;
};
TJpegPreamble JpegPreambleFromBytes(const QByteArray& jpegStart);

// The same, read from files. A file that cannot be read or holds no such field gives "".
QString ReadIptcCaption(const QString& path);
QString ReadXPTitle(const QString& path);
// The caption a file carries, chosen by its lower-cased extension: IPTC caption for ".jpg", ".jpeg", ".jpe";
// image description for ".tif", ".tiff", ".fax", ".g3n", ".g3f"; image id for ".tga", ".targa", ".vda",
// ".icb", ".vst", ".pix"; first comment for ".gif" and for ".pxm", ".ppm", ".pgm", ".pbm"; "" otherwise.
QString ReadFileCaption(const QString& path);
// ReadFileCaption for a picture just loaded with params: the description the loader already found is used
// for TIFF, TGA, GIF and PNM files; a JPEG's IPTC caption is read from the file. params are never changed.
QString CaptionFromParams(const QString& path, const TIOParams& params);

// The text as it is stored: every run of line breaks becomes one blank, NUL characters go, blanks at both
// ends go, and it is cut after the last whole UTF-8 character that fits the field (255 bytes for a TGA image
// id, 2000 for the others). UTF-8.
QByteArray CleanCaption(const QString& text, TCaptionKind kind);

// Writes text (cleaned as above) as the file's description and changes nothing else: every page, frame,
// colour table, depth, compression, metadata block and pixel byte stays as stored. An empty text removes the
// field. The new file is made beside the old one and replaces it only after it has been read back with the
// text and the same picture data; a symbolic link stays a link, and the mode is kept. A file whose content is
// not of the kind its name says, whose structure does not add up (a block or an offset past its end, a
// header cut short, a corrupt IPTC block), that cannot be written, or a name of no kind, is left exactly as
// it was, and error names the file and the reason.
bool WriteFileCaption(const QString& path, const QString& text, QString* error);

} // namespace TImageCaptions
