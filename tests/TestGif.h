// Small animated GIFs for tests, written in memory with giflib: a 4 x 3 screen in four colours.
#pragma once

#include <QByteArray>
#include <QColor>
#include <algorithm>
#include <cstdint>
#include <gif_lib.h>

inline const GifColorType kGifColours[4] = {{200, 40, 10}, {20, 150, 220}, {90, 210, 60}, {0, 0, 0}};

// The opaque pixel of colour index i.
inline uint32_t GifColour(int i) {
    return qRgb(kGifColours[i].Red, kGifColours[i].Green, kGifColours[i].Blue);
}

inline int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// Starts a GIF89a file in out with the 4 x 3 screen and the colour table; EGifCloseFile ends it.
inline GifFileType* OpenGifWriter(QByteArray& out) {
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(4, kGifColours);
    EGifPutScreenDesc(gif, 4, 3, 8, 0, map);
    GifFreeMapObject(map);
    return gif;
}

// One frame of w x h colour indices (row by row) at (left, top), with its delay, disposal and transparency.
inline void PutGifFrame(GifFileType* gif, const GraphicsControlBlock& control, int left, int top, int w,
                        int h, const GifPixelType* pixels) {
    GraphicsControlBlock gcb = control;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(gif, left, top, w, h, false, nullptr);
    for (int y = 0; y < h; ++y) {
        // giflib takes the row as writable memory.
        GifPixelType row[4];
        std::copy(pixels + y * w, pixels + (y + 1) * w, row);
        EGifPutLine(gif, row, w);
    }
}
