// Tiny picture files carrying captions, built byte by byte: JPEG with IPTC and Exif blocks, TIFF, GIF, PNM
// and TGA with their description fields.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

namespace CaptionFixture {

inline QByteArray Be16(unsigned v) {
    return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v & 0xff));
}
inline QByteArray Le16(unsigned v) {
    return QByteArray(1, char(v & 0xff)) + QByteArray(1, char(v >> 8));
}
inline QByteArray Le32(uint32_t v) {
    return Le16(v & 0xffff) + Le16(v >> 16);
}

// A plain JPEG of w x h in one colour whose channels differ.
inline QByteArray PlainJpeg(int w = 8, int h = 6, QColor colour = QColor(200, 60, 30)) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return data;
}

// One IPTC dataset.
inline QByteArray IptcRecord(int record, int dataset, const QByteArray& value) {
    return QByteArray("\x1C", 1) + char(record) + char(dataset) + Be16(unsigned(value.size())) + value;
}

// A JPEG with an APP13 Photoshop block holding the given IPTC data.
inline QByteArray JpegWithIptc(const QByteArray& iptc, const QByteArray& jpeg = PlainJpeg()) {
    QByteArray resource = QByteArray("8BIM") + Be16(0x0404) + QByteArray(2, '\0') + Be16(0) +
                          Be16(unsigned(iptc.size())) + iptc;
    if (iptc.size() % 2) resource += '\0';
    const QByteArray payload = QByteArray("Photoshop 3.0", 14) + resource;
    const QByteArray segment = QByteArray("\xFF\xED", 2) + Be16(unsigned(payload.size() + 2)) + payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// A little-endian TIFF block whose first directory holds the given one-byte-per-value entries.
inline QByteArray TiffBlock(const QList<QPair<unsigned, QByteArray>>& entries, int type) {
    QByteArray head = QByteArray("II*\0", 4) + Le32(8);
    const uint32_t dataStart = 8 + 2 + 12 * uint32_t(entries.size()) + 4;
    QByteArray ifd = Le16(unsigned(entries.size()));
    QByteArray data;
    for (const auto& e : entries) {
        ifd += Le16(e.first) + Le16(unsigned(type)) + Le32(uint32_t(e.second.size()));
        if (e.second.size() <= 4) {
            ifd += e.second + QByteArray(4 - e.second.size(), '\0');
        } else {
            ifd += Le32(dataStart + uint32_t(data.size()));
            data += e.second;
        }
    }
    return head + ifd + Le32(0) + data;
}

inline QByteArray Utf16Le(const QString& text) {
    QByteArray out;
    for (QChar c : text) out += Le16(c.unicode());
    return out + QByteArray(2, '\0');
}

// A JPEG whose Exif block carries the XP title.
inline QByteArray JpegWithXPTitle(const QString& title) {
    const QByteArray tiff = TiffBlock({{0x9C9B, Utf16Le(title)}}, 1);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const QByteArray jpeg = PlainJpeg();
    return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + Be16(unsigned(payload.size() + 2)) + payload +
           jpeg.mid(2);
}

// A 1 x 1 GIF with a graphic control block, then the given comments before the image.
inline QByteArray GifWithComments(const QList<QByteArray>& comments) {
    QByteArray gif = QByteArray("GIF89a") + Le16(1) + Le16(1) + QByteArray("\x80\x00\x00", 3) +
                     QByteArray("\x10\x20\x30\xF0\xE0\xD0", 6) +
                     QByteArray("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);
    for (const QByteArray& c : comments)
        gif += QByteArray("\x21\xFE", 2) + char(c.size()) + c + QByteArray(1, '\0');
    gif += QByteArray("\x2C\0\0\0\0\x01\0\x01\0\0", 10) + QByteArray("\x02\x02\x44\x01\x00", 5) +
           QByteArray(";");
    return gif;
}

// A 1 x 1 PPM with the given header comments.
inline QByteArray PpmWithComments(const QList<QByteArray>& comments) {
    QByteArray ppm = "P6\n";
    for (const QByteArray& c : comments) ppm += "#" + c + "\n";
    return ppm + "1 1\n255\n" + QByteArray("\x10\x80\xF0", 3);
}

// A 1 x 1 uncompressed 24-bit TGA with the given image id.
inline QByteArray TgaWithId(const QByteArray& id) {
    QByteArray tga;
    tga += char(id.size());
    tga += QByteArray("\x00\x02", 2) + QByteArray(5, '\0') + Le16(0) + Le16(0) + Le16(1) + Le16(1) +
           char(24) + char(0x20);
    return tga + id + QByteArray("\x30\x80\xE0", 3);
}

} // namespace CaptionFixture
