// Small files of the formats read through libraries or our own players, made here by the libraries' own
// encoders (WebP, HEIF, JPEG XR, FFmpeg for picture sequences) or written byte by byte (DDS, EMF, WMF).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryFile>
#include <cstring>
#include <vector>

#include <libheif/heif.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace FormatWriters {

inline void PutLe(QByteArray& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char((v >> (8 * i)) & 0xff));
}
inline void Put16(QByteArray& out, int v) {
    PutLe(out, uint16_t(v), 2);
}
inline void Put32(QByteArray& out, int64_t v) {
    PutLe(out, uint32_t(v), 4);
}

// ---- WebP ----

inline QByteArray WebpStill(const QImage& source, bool lossless) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    uint8_t* out = nullptr;
    const size_t size = lossless ? WebPEncodeLosslessBGRA(image.constBits(), image.width(), image.height(),
                                                          int(image.bytesPerLine()), &out)
                                 : WebPEncodeBGRA(image.constBits(), image.width(), image.height(),
                                                  int(image.bytesPerLine()), 90, &out);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    WebPFree(out);
    return bytes;
}

// An animation, lossless, each frame shown for its delay.
inline QByteArray WebpAnimation(const std::vector<QImage>& frames, const std::vector<int>& delaysMs) {
    const int w = frames[0].width(), h = frames[0].height();
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(w, h, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const QImage frame = frames[i].convertToFormat(QImage::Format_ARGB32);
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = w;
        picture.height = h;
        WebPPictureImportBGRA(&picture, frame.constBits(), int(frame.bytesPerLine()));
        WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += delaysMs[i];
    }
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder, &data);
    QByteArray bytes(reinterpret_cast<const char*>(data.bytes), qsizetype(data.size));
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

// ---- HEIF ----

// An Exif block (TIFF header and one directory) holding only the orientation.
inline QByteArray ExifWithOrientation(int orientation) {
    QByteArray tiff("II*\0", 4);
    Put32(tiff, 8);
    Put16(tiff, 1);
    Put16(tiff, 0x0112);
    Put16(tiff, 3);
    Put32(tiff, 1);
    Put16(tiff, orientation);
    Put16(tiff, 0);
    Put32(tiff, 0);
    return tiff;
}

struct THeifOptions {
    int transformOrientation = 1; // stored as the file's own rotation and mirror boxes
    int exifOrientation = 0;      // 0: no Exif block
    int thumbnailSide = 0;        // 0: no thumbnail
};

// A HEVC-coded HEIF still, or an empty array when this libheif has no HEVC encoder.
inline QByteArray Heic(const QImage& source, const THeifOptions& options = {}) {
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    QByteArray bytes;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, 95);
        heif_image* picture = nullptr;
        heif_image_create(image.width(), image.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          &picture);
        heif_image_add_plane(picture, heif_channel_interleaved, image.width(), image.height(), 8);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(plane + y * stride, image.constScanLine(y), size_t(image.width()) * 3);
        heif_encoding_options* encoding = heif_encoding_options_alloc();
        encoding->image_orientation = heif_orientation(options.transformOrientation);
        heif_image_handle* handle = nullptr;
        heif_context_encode_image(context, picture, encoder, encoding, &handle);
        if (options.exifOrientation) {
            const QByteArray exif = ExifWithOrientation(options.exifOrientation);
            heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size()));
        }
        if (options.thumbnailSide) {
            heif_image_handle* thumb = nullptr;
            heif_context_encode_thumbnail(context, picture, handle, encoder, encoding, options.thumbnailSide,
                                          &thumb);
            if (thumb) heif_image_handle_release(thumb);
        }
        heif_writer writer{};
        writer.writer_api_version = 1;
        writer.write = [](heif_context*, const void* data, size_t size, void* userdata) {
            static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
            return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
        };
        heif_context_write(context, &writer, &bytes);
        heif_image_handle_release(handle);
        heif_encoding_options_free(encoding);
        heif_image_release(picture);
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    return bytes;
}

// ISO media boxes, big-endian.
inline void PutBe(QByteArray& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.append(char((v >> (8 * i)) & 0xff));
}
inline QByteArray IsoBox(const char* type, const QByteArray& body) {
    QByteArray out;
    PutBe(out, 8 + uint64_t(body.size()), 4);
    return out + QByteArray(type, 4) + body;
}
inline QByteArray IsoFullBox(const char* type, int version, int flags, const QByteArray& body) {
    QByteArray head;
    PutBe(head, uint64_t(version) << 24 | uint32_t(flags), 4);
    return IsoBox(type, head + body);
}

// The HEVC configuration box and the coded data of the single picture of a file Heic() wrote.
struct THevcPicture {
    QByteArray hvcC; // the whole box
    QByteArray coded;
};
inline THevcPicture HevcPictureOf(const QByteArray& file) {
    auto be = [&](qsizetype at, int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | uint8_t(file[at + i]);
        return v;
    };
    // Children of the box whose body runs from `from` to `to`, by type.
    auto find = [&](qsizetype from, qsizetype to, const char* type, qsizetype& body, qsizetype& end) {
        for (qsizetype p = from; p + 8 <= to;) {
            const qsizetype size = qsizetype(be(p, 4));
            if (size < 8) return false;
            if (file.mid(p + 4, 4) == type) {
                body = p + 8;
                end = p + size;
                return true;
            }
            p += size;
        }
        return false;
    };
    THevcPicture picture;
    qsizetype meta, metaEnd, iprp, iprpEnd, ipco, ipcoEnd, iloc, ilocEnd, hvcC, hvcCEnd;
    if (!find(0, file.size(), "meta", meta, metaEnd) || !find(meta + 4, metaEnd, "iprp", iprp, iprpEnd) ||
        !find(iprp, iprpEnd, "ipco", ipco, ipcoEnd) || !find(ipco, ipcoEnd, "hvcC", hvcC, hvcCEnd) ||
        !find(meta + 4, metaEnd, "iloc", iloc, ilocEnd))
        return picture;
    picture.hvcC = file.mid(hvcC - 8, hvcCEnd - hvcC + 8);
    // The first item's first extent (iloc version 0 or 1).
    const int version = uint8_t(file[iloc]);
    const int offsetSize = uint8_t(file[iloc + 4]) >> 4, lengthSize = uint8_t(file[iloc + 4]) & 15,
              baseSize = uint8_t(file[iloc + 5]) >> 4;
    qsizetype p = iloc + 8 + 2 + (version == 1 ? 2 : 0) + 2; // count, id, method, data reference
    const uint64_t base = be(p, baseSize);
    p += baseSize + 2;
    const uint64_t offset = base + be(p, offsetSize), length = be(p + offsetSize, lengthSize);
    picture.coded = file.mid(qsizetype(offset), qsizetype(length));
    return picture;
}

// A HEIF file whose primary picture is a grid of rows x columns tiles that all show `tile` (one coded
// picture of tileW x tileH), composed into outW x outH; the grid announces announcedW x announcedH (0: the
// output size) as its size.
// With splitDescriptor the grid's own data lie in two extents (as the format allows).
inline QByteArray HeicGrid(const THevcPicture& tile, int tileW, int tileH, int rows, int columns, int outW,
                           int outH, int announcedW = 0, int announcedH = 0, bool splitDescriptor = false) {
    const int tiles = rows * columns;
    QByteArray ftyp("heic", 4);
    PutBe(ftyp, 0, 4);
    ftyp.append("mif1heic", 8);
    QByteArray handler;
    PutBe(handler, 0, 4);
    handler.append("pict", 4);
    handler.append(13, '\0');
    QByteArray primary;
    PutBe(primary, 1, 2);
    // Item 1 is the grid, 2 the one coded tile every cell of the grid names.
    QByteArray items;
    PutBe(items, 2, 2);
    for (int id : {1, 2}) {
        QByteArray entry;
        PutBe(entry, uint64_t(id), 2);
        PutBe(entry, 0, 2);
        entry.append(id == 1 ? "grid" : "hvc1", 4);
        entry.append('\0');
        items += IsoFullBox("infe", 2, id == 1 ? 0 : 1, entry);
    }
    QByteArray cells;
    PutBe(cells, 1, 2);
    PutBe(cells, uint64_t(tiles), 2);
    for (int i = 0; i < tiles; ++i) PutBe(cells, 2, 2);
    QByteArray tileSize, gridSize;
    PutBe(tileSize, uint64_t(tileW), 4);
    PutBe(tileSize, uint64_t(tileH), 4);
    PutBe(gridSize, uint64_t(announcedW ? announcedW : outW), 4);
    PutBe(gridSize, uint64_t(announcedH ? announcedH : outH), 4);
    const QByteArray properties =
        IsoBox("ipco", tile.hvcC + IsoFullBox("ispe", 0, 0, tileSize) + IsoFullBox("ispe", 0, 0, gridSize));
    QByteArray associations;
    PutBe(associations, 2, 4);
    associations.append(QByteArray::fromHex("000101"
                                            "03"
                                            "000202"
                                            "8102"));
    QByteArray descriptor;
    descriptor.append('\0').append('\1').append(char(rows - 1)).append(char(columns - 1));
    PutBe(descriptor, uint64_t(outW), 4);
    PutBe(descriptor, uint64_t(outH), 4);
    auto head = [&](uint64_t dataAt) {
        QByteArray locations;
        locations.append('\x44').append('\0');
        PutBe(locations, 2, 2);
        for (int id : {1, 2}) {
            PutBe(locations, uint64_t(id), 2);
            PutBe(locations, 0, 2);
            if (id == 1 && splitDescriptor) {
                PutBe(locations, 2, 2);
                PutBe(locations, dataAt, 4);
                PutBe(locations, 4, 4);
                PutBe(locations, dataAt + 4, 4);
                PutBe(locations, uint64_t(descriptor.size()) - 4, 4);
                continue;
            }
            PutBe(locations, 1, 2);
            PutBe(locations, id == 1 ? dataAt : dataAt + uint64_t(descriptor.size()), 4);
            PutBe(locations, uint64_t(id == 1 ? descriptor.size() : tile.coded.size()), 4);
        }
        const QByteArray meta =
            IsoFullBox("meta", 0, 0,
                       IsoFullBox("hdlr", 0, 0, handler) + IsoFullBox("pitm", 0, 0, primary) +
                           IsoFullBox("iloc", 0, 0, locations) + IsoFullBox("iinf", 0, 0, items) +
                           IsoFullBox("iref", 0, 0, IsoBox("dimg", cells)) +
                           IsoBox("iprp", properties + IsoFullBox("ipma", 0, 0, associations)));
        return IsoBox("ftyp", ftyp) + meta;
    };
    const QByteArray start = head(0);
    return head(uint64_t(start.size()) + 8) + IsoBox("mdat", descriptor + tile.coded);
}

// ---- DDS ----

// Header of a surface; pixelFlags 0x4 with fourCC for compressed surfaces, else 0x40 (| 0x1 with alpha).
inline QByteArray DdsHeader(int w, int h, uint32_t pixelFlags, const char* fourCC, int bits = 0,
                            uint32_t r = 0, uint32_t g = 0, uint32_t b = 0, uint32_t a = 0) {
    QByteArray out("DDS ", 4);
    Put32(out, 124);
    Put32(out, 0x1007); // caps, height, width, pixel format
    Put32(out, h);
    Put32(out, w);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 1);
    out.append(44, '\0');
    Put32(out, 32);
    Put32(out, pixelFlags);
    out.append(fourCC ? QByteArray(fourCC, 4) : QByteArray(4, '\0'));
    Put32(out, bits);
    for (uint32_t mask : {r, g, b, a}) Put32(out, mask);
    Put32(out, 0x1000);
    out.append(16, '\0');
    return out;
}

// ---- Enhanced metafiles ----

inline QByteArray EmfRecord(uint32_t type, const QByteArray& params) {
    QByteArray out;
    Put32(out, type);
    Put32(out, 8 + params.size());
    return out + params;
}

inline QByteArray EmfParams(std::initializer_list<int64_t> values) {
    QByteArray out;
    for (int64_t v : values) Put32(out, v);
    return out;
}

// A whole file: the header for a picture of w x h pixels at 96 dpi (one logical unit per pixel in the
// default mapping), then the records and the end record.
inline QByteArray Emf(int w, int h, const QByteArray& records, int handles = 8) {
    const QByteArray eof = EmfRecord(14, EmfParams({0, 16, 20}));
    QByteArray header;
    Put32(header, 1);
    Put32(header, 88);
    for (int v : {0, 0, w - 1, h - 1}) Put32(header, v);                 // bounds
    for (int v : {0, 0, w * 2540 / 96, h * 2540 / 96}) Put32(header, v); // frame, 0.01 mm
    header.append(" EMF", 4);
    Put32(header, 0x10000);
    Put32(header, 88 + records.size() + eof.size());
    Put32(header, 2 + 0);
    Put16(header, handles);
    Put16(header, 0);
    Put32(header, 0);
    Put32(header, 0);
    Put32(header, 0);
    for (int v : {960, 960, 254, 254}) Put32(header, v); // reference device: 96 dpi
    return header + records + eof;
}

// ---- Windows metafiles ----

inline QByteArray WmfRecord(int function, std::initializer_list<int> words) {
    QByteArray out;
    Put32(out, 3 + int(words.size()));
    Put16(out, function);
    for (int w : words) Put16(out, w);
    return out;
}

// A placeable metafile of w x h pixels at 96 dpi (logical units of 1/1440 inch, or 1/(96 x unitsPerPixel)
// inch: the frame's sides are 16-bit numbers of units).
inline QByteArray Wmf(int w, int h, const QByteArray& records, int objects, int unitsPerPixel = 15) {
    QByteArray placeable;
    Put32(placeable, 0x9AC6CDD7);
    Put16(placeable, 0);
    for (int v : {0, 0, w * unitsPerPixel, h * unitsPerPixel}) Put16(placeable, v);
    Put16(placeable, 96 * unitsPerPixel);
    Put32(placeable, 0);
    uint16_t sum = 0;
    for (int i = 0; i < 20; i += 2) sum ^= uint16_t(uint8_t(placeable[i]) | uint8_t(placeable[i + 1]) << 8);
    Put16(placeable, sum);
    const QByteArray body = WmfRecord(0x020B, {0, 0}) +
                            WmfRecord(0x020C, {h * unitsPerPixel, w * unitsPerPixel}) + records +
                            WmfRecord(0, {});
    QByteArray header;
    Put16(header, 1);
    Put16(header, 9);
    Put16(header, 0x0300);
    Put32(header, (18 + body.size()) / 2);
    Put16(header, objects);
    Put32(header, 16);
    Put16(header, 0);
    return placeable + header + body;
}

inline uint32_t ColorRef(uint32_t argb) {
    return (argb >> 16 & 0xff) | (argb & 0xff00) | (argb & 0xff) << 16;
}

} // namespace FormatWriters
