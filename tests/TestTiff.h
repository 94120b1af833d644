// Multi-page TIFF files for tests and benchmarks, written with libtiff: RGB pages of 8 or 16 bits per
// sample whose every sample tells its page, place and channel.
#pragma once

#include <QFile>
#include <QString>
#include <cstdint>
#include <tiffio.h>
#include <vector>

struct TTestTiff {
    int pages = 3;
    int width = 24;
    int height = 10;
    int bits = 8; // 8 or 16
    uint16_t compression = COMPRESSION_NONE;
    uint32_t rowsPerStrip = 4;
    QByteArray description; // of the first page; none when empty
};

inline uint16_t TestTiffSample(int page, int x, int y, int channel) {
    return uint16_t((page * 9001 + x * 37 + y * 101 + channel * 4099) & 0xFFFF);
}

inline bool WriteTestTiff(const QString& path, const TTestTiff& spec) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return false;
    bool ok = true;
    const size_t rowBytes = size_t(spec.width) * 3 * size_t(spec.bits / 8);
    std::vector<uint8_t> row(rowBytes);
    for (int page = 0; page < spec.pages && ok; ++page) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(spec.width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(spec.height));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(spec.bits));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, spec.compression);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip);
        if (spec.pages > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(spec.pages));
        }
        if (page == 0 && !spec.description.isEmpty())
            TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, spec.description.constData());
        for (int y = 0; y < spec.height && ok; ++y) {
            for (int x = 0; x < spec.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint16_t v = TestTiffSample(page, x, y, c);
                    const size_t i = size_t(x * 3 + c);
                    if (spec.bits == 16)
                        reinterpret_cast<uint16_t*>(row.data())[i] = v;
                    else
                        row[i] = uint8_t(v >> 8);
                }
            ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
        }
        ok = ok && TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return ok;
}
