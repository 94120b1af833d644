// HEIF and HEIC through libheif: the primary picture, or a thumbnail of it when that is large enough for what
// the caller needs. libheif turns and mirrors the picture by the file's own transform boxes; the Exif
// orientation is reported only for files that have no such box, so a picture is never turned twice.
#include "platform/image/ImageCodecs.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include <libheif/heif.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

using namespace ImageCodecs;

namespace {

struct THeifDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(const heif_image_handle* h) const { heif_image_handle_release(h); }
    void operator()(const heif_image* i) const { heif_image_release(i); }
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
template <typename T> using THeifPtr = std::unique_ptr<T, THeifDeleter>;

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// One box of an ISO media file: its type and its body.
struct TBox {
    char type[4];
    const uint8_t* body;
    size_t size;
};

// Reads the box at p and moves p past it; false at the end or at a box that does not fit.
bool NextBox(const uint8_t*& p, const uint8_t* end, TBox& box) {
    if (end - p < 8) return false;
    uint64_t size = Be32(p);
    size_t head = 8;
    if (size == 1) {
        if (end - p < 16) return false;
        size = uint64_t(Be32(p + 8)) << 32 | Be32(p + 12);
        head = 16;
    } else if (size == 0) {
        size = uint64_t(end - p);
    }
    if (size < head || size > uint64_t(end - p)) return false;
    std::memcpy(box.type, p + 4, 4);
    box.body = p + head;
    box.size = size_t(size) - head;
    p += size;
    return true;
}

bool IsType(const TBox& box, const char* type) {
    return std::memcmp(box.type, type, 4) == 0;
}

bool HasTopLevelBox(const QByteArray& data, const char* type) {
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
    const uint8_t* end = p + data.size();
    TBox box;
    while (NextBox(p, end, box))
        if (IsType(box, type)) return true;
    return false;
}

// True when the primary item has a rotation or mirror property, which libheif applies on decoding.
bool PrimaryHasTransform(const QByteArray& data) {
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
    const uint8_t* end = p + data.size();
    TBox box;
    while (NextBox(p, end, box))
        if (IsType(box, "meta")) break;
    if (!IsType(box, "meta") || box.size < 4) return false;
    const uint8_t* q = box.body + 4; // version and flags
    const uint8_t* metaEnd = box.body + box.size;
    uint32_t primary = 0;
    std::vector<TBox> properties;
    const uint8_t* ipma = nullptr;
    size_t ipmaSize = 0;
    while (NextBox(q, metaEnd, box)) {
        if (IsType(box, "pitm") && box.size >= 6) {
            primary = box.body[0] == 0 ? uint32_t(box.body[4]) << 8 | box.body[5]
                                       : (box.size >= 8 ? Be32(box.body + 4) : 0);
        } else if (IsType(box, "iprp")) {
            const uint8_t* r = box.body;
            const uint8_t* iprpEnd = box.body + box.size;
            TBox child;
            while (NextBox(r, iprpEnd, child)) {
                if (IsType(child, "ipco")) {
                    const uint8_t* s = child.body;
                    TBox property;
                    while (NextBox(s, child.body + child.size, property)) properties.push_back(property);
                } else if (IsType(child, "ipma")) {
                    ipma = child.body;
                    ipmaSize = child.size;
                }
            }
        }
    }
    if (!ipma || ipmaSize < 8) return false;
    const int version = ipma[0];
    const bool wideIndex = (ipma[3] & 1) != 0;
    const uint8_t* r = ipma + 8;
    const uint8_t* ipmaEnd = ipma + ipmaSize;
    for (uint32_t entries = Be32(ipma + 4); entries > 0; --entries) {
        const size_t idBytes = version < 1 ? 2 : 4;
        if (size_t(ipmaEnd - r) < idBytes + 1) return false;
        const uint32_t item = idBytes == 2 ? uint32_t(r[0]) << 8 | r[1] : Be32(r);
        r += idBytes;
        const int count = *r++;
        for (int i = 0; i < count; ++i) {
            size_t index;
            if (wideIndex) {
                if (ipmaEnd - r < 2) return false;
                index = (size_t(r[0]) << 8 | r[1]) & 0x7fff;
                r += 2;
            } else {
                if (ipmaEnd - r < 1) return false;
                index = *r++ & 0x7f;
            }
            if (item == primary && index >= 1 && index <= properties.size() &&
                (IsType(properties[index - 1], "irot") || IsType(properties[index - 1], "imir")))
                return true;
        }
    }
    return false;
}

// ---- What libheif will decode: the sizes its pictures really have ----

// A few bits at a time from the payload of a NAL unit (its emulation prevention bytes taken out).
class TBitReader {
public:
    explicit TBitReader(std::vector<uint8_t> bytes) : fBytes(std::move(bytes)) {}
    uint32_t Bits(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (fPos >= fBytes.size() * 8) {
                fOk = false;
                return 0;
            }
            v = v << 1 | ((fBytes[fPos / 8] >> (7 - fPos % 8)) & 1);
            ++fPos;
        }
        return v;
    }
    void Skip(size_t n) { fPos += n; }
    // Exp-Golomb code.
    uint32_t Ue() {
        int zeros = 0;
        while (Bits(1) == 0 && fOk)
            if (++zeros > 31) fOk = false;
        if (!fOk) return 0;
        return ((uint32_t(1) << zeros) - 1) + Bits(zeros);
    }
    bool Ok() const { return fOk && fPos <= fBytes.size() * 8; }

private:
    std::vector<uint8_t> fBytes;
    size_t fPos = 0;
    bool fOk = true;
};

// The picture size an HEVC configuration's sequence parameter set declares (what the decoder allocates),
// or an empty size.
QSize HevcCodedSize(const TBox& hvcC) {
    const uint8_t* p = hvcC.body;
    const uint8_t* end = hvcC.body + hvcC.size;
    if (hvcC.size < 23) return {};
    int arrays = p[22];
    p += 23;
    while (arrays-- > 0 && end - p >= 3) {
        const int type = p[0] & 0x3f;
        int nalus = p[1] << 8 | p[2];
        p += 3;
        while (nalus-- > 0 && end - p >= 2) {
            const size_t length = size_t(p[0] << 8 | p[1]);
            p += 2;
            if (size_t(end - p) < length) return {};
            if (type == 33 && length > 2) {
                std::vector<uint8_t> rbsp;
                for (size_t i = 2; i < length; ++i) {
                    if (i >= 4 && p[i] == 3 && p[i - 1] == 0 && p[i - 2] == 0) continue;
                    rbsp.push_back(p[i]);
                }
                TBitReader bits(std::move(rbsp));
                bits.Bits(4); // video parameter set
                const int subLayers = int(bits.Bits(3));
                bits.Bits(1);
                bits.Skip(96); // general profile, tier and level
                bool profile[8] = {}, level[8] = {};
                for (int i = 0; i < subLayers; ++i) {
                    profile[i] = bits.Bits(1) != 0;
                    level[i] = bits.Bits(1) != 0;
                }
                if (subLayers > 0) bits.Skip(size_t(8 - subLayers) * 2);
                for (int i = 0; i < subLayers; ++i) bits.Skip((profile[i] ? 88 : 0) + (level[i] ? 8 : 0));
                bits.Ue(); // sequence parameter set
                if (bits.Ue() == 3) bits.Bits(1);
                const uint32_t w = bits.Ue(), h = bits.Ue();
                if (!bits.Ok() || w == 0 || h == 0 || w > 1u << 24 || h > 1u << 24) return {};
                return QSize(int(w), int(h));
            }
            p += length;
        }
    }
    return {};
}

// The items of the meta box, as far as the pictures libheif decodes for one of them need.
struct THeifItem {
    char type[4] = {};
    std::vector<const TBox*> properties;
    std::vector<uint32_t> inputs;    // "dimg": the tiles of a grid, the layers of an overlay
    std::vector<uint32_t> auxiliary; // items whose "auxl" names this one (its alpha plane)
    int method = 0;                  // where the data lie: 0 the file, 1 the "idat" box
    uint64_t offset = 0, length = 0; // the first extent
};

class THeifItems {
public:
    explicit THeifItems(const QByteArray& data) : fData(data) { Parse(); }
    // The pixels libheif holds at once while it decodes item (the picture it makes, the tiles or layers it
    // decodes on up to `threads` threads, the alpha plane) and the longest side among them, or 0 when the
    // file's items cannot be followed.
    struct TDecode {
        qint64 pixels = 0;
        qint64 side = 0;
        qint64 largestW = 0, largestH = 0; // the largest of them
        // A picture its data cannot make: a grid whose own tiles do not cover its canvas (too few, or a few
        // named again and again), or a coded picture far larger than its bytes can hold. libheif would make
        // the whole picture (and decode every tile named) out of a few bytes of a file.
        bool implausible = false;
    };
    TDecode Decode(uint32_t item, int threads) const { return DecodeOf(item, threads, 0); }

private:
    void Parse();
    TDecode DecodeOf(uint32_t id, int threads, int depth) const;
    QByteArray ItemData(const THeifItem& item, size_t bytes) const;

    static constexpr int kMaxVisits = 4096;
    const QByteArray& fData;
    mutable int fVisits = 0;
    std::vector<TBox> fProperties;
    std::map<uint32_t, THeifItem> fItems;
    TBox fIdat{};
    bool fHasIdat = false;
};

uint64_t ReadBe(const uint8_t*& p, const uint8_t* end, int bytes, bool& ok) {
    if (bytes < 0 || end - p < bytes) {
        ok = false;
        return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | *p++;
    return v;
}

void THeifItems::Parse() {
    const auto* p = reinterpret_cast<const uint8_t*>(fData.constData());
    const uint8_t* end = p + fData.size();
    TBox meta{};
    while (NextBox(p, end, meta))
        if (IsType(meta, "meta")) break;
    if (!IsType(meta, "meta") || meta.size < 4) return;
    const uint8_t* q = meta.body + 4;
    const uint8_t* metaEnd = meta.body + meta.size;
    TBox box;
    std::vector<TBox> ipma;
    while (NextBox(q, metaEnd, box)) {
        bool ok = true;
        const uint8_t* r = box.body;
        const uint8_t* boxEnd = box.body + box.size;
        if (IsType(box, "iinf") && box.size >= 6) {
            const int version = r[0];
            r += 4;
            ReadBe(r, boxEnd, version == 0 ? 2 : 4, ok);
            TBox infe;
            while (ok && NextBox(r, boxEnd, infe)) {
                if (!IsType(infe, "infe") || infe.size < 4 || infe.body[0] < 2) continue;
                const uint8_t* e = infe.body + 4;
                const uint8_t* eEnd = infe.body + infe.size;
                const uint32_t id = uint32_t(ReadBe(e, eEnd, infe.body[0] == 2 ? 2 : 4, ok));
                ReadBe(e, eEnd, 2, ok);
                if (!ok || eEnd - e < 4) continue;
                std::memcpy(fItems[id].type, e, 4);
            }
        } else if (IsType(box, "iref") && box.size >= 4) {
            const int idBytes = r[0] == 0 ? 2 : 4;
            r += 4;
            TBox reference;
            while (NextBox(r, boxEnd, reference)) {
                const uint8_t* e = reference.body;
                const uint8_t* eEnd = reference.body + reference.size;
                const uint32_t from = uint32_t(ReadBe(e, eEnd, idBytes, ok));
                const int count = int(ReadBe(e, eEnd, 2, ok));
                for (int i = 0; i < count && ok; ++i) {
                    const uint32_t to = uint32_t(ReadBe(e, eEnd, idBytes, ok));
                    if (!ok) break;
                    if (IsType(reference, "dimg")) fItems[from].inputs.push_back(to);
                    if (IsType(reference, "auxl")) fItems[to].auxiliary.push_back(from);
                }
            }
        } else if (IsType(box, "iprp")) {
            TBox child;
            while (NextBox(r, boxEnd, child)) {
                if (IsType(child, "ipco")) {
                    const uint8_t* c = child.body;
                    TBox property;
                    while (NextBox(c, child.body + child.size, property)) fProperties.push_back(property);
                } else if (IsType(child, "ipma")) {
                    ipma.push_back(child);
                }
            }
        } else if (IsType(box, "iloc") && box.size >= 8) {
            const int version = r[0];
            r += 4;
            const int offsetSize = r[0] >> 4, lengthSize = r[0] & 15, baseSize = r[1] >> 4;
            const int indexSize = version >= 1 ? (r[1] & 15) : 0;
            r += 2;
            const uint64_t count = ReadBe(r, boxEnd, version < 2 ? 2 : 4, ok);
            for (uint64_t i = 0; i < count && ok; ++i) {
                const uint32_t id = uint32_t(ReadBe(r, boxEnd, version < 2 ? 2 : 4, ok));
                const int method = version >= 1 ? int(ReadBe(r, boxEnd, 2, ok) & 15) : 0;
                ReadBe(r, boxEnd, 2, ok);
                const uint64_t base = ReadBe(r, boxEnd, baseSize, ok);
                const uint64_t extents = ReadBe(r, boxEnd, 2, ok);
                for (uint64_t k = 0; k < extents && ok; ++k) {
                    ReadBe(r, boxEnd, indexSize, ok);
                    const uint64_t offset = ReadBe(r, boxEnd, offsetSize, ok);
                    const uint64_t length = ReadBe(r, boxEnd, lengthSize, ok);
                    if (ok && k == 0) {
                        THeifItem& item = fItems[id];
                        item.method = method;
                        item.offset = base + offset;
                        item.length = length;
                    }
                }
            }
        } else if (IsType(box, "idat")) {
            fIdat = box;
            fHasIdat = true;
        }
    }
    for (const TBox& associations : ipma) {
        bool ok = true;
        const uint8_t* r = associations.body;
        const uint8_t* boxEnd = associations.body + associations.size;
        if (associations.size < 8) continue;
        const int version = r[0];
        const bool wide = (r[3] & 1) != 0;
        r += 4;
        const uint64_t entries = ReadBe(r, boxEnd, 4, ok);
        for (uint64_t i = 0; i < entries && ok; ++i) {
            const uint32_t id = uint32_t(ReadBe(r, boxEnd, version < 1 ? 2 : 4, ok));
            const int count = int(ReadBe(r, boxEnd, 1, ok));
            for (int k = 0; k < count && ok; ++k) {
                const size_t index = size_t(ReadBe(r, boxEnd, wide ? 2 : 1, ok) & (wide ? 0x7fff : 0x7f));
                if (ok && index >= 1 && index <= fProperties.size())
                    fItems[id].properties.push_back(&fProperties[index - 1]);
            }
        }
    }
}

QByteArray THeifItems::ItemData(const THeifItem& item, size_t bytes) const {
    const uint64_t length = std::min<uint64_t>(item.length ? item.length : bytes, bytes);
    if (item.method == 1) {
        if (!fHasIdat || item.offset > fIdat.size || length > fIdat.size - item.offset) return {};
        return QByteArray(reinterpret_cast<const char*>(fIdat.body + item.offset), qsizetype(length));
    }
    if (item.method != 0 || item.offset > uint64_t(fData.size()) ||
        length > uint64_t(fData.size()) - item.offset)
        return {};
    return fData.mid(qsizetype(item.offset), qsizetype(length));
}

THeifItems::TDecode THeifItems::DecodeOf(uint32_t id, int threads, int depth) const {
    const auto found = fItems.find(id);
    // Items may name each other in many ways: the walk is bounded, and what it has not seen libheif's own
    // limit still covers.
    if (found == fItems.end() || depth > 4 || ++fVisits > kMaxVisits) return {};
    const THeifItem& item = found->second;
    TDecode result;
    auto add = [&](qint64 w, qint64 h) {
        result.pixels += w * h;
        result.side = std::max({result.side, w, h});
        if (w * h > result.largestW * result.largestH) {
            result.largestW = w;
            result.largestH = h;
        }
    };
    const char* type = item.type;
    if (std::memcmp(type, "hvc1", 4) == 0) {
        for (const TBox* property : item.properties)
            if (IsType(*property, "hvcC")) {
                const QSize coded = HevcCodedSize(*property);
                add(coded.width(), coded.height());
                // Even a picture of one flat colour takes a byte of HEVC for far fewer pixels than this.
                constexpr qint64 kHevcPixelsPerByte = qint64(1) << 20;
                const qint64 pixels = qint64(coded.width()) * coded.height();
                const qint64 bytes = item.method == 0 && item.offset < uint64_t(fData.size())
                                         ? qint64(std::min<uint64_t>(item.length ? item.length : UINT64_MAX,
                                                                     fData.size() - item.offset))
                                         : qint64(fData.size());
                if (pixels > kAlwaysPlausiblePixels && pixels / kHevcPixelsPerByte > bytes)
                    result.implausible = true;
            }
    } else if (std::memcmp(type, "grid", 4) == 0 || std::memcmp(type, "iovl", 4) == 0) {
        const bool grid = std::memcmp(type, "grid", 4) == 0;
        const QByteArray descriptor = ItemData(item, 32);
        const auto* d = reinterpret_cast<const uint8_t*>(descriptor.constData());
        const uint8_t* end = d + descriptor.size();
        bool ok = descriptor.size() >= 4;
        uint64_t w = 0, h = 0;
        const int rows = ok ? d[2] + 1 : 0, columns = ok ? d[3] + 1 : 0;
        if (ok) {
            const int sizeBytes = (d[1] & 1) ? 4 : 2;
            d += grid ? 4 : 2 + 8; // version, flags, rows and columns, or fill values
            w = ReadBe(d, end, sizeBytes, ok);
            h = ReadBe(d, end, sizeBytes, ok);
        }
        // The tiles are decoded a few at a time, the layers of an overlay one by one.
        TDecode largest;
        std::vector<uint32_t> distinct = item.inputs;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        qint64 distinctPixels = 0;
        for (uint32_t input : distinct) {
            const TDecode tile = DecodeOf(input, 1, depth + 1);
            distinctPixels += tile.largestW * tile.largestH;
            if (tile.pixels > largest.pixels) largest = tile;
            largest.side = std::max(largest.side, tile.side);
        }
        // A canvas side of 0 is made as large as a tile by libheif, not left empty.
        if (ok) add(std::max(qint64(w), largest.largestW), std::max(qint64(h), largest.largestH));
        // A canvas without width or height is no picture, whatever libheif makes of it. The tiles of a grid,
        // all of one size, cover its canvas (the last ones may reach beyond it); the layers of a huge overlay
        // cover much of it.
        if (ok && grid && (w == 0 || h == 0)) result.implausible = true;
        // Tiles this reading cannot follow cannot be seen to cover a huge canvas either.
        if (ok && grid && (largest.largestW <= 0 || largest.largestH <= 0) &&
            qint64(w) * qint64(h) > kAlwaysPlausiblePixels)
            result.implausible = true;
        if (ok && !grid && qint64(w) * qint64(h) > kAlwaysPlausiblePixels &&
            distinctPixels < qint64(w) * qint64(h) / 2)
            result.implausible = true;
        if (ok && grid && largest.largestW > 0 && largest.largestH > 0) {
            const qint64 canvasW = std::max(qint64(w), largest.largestW),
                         canvasH = std::max(qint64(h), largest.largestH);
            result.implausible =
                result.implausible || canvasW > largest.largestW * columns ||
                canvasH > largest.largestH * rows ||
                (canvasW * canvasH > kAlwaysPlausiblePixels && distinctPixels < canvasW * canvasH / 2);
        }
        result.implausible = result.implausible || largest.implausible;
        const qint64 atOnce = grid ? std::min<qint64>(threads, qint64(item.inputs.size())) : 1;
        result.pixels += largest.pixels * atOnce;
        result.side = std::max(result.side, largest.side);
    } else if (std::memcmp(type, "iden", 4) == 0 && !item.inputs.empty()) {
        result = DecodeOf(item.inputs.front(), threads, depth + 1);
    }
    for (uint32_t alpha : item.auxiliary) {
        const TDecode plane = DecodeOf(alpha, threads, depth + 1);
        result.pixels += plane.pixels;
        result.side = std::max(result.side, plane.side);
    }
    return result;
}

// The Exif orientation stored with the picture; 1 when there is none.
int ExifOrientation(const heif_image_handle* handle) {
    heif_item_id id;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1) return 1;
    const size_t size = heif_image_handle_get_metadata_size(handle, id);
    if (size < 4 || size > (size_t(64) << 20)) return 1;
    std::vector<uint8_t> exif(size);
    if (heif_image_handle_get_metadata(handle, id, exif.data()).code != heif_error_Ok) return 1;
    // The block starts with the offset of the TIFF header; some writers put the JPEG "Exif" marker first.
    size_t at = 4 + size_t(Be32(exif.data()));
    if (at >= size) return 1;
    if (size - at >= 6 && std::memcmp(exif.data() + at, "Exif\0\0", 6) == 0) at += 6;
    return OrientationFromTiff(exif.data() + at, size - at);
}

// The smallest thumbnail of the picture's own proportions that covers what the caller needs, else null.
THeifPtr<const heif_image_handle> ChooseThumbnail(const TSource& src, const heif_image_handle* primary, int w,
                                                  int h, bool transposedToo, heif_item_id& chosen) {
    if (src.box.width() <= 0 && src.box.height() <= 0) return nullptr;
    QSize need = NeededSize(w, h, src.box, src.bound);
    if (transposedToo) need = need.expandedTo(NeededSize(w, h, src.box.transposed(), src.bound));
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
    heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    THeifPtr<const heif_image_handle> best;
    for (heif_item_id id : ids) {
        heif_image_handle* raw = nullptr;
        if (heif_image_handle_get_thumbnail(primary, id, &raw).code != heif_error_Ok) continue;
        THeifPtr<const heif_image_handle> thumb(raw);
        const int tw = heif_image_handle_get_width(raw), th = heif_image_handle_get_height(raw);
        const double aspect = double(tw) / std::max(th, 1), wanted = double(w) / h;
        if (tw < need.width() || th < need.height() || std::abs(aspect / wanted - 1.0) > 0.01) continue;
        if (!best || qint64(tw) * th < qint64(heif_image_handle_get_width(best.get())) *
                                           heif_image_handle_get_height(best.get())) {
            best = std::move(thumb);
            chosen = id;
        }
    }
    return best;
}

// ---- Sequences: the first frame of the track, through the ISO media demuxer and decoders of FFmpeg ----

struct TMemoryInput {
    const QByteArray* data;
    int64_t pos = 0;
};

int ReadMemory(void* opaque, uint8_t* buf, int size) {
    auto* in = static_cast<TMemoryInput*>(opaque);
    const int64_t n = std::min<int64_t>(size, in->data->size() - in->pos);
    if (n <= 0) return AVERROR_EOF;
    std::memcpy(buf, in->data->constData() + in->pos, size_t(n));
    in->pos += n;
    return int(n);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
    auto* in = static_cast<TMemoryInput*>(opaque);
    const int64_t size = in->data->size();
    if (whence & AVSEEK_SIZE) return size;
    int64_t to = offset;
    if ((whence & 3) == SEEK_CUR) to += in->pos;
    if ((whence & 3) == SEEK_END) to += size;
    if (to < 0 || to > size) return AVERROR(EINVAL);
    in->pos = to;
    return to;
}

struct TAvDeleter {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
    void operator()(AVPacket* p) const { av_packet_free(&p); }
    void operator()(AVFrame* f) const { av_frame_free(&f); }
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
template <typename T> using TAvPtr = std::unique_ptr<T, TAvDeleter>;

// Feeds packets of the stream until the decoder gives its first frame.
bool FirstFrame(AVFormatContext* format, AVCodecContext* codec, int stream, AVFrame* frame) {
    TAvPtr<AVPacket> packet(av_packet_alloc());
    if (!packet) return false;
    while (av_read_frame(format, packet.get()) >= 0) {
        const bool ours = packet->stream_index == stream;
        const int sent = ours ? avcodec_send_packet(codec, packet.get()) : 0;
        av_packet_unref(packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) return false;
        if (ours && avcodec_receive_frame(codec, frame) == 0) return true;
    }
    avcodec_send_packet(codec, nullptr); // end of the stream: frames the decoder still holds
    return avcodec_receive_frame(codec, frame) == 0;
}

} // namespace

bool ImageCodecs::LoadHeifSequence(const TSource& src, TIEBitmap& out) {
    auto fail = [&](const char* why) {
        SetError(src.error, DamagedText(src.path, QString::fromLatin1(why)));
        return false;
    };
    TMemoryInput input{&src.data};
    constexpr int kBufferSize = 1 << 16;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    if (!buffer) return fail("out of memory");
    TAvPtr<AVIOContext> io(
        avio_alloc_context(buffer, kBufferSize, 0, &input, ReadMemory, nullptr, SeekMemory));
    if (!io) {
        av_free(buffer);
        return fail("out of memory");
    }
    AVFormatContext* rawFormat = avformat_alloc_context();
    if (!rawFormat) return fail("out of memory");
    rawFormat->pb = io.get();
    rawFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure the demuxer frees the context itself.
    if (avformat_open_input(&rawFormat, nullptr, av_find_input_format("mov"), nullptr) < 0)
        return fail("neither a picture nor a track was found");
    TAvPtr<AVFormatContext> format(rawFormat);
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return fail("it holds no picture track that can be decoded");
    const AVCodecParameters* par = format->streams[stream]->codecpar;
    src.params.OriginalWidth = par->width;
    src.params.OriginalHeight = par->height;
    if (const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(AVPixelFormat(par->format))) {
        src.params.BitsPerSample = layout->comp[0].depth;
        src.params.SamplesPerPixel = layout->nb_components;
    }
    if (!CheckSize(src, par->width, par->height)) return false;
    if (src.headerOnly) return true;
    // The decoder holds a frame or two in the track's own layout beside our picture.
    const int frameBytes = av_image_get_buffer_size(AVPixelFormat(par->format), par->width, par->height, 1);
    const qint64 frameSize = frameBytes > 0 ? frameBytes : qint64(par->width) * par->height * 8;
    if (!Reserve(src, par->width, par->height, qint64(par->width) * par->height * 4, frameSize * 3))
        return false;
    TAvPtr<AVCodecContext> codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), par) < 0) return fail("out of memory");
    codec->thread_count = 1;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return fail("the track's decoder cannot be opened");
    TAvPtr<AVFrame> frame(av_frame_alloc());
    if (!frame || !FirstFrame(format.get(), codec.get(), stream, frame.get()))
        return fail("the first frame cannot be decoded");
    const int w = frame->width, h = frame->height;
    if (!CheckSize(src, w, h)) return false;
    TAvPtr<SwsContext> scaler(sws_getContext(w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_BGRA,
                                             SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) return fail("the frame's pixel format cannot be converted");
    QImage picture(w, h, QImage::Format_RGB32);
    if (picture.isNull()) {
        SetError(src.error, NoMemoryText(src.path, w, h));
        return false;
    }
    uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, h, planes, strides);
    out.Image() = std::move(picture);
    return true;
}

namespace {

// Tiles of a grid decoded at once.
constexpr int kHeifThreads = 4;

// Draws the memory of decoding item (whose handle is given) and tells libheif to refuse, before it allocates,
// any picture with a side longer than what was counted: a file may announce a small picture and compose or
// code a far larger one.
bool ReserveDecode(const TSource& src, heif_context* context, const heif_image_handle* handle,
                   heif_item_id item) {
    const qint64 w = heif_image_handle_get_width(handle), h = heif_image_handle_get_height(handle);
    const THeifItems::TDecode decode = THeifItems(src.data).Decode(item, kHeifThreads);
    const qint64 pixels = std::max(decode.pixels, w * h);
    const qint64 side = std::max({decode.side, w, h});
    // (libheif refuses a side that reaches its limit.)
    heif_context_set_maximum_image_size_limit(context, int(std::min<qint64>(side + 1, INT32_MAX)));
    // libheif keeps the decoder's planes (up to three full ones, of two bytes a sample beyond 8 bits) and
    // converts them into its own interleaved copy before ours is made.
    const qint64 bytesPerPixel = heif_image_handle_get_luma_bits_per_pixel(handle) > 8 ? 12 : 8;
    // A refusal names the largest picture libheif would make.
    const bool larger = decode.largestW * decode.largestH > w * h;
    const qint64 largestW = larger ? decode.largestW : w, largestH = larger ? decode.largestH : h;
    if (decode.implausible) {
        SetError(src.error,
                 DamagedText(src.path, QStringLiteral("its data cannot make the %1 x %2 picture it names")
                                           .arg(largestW)
                                           .arg(largestH)));
        return false;
    }
    return Reserve(src, largestW, largestH, w * h * 4, pixels * bytesPerPixel);
}

bool Decode(const TSource& src, const heif_image_handle* handle, TIEBitmap& out) {
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    THeifPtr<heif_decoding_options> options(heif_decoding_options_alloc());
    options->convert_hdr_to_8bit = 1;
    heif_image* raw = nullptr;
    const heif_error error =
        heif_decode_image(handle, &raw, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    THeifPtr<const heif_image> image(raw);
    if (error.code != heif_error_Ok || !raw) {
        SetError(src.error, DamagedText(src.path, QString::fromUtf8(error.message)));
        return false;
    }
    const int w = heif_image_get_width(raw, heif_channel_interleaved);
    const int h = heif_image_get_height(raw, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    if (!plane || w <= 0 || h <= 0 || qint64(w) * h > TImageIO::MaxPixels) {
        SetError(src.error, DamagedText(src.path, QStringLiteral("the decoded picture is unusable")));
        return false;
    }
    QImage picture(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull()) {
        SetError(src.error, NoMemoryText(src.path, w, h));
        return false;
    }
    const int channels = alpha ? 4 : 3;
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = plane + size_t(y) * size_t(stride);
        auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x, p += channels)
            row[x] = uint32_t(alpha ? p[3] : 255) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    out.Image() = std::move(picture);
    return true;
}

} // namespace

bool ImageCodecs::LoadHeif(const TSource& src, TIEBitmap& out) {
    THeifPtr<heif_context> context(heif_context_alloc());
    if (!context) {
        SetError(src.error, NoMemoryText(src.path, 0, 0));
        return false;
    }
    heif_context_set_max_decoding_threads(context.get(), kHeifThreads);
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), src.data.constData(),
                                                                  size_t(src.data.size()), nullptr);
    if (error.code != heif_error_Ok) {
        // Sequences (".heics", ".avcs") often hold no still picture, only a track: show its first frame.
        if (HasTopLevelBox(src.data, "moov")) return LoadHeifSequence(src, out);
        SetError(src.error, DamagedText(src.path, QString::fromUtf8(error.message)));
        return false;
    }
    heif_image_handle* raw = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &raw);
    THeifPtr<const heif_image_handle> primary(raw);
    if (error.code != heif_error_Ok) {
        SetError(src.error, DamagedText(src.path, QString::fromUtf8(error.message)));
        return false;
    }
    const int w = heif_image_handle_get_width(raw), h = heif_image_handle_get_height(raw);
    src.params.OriginalWidth = w;
    src.params.OriginalHeight = h;
    // libheif states the coded depth and the alpha plane; the colour layout (grey or colour) it leaves to
    // the decoder, so the picture counts as colour.
    if (const int bits = heif_image_handle_get_luma_bits_per_pixel(raw); bits > 0)
        src.params.BitsPerSample = bits;
    src.params.SamplesPerPixel = heif_image_handle_has_alpha_channel(raw) ? 4 : 3;
    src.params.EXIF_Orientation = PrimaryHasTransform(src.data) ? 1 : ExifOrientation(raw);
    if (!CheckSize(src, w, h)) return false;
    if (src.headerOnly) return true;
    // The orientation is applied after decoding when the caller asks for it; the box was meant for the
    // upright picture, so a thumbnail must then cover both ways round.
    heif_item_id thumbId = 0, primaryId = 0;
    const THeifPtr<const heif_image_handle> thumb =
        ChooseThumbnail(src, raw, w, h, src.params.EXIF_Orientation >= 5, thumbId);
    heif_context_get_primary_image_ID(context.get(), &primaryId);
    const heif_image_handle* target = thumb ? thumb.get() : raw;
    if (!ReserveDecode(src, context.get(), target, thumb ? thumbId : primaryId)) return false;
    return Decode(src, target, out);
}
