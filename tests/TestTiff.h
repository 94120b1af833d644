// Multi-page TIFF files for tests and benchmarks, written with libtiff: RGB pages of 8 or 16 bits per
// sample whose every sample tells its page, place and channel.
#pragma once

#include <QFile>
#include <QString>
#include <cstdint>
#include <tiffio.h>
#include <vector>

// The settings WriteTestTiff reads: every page gets the same size, bit depth, compression and
// strip height, and only the first page can carry a description.
struct TTestTiff {
    int pages = 3;
    int width = 24;
    int height = 10;
    int bits = 8; // 8 or 16
    uint16_t compression = COMPRESSION_NONE;
    uint32_t rowsPerStrip = 4;
    QByteArray description; // of the first page; none when empty
};

// The expected value of one sample, so a reader can check a decoded pixel without the file: page
// 1, x 2, y 0, channel 1 gives 9001 + 74 + 0 + 4099 = 13174, which stays under 0xFFFF.
inline uint16_t TestTiffSample(int page, int x, int y, int channel) {
    return uint16_t((page * 9001 + x * 37 + y * 101 + channel * 4099) & 0xFFFF);
}

// Returns false when the file cannot be opened or any scanline or page fails to be written, and
// stops writing at the first failure.
inline bool WriteTestTiff(const QString& path, const TTestTiff& want) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return false;
    bool ok = true;
    // Three samples per pixel at one or two bytes each: 24 pixels make 72 bytes at 8 bits and 144
    // at 16.
    const size_t rowBytes = size_t(want.width) * 3 * size_t(want.bits / 8);
    std::vector<uint8_t> row(rowBytes);
    for (int page = 0; page < want.pages && ok; ++page) {
        // These tags go to the current page's directory, so they are set again for each page.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(want.width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(want.height));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(want.bits));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, want.compression);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, want.rowsPerStrip);
        // A single-page file gets neither the page subfile type nor a page number.
        if (want.pages > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(want.pages));
        }
        if (page == 0 && !want.description.isEmpty())
            TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, want.description.constData());
        for (int y = 0; y < want.height && ok; ++y) {
            for (int x = 0; x < want.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint16_t v = TestTiffSample(page, x, y, c);
                    const size_t i = size_t(x * 3 + c);
                    // At 8 bits only the high byte is kept, so a sample of 13174 is stored as 51
                    // and a reader compares against TestTiffSample >> 8.
                    if (want.bits == 16)
                        reinterpret_cast<uint16_t*>(row.data())[i] = v;
                    else
                        row[i] = uint8_t(v >> 8);
                }
            // TIFFWriteScanline returns 1 on success; sample 0 is the only plane with contiguous
            // samples.
            ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
        }
        // Closes this page's directory, so the next pass starts a new page.
        ok = ok && TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return ok;
}
