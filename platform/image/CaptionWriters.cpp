// Writing a file's description: the text cleaned to what the field holds, the GIF, PNM and TGA writers, and
// the one way a description reaches the disk (a checked new file beside the old one, put in its place only
// once it reads back with the text and the old picture data).
#include "platform/image/CaptionWriters.h"

#include "platform/core/SafeReplace.h"
#include "platform/image/ImageCodecs.h"
#include "platform/image/TImageCaptions.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using TImageCaptions::TCaptionKind;

namespace {

using ImageCodecs::Bytes;

// Stores text into why when one was passed, and always returns false.
bool Refuse(QString* why, const QString& text) {
    if (why) *why = text;
    return false;
}

QString PastTheEnd(qsizetype at) {
    return QStringLiteral("the block at byte %1 runs past the end of the file").arg(at);
}

// ---- GIF

struct TGifBlock {
    // The block's whole span, from its first byte through its closing zero-length sub-block.
    // comment marks blocks with label 0xFE, which are dropped when rewriting; controlOrImage marks
    // image descriptors and 0xF9 blocks, and a new comment goes before the first of these.
    qsizetype offset, size;
    bool comment;
    bool controlOrImage;
};

struct TGifLayout {
    qsizetype screenEnd = 0; // after the screen descriptor and the global colour table
    // Kept in file order, so a rewrite can copy them back in the same order.
    std::vector<TGifBlock> blocks;
    // Offset of the trailer byte; everything from here to the end of the file is kept as it is.
    qsizetype trailer = 0;
};

// The end of a chain of data sub-blocks starting at p, or -1 when it runs past the end.
qsizetype SubBlocksEnd(const uint8_t* d, qsizetype size, qsizetype p) {
    while (p < size) {
        const qsizetype n = d[p++];
        if (n == 0) return p;
        // Each sub-block must fit in what is left of the file. For example, with size 10, p 8 and
        // n 3, the chain runs past the end and -1 is returned.
        if (n > size - p) return -1;
        p += n;
    }
    return -1;
}

// With the high bit set, the low three bits k give 2^(k+1) entries of 3 bytes each. For example,
// flags 0x87 give 3 * 256 = 768 bytes.
qsizetype ColourTableSize(uint8_t flags) {
    return (flags & 0x80) ? 3 * (qsizetype(1) << ((flags & 7) + 1)) : 0;
}

bool ParseGif(const QByteArray& gif, TGifLayout& layout, QString* why) {
    const uint8_t* d = Bytes(gif);
    const qsizetype size = gif.size();
    // 13 bytes hold the signature and the screen descriptor; the descriptor's flags byte sits at
    // offset 10.
    if (size < 13 || (std::memcmp(d, "GIF87a", 6) != 0 && std::memcmp(d, "GIF89a", 6) != 0))
        return Refuse(why, QStringLiteral("it is not a GIF file"));
    qsizetype pos = 13 + ColourTableSize(d[10]);
    if (pos > size) return Refuse(why, PastTheEnd(13));
    layout.screenEnd = pos;
    while (true) {
        if (pos >= size) return Refuse(why, QStringLiteral("the file ends before its trailer"));
        qsizetype end = -1;
        // Parsing stops at the trailer, and any bytes after it are carried along through
        // layout.trailer.
        if (d[pos] == 0x3B) {
            layout.trailer = pos;
            return true;
        } else if (d[pos] == 0x21) {
            // Two leading bytes, then a chain of sub-blocks.
            if (pos + 2 <= size) end = SubBlocksEnd(d, size, pos + 2);
            if (end < 0) return Refuse(why, PastTheEnd(pos));
            layout.blocks.push_back({pos, end - pos, d[pos + 1] == 0xFE, d[pos + 1] == 0xF9});
        } else if (d[pos] == 0x2C) {
            // A 10-byte descriptor with its flags at byte 9, then an optional local colour table,
            // one code-size byte, and the sub-blocks.
            if (pos + 10 <= size) {
                const qsizetype data = pos + 10 + ColourTableSize(d[pos + 9]);
                if (data < size) end = SubBlocksEnd(d, size, data + 1); // after the LZW code size
            }
            if (end < 0) return Refuse(why, PastTheEnd(pos));
            layout.blocks.push_back({pos, end - pos, false, true});
        } else {
            // Any other byte at a block boundary stops parsing, since the length of what follows
            // cannot be known.
            return Refuse(why, QStringLiteral("an unknown block stands at byte %1").arg(pos));
        }
        pos = end;
    }
}

// ---- PNM

struct TPnmLayout {
    // The digit after 'P' picks the layout and whether a third header number is read.
    char kind = 0; // '1' .. '6'
    qint64 width = 0, height = 0, maxValue = 0;
    // Offset of the first raster byte, just after the single blank that ends the header.
    qsizetype raster = 0;
};

bool IsPnmSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads two numbers for kinds '1' and '4', and three for the others. Blanks and #-comments are
// skipped before each number; SetPnmComment writes none of the old comments back.
bool ParsePnm(const QByteArray& pnm, TPnmLayout& layout, QString* why) {
    const uint8_t* d = Bytes(pnm);
    const qsizetype size = pnm.size();
    if (size < 2 || d[0] != 'P' || d[1] < '1' || d[1] > '6')
        return Refuse(why, QStringLiteral("it is not a PNM file"));
    layout.kind = char(d[1]);
    const bool bitmap = layout.kind == '1' || layout.kind == '4';
    const QString cutShort = QStringLiteral("its header is cut short");
    // The third value starts at 1, so for bitmaps, which read no third number, sampleBytes below
    // works out to 1.
    qint64 values[3] = {0, 0, 1};
    qsizetype pos = 2;
    for (int field = 0; field < (bitmap ? 2 : 3); ++field) {
        while (true) {
            if (pos >= size) return Refuse(why, cutShort);
            if (IsPnmSpace(d[pos])) {
                ++pos;
            } else if (d[pos] == '#') {
                while (pos < size && d[pos] != '\n' && d[pos] != '\r') ++pos;
            } else {
                break;
            }
        }
        const qsizetype start = pos;
        values[field] = 0;
        while (pos < size && d[pos] >= '0' && d[pos] <= '9') {
            values[field] = values[field] * 10 + (d[pos] - '0');
            // The cap keeps the size products below in range. The largest, 1e9 * 1e9 * 2 * 3 =
            // 6e18, fits in qint64.
            if (values[field] > 1000000000)
                return Refuse(why, QStringLiteral("its header holds a size out of range"));
            ++pos;
        }
        if (pos == start) return Refuse(why, QStringLiteral("its header is damaged at byte %1").arg(pos));
    }
    // One blank ends the header; the raster follows.
    if (pos >= size) return Refuse(why, cutShort);
    if (!IsPnmSpace(d[pos])) return Refuse(why, QStringLiteral("its header is damaged at byte %1").arg(pos));
    // Exactly one blank byte ends the header; the raster begins at the next byte, even when that
    // byte is itself a blank.
    layout.raster = pos + 1;
    layout.width = values[0];
    layout.height = values[1];
    layout.maxValue = bitmap ? 0 : values[2];
    if (layout.width <= 0 || layout.height <= 0 || (!bitmap && (values[2] < 1 || values[2] > 65535)))
        return Refuse(why, QStringLiteral("its header holds a size out of range"));
    const qint64 sampleBytes = values[2] > 255 ? 2 : 1;
    qint64 needed = 0;
    // Sizes are checked only for kinds '4', '5' and '6'; kinds '1' to '3' stay at 0 needed. For
    // example, P4 with width 10 takes 2 bytes a row, and P6 with maxValue 300 takes 6 bytes a
    // pixel.
    if (layout.kind == '4') needed = (layout.width + 7) / 8 * layout.height;
    if (layout.kind == '5') needed = layout.width * layout.height * sampleBytes;
    if (layout.kind == '6') needed = layout.width * layout.height * sampleBytes * 3;
    if (needed > size - layout.raster)
        return Refuse(why, QStringLiteral("the raster runs past the end of the file"));
    return true;
}

// ---- TGA

uint32_t Le32At(const QByteArray& a, qsizetype at) {
    return ImageCodecs::Le32(Bytes(a) + at);
}
unsigned Le16At(const QByteArray& a, qsizetype at) {
    return ImageCodecs::Le16(Bytes(a) + at);
}
// Writes least significant byte first over four bytes that already exist; it never grows the
// array.
void PutLe32(QByteArray& a, qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i) a[at + i] = char((v >> (8 * i)) & 0xFF);
}

constexpr char kTgaSignature[] = "TRUEVISION-XFILE."; // with its NUL: 18 bytes
// Two 4-byte offsets, extension then developer, followed by the 18-byte signature: 4 + 4 + 18 =
// 26.
constexpr qsizetype kTgaFooter = 26;
// Where the extension area keeps its offsets (colour correction table, postage stamp, scan-line table).
constexpr qsizetype kExtensionOffsets[3] = {470, 474, 478};
// 478 + 4: the area must be long enough to hold all three stored offsets.
constexpr qsizetype kMinExtensionSize = 482;

// A block of a TGA 2.0 file that one of its offsets points at.
struct TTgaBlock {
    uint32_t tag; // 0 the extension area, 1..3 its tables, 4 the developer directory, 0x10000 + a field's tag
    qsizetype offsetAt; // where the offset itself is stored
    // The block's byte span in the file.
    qsizetype offset, length;
};

struct TTgaLayout {
    // idEnd is 18 plus the id length; pixelStart comes after the colour map; dataEnd comes after
    // the pixels.
    qsizetype idEnd = 0, pixelStart = 0, dataEnd = 0;
    bool footer = false;
    std::vector<TTgaBlock> blocks;
};

// Walks the header, id, colour map and pixels to find dataEnd. If a footer with the signature
// follows, it also records every block an offset points to, so SetTgaId can move those blocks and
// SameTgaPicture can compare them.
bool ParseTga(const QByteArray& tga, TTgaLayout& layout, QString* why) {
    const uint8_t* d = Bytes(tga);
    const qsizetype size = tga.size();
    if (size < 18) return Refuse(why, QStringLiteral("its header is cut short"));
    const int type = d[2];
    const int bits = d[16];
    const bool knownType =
        type == 0 || type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool knownDepth = bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
    const int mapBits = d[7];
    if (d[1] > 1 || !knownType || (type != 0 && !knownDepth) ||
        (d[1] == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32))
        return Refuse(why, QStringLiteral("it is not a TGA file"));
    // Byte 0 holds the id length, so the id ends at most 255 bytes after the header.
    qsizetype pos = 18 + d[0];
    if (pos > size) return Refuse(why, QStringLiteral("the image id runs past the end of the file"));
    layout.idEnd = pos;
    // Entry count at byte 5 times bytes per entry. For example, 256 entries of 24 bits give 768
    // bytes.
    const qsizetype mapBytes = d[1] == 1 ? qsizetype(Le16At(tga, 5)) * ((mapBits + 7) / 8) : 0;
    if (mapBytes > size - pos)
        return Refuse(why, QStringLiteral("the colour map runs past the end of the file"));
    pos += mapBytes;
    layout.pixelStart = pos;
    const qsizetype pixelBytes = (bits + 7) / 8;
    // Width at byte 12 and height at byte 14; type 0 matches neither branch below and so carries
    // no pixels.
    const qint64 pixels = qint64(Le16At(tga, 12)) * Le16At(tga, 14);
    const QString pixelsPast = QStringLiteral("the pixels run past the end of the file");
    if (type == 1 || type == 2 || type == 3) {
        if (pixels * pixelBytes > size - pos) return Refuse(why, pixelsPast);
        pos += qsizetype(pixels * pixelBytes);
    } else if (type >= 9) {
        // Each packet byte covers its low seven bits plus one pixels. With the high bit set a
        // single pixel value follows, otherwise one value per pixel. For example, at 24 bits, 0x83
        // takes 3 bytes for 4 pixels, while 0x03 takes 12.
        for (qint64 done = 0; done < pixels;) {
            if (pos >= size) return Refuse(why, pixelsPast);
            const uint8_t packet = d[pos++];
            const qint64 count = (packet & 0x7F) + 1;
            const qsizetype bytes = (packet & 0x80) ? pixelBytes : qsizetype(count) * pixelBytes;
            if (bytes > size - pos) return Refuse(why, pixelsPast);
            pos += bytes;
            done += count;
        }
    }
    layout.dataEnd = pos;
    // Without room for a footer, or without the signature in the last 18 bytes, the file has no
    // blocks and the id can change size without fixing any offset.
    if (size - pos < kTgaFooter || std::memcmp(d + size - 18, kTgaSignature, 18) != 0) return true;

    // A TGA 2.0 file: every offset must point at a block between the pixels and the footer.
    layout.footer = true;
    const qsizetype limit = size - kTgaFooter;
    const QString outside = QStringLiteral("an offset points outside the file");
    // An offset of 0 means the block is absent. Any other block must lie wholly between the pixels
    // and the footer.
    auto add = [&](uint32_t tag, qsizetype offsetAt, qint64 length) {
        const qint64 offset = Le32At(tga, offsetAt);
        if (offset == 0) return true;
        if (offset < layout.dataEnd || offset > limit || length > limit - offset) return false;
        layout.blocks.push_back({tag, offsetAt, qsizetype(offset), qsizetype(length)});
        return true;
    };
    // The extension offset is the first field of the footer.
    const qint64 extension = Le32At(tga, limit);
    if (extension != 0) {
        // limit - 2 leaves room for the two-byte size read just below.
        if (extension < layout.dataEnd || extension > limit - 2) return Refuse(why, outside);
        const qint64 extSize = Le16At(tga, qsizetype(extension));
        if (extSize < kMinExtensionSize) return Refuse(why, QStringLiteral("its extension area is damaged"));
        // Recorded with offsetAt at the footer, so SetTgaId rewrites the footer's copy of this
        // offset.
        if (!add(0, limit, extSize)) return Refuse(why, outside);
        const qsizetype e = qsizetype(extension);
        const qint64 height = Le16At(tga, 14);
        // 2048 bytes for the colour correction table, and 4 bytes a row for the scan-line table.
        // For example, a height of 480 gives 1920 bytes.
        if (!add(1, e + kExtensionOffsets[0], 2048) || !add(3, e + kExtensionOffsets[2], 4 * height))
            return Refuse(why, outside);
        // The scan-line table holds the file offset of each row of pixels.
        for (const TTgaBlock& b : layout.blocks)
            if (b.tag == 3)
                for (qsizetype at = b.offset; at < b.offset + b.length; at += 4) {
                    // A nonzero row offset must land inside the pixels, not in the colour map or
                    // the footer.
                    const qint64 row = Le32At(tga, at);
                    if (row != 0 && (row < layout.pixelStart || row >= layout.dataEnd))
                        return Refuse(why, outside);
                }
        const qint64 stamp = Le32At(tga, e + kExtensionOffsets[1]);
        if (stamp != 0) {
            if (stamp < layout.dataEnd || stamp > limit - 2) return Refuse(why, outside);
            // Two size bytes, then width times height pixels. For example, a 64×64 stamp at 3
            // bytes a pixel takes 2 + 12288 = 12290 bytes.
            const qint64 stampBytes = 2 + qint64(d[stamp]) * d[stamp + 1] * pixelBytes;
            if (!add(2, e + kExtensionOffsets[1], stampBytes)) return Refuse(why, outside);
        }
    }
    const qint64 developer = Le32At(tga, limit + 4);
    if (developer != 0) {
        if (developer < layout.dataEnd || developer > limit - 2) return Refuse(why, outside);
        // A 2-byte field count, then 10-byte entries, each holding a 2-byte tag, a 4-byte offset
        // at +2 and a 4-byte size at +6.
        const qint64 fields = Le16At(tga, qsizetype(developer));
        if (!add(4, limit + 4, 2 + 10 * fields)) return Refuse(why, outside);
        for (qint64 i = 0; i < fields; ++i) {
            const qsizetype entry = qsizetype(developer + 2 + 10 * i);
            if (!add(0x10000 + Le16At(tga, entry), entry + 2, Le32At(tga, entry + 6)))
                return Refuse(why, outside);
        }
    }
    // Blocks that share bytes cannot all keep their content once the offsets inside them move.
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    // Zero-length blocks own no bytes and cannot overlap. For example, spans 100–150 and 140–160
    // are refused because 140 < 150.
    for (const TTgaBlock& b : layout.blocks)
        if (b.length > 0) spans.emplace_back(b.offset, b.offset + b.length);
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second)
            return Refuse(why, QStringLiteral("its extension and developer areas overlap"));
    return true;
}

// ---- Writing

QString CannotSave(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot save \"%1\": %2.").arg(path, reason);
}

QString SystemReason(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// Closes the descriptor when it leaves scope, so each early return in WriteFileCaption closes the
// source.
struct TFd {
    int fd = -1;
    ~TFd() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads from offset 0 with positioned calls, so the descriptor's own position does not matter. The
// file ending before size bytes gives false.
bool ReadWhole(int fd, qint64 size, QByteArray& out) {
    out.resize(qsizetype(size));
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out.data() + done, size_t(size - done), off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// True when the open file holds exactly data, read back a buffer at a time.
bool HoldsExactly(int fd, const QByteArray& data) {
    struct stat st {};
    // A size mismatch fails at once, before any bytes are compared.
    if (::fstat(fd, &st) != 0 || st.st_size != data.size()) return false;
    // One 1 MiB buffer, so checking a large file does not copy it whole.
    std::vector<char> buffer(size_t(1) << 20);
    for (qint64 at = 0; at < data.size();) {
        const ssize_t n = ::pread(
            fd, buffer.data(), size_t(std::min<qint64>(qint64(buffer.size()), data.size() - at)), off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || std::memcmp(buffer.data(), data.constData() + at, size_t(n)) != 0) return false;
        at += n;
    }
    return true;
}

const char* FormatName(TCaptionKind kind) {
    switch (kind) {
    case TCaptionKind::Iptc:
        return "JPEG";
    case TCaptionKind::Tiff:
        return "TIFF";
    case TCaptionKind::Tga:
        return "TGA";
    case TCaptionKind::Gif:
        return "GIF";
    case TCaptionKind::Pnm:
        return "PNM";
    case TCaptionKind::None:
        break;
    }
    // None has no name; WriteFileCaption refuses that kind before it needs one.
    return "";
}

// The new file reads back with the text: the readers of the caption bar find it there.
bool ReadsBack(TCaptionKind kind, const QByteArray& file, const QByteArray& text, QString* why) {
    QString found;
    switch (kind) {
    case TCaptionKind::Iptc:
        found = TImageCaptions::IptcCaptionFromJpeg(file);
        break;
    case TCaptionKind::Tiff:
        found = TImageCaptions::TiffDescriptionFromBytes(file);
        break;
    case TCaptionKind::Tga:
        found = TImageCaptions::TgaIdFromBytes(file);
        break;
    case TCaptionKind::Gif:
        found = TImageCaptions::GifCommentFromBytes(file);
        break;
    case TCaptionKind::Pnm:
        found = TImageCaptions::PnmCommentFromBytes(file);
        break;
    case TCaptionKind::None:
        break;
    }
    if (found == QString::fromUtf8(text)) return true;
    return Refuse(why, QStringLiteral("the new file did not read back with the description"));
}

// Unchanged text leaves the file alone. Otherwise the whole source is copied into a new file, its
// directory is rewritten there, and the new file is checked for unchanged strips and for the text
// before it takes the old one's place.
bool WriteTiff(const QString& path, int source, qint64 size, const QByteArray& text, QString* error) {
    using namespace TImageCaptions;
    QString why;
    TTiffPages pages;
    if (!ReadTiffPages(source, pages, &why)) return Refuse(error, ImageCodecs::DamagedText(path, why));
    if (pages.description == text) return true;
    TSafeReplace out(path);
    // The copy spans the source from byte 0 to size, so every page and strip is carried over byte
    // for byte.
    if (!out.Open(error) || !out.CopyFrom(source, 0, size, error)) return false;
    std::vector<TTiffPages::TRange> written;
    if (!SetTiffDescription(out.Handle(), text, written, &why) ||
        !SameTiffPicture(pages, out.Handle(), written, &why))
        return Refuse(error, CannotSave(path, why));
    // The description is read back the way the caption bar reads it, from the directory only.
    struct stat st {};
    ::fstat(out.Handle(), &st);
    // A shared read-only mapping of the new file gives the reader the bytes written through the
    // descriptor, without copying them into memory.
    void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, out.Handle(), 0);
    if (map == MAP_FAILED) return Refuse(error, CannotSave(path, SystemReason(errno)));
    // fromRawData does not copy, so the array is built inside the call and never outlives the
    // mapping removed below.
    const bool back =
        ReadsBack(TCaptionKind::Tiff,
                  QByteArray::fromRawData(static_cast<const char*>(map), qsizetype(st.st_size)), text, &why);
    ::munmap(map, size_t(st.st_size));
    if (!back) return Refuse(error, CannotSave(path, why));
    return out.Commit(error);
}

} // namespace

// Runs of line breaks become one space and NULs are removed. The text is trimmed and encoded as
// UTF-8, then cut to 255 bytes for TGA or 2000 for the others.
QByteArray TImageCaptions::CleanCaption(const QString& text, TCaptionKind kind) {
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QString clean = text;
    clean.replace(lineBreaks, QStringLiteral(" "));
    clean.remove(QChar(0));
    QByteArray utf8 = clean.trimmed().toUtf8();
    const qsizetype limit = kind == TCaptionKind::Tga ? 255 : 2000;
    if (utf8.size() > limit) {
        qsizetype cut = limit;
        // Back to the first byte of the character that does not fit whole.
        while (cut > 0 && (uchar(utf8[cut]) & 0xC0) == 0x80) --cut;
        // Trimmed again, because the cut can leave a space at the end.
        utf8 = QString::fromUtf8(utf8.left(cut)).trimmed().toUtf8();
    }
    return utf8;
}

bool TImageCaptions::SetGifComment(const QByteArray& gif, const QByteArray& text, QByteArray& out,
                                   QString* why) {
    TGifLayout layout;
    if (!ParseGif(gif, layout, why)) return false;
    QByteArray comment;
    if (!text.isEmpty()) {
        comment = QByteArray("\x21\xFE", 2);
        // Sub-blocks hold at most 255 bytes. For example, 600 bytes of text become 255, 255 and
        // 90, then the zero terminator.
        for (qsizetype at = 0; at < text.size(); at += 255) {
            const qsizetype n = std::min<qsizetype>(255, text.size() - at);
            comment += char(n);
            comment.append(text.constData() + at, n);
        }
        comment += '\0';
    }
    out.clear();
    out.reserve(gif.size() + comment.size());
    // Extensions came with GIF89a.
    out += comment.isEmpty() ? gif.left(6) : QByteArray("GIF89a");
    // The screen descriptor and global colour table are copied unchanged.
    out.append(gif.constData() + 6, layout.screenEnd - 6);
    bool placed = comment.isEmpty();
    for (const TGifBlock& b : layout.blocks) {
        // Every old comment is dropped; at most one new comment is written.
        if (b.comment) continue;
        if (!placed && b.controlOrImage) {
            out += comment;
            placed = true;
        }
        out.append(gif.constData() + b.offset, b.size);
    }
    // With no control or image block, the comment goes just before the trailer.
    if (!placed) out += comment;
    out.append(gif.constData() + layout.trailer, gif.size() - layout.trailer);
    return true;
}

bool TImageCaptions::SetPnmComment(const QByteArray& pnm, const QByteArray& text, QByteArray& out,
                                   QString* why) {
    TPnmLayout layout;
    if (!ParsePnm(pnm, layout, why)) return false;
    // The header is rebuilt in one fixed form: each old comment and all old spacing are dropped,
    // and the raster is copied as it was.
    out = QByteArray("P") + layout.kind + '\n';
    if (!text.isEmpty()) out += "# " + text + '\n';
    out += QByteArray::number(layout.width) + ' ' + QByteArray::number(layout.height) + '\n';
    // maxValue is 0 for bitmaps, so they get no third line.
    if (layout.maxValue > 0) out += QByteArray::number(layout.maxValue) + '\n';
    out.append(pnm.constData() + layout.raster, pnm.size() - layout.raster);
    return true;
}

bool TImageCaptions::SetTgaId(const QByteArray& tga, const QByteArray& text, QByteArray& out, QString* why) {
    TTgaLayout layout;
    if (!ParseTga(tga, layout, why)) return false;
    if (text.size() > 255) return Refuse(why, QStringLiteral("the image id holds at most 255 bytes"));
    // Old id length is idEnd - 18. For example, replacing a 10-byte id with 25 bytes gives a shift
    // of 15.
    const qsizetype shift = text.size() - (layout.idEnd - 18);
    // Byte 0 takes the new length, and bytes 1–17 are kept.
    out = char(text.size()) + tga.mid(1, 17) + text + tga.mid(layout.idEnd);
    if (layout.footer) {
        // Every block behind the id moves by the change in its size; so do the offsets that point at them,
        // wherever they are stored (the footer stays at the end).
        const qsizetype footerAt = tga.size() - kTgaFooter;
        for (const TTgaBlock& b : layout.blocks) {
            // Offsets stored in the footer keep their distance from the end of the file. Those
            // stored inside the extension area or the developer directory move with their block by
            // shift.
            const qsizetype at =
                b.offsetAt >= footerAt ? b.offsetAt - tga.size() + out.size() : b.offsetAt + shift;
            PutLe32(out, at, uint32_t(b.offset + shift));
            if (b.tag == 3) // the rows the scan-line table points at move too
                for (qsizetype row = b.offset + shift; row < b.offset + shift + b.length; row += 4)
                    if (const uint32_t v = Le32At(out, row)) PutLe32(out, row, uint32_t(v + shift));
        }
    }
    return true;
}

// Compares everything except the version bytes, which SetGifComment may change, and the comment
// blocks.
bool TImageCaptions::SameGifPicture(const QByteArray& before, const QByteArray& after, QString* why) {
    TGifLayout a, b;
    if (!ParseGif(before, a, why) || !ParseGif(after, b, why)) return false;
    auto pictureBlocks = [](const QByteArray& gif, const TGifLayout& l) {
        std::vector<QByteArrayView> out;
        for (const TGifBlock& block : l.blocks)
            if (!block.comment) out.push_back(QByteArrayView(gif).sliced(block.offset, block.size));
        return out;
    };
    if (QByteArrayView(before).sliced(6, a.screenEnd - 6) !=
            QByteArrayView(after).sliced(6, b.screenEnd - 6) ||
        pictureBlocks(before, a) != pictureBlocks(after, b) ||
        QByteArrayView(before).sliced(a.trailer) != QByteArrayView(after).sliced(b.trailer))
        return Refuse(why, QStringLiteral("the picture data changed"));
    return true;
}

// The header values and the raster bytes must match; comments and spacing may differ.
bool TImageCaptions::SamePnmPicture(const QByteArray& before, const QByteArray& after, QString* why) {
    TPnmLayout a, b;
    if (!ParsePnm(before, a, why) || !ParsePnm(after, b, why)) return false;
    if (a.kind != b.kind || a.width != b.width || a.height != b.height || a.maxValue != b.maxValue ||
        QByteArrayView(before).sliced(a.raster) != QByteArrayView(after).sliced(b.raster))
        return Refuse(why, QStringLiteral("the picture data changed"));
    return true;
}

// Header bytes 1–17, which exclude the id length, must match. So must the colour map and pixels,
// and each block once the offsets inside it are taken out of the comparison.
bool TImageCaptions::SameTgaPicture(const QByteArray& before, const QByteArray& after, QString* why) {
    TTgaLayout a, b;
    if (!ParseTga(before, a, why) || !ParseTga(after, b, why)) return false;
    const QString changed = QStringLiteral("the picture data changed");
    if (QByteArrayView(before).sliced(1, 17) != QByteArrayView(after).sliced(1, 17) ||
        QByteArrayView(before).sliced(a.idEnd, a.dataEnd - a.idEnd) !=
            QByteArrayView(after).sliced(b.idEnd, b.dataEnd - b.idEnd) ||
        a.footer != b.footer || a.blocks.size() != b.blocks.size())
        return Refuse(why, changed);
    for (size_t i = 0; i < a.blocks.size(); ++i) {
        const TTgaBlock& x = a.blocks[i];
        const TTgaBlock& y = b.blocks[i];
        if (x.tag != y.tag || x.length != y.length) return Refuse(why, changed);
        QByteArray bx = before.mid(x.offset, x.length), by = after.mid(y.offset, y.length);
        // The offsets the extension area and the developer directory hold differ by the shift.
        auto clearOffset = [&](qsizetype at) {
            bx.replace(at, 4, QByteArray(4, '\0'));
            by.replace(at, 4, QByteArray(4, '\0'));
        };
        if (x.tag == 0)
            for (qsizetype at : kExtensionOffsets) clearOffset(at);
        if (x.tag == 4)
            for (qsizetype at = 4; at + 4 <= x.length; at += 10) clearOffset(at);
        if (x.tag == 3) // rows, as offsets into the pixels
            for (qsizetype at = 0; at + 4 <= x.length; at += 4) {
                const uint32_t rx = Le32At(bx, at), ry = Le32At(by, at);
                // Rows become positions within the pixels, plus one, so that 0 keeps meaning none.
                // For example, row 40 with pixelStart 40 and row 55 with pixelStart 55 both become
                // 1.
                PutLe32(bx, at, rx ? uint32_t(rx - a.pixelStart + 1) : 0);
                PutLe32(by, at, ry ? uint32_t(ry - b.pixelStart + 1) : 0);
            }
        if (bx != by) return Refuse(why, changed);
    }
    return true;
}

// Picks the kind from the path and cleans the text. It checks that the file is a regular, writable
// file whose content matches the kind. TIFF then goes to WriteTiff; the other kinds are rewritten
// in memory, checked, written to a new file and committed.
bool TImageCaptions::WriteFileCaption(const QString& path, const QString& text, QString* error) {
    const TCaptionKind kind = CaptionKindOf(path);
    if (kind == TCaptionKind::None)
        return Refuse(error, CannotSave(path, QStringLiteral("files of this type hold no description")));
    const QByteArray value = CleanCaption(text, kind);
    TFd source;
    source.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (source.fd < 0) return Refuse(error, CannotSave(path, SystemReason(errno)));
    struct stat st {};
    if (::fstat(source.fd, &st) != 0) return Refuse(error, CannotSave(path, SystemReason(errno)));
    // Anything but a regular file is refused with the EISDIR message.
    if (!S_ISREG(st.st_mode)) return Refuse(error, CannotSave(path, SystemReason(EISDIR)));
    // A read-only file stays as it is, even in a folder where it could be replaced.
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return Refuse(error, CannotSave(path, SystemReason(errno)));

    QByteArray head(64, '\0');
    const ssize_t headSize = ::pread(source.fd, head.data(), size_t(head.size()), 0);
    head.truncate(std::max<ssize_t>(headSize, 0));
    const TIOFileType content = TImageIO::FileTypeFromContent(head);
    // For TGA, where nothing is tested for at the start of the file, the path is accepted only
    // when the content sniffing recognises no type.
    if (kind == TCaptionKind::Tga ? content != ioUnknown : content != CaptionFileType(kind))
        return Refuse(error,
                      ImageCodecs::DamagedText(
                          path, QStringLiteral("it does not hold a %1 picture").arg(FormatName(kind))));
    if (kind == TCaptionKind::Tiff) return WriteTiff(path, source.fd, st.st_size, value, error);

    QByteArray before, after;
    if (!ReadWhole(source.fd, st.st_size, before)) return Refuse(error, CannotSave(path, SystemReason(EIO)));
    QString why;
    bool ok = false;
    // Defaults to the JPEG comparison, which the Iptc case keeps.
    auto same = SameJpegPicture;
    switch (kind) {
    case TCaptionKind::Iptc:
        ok = SetJpegCaption(before, value, after, &why);
        break;
    case TCaptionKind::Gif:
        ok = SetGifComment(before, value, after, &why);
        same = SameGifPicture;
        break;
    case TCaptionKind::Pnm:
        ok = SetPnmComment(before, value, after, &why);
        same = SamePnmPicture;
        break;
    case TCaptionKind::Tga:
        ok = SetTgaId(before, value, after, &why);
        same = SameTgaPicture;
        break;
    case TCaptionKind::Tiff:
    case TCaptionKind::None:
        break;
    }
    if (!ok) return Refuse(error, ImageCodecs::DamagedText(path, why));
    // An unchanged result leaves the file untouched.
    if (after == before) return true;
    // The rewrite must read back with the text and keep the old picture before any file is
    // created.
    if (!ReadsBack(kind, after, value, &why) || !same(before, after, &why))
        return Refuse(error, CannotSave(path, why));
    TSafeReplace out(path);
    // The new file holds the complete rewritten bytes before the content check below.
    if (!out.Open(error) || !out.Write(after, error)) return false;
    // What lies on disk is what was checked, before it takes the old file's place.
    if (!HoldsExactly(out.Handle(), after))
        return Refuse(error, CannotSave(path, QStringLiteral("the new file did not read back as written")));
    return out.Commit(error);
}
