// Inside the image layer: the description writer of each format, from the old file's bytes to the new
// file's bytes (a TIFF is changed in its new copy on disk, as its pages may be far larger than memory should
// hold), and the checks that a written file holds the old file's picture data.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace TImageCaptions {

// Each writer refuses (false, why says what does not add up) a file whose structure it cannot account for
// to the last byte; text is the cleaned UTF-8 description, empty to remove the field.

// The IPTC caption (2:120) in the Photoshop resources of APP13, with the character set 1:90 declared UTF-8
// for text that is not ASCII. Every other IPTC dataset, Photoshop resource and segment, and everything from
// the start of scan on, is copied.
bool SetJpegCaption(const QByteArray& jpeg, const QByteArray& text, QByteArray& out, QString* why);
// Every comment extension goes; the one comment goes before the first control or image block, and a GIF87a
// file becomes GIF89a then.
bool SetGifComment(const QByteArray& gif, const QByteArray& text, QByteArray& out, QString* why);
// The header is written anew with the one comment ("# text"); the raster is copied.
bool SetPnmComment(const QByteArray& pnm, const QByteArray& text, QByteArray& out, QString* why);
// The image id (at most 255 bytes); the offsets of a TGA 2.0 footer, extension area and developer directory
// move with the data behind the id.
bool SetTgaId(const QByteArray& tga, const QByteArray& text, QByteArray& out, QString* why);

// True when after holds the picture data of before: for JPEG everything from the start of scan on, every
// segment but the Photoshop resources, every resource but IPTC and every IPTC dataset but the caption and
// the character set; for GIF the screen, the colour table and every block but the comments; for PNM the
// kind, the size, the maximum value and the raster; for TGA the header, the colour map, the pixels and what
// the extension area and developer directory hold.
bool SameJpegPicture(const QByteArray& before, const QByteArray& after, QString* why);
bool SameGifPicture(const QByteArray& before, const QByteArray& after, QString* why);
bool SamePnmPicture(const QByteArray& before, const QByteArray& after, QString* why);
bool SameTgaPicture(const QByteArray& before, const QByteArray& after, QString* why);

// A TIFF file as its pages are stored: per page the values that say how to read its pixels and the byte
// ranges of its strips or tiles, every one checked to lie inside the file.
struct TTiffPages {
    struct TRange {
        uint64_t offset, length;
    };
    struct TPage {
        std::vector<uint64_t> shape; // size, samples, depth, compression, colour model, layout
        std::vector<TRange> ranges;
    };
    std::vector<TPage> pages;
    QByteArray description; // of the first page, as stored
};
// Reads the pages of the TIFF file open on fd (never changed).
bool ReadTiffPages(int fd, TTiffPages& pages, QString* why);
// Sets or, for an empty text, removes the image description of the first page of the TIFF file open for
// reading and writing on fd; only that page's directory is written anew (at the end of the file). Every
// range written is added to written.
bool SetTiffDescription(int fd, const QByteArray& text, std::vector<TTiffPages::TRange>& written,
                        QString* why);
// True when the TIFF file on afterFd, a copy of before's file changed only at the written ranges, has
// before's pages, each with the same shape and its strips or tiles at the same places, none written over.
bool SameTiffPicture(const TTiffPages& before, int afterFd, const std::vector<TTiffPages::TRange>& written,
                     QString* why);

} // namespace TImageCaptions
