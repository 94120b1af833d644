// The JPEG description: the IPTC caption inside the Photoshop resources of APP13, set through exiv2's IPTC
// codec on a copy of the segments, never by decoding the picture.
#include "platform/image/CaptionWriters.h"
#include "platform/image/Exiv2Headers.h"
#include "platform/image/ImageCodecs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>

namespace {

using ImageCodecs::Be16;
using ImageCodecs::Be32;
using ImageCodecs::Bytes;

QByteArray Be16Bytes(unsigned v) {
    const char b[2] = {char(v >> 8), char(v & 0xFF)};
    return QByteArray(b, 2);
}

bool Refuse(QString* why, const QString& text) {
    if (why) *why = text;
    return false;
}

constexpr char kPhotoshopId[] = "Photoshop 3.0"; // with its NUL: 14 bytes
constexpr qsizetype kPhotoshopIdSize = sizeof kPhotoshopId;
// A segment holds at most 65533 bytes after its length field.
constexpr qsizetype kMaxSegmentData = 65533;

struct TSegment {
    uint8_t marker;
    qsizetype offset; // of its 0xFF
    qsizetype size;   // marker, length field and data
    bool photoshop;
};

// The marker segments before the first scan; scan is where the start-of-scan marker stands.
struct TJpegLayout {
    std::vector<TSegment> segments;
    qsizetype scan = 0;
};

bool ParseJpeg(const QByteArray& jpeg, TJpegLayout& layout, QString* why) {
    const uint8_t* d = Bytes(jpeg);
    const qsizetype size = jpeg.size();
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8) return Refuse(why, QStringLiteral("it is not a JPEG file"));
    qsizetype pos = 2;
    while (true) {
        if (pos + 2 > size) return Refuse(why, QStringLiteral("the file ends before the picture data"));
        if (d[pos] != 0xFF) return Refuse(why, QStringLiteral("a marker is missing at byte %1").arg(pos));
        const uint8_t marker = d[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9)
            return Refuse(why, QStringLiteral("an image marker stands before the picture data"));
        if (marker == 0xDA) {
            layout.scan = pos;
            return true;
        }
        if (pos + 4 > size) return Refuse(why, QStringLiteral("the file ends inside a block"));
        const qsizetype length = Be16(d + pos + 2);
        if (length < 2 || length > size - pos - 2)
            return Refuse(why, QStringLiteral("the block at byte %1 runs past the end of the file").arg(pos));
        const bool photoshop = marker == 0xED && length - 2 >= kPhotoshopIdSize &&
                               std::memcmp(d + pos + 4, kPhotoshopId, kPhotoshopIdSize) == 0;
        layout.segments.push_back({marker, pos, 2 + length, photoshop});
        pos += 2 + length;
    }
}

// The Photoshop resources of all Photoshop APP13 segments, joined in order.
QByteArray JoinedResources(const QByteArray& jpeg, const TJpegLayout& layout) {
    QByteArray resources;
    for (const TSegment& s : layout.segments)
        if (s.photoshop)
            resources.append(jpeg.constData() + s.offset + 4 + kPhotoshopIdSize,
                             s.size - 4 - kPhotoshopIdSize);
    return resources;
}

struct TResource {
    unsigned id;
    QByteArray head; // signature, id and name
    QByteArray data;
};

bool AllZero(const uint8_t* p, qsizetype n) {
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// Every resource block, each with a known signature, lying inside the data; only zero padding may follow.
// used gets the size the blocks take without that padding.
bool ParseResources(const QByteArray& res, std::vector<TResource>& out, qsizetype& used, QString* why) {
    const uint8_t* d = Bytes(res);
    const qsizetype size = res.size();
    const QString corrupt = QStringLiteral("its Photoshop resource block is corrupt");
    qsizetype pos = 0;
    while (pos < size) {
        if (size - pos < 12) {
            if (AllZero(d + pos, size - pos)) break;
            return Refuse(why, corrupt);
        }
        static const char* const kSignatures[] = {"8BIM", "AgHg", "DCSR", "PHUT"};
        if (std::none_of(std::begin(kSignatures), std::end(kSignatures),
                         [&](const char* s) { return std::memcmp(d + pos, s, 4) == 0; }))
            return Refuse(why, corrupt);
        qsizetype p = pos + 6;
        const qsizetype nameLength = d[p];
        p += 1 + nameLength + ((1 + nameLength) % 2); // the name is padded to an even length
        if (p + 4 > size) return Refuse(why, corrupt);
        const qsizetype length = Be32(d + p);
        p += 4;
        if (length > size - p) return Refuse(why, corrupt);
        out.push_back({Be16(d + pos + 4), res.mid(pos, p - 4 - pos), res.mid(p, length)});
        // Data of odd length is padded; a missing pad byte at the very end is accepted.
        pos = std::min(size, p + length + (length % 2));
        used = pos;
    }
    return true;
}

// The resources other than the IPTC block, as they are stored.
std::vector<std::pair<QByteArray, QByteArray>> OtherResources(const std::vector<TResource>& blocks) {
    std::vector<std::pair<QByteArray, QByteArray>> out;
    for (const TResource& r : blocks)
        if (r.id != 0x0404) out.emplace_back(r.head, r.data);
    return out;
}

struct TDataset {
    int record, dataset;
    QByteArray value;
    bool operator==(const TDataset&) const = default;
    bool operator<(const TDataset& o) const {
        return std::tie(record, dataset, value) < std::tie(o.record, o.dataset, o.value);
    }
};

// The IPTC datasets of a block; only zero padding may follow the last.
bool ParseIptc(const QByteArray& iptc, std::vector<TDataset>& out, QString* why) {
    const uint8_t* d = Bytes(iptc);
    const qsizetype size = iptc.size();
    const QString corrupt = QStringLiteral("its IPTC block is corrupt");
    qsizetype pos = 0;
    while (pos < size) {
        if (d[pos] != 0x1C) {
            if (AllZero(d + pos, size - pos)) break;
            return Refuse(why, corrupt);
        }
        if (size - pos < 5) return Refuse(why, corrupt);
        qsizetype length = Be16(d + pos + 3);
        qsizetype p = pos + 5;
        if (length & 0x8000) { // the next (length & 0x7FFF) bytes hold the size
            const qsizetype lengthBytes = length & 0x7FFF;
            if (lengthBytes > 4 || lengthBytes > size - p) return Refuse(why, corrupt);
            length = 0;
            for (qsizetype i = 0; i < lengthBytes; ++i) length = length << 8 | d[p + i];
            p += lengthBytes;
        }
        if (length > size - p) return Refuse(why, corrupt);
        out.push_back({d[pos + 1], d[pos + 2], iptc.mid(p, length)});
        pos = p + length;
    }
    return true;
}

// The resources and, parsed, the one IPTC block among them.
struct TMetadata {
    QByteArray resources;
    std::vector<TResource> blocks;
    QByteArray iptc;
    std::vector<TDataset> datasets;
};

bool ParseMetadata(const QByteArray& resources, TMetadata& m, QString* why) {
    m.resources = resources;
    qsizetype used = 0;
    if (!ParseResources(m.resources, m.blocks, used, why)) return false;
    // Padding after the last block is not passed on: exiv2 gives up on the whole block when it meets it.
    m.resources.truncate(used);
    const auto iptcBlocks =
        std::count_if(m.blocks.begin(), m.blocks.end(), [](const TResource& r) { return r.id == 0x0404; });
    if (iptcBlocks > 1) return Refuse(why, QStringLiteral("it holds more than one IPTC block"));
    for (const TResource& r : m.blocks)
        if (r.id == 0x0404) m.iptc = r.data;
    return ParseIptc(m.iptc, m.datasets, why);
}

bool ParseMetadata(const QByteArray& jpeg, const TJpegLayout& layout, TMetadata& m, QString* why) {
    return ParseMetadata(JoinedResources(jpeg, layout), m, why);
}

// True when both hold the same resources and IPTC datasets besides the caption and the character set (the
// codec may write the datasets in another order).
bool SameBesidesCaption(const TMetadata& a, const TMetadata& b, QString* why) {
    auto datasets = [](const TMetadata& m) {
        std::vector<TDataset> out;
        for (const TDataset& d : m.datasets)
            if (!(d.record == 2 && d.dataset == 120) && !(d.record == 1 && d.dataset == 90)) out.push_back(d);
        std::sort(out.begin(), out.end());
        return out;
    };
    if (OtherResources(a.blocks) != OtherResources(b.blocks))
        return Refuse(why, QStringLiteral("a Photoshop resource changed"));
    if (datasets(a) != datasets(b)) return Refuse(why, QStringLiteral("an IPTC dataset changed"));
    return true;
}

bool IsAscii(const QByteArray& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
}

// The resources with the caption set (or removed), through exiv2's IPTC codec.
bool NewResources(const TMetadata& m, const QByteArray& text, QByteArray& out, QString* why) {
    PrepareExiv2();
    try {
        Exiv2::IptcData iptc;
        if (!m.iptc.isEmpty() &&
            Exiv2::IptcParser::decode(iptc, reinterpret_cast<const Exiv2::byte*>(m.iptc.constData()),
                                      uint32_t(m.iptc.size())) != 0)
            return Refuse(why, QStringLiteral("its IPTC block is corrupt"));
        const Exiv2::IptcKey captionKey("Iptc.Application2.Caption");
        if (text.isEmpty()) {
            for (auto it = iptc.findKey(captionKey); it != iptc.end(); it = iptc.findKey(captionKey))
                iptc.erase(it);
        } else {
            const std::string value(text.constData(), size_t(text.size()));
            auto it = iptc.findKey(captionKey);
            if (it != iptc.end()) {
                it->setValue(value);
            } else {
                Exiv2::Iptcdatum caption(captionKey);
                caption.setValue(value);
                iptc.add(caption);
            }
            if (!IsAscii(text)) {
                // Readers take the text as UTF-8 only when the envelope says so (ESC % G).
                const Exiv2::IptcKey charsetKey("Iptc.Envelope.CharacterSet");
                const std::string utf8("\x1B%G");
                auto cs = iptc.findKey(charsetKey);
                if (cs != iptc.end()) {
                    cs->setValue(utf8);
                } else {
                    Exiv2::Iptcdatum charset(charsetKey);
                    charset.setValue(utf8);
                    iptc.add(charset);
                }
            }
        }
        const auto buffer = Exiv2::Photoshop::setIptcIrb(
            reinterpret_cast<const Exiv2::byte*>(m.resources.constData()), long(m.resources.size()), iptc);
        out = QByteArray(reinterpret_cast<const char*>(buffer.pData_), qsizetype(buffer.size_));
        // Whatever exiv2 could not carry over is refused here rather than lost.
        TMetadata written;
        QString lost;
        if (!ParseMetadata(out, written, &lost) || !SameBesidesCaption(m, written, &lost))
            return Refuse(why,
                          QStringLiteral("its metadata cannot be written again unchanged (%1)").arg(lost));
        return true;
    } catch (const Exiv2::AnyError& e) {
        return Refuse(
            why, QStringLiteral("its IPTC data cannot be written (%1)").arg(QString::fromUtf8(e.what())));
    } catch (const std::exception& e) {
        return Refuse(
            why, QStringLiteral("its IPTC data cannot be written (%1)").arg(QString::fromUtf8(e.what())));
    }
}

// The resources as APP13 segments, each within the size a segment can have.
QByteArray PhotoshopSegments(const QByteArray& resources) {
    QByteArray out;
    constexpr qsizetype chunk = kMaxSegmentData - kPhotoshopIdSize;
    for (qsizetype at = 0; at < resources.size(); at += chunk) {
        const qsizetype n = std::min(chunk, resources.size() - at);
        out += QByteArray("\xFF\xED", 2) + Be16Bytes(unsigned(2 + kPhotoshopIdSize + n));
        out.append(kPhotoshopId, kPhotoshopIdSize);
        out.append(resources.constData() + at, n);
    }
    return out;
}

} // namespace

bool TImageCaptions::SetJpegCaption(const QByteArray& jpeg, const QByteArray& text, QByteArray& out,
                                    QString* why) {
    TJpegLayout layout;
    TMetadata metadata;
    if (!ParseJpeg(jpeg, layout, why) || !ParseMetadata(jpeg, layout, metadata, why)) return false;
    QByteArray resources;
    if (!NewResources(metadata, text, resources, why)) return false;
    const QByteArray segments = PhotoshopSegments(resources);

    // The new segments go where the first Photoshop segment was, else after the application segments that
    // follow the start of the file.
    qsizetype insertAt = 2;
    bool found = false;
    for (const TSegment& s : layout.segments)
        if (s.photoshop) {
            insertAt = s.offset;
            found = true;
            break;
        }
    if (!found)
        for (const TSegment& s : layout.segments) {
            if (s.marker < 0xE0 || s.marker > 0xEF) break;
            insertAt = s.offset + s.size;
        }

    out.clear();
    out.reserve(jpeg.size() + segments.size());
    qsizetype cursor = 0;
    auto copyTo = [&](qsizetype end) {
        out.append(jpeg.constData() + cursor, end - cursor);
        cursor = end;
    };
    bool inserted = false;
    for (const TSegment& s : layout.segments) {
        if (!inserted && s.offset >= insertAt) {
            copyTo(insertAt);
            out += segments;
            inserted = true;
        }
        if (s.photoshop) {
            copyTo(s.offset);
            cursor = s.offset + s.size;
        }
    }
    if (!inserted) {
        copyTo(insertAt);
        out += segments;
    }
    copyTo(jpeg.size());
    return true;
}

bool TImageCaptions::SameJpegPicture(const QByteArray& before, const QByteArray& after, QString* why) {
    TJpegLayout a, b;
    TMetadata ma, mb;
    if (!ParseJpeg(before, a, why) || !ParseMetadata(before, a, ma, why)) return false;
    if (!ParseJpeg(after, b, why) || !ParseMetadata(after, b, mb, why)) return false;
    if (QByteArrayView(before).sliced(a.scan) != QByteArrayView(after).sliced(b.scan))
        return Refuse(why, QStringLiteral("the picture data changed"));
    auto others = [](const QByteArray& jpeg, const TJpegLayout& l) {
        std::vector<QByteArray> out;
        for (const TSegment& s : l.segments)
            if (!s.photoshop) out.push_back(jpeg.mid(s.offset, s.size));
        return out;
    };
    if (others(before, a) != others(after, b)) return Refuse(why, QStringLiteral("a metadata block changed"));
    return SameBesidesCaption(ma, mb, why);
}
