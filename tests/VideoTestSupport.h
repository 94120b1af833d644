// Videos read back in tests: every video frame of a file decoded to RGB32 through libavformat/libavcodec.
#pragma once

#include <QFile>
#include <QImage>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

// All frames in order; empty when the file has no decodable video.
inline std::vector<QImage> DecodeVideoFrames(const QString& path) {
    // Nothing is returned on any failure: the frames decoded so far, or none.
    std::vector<QImage> frames;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return frames;
    // Reads ahead so the streams' codec parameters are filled in before the decoder is set up from
    // them.
    avformat_find_stream_info(format, nullptr);
    // The best video stream, or a negative value when there is none, which gives an empty result.
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&format);
        return frames;
    }
    const AVCodecParameters* par = format->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, par);
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    // Drains every frame the decoder has ready; it is called after each packet and once more after
    // the flush.
    auto receive = [&] {
        while (avcodec_receive_frame(context, frame) >= 0) {
            QImage image(frame->width, frame->height, QImage::Format_RGB32);
            // The cached context is reused while the frame size and format stay the same, and
            // rebuilt when they change.
            sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format),
                                       frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                                       nullptr, nullptr);
            // Converts straight into the image's memory; BGRA bytes match Format_RGB32 on a
            // little-endian machine.
            uint8_t* dst[1] = {image.bits()};
            const int stride[1] = {int(image.bytesPerLine())};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
            frames.push_back(image);
        }
    };
    // Packets of other streams are skipped, but each packet is unreferenced so the next read can
    // reuse it.
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(context, packet);
            receive();
        }
        av_packet_unref(packet);
    }
    // A null packet flushes the decoder, so the frames it still holds back come out; without it
    // the last frames would be missing.
    avcodec_send_packet(context, nullptr);
    receive();
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return frames;
}

// Whether two colours differ by at most tolerance in each channel (lossy codecs move them a little).
inline bool Near(QRgb a, QRgb b, int tolerance) {
    // Alpha is ignored: (100,50,0) against (103,48,0) with tolerance 3 differs by 3, 2 and 0, so
    // it holds.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}
