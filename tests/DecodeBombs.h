// Picture files that declare far more pixels than their bytes can fill, and small honest ones made the same
// way, for the tests of bounded decoding.
#pragma once

#include <QByteArray>
#include <QtEndian>
#include <gif_lib.h>

#include "platform/image/TImageIO.h"

namespace DecodeBombs {

inline void PutLe16(QByteArray& out, int v) {
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
inline void PutLe32(QByteArray& out, qint64 v) {
    PutLe16(out, int(v & 0xFFFF));
    PutLe16(out, int((v >> 16) & 0xFFFF));
}

// 16 bytes: a 9543 x 17993 logical screen and no frame at all.
inline QByteArray GifScreen() {
    QByteArray out("GIF89a");
    PutLe16(out, 9543);
    PutLe16(out, 17993);
    out.append(3, '\0');
    out.append(";\0\0", 3);
    return out;
}

inline int GifAppend(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// A screen of sw x sh with one frame of fw x fh. Up to 4096 x 4096 the frame is real, in two colours (the
// first 0x204080); beyond that only its descriptor and a few bytes of data follow.
inline QByteArray GifFrame(int sw, int sh, int fw, int fh) {
    if (qint64(fw) * fh > qint64(4096) * 4096) {
        QByteArray out("GIF89a");
        PutLe16(out, sw);
        PutLe16(out, sh);
        out.append(3, '\0');
        out.append(',');
        PutLe32(out, 0);
        PutLe16(out, fw);
        PutLe16(out, fh);
        out.append('\0');
        out.append("\x02\x04\x84\x8F\xA9\xCB\x00;", 8);
        return out;
    }
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifAppend, &error);
    EGifSetGifVersion(gif, true);
    const GifColorType colours[2] = {{0x20, 0x40, 0x80}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    EGifPutScreenDesc(gif, sw, sh, 1, 0, map);
    GifFreeMapObject(map);
    EGifPutImageDesc(gif, 0, 0, fw, fh, false, nullptr);
    std::vector<GifPixelType> row(size_t(fw), 0);
    for (int y = 0; y < fh; ++y) EGifPutLine(gif, row.data(), fw);
    EGifCloseFile(gif, &error);
    return out;
}

// An 8-bit run-length BMP of w x h in the colour 0x204080. For a large picture the runs stop after about
// maxRunBytes with the end-of-picture mark, as a bomb does.
inline QByteArray RleBmp(int w, int h, int maxRunBytes = 1000) {
    QByteArray runs;
    for (int y = 0; y < h && runs.size() < maxRunBytes; ++y) {
        for (int left = w; left > 0; left -= 255) runs.append(char(std::min(left, 255))).append('\0');
        runs.append(2, '\0');
    }
    runs.append("\0\1", 2);
    QByteArray out("BM");
    const int offset = 14 + 40 + 8;
    PutLe32(out, offset + runs.size());
    PutLe32(out, 0);
    PutLe32(out, offset);
    PutLe32(out, 40);
    PutLe32(out, w);
    PutLe32(out, h);
    PutLe16(out, 1);
    PutLe16(out, 8);
    PutLe32(out, 1); // run-length, 8 bits
    PutLe32(out, runs.size());
    PutLe32(out, 2835);
    PutLe32(out, 2835);
    PutLe32(out, 2);
    PutLe32(out, 0);
    out.append("\x80\x40\x20\0\0\0\0\0", 8);
    return out + runs;
}

// 39 bytes of a BMP header damaged so that Qt's reader, by its own reading of it, takes the picture for
// 10240 x 24576 pixels of one bit and reports no error.
inline QByteArray OddBmp() {
    return QByteArray::fromHex(
        "424d00ffffff68900016ff70000000000000002800600100010001010101000089898989898936");
}

// A PNG of 16 x 16 pixels whose first chunk after the header declares a text of `declared` bytes and holds
// four: libpng would take the declared length in memory before it reads a byte of it.
inline QByteArray PngLongChunk(quint32 declared) {
    TIEBitmap small(16, 16);
    small.Fill(QColor(32, 64, 128));
    QByteArray out;
    TImageIO::EncodeToMemory(small, ioPNG, out, nullptr);
    QByteArray chunk;
    chunk.append(char(declared >> 24)).append(char(declared >> 16)).append(char(declared >> 8));
    chunk.append(char(declared)).append("tEXta\0bc", 8);
    return out.insert(33, chunk); // after the signature and the header chunk
}

// A JPEG of 16 x 16 pixels whose frame header claims w x h: libjpeg would fill the rest with grey.
inline QByteArray Jpeg(int w, int h) {
    TIEBitmap small(16, 16);
    small.Fill(QColor(32, 64, 128));
    QByteArray out;
    TImageIO::EncodeToMemory(small, ioJPEG, out, nullptr);
    const qsizetype sof = out.indexOf("\xFF\xC0");
    out[sof + 5] = char(h >> 8);
    out[sof + 6] = char(h & 0xFF);
    out[sof + 7] = char(w >> 8);
    out[sof + 8] = char(w & 0xFF);
    return out;
}

} // namespace DecodeBombs
