// The AVI writer of the video maker: frames of a fixed size compressed by an encoder chosen by its FourCC,
// and the read-back of a written file (streams, codec, size, rate, frame count).
#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/image/TIEBitmap.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct AVBufferPool;

// Where a writer's file goes: its descriptor and the position of the next write.
struct TAviOutput {
    int Fd = -1;
    int64_t Pos = 0;
};

// One compressor the writer offers: the FourCC stored in the file and in the setting "AVICodec", and the
// text the user chooses it by.
struct TVideoCodec {
    QString FourCC;
    QString Description; // says ", very slow" for a compressor that takes seconds a frame
    bool Slow = false;
};

// The compressors whose encoder this system has, in a fixed order; made afresh at every call.
std::vector<TVideoCodec> AvailableVideoCodecs();

// A picture already in the encoder's pixel format. Made once and appended any number of times (a slide held
// on screen is converted once); it may be made on any thread. Its pixels do not change once it is made.
class TAviFrame {
public:
    TAviFrame();
    ~TAviFrame();
    TAviFrame(const TAviFrame&) = delete;
    TAviFrame& operator=(const TAviFrame&) = delete;
    AVFrame* Frame() const { return fFrame; }
    // Different for every frame made by this process: the writer knows a frame appended again by it.
    uint64_t Serial() const { return fSerial; }

private:
    AVFrame* fFrame;
    uint64_t fSerial;
};

// Converts pictures into frames of one writer's format. One converter per thread; converters of the same
// writer may run at once.
class TAviFrameConverter {
public:
    TAviFrameConverter(int width, int height, int pixelFormat);
    ~TAviFrameConverter();
    TAviFrameConverter(const TAviFrameConverter&) = delete;
    TAviFrameConverter& operator=(const TAviFrameConverter&) = delete;
    // The picture must have the writer's size; null when memory runs out.
    std::shared_ptr<const TAviFrame> Convert(const TIEBitmap& picture);
    // Whether Blend serves this writer's format: one whose every sample is a weighted sum of the pixel's
    // channels (4:2:0 luma and chroma), so a cross fade of two frames is the frame of the faded pixels.
    bool BlendsFrames() const;
    // The cross fade weight / 1024 of the way from one frame to the other, both made by this converter, as
    // BlendRow fades pixels: each sample within two levels (the two roundings) of converting the faded
    // picture, and no picture converted. Null when the format is not one BlendsFrames serves, a frame is not
    // of this converter's size and format, or memory runs out.
    std::shared_ptr<const TAviFrame> Blend(const TAviFrame& from, const TAviFrame& to, int weight);

private:
    // A frame of this converter's size and format over memory from the pool; null when memory runs out.
    std::shared_ptr<TAviFrame> NewFrame();
    int fWidth, fHeight, fPixelFormat;
    SwsContext* fSws = nullptr;
    // Frames come and go by the hundred; their memory is reused rather than allocated afresh each time.
    AVBufferPool* fPool = nullptr;
};

class TAviWriter {
public:
    TAviWriter();
    ~TAviWriter(); // closes a file still open (without reporting)
    TAviWriter(const TAviWriter&) = delete;
    TAviWriter& operator=(const TAviWriter&) = delete;

    // Opens the encoder of the FourCC (exact comparison against the table) and creates the file, exclusively:
    // a name that exists (a file, or a link planted there) is refused and left alone. Returns an empty text
    // on success, else why not; nothing stays open then (the file made here is removed).
    QString Open(const QString& path, int width, int height, int rate, const QString& fourcc);
    // The same into a new, empty file the caller has created and holds open: it is written through a
    // duplicate of fd and never opened by its name, which serves only in messages. The caller's descriptor
    // and file stay the caller's, also on failure.
    QString Open(int fd, const QString& name, int width, int height, int rate, const QString& fourcc);
    bool IsOpen() const { return fFormat != nullptr; }
    // Why the encoder of the FourCC cannot make frames of this size and rate (empty when it can), without
    // writing anything.
    static QString CheckEncoder(int width, int height, int rate, const QString& fourcc);

    // A converter for this writer's size and format (for frames made on other threads).
    std::unique_ptr<TAviFrameConverter> MakeConverter() const;
    // Appends one frame; false on a write or encoder error (Error() says which). With an encoder that codes
    // every frame on its own (MJPG, uncompressed), a frame appended again right after itself is not coded
    // again: its packet is written once more, with the same bytes the encoder would have made.
    bool Append(const TIEBitmap& picture);
    bool AppendFrame(const TAviFrame& frame);
    // Drains the encoder, writes the index, syncs the file to disk and closes it. False when any of it
    // failed.
    bool Close();

    int FramesWritten() const { return fFrames; }
    QString Error() const { return fError; }

private:
    // A frame sent to the encoder, and how many times it was appended again before its packet came.
    struct TSent {
        int64_t Pts;
        int64_t Copies;
    };
    QString OpenInto(int fd, bool created, const QString& path, int width, int height, int rate,
                     const QString& fourcc);
    bool Fail(const QString& what, int code);
    bool WritePackets();
    // Writes the packet (in the encoder's time base), which it leaves empty.
    bool WriteOut(AVPacket* packet);
    // Writes a copy of source at the given time.
    bool WritePacketAt(const AVPacket* source, int64_t pts);
    void Release();

    // The file: our own descriptor, and whether this writer created it (removed again when opening fails).
    TAviOutput fOut;
    bool fCreated = false;
    AVFormatContext* fFormat = nullptr;
    AVCodecContext* fCodec = nullptr;
    AVStream* fStream = nullptr;
    AVPacket* fPacket = nullptr;
    std::unique_ptr<TAviFrameConverter> fConverter;
    QString fPath;
    int fFrames = 0;
    bool fHeaderWritten = false;
    QString fError;
    // Repeated frames of an encoder that codes frames on their own: the frames in the encoder, oldest first;
    // the last frame sent and, once it came, its packet.
    bool fCodesFramesAlone = false;
    std::deque<TSent> fSent;
    uint64_t fLastSerial = 0;
    AVPacket* fLastPacket = nullptr;
};

// What libavformat reads back from a media file.
struct TMediaFileInfo {
    bool Opened = false;
    bool HasVideo = false;
    bool HasAudio = false;
    QString VideoCodec;  // libavcodec's short name ("mjpeg")
    QString VideoFourCC; // the stored tag as four characters; empty for raw RGB
    int Width = 0;
    int Height = 0;
    double FrameRate = 0;
    int VideoFrames = 0; // video packets in the file (counted only when asked)
    qint64 DurationMs = 0;
};
TMediaFileInfo ProbeMediaFile(const QString& path, bool countFrames = false);
