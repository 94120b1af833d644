// The camera-like JPEG and the metadata summary, through exiv2.
#include "MetadataFixtures.h"

#include <QFile>

#include "platform/image/Exiv2Headers.h"
#include "platform/image/TImageIO.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// Size field is big-endian over bytes 0 to 3, so byte 3 alone holds 132; bytes 40 to 131 get a
// pattern that changes with position, so losing or reordering any byte shows up in the comparison
// of profiles.
QByteArray IccProfile() {
    // A header-only profile: big-endian size, 'acsp' at 36; the rest holds bytes a copy must keep.
    QByteArray icc(132, '\0');
    icc[3] = char(132);
    icc.replace(36, 4, "acsp");
    for (int i = 40; i < 132; ++i) icc[i] = char(i * 7);
    return icc;
}

} // namespace

QByteArray MetadataFixtures::CameraJpeg(const TIEBitmap& picture) {
    // Called here and in Summarize because either may be the first exiv2 XMP use in a test run.
    Exiv2::XmpParser::initialize();
    QByteArray jpeg, thumb;
    QString error;
    TImageIO::EncodeToMemory(picture, ioJPEG, jpeg, &error);
    // A 16 x 12 solid red thumbnail, far in colour from the pictures the tests save, so a
    // thumbnail left over from the camera file is easy to tell apart.
    TIEBitmap red(16, 12);
    red.Image().fill(qRgb(255, 0, 0));
    TImageIO::EncodeToMemory(red, ioJPEG, thumb, &error);
    // Opens the JPEG in memory; the metadata is then written back into that same memory object,
    // which is read out at the end.
    auto image =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
    image->readMetadata();
    // A fresh ExifData replaces whatever the encoder wrote, so the EXIF block holds only these
    // entries and the thumbnail.
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Quorvane Camera";
    exif["Exif.Image.Orientation"] = uint16_t(6);
    exif["Exif.Photo.DateTimeOriginal"] = "2021:06:05 14:03:02";
    // Stored as 16-bit values, so this fixture only suits pictures up to 65535 pixels on a side.
    exif["Exif.Photo.PixelXDimension"] = uint16_t(picture.Width());
    exif["Exif.Photo.PixelYDimension"] = uint16_t(picture.Height());
    // The thumbnail gets 72 x 72 resolution with EXIF resolution unit 2, which the EXIF standard
    // defines as inches.
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumb.constData()),
                                            long(thumb.size()), Exiv2::URational(72, 1),
                                            Exiv2::URational(72, 1), 2);
    image->setExifData(exif);
    Exiv2::IptcData iptc;
    iptc["Iptc.Application2.Caption"] = "Lake at dawn";
    image->setIptcData(iptc);
    Exiv2::XmpData xmp;
    // Written as an XMP language alternative for the default language.
    xmp["Xmp.dc.title"] = "lang=\"x-default\" The lake";
    xmp["Xmp.tiff.Orientation"] = "6";
    image->setXmpData(xmp);
    QByteArray icc = IccProfile();
    Exiv2::DataBuf iccBuf(reinterpret_cast<const Exiv2::byte*>(icc.constData()), long(icc.size()));
    image->setIccProfile(iccBuf, false);
    // Serialises all the metadata set above into the image's in-memory io, which must be rewound
    // before it is read whole.
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf out = io.read(long(io.size()));
    return QByteArray(reinterpret_cast<const char*>(out.pData_), out.size_);
}

// Anything absent keeps its default: 0 for numbers (toInt of an empty string is 0) and empty
// strings or arrays otherwise.
TMetadataSummary MetadataFixtures::Summarize(const QByteArray& file) {
    Exiv2::XmpParser::initialize();
    TMetadataSummary s;
    auto image =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file.constData()), long(file.size()));
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    // Gives an empty QString for a missing key, so callers need not check for presence.
    auto exifText = [&](const char* key) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        return it == exif.end() ? QString() : QString::fromStdString(it->toString());
    };
    s.Orientation = exifText("Exif.Image.Orientation").toInt();
    s.DateTimeOriginal = exifText("Exif.Photo.DateTimeOriginal");
    s.PixelX = exifText("Exif.Photo.PixelXDimension").toInt();
    s.PixelY = exifText("Exif.Photo.PixelYDimension").toInt();
    const auto caption = image->iptcData().findKey(Exiv2::IptcKey("Iptc.Application2.Caption"));
    if (caption != image->iptcData().end()) s.Caption = QString::fromStdString(caption->toString());
    const Exiv2::XmpData& xmp = image->xmpData();
    const auto title = xmp.findKey(Exiv2::XmpKey("Xmp.dc.title"));
    if (title != xmp.end()) s.XmpTitle = QString::fromStdString(title->toString());
    const auto orientation = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
    if (orientation != xmp.end()) s.XmpOrientation = QString::fromStdString(orientation->toString());
    if (image->iccProfileDefined())
        s.Icc = QByteArray(reinterpret_cast<const char*>(image->iccProfile()->pData_),
                           image->iccProfile()->size_);
    // Gives an empty buffer when the file has no EXIF thumbnail, leaving Thumbnail empty.
    const Exiv2::DataBuf thumb = Exiv2::ExifThumbC(exif).copy();
    if (thumb.size_ > 0) s.Thumbnail = QByteArray(reinterpret_cast<const char*>(thumb.pData_), thumb.size_);
    return s;
}

// An unreadable or missing file gives the same default summary as a file without metadata.
TMetadataSummary MetadataFixtures::SummarizeFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return Summarize(f.readAll());
}
