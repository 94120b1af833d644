// Caption readers: small bounded parsers over the file's bytes (memory-mapped), so a caption is read without
// decoding the picture and a damaged file only gives an empty caption.
#include "platform/image/TImageCaptions.h"

#include "platform/image/ImageCodecs.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cstdint>
#include <cstring>

namespace {

using ImageCodecs::Be16;
using ImageCodecs::Be32;
using ImageCodecs::Bytes;

// Calls visit(marker, segment) for each marker segment of a JPEG before its image data; visit returns false
// to stop.
template <typename Visit> void ForEachJpegSegment(const QByteArray& jpeg, Visit visit) {
    const uint8_t* d = Bytes(jpeg);
    const size_t size = size_t(jpeg.size());
    // The data must start with SOI (FF D8); otherwise nothing is visited.
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8) return;
    size_t pos = 2;
    // Four bytes are needed for a marker and its length.
    while (pos + 4 <= size) {
        // Anything but a marker where one is expected, such as damage, ends the walk.
        if (d[pos] != 0xFF) return;
        const uint8_t marker = d[pos + 1];
        // FF FF is fill before a marker; the walk moves one byte and reads again.
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        // SOI, RST0 to RST7 and TEM stand alone, with no length field after them.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;
            continue;
        }
        // Start of scan or end of image: what follows is entropy-coded data, with no segments to
        // parse.
        if (marker == 0xDA || marker == 0xD9) return;
        // The length counts its own two bytes but not the marker. A length of 16 gives a 14-byte
        // segment, and the next marker is 18 bytes on.
        const size_t length = Be16(d + pos + 2);
        if (length < 2 || pos + 2 + length > size) return;
        // The segment is a raw view into jpeg's buffer, valid only while jpeg is.
        if (!visit(marker, QByteArray::fromRawData(jpeg.constData() + pos + 4, qsizetype(length - 2))))
            return;
        pos += 2 + length;
    }
}

// The IPTC block (Photoshop resource 0x0404) of the concatenated Photoshop resources.
QByteArray IptcFromPhotoshop(const QByteArray& res) {
    const uint8_t* d = Bytes(res);
    const size_t size = size_t(res.size());
    size_t pos = 0;
    // Each resource needs at least 12 bytes: the 8BIM signature, id, a name byte, its pad and the
    // four-byte size.
    while (pos + 12 <= size) {
        // Anything but the 8BIM signature ends the search with no IPTC.
        if (std::memcmp(d + pos, "8BIM", 4) != 0) return {};
        const unsigned id = Be16(d + pos + 4);
        size_t p = pos + 6;
        const size_t nameLength = d[p];
        p += 1 + nameLength;
        // Example: an empty name is its length byte 0 plus one pad byte, so the size starts at pos
        // + 8.
        if ((1 + nameLength) % 2) ++p; // the name is padded to an even length
        if (p + 4 > size) return {};
        const size_t length = Be32(d + p);
        p += 4;
        // Compared as length > size - p, so a huge declared size cannot overflow a sum.
        if (length > size - p) return {};
        if (id == 0x0404) return res.mid(qsizetype(p), qsizetype(length));
        // Resource data is padded to an even length too.
        pos = p + length + (length % 2);
    }
    return {};
}

QString DecodeUtf8OrAnsi(const QByteArray& bytes, bool utf8Declared) {
    // Text declared as UTF-8 is trimmed here; other text goes to ImageCodecs::DecodeText.
    if (utf8Declared) return QString::fromUtf8(bytes).trimmed();
    return ImageCodecs::DecodeText(bytes);
}

// The value bytes of a tag of a TIFF block's first directory, bounds-checked; empty when absent or damaged.
struct TTiffReader {
    const uint8_t* d;
    size_t size;
    // The byte order is set by FirstDirectory, so that must run before the other readers on a
    // block.
    bool little = true;

    unsigned U16(size_t at) const {
        // In Intel order the low byte comes first; Motorola order is read by Be16.
        return little ? unsigned(d[at]) | unsigned(d[at + 1]) << 8 : Be16(d + at);
    }
    uint32_t U32(size_t at) const {
        return little ? U16(at) | uint32_t(U16(at + 2)) << 16 : uint32_t(U16(at)) << 16 | U16(at + 2);
    }

    // The offset of the first directory, 0 when the header is not a TIFF header.
    size_t FirstDirectory() {
        // A header is eight bytes: the byte-order mark, 42 and the first directory's offset.
        if (size < 8) return 0;
        if (d[0] == 'I' && d[1] == 'I')
            little = true;
        else if (d[0] == 'M' && d[1] == 'M')
            little = false;
        else
            return 0;
        if (U16(2) != 42) return 0;
        const size_t ifd = U32(4);
        // The directory must lie after the header and leave room for its two-byte entry count. 0
        // doubles as "none", since no directory starts there.
        return ifd < 8 || ifd > size - 2 ? 0 : ifd;
    }

    // The directory after the one at ifd, 0 when there is none or its offset is damaged.
    size_t NextDirectory(size_t ifd) const {
        // A directory is a two-byte count, 12-byte entries and a four-byte link. At ifd 8 with 3
        // entries the link is at 8 + 2 + 36 = 46.
        const size_t link = ifd + 2 + size_t(U16(ifd)) * 12;
        if (link + 4 > size) return 0;
        const size_t next = U32(link);
        // Directories only ever point forward, which also ends a loop of directories.
        return next <= ifd || next > size - 2 ? 0 : next;
    }

    // The first value of a SHORT or LONG entry of the directory at ifd; fallback when it is absent.
    uint32_t Number(size_t ifd, unsigned tag, uint32_t fallback) const {
        const unsigned count = U16(ifd);
        for (unsigned i = 0; i < count; ++i) {
            const size_t entry = ifd + 2 + size_t(i) * 12;
            if (entry + 12 > size) break;
            // Entries for other tags, and entries with no values, are passed over.
            if (U16(entry) != tag || U32(entry + 4) < 1) continue;
            // Type 3 is SHORT and 4 is LONG; one value of either sits in the entry's own value
            // field at offset 8.
            if (U16(entry + 2) == 3) return U16(entry + 8);
            if (U16(entry + 2) == 4) return U32(entry + 8);
        }
        return fallback;
    }

    QByteArray Tag(unsigned tag) {
        const size_t ifd = FirstDirectory();
        if (ifd == 0) return {};
        const unsigned count = U16(ifd);
        for (unsigned i = 0; i < count; ++i) {
            const size_t entry = ifd + 2 + size_t(i) * 12;
            // An entry count running past the block stops the scan, giving an empty result.
            if (entry + 12 > size) break;
            if (U16(entry) != tag) continue;
            const unsigned type = U16(entry + 2);
            // ASCII (2), BYTE (1) and UNDEFINED (7) are one byte per value.
            if (type != 1 && type != 2 && type != 7) return {};
            const size_t n = U32(entry + 4);
            // Up to four bytes are stored in the entry itself instead of at an offset.
            if (n <= 4) return QByteArray(reinterpret_cast<const char*>(d + entry + 8), qsizetype(n));
            const size_t offset = U32(entry + 8);
            // Checked as n > size - offset, so offset + n cannot overflow.
            if (offset > size || n > size - offset) return {};
            return QByteArray(reinterpret_cast<const char*>(d + offset), qsizetype(n));
        }
        return {};
    }
};

QByteArray TiffTag(const QByteArray& tiff, unsigned tag) {
    TTiffReader reader{Bytes(tiff), size_t(tiff.size())};
    return reader.Tag(tag);
}

QByteArray ExifBlock(const QByteArray& jpeg) {
    QByteArray exif;
    ForEachJpegSegment(jpeg, [&](uint8_t marker, const QByteArray& segment) {
        // The APP1 EXIF segment starts with "Exif" and two zero bytes, and the TIFF block follows
        // them; only the first such segment is used.
        if (marker == 0xE1 && segment.size() >= 6 && std::memcmp(segment.constData(), "Exif\0\0", 6) == 0) {
            exif = segment.mid(6);
            return false;
        }
        return true;
    });
    return exif;
}

QString AsciiField(QByteArray bytes) {
    // The field ends at the first zero byte; bytes after it are ignored.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    return ImageCodecs::DecodeText(bytes);
}

// Runs read on the file's bytes, mapped rather than copied where the file system allows.
template <typename Read> QString WithFileBytes(const QString& path, Read read) {
    QFile file(path);
    // A file that cannot be opened, or is empty, gives an empty caption.
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) return {};
    if (uchar* mapped = file.map(0, file.size())) {
        // The raw view is valid only until unmap, so read must return a QString holding no
        // reference to these bytes.
        const QString result =
            read(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(file.size())));
        file.unmap(mapped);
        return result;
    }
    // Where mapping fails, the file is read into memory instead.
    return read(file.readAll());
}

} // namespace

using TImageCaptions::TCaptionKind;

TCaptionKind TImageCaptions::CaptionKindOf(const QString& path) {
    // The suffix is lowered, so matching ignores case; a suffix not in the table gives None.
    const QString ext = QFileInfo(path).suffix().toLower();
    static const struct {
        const char* ext;
        TCaptionKind kind;
    } table[] = {{"jpg", TCaptionKind::Iptc},  {"jpeg", TCaptionKind::Iptc}, {"jpe", TCaptionKind::Iptc},
                 {"tif", TCaptionKind::Tiff},  {"tiff", TCaptionKind::Tiff}, {"fax", TCaptionKind::Tiff},
                 {"g3n", TCaptionKind::Tiff},  {"g3f", TCaptionKind::Tiff},  {"tga", TCaptionKind::Tga},
                 {"targa", TCaptionKind::Tga}, {"vda", TCaptionKind::Tga},   {"icb", TCaptionKind::Tga},
                 {"vst", TCaptionKind::Tga},   {"pix", TCaptionKind::Tga},   {"gif", TCaptionKind::Gif},
                 {"pxm", TCaptionKind::Pnm},   {"ppm", TCaptionKind::Pnm},   {"pgm", TCaptionKind::Pnm},
                 {"pbm", TCaptionKind::Pnm}};
    for (const auto& e : table)
        if (ext == QLatin1String(e.ext)) return e.kind;
    return TCaptionKind::None;
}

TIOFileType TImageCaptions::CaptionFileType(TCaptionKind kind) {
    switch (kind) {
    case TCaptionKind::Iptc:
        return ioJPEG;
    case TCaptionKind::Tiff:
        return ioTIFF;
    case TCaptionKind::Tga:
        return ioTGA;
    case TCaptionKind::Gif:
        return ioGIF;
    case TCaptionKind::Pnm:
        return ioPXM;
    case TCaptionKind::None:
        break;
    }
    return ioUnknown;
}

QString TImageCaptions::IptcCaptionFromJpeg(const QByteArray& jpeg) {
    // sizeof counts the terminating zero, so the 14 bytes matched include the NUL after "Photoshop
    // 3.0".
    static const char kPhotoshop[] = "Photoshop 3.0";
    QByteArray resources;
    ForEachJpegSegment(jpeg, [&](uint8_t marker, const QByteArray& segment) {
        // Large resource blocks are split over several APP13 segments, each with the same header.
        if (marker == 0xED && segment.size() > qsizetype(sizeof kPhotoshop) &&
            std::memcmp(segment.constData(), kPhotoshop, sizeof kPhotoshop) == 0)
            resources += segment.mid(sizeof kPhotoshop);
        return true;
    });
    // The joined resources are searched, so a resource spanning two segments is found whole.
    const QByteArray iptc = IptcFromPhotoshop(resources);
    const uint8_t* d = Bytes(iptc);
    const size_t size = size_t(iptc.size());
    bool utf8 = false;
    QByteArray caption;
    bool found = false;
    size_t pos = 0;
    // Each IPTC dataset starts with the tag marker 0x1C, then record, dataset and a two-byte
    // length; anything else ends the scan.
    while (pos + 5 <= size && d[pos] == 0x1C) {
        const unsigned record = d[pos + 1], dataset = d[pos + 2];
        size_t length = Be16(d + pos + 3);
        size_t p = pos + 5;
        if (length & 0x8000) { // extended length: the next (length & 0x7FFF) bytes hold the size
            const size_t lengthBytes = length & 0x7FFF;
            // At most four length bytes are accepted; more, or bytes running past the block, end
            // the scan.
            if (lengthBytes > 4 || p + lengthBytes > size) break;
            length = 0;
            // The size is big-endian: bytes 00 01 00 00 give 65536.
            for (size_t i = 0; i < lengthBytes; ++i) length = length << 8 | d[p + i];
            p += lengthBytes;
        }
        // A value running past the block ends the scan; datasets before it still count.
        if (length > size - p) break;
        const QByteArray value = iptc.mid(qsizetype(p), qsizetype(length));
        // Record 1, dataset 90 is the coded character set, and ESC % G declares UTF-8. A later
        // dataset 1:90 overrides an earlier one.
        if (record == 1 && dataset == 90) utf8 = value == QByteArray("\x1B%G");
        // Record 2, dataset 120 is the caption. Only the first one is kept, but the scan goes on,
        // so a character set dataset anywhere in the block still counts.
        if (record == 2 && dataset == 120 && !found) {
            caption = value;
            found = true;
        }
        pos = p + length;
    }
    return found ? DecodeUtf8OrAnsi(caption, utf8) : QString();
}

QString TImageCaptions::XPTitleFromBytes(const QByteArray& data) {
    QByteArray tiff = data;
    // A JPEG (starting FF D8) is searched for its EXIF block; any other bytes are taken as a TIFF
    // file.
    if (data.size() >= 2 && uint8_t(data[0]) == 0xFF && uint8_t(data[1]) == 0xD8) tiff = ExifBlock(data);
    // Tag 0x9C9B holds the XP title as bytes of UTF-16 text.
    QByteArray raw = TiffTag(tiff, 0x9C9B);
    // An odd trailing byte cannot form a UTF-16 unit and is dropped.
    if (raw.size() % 2) raw.chop(1);
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
    // The text ends at the first zero unit.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) text.truncate(nul);
    return text.trimmed();
}

QString TImageCaptions::TiffDescriptionFromBytes(const QByteArray& tiff) {
    // Tag 270 is ImageDescription.
    return AsciiField(TiffTag(tiff, 270));
}

QString TImageCaptions::GifCommentFromBytes(const QByteArray& gif) {
    const uint8_t* d = Bytes(gif);
    const size_t size = size_t(gif.size());
    // The 13 bytes are the six-byte signature and the seven-byte logical screen descriptor. Only
    // "GIF8" is checked, so 87a and 89a both pass.
    if (size < 13 || std::memcmp(d, "GIF8", 4) != 0) return {};
    size_t pos = 13;
    // Bit 7 of the packed byte flags a global colour table of 3 x 2^(n+1) bytes, where n is the
    // low three bits; n = 7 gives 768 bytes.
    if (d[10] & 0x80) pos += 3u * (1u << ((d[10] & 7) + 1));
    // Sub-blocks from pos on; their bytes go to out when given. Returns the position after the terminator.
    auto subBlocks = [&](size_t p, QByteArray* out) -> size_t {
        while (p < size) {
            const size_t n = d[p++];
            // A zero-length block terminates the chain.
            if (n == 0) return p;
            // A block running past the end stops the walk at size.
            if (n > size - p) return size;
            if (out) out->append(reinterpret_cast<const char*>(d + p), qsizetype(n));
            p += n;
        }
        return size;
    };
    while (pos < size) {
        const uint8_t block = d[pos];
        if (block == 0x21 && pos + 1 < size) {
            // Label FE is a comment extension. The first one found is returned, even when it is
            // empty.
            if (d[pos + 1] == 0xFE) {
                QByteArray comment;
                subBlocks(pos + 2, &comment);
                return ImageCodecs::DecodeText(comment);
            }
            // Other extensions are skipped past their sub-blocks.
            pos = subBlocks(pos + 2, nullptr);
        } else if (block == 0x2C) {
            // An image descriptor is ten bytes with its packed flags last; its local colour table
            // is sized like the global one.
            if (pos + 10 > size) return {};
            const uint8_t flags = d[pos + 9];
            pos += 10;
            if (flags & 0x80) pos += 3u * (1u << ((flags & 7) + 1));
            pos = subBlocks(pos + 1, nullptr); // after the LZW minimum code size
        } else {
            return {}; // the trailer, or damage
        }
    }
    return {};
}

QString TImageCaptions::PnmCommentFromBytes(const QByteArray& d) {
    if (d.size() < 3 || d[0] != 'P') return {};
    qsizetype pos = 2;
    int fields = 0;
    // P1 and P4 headers hold only width and height; the other kinds also hold a maximum value.
    const int needed = (d[1] == '1' || d[1] == '4') ? 2 : 3;
    // Comments are looked for only until the header's fields are read, so one after the last field
    // is not seen.
    while (pos < d.size() && fields < needed) {
        const char c = d[pos];
        // A comment runs from # to the end of the line. An empty one is passed over, and the first
        // non-empty one is the result.
        if (c == '#') {
            qsizetype end = pos;
            while (end < d.size() && d[end] != '\n' && d[end] != '\r') ++end;
            const QString comment = ImageCodecs::DecodeText(d.mid(pos + 1, end - pos - 1));
            if (!comment.isEmpty()) return comment;
            pos = end;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++pos;
        } else {
            while (pos < d.size() && !std::strchr(" \t\r\n#", d[pos])) ++pos;
            // Each run of characters up to whitespace or # counts as one header field.
            ++fields;
        }
    }
    return {};
}

QString TImageCaptions::TgaIdFromBytes(const QByteArray& tga) {
    if (tga.size() < 18) return {};
    // The first header byte is the ID field's length, 0 to 255. The ID follows the 18-byte header,
    // and mid shortens it when the file ends sooner.
    const qsizetype n = uint8_t(tga[0]);
    return AsciiField(tga.mid(18, n));
}

TImageCaptions::TJpegPreamble TImageCaptions::JpegPreambleFromBytes(const QByteArray& jpegStart) {
    TJpegPreamble result;
    ForEachJpegSegment(jpegStart, [&](uint8_t marker, const QByteArray& segment) {
        // Start-of-frame markers: C0..CF less DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // A frame header is precision, then height, then width, so five bytes hold the size.
            if (segment.size() >= 5) {
                const uint8_t* p = Bytes(segment);
                result.PictureSize = QSize(int(Be16(p + 3)), int(Be16(p + 1)));
            }
            // The first frame header ends the walk; an EXIF segment after it is not looked at.
            return false;
        }
        if (marker == 0xE1 && result.ExifThumbnail.isEmpty() && segment.size() >= 6 &&
            std::memcmp(segment.constData(), "Exif\0\0", 6) == 0) {
            const QByteArray tiff = segment.mid(6);
            TTiffReader reader{Bytes(tiff), size_t(tiff.size())};
            const size_t ifd0 = reader.FirstDirectory();
            // The thumbnail is described by the second directory (IFD1), reached through the first
            // one's link.
            const size_t ifd1 = ifd0 ? reader.NextDirectory(ifd0) : 0;
            if (ifd1) {
                // Tags 0x0201 and 0x0202 give the JPEG thumbnail's offset and length inside the
                // TIFF block; 0 when a tag is absent.
                const uint32_t offset = reader.Number(ifd1, 0x0201, 0);
                const uint32_t length = reader.Number(ifd1, 0x0202, 0);
                // The offset must be past the TIFF header, the bytes must fit in the block, and
                // they must begin with FF D8. A length of at least 4 keeps the second byte in
                // range.
                if (offset >= 8 && length >= 4 && offset <= reader.size && length <= reader.size - offset &&
                    uint8_t(tiff[offset]) == 0xFF && uint8_t(tiff[offset + 1]) == 0xD8)
                    result.ExifThumbnail = tiff.mid(offset, length);
            }
        }
        return true;
    });
    return result;
}

QString TImageCaptions::ReadIptcCaption(const QString& path) {
    return WithFileBytes(path, [](const QByteArray& d) { return IptcCaptionFromJpeg(d); });
}

QString TImageCaptions::ReadXPTitle(const QString& path) {
    return WithFileBytes(path, [](const QByteArray& d) { return XPTitleFromBytes(d); });
}

QString TImageCaptions::ReadFileCaption(const QString& path) {
    switch (CaptionKindOf(path)) {
    case TCaptionKind::Iptc:
        return ReadIptcCaption(path);
    case TCaptionKind::Tiff:
        return WithFileBytes(path, TiffDescriptionFromBytes);
    case TCaptionKind::Tga:
        return WithFileBytes(path, TgaIdFromBytes);
    case TCaptionKind::Gif:
        return WithFileBytes(path, GifCommentFromBytes);
    case TCaptionKind::Pnm:
        return WithFileBytes(path, PnmCommentFromBytes);
    case TCaptionKind::None:
        break;
    }
    return {};
}

// Only JPEG reads the file again, for its IPTC caption. The other kinds take the description their
// loader left in params.
QString TImageCaptions::CaptionFromParams(const QString& path, const TIOParams& params) {
    switch (CaptionKindOf(path)) {
    case TCaptionKind::Iptc:
        return ReadIptcCaption(path);
    case TCaptionKind::Tiff:
    case TCaptionKind::Tga:
    case TCaptionKind::Gif:
    case TCaptionKind::Pnm:
        return params.ImageDescription;
    case TCaptionKind::None:
        break;
    }
    return {};
}
