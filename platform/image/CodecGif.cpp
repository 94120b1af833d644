// GIF through giflib, record by record, so no frame is allocated before its size has been checked. Frames are
// composed onto the logical screen with their disposal methods; the first comment is the description.
#include "platform/image/ImageCodecs.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <gif_lib.h>

using namespace ImageCodecs;

namespace {

struct TGifInput {
    const QByteArray* data = nullptr;
    qsizetype pos = 0;
};

int GifRead(GifFileType* gif, GifByteType* buf, int length) {
    auto* in = static_cast<TGifInput*>(gif->UserData);
    const int n = int(std::min<qsizetype>(length, in->data->size() - in->pos));
    if (n <= 0) return 0;
    std::memcpy(buf, in->data->constData() + in->pos, size_t(n));
    in->pos += n;
    return n;
}

struct TGifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// A frame's delay in milliseconds; very short delays are shown as 100 ms, as browsers do.
int DelayMs(const GraphicsControlBlock& gcb) {
    const int ms = gcb.DelayTime * 10;
    return ms < 20 ? 100 : ms;
}

bool Opaque(const QImage& canvas) {
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x)
            if ((row[x] >> 24) != 0xff) return false;
    }
    return true;
}

// A frame as shown: a copy of the canvas, opaque ones without alpha.
QImage Finished(const QImage& canvas) {
    return Opaque(canvas) ? canvas.convertToFormat(QImage::Format_RGB32) : canvas.copy();
}

// The same when the canvas is not needed any more: converted in its own memory, no second copy.
QImage Finished(QImage&& canvas) {
    if (!Opaque(canvas)) return std::move(canvas);
    return std::move(canvas).convertToFormat(QImage::Format_RGB32);
}

// LZW codes are 12 bits at most and one code stands for at most 4096 pixels: a byte of data cannot give more
// than 4096 x 8 / 12 pixels (rounded up generously).
constexpr qint64 kLzwPixelsPerByte = 4096;

// The number of frames in the file, their data passed over undecoded; as many as were complete when the
// file is damaged.
int CountFrames(const QByteArray& data) {
    TGifInput input{&data, 0};
    int openError = 0;
    std::unique_ptr<GifFileType, TGifCloser> gif(DGifOpen(&input, GifRead, &openError));
    if (!gif) return 0;
    int frames = 0;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return frames;
        int size = 0, code = 0;
        GifByteType* block = nullptr;
        switch (type) {
        case IMAGE_DESC_RECORD_TYPE:
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR ||
                DGifGetCode(gif.get(), &size, &block) == GIF_ERROR)
                return frames;
            while (block)
                if (DGifGetCodeNext(gif.get(), &block) == GIF_ERROR) return frames;
            ++frames;
            break;
        case EXTENSION_RECORD_TYPE:
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return frames;
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return frames;
            break;
        case TERMINATE_RECORD_TYPE:
            return frames;
        default:
            return frames;
        }
    }
}

} // namespace

bool ImageCodecs::LoadGif(const TSource& src, TIEBitmap* first, std::vector<TIEBitmap>* frames,
                          std::vector<int>* delaysMs) {
    TGifInput input{&src.data, 0};
    int openError = 0;
    std::unique_ptr<GifFileType, TGifCloser> gif(DGifOpen(&input, GifRead, &openError));
    if (!gif) {
        SetError(src.error, DamagedText(src.path, QString::fromLatin1(GifErrorString(openError))));
        return false;
    }
    const int sw = gif->SWidth, sh = gif->SHeight;
    src.params.OriginalWidth = sw;
    src.params.OriginalHeight = sh;
    // One index per pixel, as wide as the global colour table needs (the usual 8 without one).
    src.params.BitsPerSample = gif->SColorMap ? gif->SColorMap->BitsPerPixel : 8;
    src.params.SamplesPerPixel = 1;
    if (src.headerOnly) return true;
    if (!CheckSize(src, sw, sh) || !CheckPlausibleSize(src, sw, sh, src.data.size(), kLzwPixelsPerByte))
        return false;
    // The canvas is made when the first frame comes, so a file that holds none takes no pixel memory.
    QImage canvas;
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    std::vector<GifPixelType> row;
    int frameCount = 0;
    qint64 storedPixels = 0;
    bool failed = false, done = false;
    QString why;
    while (!done && !failed) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            failed = true;
            break;
        }
        switch (type) {
        case IMAGE_DESC_RECORD_TYPE: {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
                failed = true;
                break;
            }
            const GifImageDesc desc = gif->Image;
            if (!frames && frameCount > 0) {
                // Only counting: pass over the frame's data without decoding it.
                int codeSize = 0;
                GifByteType* block = nullptr;
                if (DGifGetCode(gif.get(), &codeSize, &block) == GIF_ERROR) failed = true;
                while (!failed && block)
                    if (DGifGetCodeNext(gif.get(), &block) == GIF_ERROR) failed = true;
                if (!failed) ++frameCount;
                gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
                break;
            }
            const qint64 fw = desc.Width, fh = desc.Height;
            if (fw <= 0 || fh <= 0 || fw * fh > TImageIO::MaxPixels) {
                why = QStringLiteral("a frame of %1 x %2 pixels").arg(fw).arg(fh);
                failed = true;
                break;
            }
            if (fw * fh > kAlwaysPlausiblePixels &&
                fw * fh / kLzwPixelsPerByte > src.data.size() - input.pos) {
                why =
                    QStringLiteral("the file is far too short for a frame of %1 x %2 pixels").arg(fw).arg(fh);
                failed = true;
                break;
            }
            if (frames) {
                storedPixels += qint64(sw) * sh;
                if (storedPixels > TImageIO::MaxPixels) {
                    SetError(src.error, TooLargeText(src.path, sw, qint64(sh) * (frameCount + 1)));
                    return false;
                }
            }
            if (canvas.isNull()) {
                // The canvas, what a frame disposed to the previous state keeps of it (when the first frame
                // alone is decoded, only that frame can be), and every frame kept.
                const qint64 screen = qint64(sw) * sh * 4;
                const qint64 kept =
                    frames ? std::min<qint64>(CountFrames(src.data), TImageIO::MaxPixels / (qint64(sw) * sh))
                           : 0;
                const qint64 previous = frames                                 ? screen
                                        : gcb.DisposalMode == DISPOSE_PREVIOUS ? fw * fh * 4
                                                                               : 0;
                if (!Reserve(src, sw, sh, screen, previous + kept * screen + fw * 4)) return false;
                canvas = QImage(sw, sh, QImage::Format_ARGB32);
                if (canvas.isNull()) {
                    SetError(src.error, NoMemoryText(src.path, sw, sh));
                    return false;
                }
                canvas.fill(0);
            }
            const int left = desc.Left, top = desc.Top;
            // Only the frame's own area changes, so only that much is kept to go back to.
            const QRect area = QRect(left, top, int(fw), int(fh)) & canvas.rect();
            const QImage before =
                gcb.DisposalMode == DISPOSE_PREVIOUS && !area.isEmpty() ? canvas.copy(area) : QImage();
            const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
            // Each row is composed as it is decoded; interlaced rows come pass by pass.
            row.resize(size_t(fw));
            static const int kPassStart[] = {0, 4, 2, 1}, kPassStep[] = {8, 8, 4, 2};
            const int passes = desc.Interlace ? 4 : 1;
            for (int pass = 0; pass < passes && !failed; ++pass) {
                const int start = desc.Interlace ? kPassStart[pass] : 0,
                          step = desc.Interlace ? kPassStep[pass] : 1;
                for (qint64 y = start; y < fh && !failed; y += step) {
                    if (DGifGetLine(gif.get(), row.data(), int(fw)) == GIF_ERROR) {
                        failed = true;
                        break;
                    }
                    if (top + y < 0 || top + y >= sh) continue;
                    auto* out = reinterpret_cast<uint32_t*>(canvas.scanLine(int(top + y)));
                    for (qint64 x = std::max<qint64>(0, -left); x < fw && left + x < sw; ++x) {
                        const int index = row[size_t(x)];
                        if (index == gcb.TransparentColor) continue;
                        uint32_t value = 0xff000000u;
                        if (map && index < map->ColorCount) {
                            const GifColorType& c = map->Colors[index];
                            value |= uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
                        } else if (!map) {
                            value |= uint32_t(index) * 0x010101u; // no colour table at all: grey levels
                        }
                        out[left + x] = value;
                    }
                }
            }
            if (failed) break;
            const int delay = DelayMs(gcb);
            if (frameCount == 0) {
                src.params.ImageDelayTime = delay;
                // Without the other frames the canvas is not needed again: it becomes the picture.
                if (first) first->Image() = frames ? Finished(canvas) : Finished(std::move(canvas));
            }
            if (frames) {
                frames->emplace_back(Finished(canvas));
                delaysMs->push_back(delay);
            }
            ++frameCount;
            if (!canvas.isNull() && gcb.DisposalMode == DISPOSE_BACKGROUND) {
                for (qint64 y = std::max<qint64>(0, top); y < top + fh && y < sh; ++y) {
                    auto* out = reinterpret_cast<uint32_t*>(canvas.scanLine(int(y)));
                    for (qint64 x = std::max<qint64>(0, left); x < left + fw && x < sw; ++x) out[x] = 0;
                }
            } else if (!canvas.isNull() && !before.isNull()) {
                for (int y = 0; y < area.height(); ++y)
                    std::memcpy(canvas.scanLine(area.top() + y) + size_t(area.left()) * 4,
                                before.constScanLine(y), size_t(area.width()) * 4);
            }
            gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
            break;
        }
        case EXTENSION_RECORD_TYPE: {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) {
                failed = true;
                break;
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
                DGifExtensionToGCB(ext[0], ext + 1, &gcb);
            const bool comment = code == COMMENT_EXT_FUNC_CODE && src.params.ImageDescription.isEmpty();
            QByteArray text;
            while (ext) {
                if (comment) text.append(reinterpret_cast<const char*>(ext + 1), ext[0]);
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) {
                    failed = true;
                    break;
                }
            }
            if (comment) src.params.ImageDescription = DecodeText(text);
            break;
        }
        case TERMINATE_RECORD_TYPE:
            done = true;
            break;
        default:
            break;
        }
    }
    // A file cut off after complete frames still shows them; one without a complete frame is an error.
    if (frameCount == 0) {
        if (why.isEmpty())
            why = failed ? QString::fromLatin1(GifErrorString(gif->Error))
                         : QStringLiteral("it holds no picture");
        SetError(src.error, DamagedText(src.path, why));
        return false;
    }
    src.params.GIF_ImageCount = frameCount;
    return true;
}
