// A JPEG at an eighth of its size, from the coefficients that size needs.
#pragma once

#include <QImage>

#include <cstdio> // jpeglib.h needs FILE

#include <jpeglib.h>

namespace JpegEighth {

// Decodes the scan that follows the header `cinfo` has read (from a memory source) at an eighth of the
// picture's size into `out`, which the caller has made Format_RGB32 at ceil(width / 8) x ceil(height / 8),
// with exactly the pixels libjpeg-turbo gives for scale 1/8 with the slow integer DCT. A photo's thumbnail
// needs no more than this, and libjpeg spends most of that decode on coefficients the eighth never uses: here
// the luma blocks' AC coefficients are only stepped over. Takes single-scan Huffman-coded 8-bit greyscale and
// YCbCr pictures; returns false, with `cinfo` untouched, for anything else and for data it finds damaged in
// any way (libjpeg then decodes it and reports what it finds).
bool Decode(const jpeg_decompress_struct& cinfo, QImage& out);

} // namespace JpegEighth
