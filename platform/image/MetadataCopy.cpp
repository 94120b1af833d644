// Metadata carried from an original picture file into its edited version, through exiv2.
#include "platform/image/MetadataCopy.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/image/Exiv2Headers.h"
#include "platform/image/TImageIO.h"
#include "platform/image/TImageProc.h"

namespace {

// The largest side of a remade EXIF thumbnail, as cameras make them.
constexpr int kThumbWidth = 160, kThumbHeight = 120;

// Tags of a TIFF file's first directory that describe how its pixels are stored: they belong to the new
// file as its encoder wrote them, never to the original.
bool IsStorageTag(const Exiv2::Exifdatum& d) {
    // Only exiv2's "Image" group, the file's first directory, is filtered; the same tag names in
    // other groups, such as the thumbnail's directory, are kept.
    if (d.groupName() != "Image") return false;
    static const char* const kTags[] = {"NewSubfileType",
                                        "SubfileType",
                                        "ImageWidth",
                                        "ImageLength",
                                        "BitsPerSample",
                                        "Compression",
                                        "PhotometricInterpretation",
                                        "FillOrder",
                                        "StripOffsets",
                                        "SamplesPerPixel",
                                        "RowsPerStrip",
                                        "StripByteCounts",
                                        "PlanarConfiguration",
                                        "Predictor",
                                        "ColorMap",
                                        "TileWidth",
                                        "TileLength",
                                        "TileOffsets",
                                        "TileByteCounts",
                                        "SubIFDs",
                                        "ExtraSamples",
                                        "SampleFormat",
                                        "JPEGTables",
                                        "JPEGInterchangeFormat",
                                        "JPEGInterchangeFormatLength",
                                        "YCbCrCoefficients",
                                        "YCbCrSubSampling",
                                        "YCbCrPositioning"};
    // The name is compared exactly, case included, against each entry in turn.
    const std::string name = d.tagName();
    return std::any_of(std::begin(kTags), std::end(kTags), [&](const char* t) { return name == t; });
}

// Sets a number that is there already, keeping its type where the value fits it.
void UpdateExifNumber(Exiv2::ExifData& exif, const char* key, uint32_t value) {
    // A key the original never had is not added, so a file without, say, PixelXDimension gets
    // none.
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end()) return;
    // A SHORT stays a SHORT while the value fits in 16 bits. A width of 4000 is written as
    // uint16_t; 70000 is assigned as a uint32_t instead.
    if (it->typeId() == Exiv2::unsignedShort && value <= 0xffff)
        *it = uint16_t(value);
    else
        *it = value;
}

// As with the EXIF numbers, only a property already present is rewritten; the value is set as
// text.
void UpdateXmpText(Exiv2::XmpData& xmp, const char* key, const std::string& value) {
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it != xmp.end()) it->setValue(value);
}

// Any datum in exiv2's Thumbnail group, the EXIF second directory, counts as the original having a
// thumbnail.
bool HasThumbnail(const Exiv2::ExifData& exif) {
    return std::any_of(exif.begin(), exif.end(),
                       [](const Exiv2::Exifdatum& d) { return d.groupName() == "Thumbnail"; });
}

// A small JPEG of the picture for the EXIF thumbnail; empty when it cannot be made.
QByteArray ThumbnailJpeg(const TIEBitmap& picture) {
    // An empty picture gives no bytes, and the caller then leaves the erased thumbnail out.
    if (picture.IsEmpty()) return {};
    // The scale fits the picture in 160 x 120 without enlarging it. 4000 x 3000 gives min(1, 0.04,
    // 0.04) = 0.04, so 160 x 120. A portrait 3000 x 4000 gives 0.03, so 90 x 120. 100 x 50 stays
    // at scale 1.
    const double scale =
        std::min({1.0, double(kThumbWidth) / picture.Width(), double(kThumbHeight) / picture.Height()});
    TIEBitmap small;
    // std::max keeps a side from truncating to zero on a very long strip: 10000 x 10 at scale
    // 0.016 would be 160 x 0, and becomes 160 x 1.
    TImageProc::Resample(picture, small, std::max(1, int(picture.Width() * scale)),
                         std::max(1, int(picture.Height() * scale)), rfTriangle);
    // JPEG holds no alpha channel, so the pixels go to 24 bits before encoding.
    TImageProc::ConvertTo24Bit(small);
    QByteArray jpeg;
    QString ignored;
    // Quality 75. The encoder's message is dropped, since a failed thumbnail only means none is
    // written.
    if (!TImageIO::EncodeToMemory(small, ioJPEG, jpeg, &ignored, 75)) return {};
    return jpeg;
}

} // namespace

bool CopyPictureMetadata(const QByteArray& original, const TIEBitmap& picture, QByteArray& encoded,
                         QString* error) {
    // Called before the early returns, so exiv2 is prepared on every path through here.
    PrepareExiv2();
    // With nothing to read or nothing to write into, encoded stays as it is and the save still
    // succeeds.
    if (original.isEmpty() || encoded.isEmpty()) return true;
    const auto* originalBytes = reinterpret_cast<const Exiv2::byte*>(original.constData());
    const auto* encodedBytes = reinterpret_cast<const Exiv2::byte*>(encoded.constData());
    Exiv2::Image::AutoPtr source, target;
    try {
        // A format exiv2 cannot identify has no metadata it can read, which is not a failure.
        if (Exiv2::ImageFactory::getType(originalBytes, long(original.size())) == Exiv2::ImageType::none)
            return true;
        source = Exiv2::ImageFactory::open(originalBytes, long(original.size()));
        source->readMetadata();
    } catch (const Exiv2::AnyError&) {
        // Metadata that cannot be read cannot be carried over; the picture is saved all the same.
        return true;
    }
    const bool hasIcc = source->iccProfileDefined();
    // With nothing to carry, the encoded file is not even parsed.
    if (source->exifData().empty() && source->iptcData().empty() && source->xmpData().empty() && !hasIcc &&
        source->comment().empty())
        return true;
    try {
        // A target exiv2 cannot identify is left as encoded, still a success.
        if (Exiv2::ImageFactory::getType(encodedBytes, long(encoded.size())) == Exiv2::ImageType::none)
            return true;
        target = Exiv2::ImageFactory::open(encodedBytes, long(encoded.size()));
        target->readMetadata();
        const int type = target->imageType();
        // Each kind of metadata is written only when exiv2's mode table for the target's format
        // allows writing it; otherwise it is skipped without any report.
        auto writes = [&](Exiv2::MetadataId id) {
            const Exiv2::AccessMode mode = Exiv2::ImageFactory::checkMode(type, id);
            return mode == Exiv2::amWrite || mode == Exiv2::amReadWrite;
        };
        const uint32_t w = uint32_t(picture.Width()), h = uint32_t(picture.Height());
        // Stays false when no kind could be written; the encoded bytes are then returned untouched
        // rather than rewritten by exiv2.
        bool carried = false;
        const bool tiff = type == Exiv2::ImageType::tiff;
        if (writes(Exiv2::mdExif) && !source->exifData().empty()) {
            carried = true;
            Exiv2::ExifData exif = source->exifData();
            // In a TIFF the first directory is the new file's own, so the original's strip, tile
            // and sample tags would describe pixels that are no longer there; they are removed
            // from the copy.
            if (tiff) {
                for (auto it = exif.begin(); it != exif.end();)
                    it = IsStorageTag(*it) ? exif.erase(it) : std::next(it);
            }
            // The picture is written upright, so an orientation the original had is reset to 1.
            UpdateExifNumber(exif, "Exif.Image.Orientation", 1);
            UpdateExifNumber(exif, "Exif.Photo.PixelXDimension", w);
            UpdateExifNumber(exif, "Exif.Photo.PixelYDimension", h);
            // In a TIFF these two tags were just erased as storage tags, so only other formats
            // carry the new size in them.
            if (type != Exiv2::ImageType::tiff) {
                UpdateExifNumber(exif, "Exif.Image.ImageWidth", w);
                UpdateExifNumber(exif, "Exif.Image.ImageLength", h);
            }
            // The old thumbnail is always erased, and a new one is added only when it could be
            // encoded, so a stale thumbnail never survives.
            if (HasThumbnail(exif)) {
                Exiv2::ExifThumb thumb(exif);
                thumb.erase();
                const QByteArray jpeg = ThumbnailJpeg(picture);
                // Resolution 72/1 in both directions, with unit 2, which EXIF defines as inches.
                if (!jpeg.isEmpty())
                    thumb.setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()),
                                           long(jpeg.size()), Exiv2::URational(72, 1),
                                           Exiv2::URational(72, 1), 2);
            }
            target->setExifData(exif);
        }
        // IPTC goes over unchanged; no orientation or dimension is rewritten in it.
        if (writes(Exiv2::mdIptc) && !source->iptcData().empty()) {
            carried = true;
            target->setIptcData(source->iptcData());
        }
        if (writes(Exiv2::mdXmp) && !source->xmpData().empty()) {
            carried = true;
            Exiv2::XmpData xmp = source->xmpData();
            // XMP repeats facts also held in EXIF, so they are set to the same values, as decimal
            // text.
            UpdateXmpText(xmp, "Xmp.tiff.Orientation", "1");
            UpdateXmpText(xmp, "Xmp.exif.PixelXDimension", std::to_string(w));
            UpdateXmpText(xmp, "Xmp.exif.PixelYDimension", std::to_string(h));
            UpdateXmpText(xmp, "Xmp.tiff.ImageWidth", std::to_string(w));
            UpdateXmpText(xmp, "Xmp.tiff.ImageLength", std::to_string(h));
            target->setXmpData(xmp);
        }
        // exiv2's table of access modes does not list the profile; these three formats carry it (a TIFF file
        // in a tag that exiv2 fills from the profile as it writes).
        if (hasIcc && (type == Exiv2::ImageType::jpeg || type == Exiv2::ImageType::png || tiff)) {
            carried = true;
            // The profile bytes are copied into a buffer of their own before being handed to the
            // target.
            Exiv2::DataBuf icc(source->iccProfile()->pData_, source->iccProfile()->size_);
            target->setIccProfile(icc, false);
        }
        if (writes(Exiv2::mdComment) && !source->comment().empty()) {
            carried = true;
            target->setComment(source->comment());
        }
        if (!carried) return true;
        // exiv2 writes into the target's memory io. The whole result is then read back from its
        // start.
        target->writeMetadata();
        Exiv2::BasicIo& io = target->io();
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf bytes = io.read(long(io.size()));
        // An empty read is raised as an exiv2 error, so it is reported through the catch below and
        // encoded keeps its old bytes.
        if (bytes.size_ <= 0) throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
        // encoded is replaced only here, after every earlier step has succeeded.
        encoded = QByteArray(reinterpret_cast<const char*>(bytes.pData_), bytes.size_);
        return true;
    } catch (const Exiv2::AnyError& e) {
        // error may be null; the reason is then lost, but false is still returned.
        if (error)
            *error = QStringLiteral("The picture's metadata cannot be written: %1")
                         .arg(QString::fromStdString(e.what()));
        return false;
    }
}
