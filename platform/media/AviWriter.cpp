// The AVI writer on libavformat, libavcodec and libswscale.
#include "platform/media/AviWriter.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Cpu.h"
#include "platform/core/Parallel.h"
#include "platform/gdi/GdiDraw.h"

#ifdef QV_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

enum class TQuality : uint8_t { Default, Quantiser3, Crf20 };

struct TCodecRow {
    const char* FourCC;
    const char* Encoder;
    const char* Fallback; // used when Encoder is missing; may be null
    AVPixelFormat Format; // AV_PIX_FMT_NONE: the encoder's closest format to the picture's
    TQuality Quality;
    bool StoreTag;         // false: tag 0 (raw RGB)
    bool CodesFramesAlone; // every frame coded without reference to others, the same picture the same bytes
    const char* Options = nullptr; // the encoder's own options, "name=value,..."
    bool Slow = false;             // seconds a frame: the list says so
};

// Traditional Video for Windows FourCCs and the encoder that writes each; the tag keeps the FourCC so other
// players pick the decoder they know it by.
const TCodecRow kCodecRows[] = {
    {"mp42", "msmpeg4v2", nullptr, AV_PIX_FMT_YUV420P, TQuality::Quantiser3, true, false},
    {"MP43", "msmpeg4", nullptr, AV_PIX_FMT_YUV420P, TQuality::Quantiser3, true, false},
    {"MJPG", "mjpeg", nullptr, AV_PIX_FMT_YUVJ420P, TQuality::Quantiser3, true, true},
    {"XVID", "libxvid", "mpeg4", AV_PIX_FMT_YUV420P, TQuality::Quantiser3, true, false},
    {"DIVX", "mpeg4", nullptr, AV_PIX_FMT_YUV420P, TQuality::Quantiser3, true, false},
    {"DX50", "mpeg4", nullptr, AV_PIX_FMT_YUV420P, TQuality::Quantiser3, true, false},
    {"FMP4", "mpeg4", nullptr, AV_PIX_FMT_YUV420P, TQuality::Quantiser3, true, false},
    {"H264", "libx264", nullptr, AV_PIX_FMT_YUV420P, TQuality::Crf20, true, false},
    {"X264", "libx264", nullptr, AV_PIX_FMT_YUV420P, TQuality::Crf20, true, false},
    {"MSVC", "msvideo1", nullptr, AV_PIX_FMT_NONE, TQuality::Default, true, false},
    // Cinepak searches its codebooks for long: one strip a frame and no extra codebook passes make it about
    // three times as fast for a little quality (a photo fade at 800 x 600: 35.8 dB against 36.1), and it
    // still takes about half a second a frame.
    {"cvid", "cinepak", nullptr, AV_PIX_FMT_NONE, TQuality::Default, true, false,
     "max_strips=1,max_extra_cb_iterations=0", true},
    {"FFV1", "ffv1", nullptr, AV_PIX_FMT_NONE, TQuality::Default, true, false},
    {"DIB ", "rawvideo", nullptr, AV_PIX_FMT_BGR24, TQuality::Default, false, true},
};

// Row alignment of converted frames, enough for any vector width the encoders use.
constexpr int kFrameAlign = 64;

// TIEBitmap's bytes B, G, R and one ignored.
constexpr AVPixelFormat kPictureFormat = AV_PIX_FMT_BGR0;

const AVCodec* FindEncoder(const TCodecRow& row) {
    const AVCodec* codec = avcodec_find_encoder_by_name(row.Encoder);
    if (!codec && row.Fallback) codec = avcodec_find_encoder_by_name(row.Fallback);
    return codec;
}

const TCodecRow* FindRow(const QString& fourcc) {
    for (const TCodecRow& row : kCodecRows)
        if (fourcc == QLatin1String(row.FourCC)) return &row;
    return nullptr;
}

QString AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// Only errors: the warnings libav prints about deprecated pixel formats would fill the terminal.
// The errors an encoder logs while it is opened on this thread, which say why it refuses (null: not asked).
thread_local QString* tEncoderLog = nullptr;

void LogLibav(void* context, int level, const char* format, va_list args) {
    if (tEncoderLog && level <= AV_LOG_ERROR) {
        char line[1024];
        int prefix = 0;
        av_log_format_line2(nullptr, level, format, args, line, sizeof line, &prefix);
        if (!tEncoderLog->isEmpty()) *tEncoderLog += QStringLiteral("; ");
        *tEncoderLog += QString::fromLocal8Bit(line).trimmed();
        return;
    }
    av_log_default_callback(context, level, format, args);
}

void QuietLibav() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(LogLibav);
    });
}

// Opens the encoder; on failure, why in words: what it logged, else the error code's text.
int OpenEncoder(AVCodecContext* context, const AVCodec* codec, AVDictionary** options, QString& why) {
    QString log;
    tEncoderLog = &log;
    const int code = avcodec_open2(context, codec, options);
    tEncoderLog = nullptr;
    if (code < 0) why = log.isEmpty() ? AvError(code) : log;
    return code;
}

QString TagText(uint32_t tag) {
    if (tag == 0) return QString();
    QString text;
    for (int i = 0; i < 4; ++i) text += QChar(char((tag >> (8 * i)) & 0xFF));
    return text;
}

// The file name for libavformat, never taken for a protocol such as "http:".
QByteArray FileUrl(const QString& path) {
    return QByteArrayLiteral("file:") + QFile::encodeName(path);
}

// BT.601 weights in 1/65536, for the full range of JPEG and for video range (16..235, 16..240).
struct TYuvWeights {
    int Yr, Yg, Yb, YOffset;
    int Ur, Ug, Ub;
    int Vr, Vg, Vb;
};
constexpr TYuvWeights kFullRange{19595, 38470, 7471, 0, -11059, -21709, 32768, 32768, -27439, -5329};
constexpr TYuvWeights kVideoRange{16829, 33039, 6416, 16, -9714, -19070, 28784, 28784, -24103, -4681};

// One row of luma. Plain loops the compiler vectorises (the file is built with a cost model that allows it).
[[gnu::always_inline]] inline void LumaRow(const uint32_t* __restrict src, uint8_t* __restrict dst, int w,
                                           const TYuvWeights k) {
    for (int x = 0; x < w; ++x) {
        const uint32_t p = src[x];
        dst[x] = uint8_t(
            ((k.Yr * int(p >> 16 & 0xFF) + k.Yg * int(p >> 8 & 0xFF) + k.Yb * int(p & 0xFF) + 32768) >> 16) +
            k.YOffset);
    }
}

// One row of each chroma plane from the mean of 2 x 2 blocks of the rows above and below (pairs = w / 2).
[[gnu::always_inline]] inline void ChromaRow(const uint32_t* __restrict row0, const uint32_t* __restrict row1,
                                             uint8_t* __restrict u, uint8_t* __restrict v, int pairs,
                                             const TYuvWeights k) {
    // Sums of four pixels: a quarter of them, offset so the shift never meets a negative number.
    constexpr int kBias = (128 << 18) + (1 << 17);
    for (int cx = 0; cx < pairs; ++cx) {
        const uint32_t a = row0[2 * cx], b = row0[2 * cx + 1], c = row1[2 * cx], d = row1[2 * cx + 1];
        const int r = int(a >> 16 & 0xFF) + int(b >> 16 & 0xFF) + int(c >> 16 & 0xFF) + int(d >> 16 & 0xFF);
        const int g = int(a >> 8 & 0xFF) + int(b >> 8 & 0xFF) + int(c >> 8 & 0xFF) + int(d >> 8 & 0xFF);
        const int bl = int(a & 0xFF) + int(b & 0xFF) + int(c & 0xFF) + int(d & 0xFF);
        u[cx] = uint8_t((k.Ur * r + k.Ug * g + k.Ub * bl + kBias) >> 18);
        v[cx] = uint8_t((k.Vr * r + k.Vg * g + k.Vb * bl + kBias) >> 18);
    }
}

// Two rows of the picture from row y (even) and where their 4:2:0 samples go; for the last row of an odd
// height Row1 repeats it and Luma1 is null.
struct TYuvRowPair {
    const uint32_t *Row0, *Row1;
    uint8_t *Luma0, *Luma1, *U, *V;
};

TYuvRowPair RowPair(const QImage& image, AVFrame* f, int y) {
    const int h = image.height();
    uint8_t* luma0 = f->data[0] + ptrdiff_t(y) * f->linesize[0];
    return {reinterpret_cast<const uint32_t*>(image.constScanLine(y)),
            reinterpret_cast<const uint32_t*>(image.constScanLine(std::min(y + 1, h - 1))),
            luma0,
            y + 1 < h ? luma0 + f->linesize[0] : nullptr,
            f->data[1] + ptrdiff_t(y / 2) * f->linesize[1],
            f->data[2] + ptrdiff_t(y / 2) * f->linesize[2]};
}

// Columns [x0, w) of a row pair (x0 even): luma per pixel, chroma from the mean of each 2 x 2 block, an odd
// last column repeated.
[[gnu::always_inline]] inline void Yuv420Columns(const TYuvRowPair& r, int x0, int w, const TYuvWeights k) {
    LumaRow(r.Row0 + x0, r.Luma0 + x0, w - x0, k);
    if (r.Luma1) LumaRow(r.Row1 + x0, r.Luma1 + x0, w - x0, k);
    ChromaRow(r.Row0 + x0, r.Row1 + x0, r.U + x0 / 2, r.V + x0 / 2, (w - x0) / 2, k);
    if (w % 2) {
        const uint32_t edge[4] = {r.Row0[w - 1], r.Row0[w - 1], r.Row1[w - 1], r.Row1[w - 1]};
        ChromaRow(edge, edge + 2, r.U + w / 2, r.V + w / 2, 1, k);
    }
}

// Rows [y0, y1) of a 4:2:0 picture (y0 even).
void Yuv420RowsPlain(const QImage& image, AVFrame* f, const TYuvWeights& k, int y0, int y1) {
    for (int y = y0; y < y1; y += 2) Yuv420Columns(RowPair(image, f, y), 0, image.width(), k);
}

#ifdef QV_HAVE_AVX2_PATH
// The weights as the eight-wide path multiplies them: pairs of 16-bit factors for the (blue, red) and
// (green, fourth byte) halves of a pixel. A weight of 32768 or more does not fit a signed 16-bit factor: it
// is taken as weight - 65536, and the channel times 65536 is added back (Wide).
struct TYuvPairs {
    __m256i BR, GA, WideBR, WideGA;
};

int LowFactor(int w) {
    return w >= 32768 ? w - 65536 : w;
}
int WideFactor(int w) {
    return w >= 32768 ? 1 : 0;
}
int FactorPair(int lo, int hi) {
    return int((uint32_t(hi) << 16) | (uint32_t(lo) & 0xFFFF));
}

__attribute__((target("avx2"))) inline TYuvPairs Pairs(int blue, int green, int red) {
    return {_mm256_set1_epi32(FactorPair(LowFactor(blue), LowFactor(red))),
            _mm256_set1_epi32(FactorPair(LowFactor(green), 0)),
            _mm256_set1_epi32(FactorPair(WideFactor(blue), WideFactor(red))),
            _mm256_set1_epi32(FactorPair(WideFactor(green), 0))};
}

// w.BR * (b, r) + w.GA * (g, a) per 32-bit lane, the halves holding 16-bit channel values.
__attribute__((target("avx2"))) inline __m256i Weigh(__m256i br, __m256i ga, const TYuvPairs& w) {
    const __m256i narrow = _mm256_add_epi32(_mm256_madd_epi16(br, w.BR), _mm256_madd_epi16(ga, w.GA));
    const __m256i wide = _mm256_add_epi32(_mm256_madd_epi16(br, w.WideBR), _mm256_madd_epi16(ga, w.WideGA));
    return _mm256_add_epi32(narrow, _mm256_slli_epi32(wide, 16));
}

// Eight 32-bit values of 0..255 stored as eight bytes.
__attribute__((target("avx2"))) inline void StoreBytes(uint8_t* dst, __m256i v) {
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(words, words));
}

// Eight luma values from the (blue, red) and (green, fourth byte) halves of eight pixels.
__attribute__((target("avx2"))) inline __m256i LumaOf(__m256i br, __m256i ga, const TYuvPairs& luma,
                                                      __m256i offset) {
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(br, luma.BR), _mm256_madd_epi16(ga, luma.GA));
    const __m256i shifted = _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(32768)), 16);
    // A weight of 32768 or more (green's) was taken as weight - 65536: the 65536 * channel it lacks is,
    // after the shift by 16, the channel itself, added back here.
    const __m256i wide =
        _mm256_add_epi32(_mm256_madd_epi16(br, luma.WideBR), _mm256_madd_epi16(ga, luma.WideGA));
    return _mm256_add_epi32(_mm256_add_epi32(shifted, wide), offset);
}

// The same numbers as Yuv420RowsPlain, sixteen pixels of two rows per round: products of 16-bit pairs instead
// of 32-bit multiplications, so the conversion keeps up with the memory it reads.
__attribute__((target("avx2"))) void Yuv420RowsAvx2(const QImage& image, AVFrame* f, const TYuvWeights& k,
                                                    int y0, int y1) {
    const int w = image.width();
    const int vectorEnd = w & ~15;
    const TYuvPairs luma = Pairs(k.Yb, k.Yg, k.Yr);
    const TYuvPairs cu = Pairs(k.Ub, k.Ug, k.Ur);
    const TYuvPairs cv = Pairs(k.Vb, k.Vg, k.Vr);
    const __m256i lowBytes = _mm256_set1_epi32(0x00FF00FF);
    const __m256i lumaOffset = _mm256_set1_epi32(k.YOffset);
    const __m256i chromaBias = _mm256_set1_epi32((128 << 18) + (1 << 17));
    // The chroma of the block pairs (0, 4, 1, 5 | 2, 6, 3, 7) put in order.
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    for (int y = y0; y < y1; y += 2) {
        const TYuvRowPair r = RowPair(image, f, y);
        for (int x = 0; x < vectorEnd; x += 16) {
            __m256i br[4], ga[4];
            const uint32_t* rows[2] = {r.Row0, r.Row1};
            for (int row = 0; row < 2; ++row)
                for (int half = 0; half < 2; ++half) {
                    const __m256i p =
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[row] + x + 8 * half));
                    br[2 * row + half] = _mm256_and_si256(p, lowBytes);
                    ga[2 * row + half] = _mm256_and_si256(_mm256_srli_epi32(p, 8), lowBytes);
                }
            StoreBytes(r.Luma0 + x, LumaOf(br[0], ga[0], luma, lumaOffset));
            StoreBytes(r.Luma0 + x + 8, LumaOf(br[1], ga[1], luma, lumaOffset));
            if (r.Luma1) {
                StoreBytes(r.Luma1 + x, LumaOf(br[2], ga[2], luma, lumaOffset));
                StoreBytes(r.Luma1 + x + 8, LumaOf(br[3], ga[3], luma, lumaOffset));
            }
            // Sums of 2 x 2 blocks per 16-bit channel (at most 1020): the rows added, then each pixel and its
            // right neighbour, kept in the even lanes of the first half and the odd lanes of the second.
            __m256i sumBR[2], sumGA[2];
            for (int half = 0; half < 2; ++half) {
                const __m256i vbr = _mm256_add_epi16(br[half], br[2 + half]);
                const __m256i vga = _mm256_add_epi16(ga[half], ga[2 + half]);
                sumBR[half] = _mm256_add_epi16(vbr, _mm256_shuffle_epi32(vbr, 0xB1));
                sumGA[half] = _mm256_add_epi16(vga, _mm256_shuffle_epi32(vga, 0xB1));
            }
            const __m256i blockBR = _mm256_blend_epi32(sumBR[0], sumBR[1], 0xAA);
            const __m256i blockGA = _mm256_blend_epi32(sumGA[0], sumGA[1], 0xAA);
            const __m256i uu =
                _mm256_srai_epi32(_mm256_add_epi32(Weigh(blockBR, blockGA, cu), chromaBias), 18);
            const __m256i vv =
                _mm256_srai_epi32(_mm256_add_epi32(Weigh(blockBR, blockGA, cv), chromaBias), 18);
            StoreBytes(r.U + x / 2, _mm256_permutevar8x32_epi32(uu, order));
            StoreBytes(r.V + x / 2, _mm256_permutevar8x32_epi32(vv, order));
        }
        // The last columns (and an odd one) as the plain rows do them.
        Yuv420Columns(r, vectorEnd, w, k);
    }
}

#endif

// The common formats' conversion, in bands of rows on several cores: libswscale's general path takes several
// times as long for it.
void ConvertYuv420(const QImage& image, AVFrame* f, const TYuvWeights& k) {
    auto rows = &Yuv420RowsPlain;
#ifdef QV_HAVE_AVX2_PATH
    if (HasAvx2()) rows = &Yuv420RowsAvx2;
#endif
    RunRowBands(
        0, image.height(), qint64(image.width()) * image.height(),
        [&](int y0, int y1) { rows(image, f, k, y0, y1); }, 2);
}

// The encoder's settings for a row of the table; options collects what goes to avcodec_open2.
void ConfigureEncoder(AVCodecContext* c, const TCodecRow& row, const AVCodec* codec, int width, int height,
                      int rate, const QString& fourcc, bool globalHeader, AVDictionary** options) {
    AVPixelFormat format = row.Format;
    if (format == AV_PIX_FMT_NONE)
        format = codec->pix_fmts
                     ? avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, kPictureFormat, 0, nullptr)
                     : kPictureFormat;
    c->codec_id = codec->id;
    c->width = width;
    c->height = height;
    c->pix_fmt = format;
    c->time_base = AVRational{1, rate};
    c->framerate = AVRational{rate, 1};
    c->sample_aspect_ratio = AVRational{1, 1};
    // Every core: the frames are made beside the encoder's threads, which wait on each other often enough.
    c->thread_count = 0;
    c->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (row.StoreTag) {
        const QByteArray tag = fourcc.toLatin1();
        c->codec_tag = MKTAG(tag[0], tag[1], tag[2], tag[3]);
    }
    if (format == AV_PIX_FMT_YUVJ420P) c->color_range = AVCOL_RANGE_JPEG;
    if (row.Quality == TQuality::Quantiser3) {
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * 3;
    }
    if (row.Quality == TQuality::Crf20) av_dict_set(options, "crf", "20", 0);
    if (globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (row.Options) av_dict_parse_string(options, row.Options, "=", ",", 0);
}

QString RefusalText(const AVCodec* codec, int width, int height, int rate) {
    return QStringLiteral("The encoder \"%1\" refuses %2 x %3 at %4 frames per second")
        .arg(QLatin1String(codec->name))
        .arg(width)
        .arg(height)
        .arg(rate);
}

QString ErrnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// libavformat writes the file through these: our own descriptor, never a name opened again, at a position of
// our own (a duplicated descriptor shares its offset with the caller's, who may still move it).
#if LIBAVFORMAT_VERSION_MAJOR >= 61
int WriteToFd(void* opaque, const uint8_t* data, int size) {
#else
int WriteToFd(void* opaque, uint8_t* data, int size) {
#endif
    auto& out = *static_cast<TAviOutput*>(opaque);
    int left = size;
    while (left > 0) {
        const ssize_t n = ::pwrite(out.Fd, data, size_t(left), off_t(out.Pos));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return AVERROR(errno);
        if (n == 0) return AVERROR(EIO);
        data += n;
        left -= int(n);
        out.Pos += n;
    }
    return size;
}

int64_t SeekFd(void* opaque, int64_t offset, int whence) {
    auto& out = *static_cast<TAviOutput*>(opaque);
    struct stat st {};
    if ((whence & AVSEEK_SIZE) || (whence & ~AVSEEK_FORCE) == SEEK_END) {
        if (::fstat(out.Fd, &st) != 0) return AVERROR(errno);
        if (whence & AVSEEK_SIZE) return int64_t(st.st_size);
    }
    int64_t at = offset;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        at += out.Pos;
        break;
    case SEEK_END:
        at += int64_t(st.st_size);
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (at < 0) return AVERROR(EINVAL);
    out.Pos = at;
    return at;
}

constexpr int kIoBufferSize = 1 << 16;

} // namespace

std::vector<TVideoCodec> AvailableVideoCodecs() {
    std::vector<TVideoCodec> codecs;
    for (const TCodecRow& row : kCodecRows) {
        const AVCodec* codec = FindEncoder(row);
        if (!codec) continue;
        const QString fourcc = QLatin1String(row.FourCC);
        const QString name = QString::fromUtf8(codec->long_name ? codec->long_name : codec->name);
        const QString slow = row.Slow ? QStringLiteral(", very slow") : QString();
        codecs.push_back({fourcc, name + slow + QStringLiteral(" (") + fourcc.trimmed() + u')', row.Slow});
    }
    return codecs;
}

namespace {
std::atomic<uint64_t> gFrameSerial{0};
}

TAviFrame::TAviFrame() : fFrame(av_frame_alloc()), fSerial(++gFrameSerial) {}

TAviFrame::~TAviFrame() {
    av_frame_free(&fFrame);
}

TAviFrameConverter::TAviFrameConverter(int width, int height, int pixelFormat)
    : fWidth(width), fHeight(height), fPixelFormat(pixelFormat) {
    const auto format = AVPixelFormat(pixelFormat);
    const int bytes = av_image_get_buffer_size(format, width, height, kFrameAlign);
    if (bytes > 0) fPool = av_buffer_pool_init(size_t(bytes), nullptr);
    if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P) return;
    fSws = sws_getContext(width, height, kPictureFormat, width, height, format, SWS_BILINEAR, nullptr,
                          nullptr, nullptr);
    if (!fSws) return;
    // Pictures use the full range; the "j" formats (JPEG) keep it, the others are stored in video range.
    const bool fullRange =
        format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(fSws, coefficients, 1, coefficients, fullRange ? 1 : 0, 0, 1 << 16, 1 << 16);
}

TAviFrameConverter::~TAviFrameConverter() {
    sws_freeContext(fSws);
    // The pool goes when the last of its frames is released.
    av_buffer_pool_uninit(&fPool);
}

std::shared_ptr<TAviFrame> TAviFrameConverter::NewFrame() {
    auto frame = std::make_shared<TAviFrame>();
    AVFrame* f = frame->Frame();
    if (!f) return nullptr;
    f->format = fPixelFormat;
    f->width = fWidth;
    f->height = fHeight;
    f->buf[0] = av_buffer_pool_get(fPool);
    if (!f->buf[0] || av_image_fill_arrays(f->data, f->linesize, f->buf[0]->data, AVPixelFormat(fPixelFormat),
                                           fWidth, fHeight, kFrameAlign) < 0)
        return nullptr;
    return frame;
}

std::shared_ptr<const TAviFrame> TAviFrameConverter::Convert(const TIEBitmap& picture) {
    const bool yuv420 = fPixelFormat == AV_PIX_FMT_YUV420P || fPixelFormat == AV_PIX_FMT_YUVJ420P;
    if ((!yuv420 && !fSws) || !fPool || picture.Width() != fWidth || picture.Height() != fHeight)
        return nullptr;
    QImage converted;
    const QImage* image = &picture.Image();
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32) {
        converted = image->convertToFormat(QImage::Format_RGB32);
        image = &converted;
    }
    std::shared_ptr<TAviFrame> frame = NewFrame();
    if (!frame) return nullptr;
    AVFrame* f = frame->Frame();
    if (yuv420) {
        const TYuvWeights& k = fPixelFormat == AV_PIX_FMT_YUVJ420P ? kFullRange : kVideoRange;
        ConvertYuv420(*image, f, k);
        return frame;
    }
    const uint8_t* src[1] = {image->constBits()};
    const int srcStride[1] = {int(image->bytesPerLine())};
    sws_scale(fSws, src, srcStride, 0, fHeight, f->data, f->linesize);
    return frame;
}

bool TAviFrameConverter::BlendsFrames() const {
    return fPool && (fPixelFormat == AV_PIX_FMT_YUV420P || fPixelFormat == AV_PIX_FMT_YUVJ420P);
}

std::shared_ptr<const TAviFrame> TAviFrameConverter::Blend(const TAviFrame& from, const TAviFrame& to,
                                                           int weight) {
    const AVFrame *a = from.Frame(), *b = to.Frame();
    auto fits = [&](const AVFrame* f) {
        return f && f->format == fPixelFormat && f->width == fWidth && f->height == fHeight;
    };
    if (!BlendsFrames() || !fits(a) || !fits(b)) return nullptr;
    std::shared_ptr<TAviFrame> frame = NewFrame();
    if (!frame) return nullptr;
    AVFrame* f = frame->Frame();
    // BlendRow fades four bytes at a time, each on its own; the rows of every plane are padded to the
    // frames' alignment, so a row rounded up to whole groups of four stays inside its line.
    const int chromaWidth = (fWidth + 1) / 2, chromaHeight = (fHeight + 1) / 2;
    RunRowBands(0, chromaHeight, qint64(fWidth) * fHeight, [&](int c0, int c1) {
        for (int plane = 0; plane < 3; ++plane) {
            const bool luma = plane == 0;
            const int y0 = luma ? 2 * c0 : c0, y1 = luma ? std::min(2 * c1, fHeight) : c1;
            const int groups = ((luma ? fWidth : chromaWidth) + 3) / 4;
            for (int y = y0; y < y1; ++y)
                BlendRow(
                    reinterpret_cast<uint32_t*>(f->data[plane] + ptrdiff_t(y) * f->linesize[plane]),
                    reinterpret_cast<const uint32_t*>(a->data[plane] + ptrdiff_t(y) * a->linesize[plane]),
                    reinterpret_cast<const uint32_t*>(b->data[plane] + ptrdiff_t(y) * b->linesize[plane]),
                    weight, groups);
        }
    });
    return frame;
}

TAviWriter::TAviWriter() = default;

TAviWriter::~TAviWriter() {
    if (IsOpen()) Close();
}

void TAviWriter::Release() {
    if (fCodec) avcodec_free_context(&fCodec);
    av_packet_free(&fPacket);
    av_packet_free(&fLastPacket);
    fSent.clear();
    fLastSerial = 0;
    if (fFormat) {
        if (fFormat->pb) {
            av_freep(&fFormat->pb->buffer);
            avio_context_free(&fFormat->pb);
        }
        avformat_free_context(fFormat);
        fFormat = nullptr;
    }
    if (fOut.Fd >= 0) ::close(fOut.Fd);
    fOut.Fd = -1;
    fStream = nullptr;
    fConverter.reset();
    fHeaderWritten = false;
}

bool TAviWriter::Fail(const QString& what, int code) {
    fError = code < 0 ? what + QStringLiteral(": ") + AvError(code) : what;
    return false;
}

QString TAviWriter::Open(const QString& path, int width, int height, int rate, const QString& fourcc) {
    if (IsOpen()) Close();
    fFrames = 0;
    // Refused before anything is created.
    if (const QString refusal = CheckEncoder(width, height, rate, fourcc); !refusal.isEmpty()) {
        fError = refusal;
        return fError;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        fError = QStringLiteral("Cannot create \"%1\": %2").arg(path, ErrnoText(errno));
        return fError;
    }
    return OpenInto(fd, true, path, width, height, rate, fourcc);
}

QString TAviWriter::Open(int fd, const QString& name, int width, int height, int rate,
                         const QString& fourcc) {
    if (IsOpen()) Close();
    fFrames = 0;
    const int own = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (own < 0) {
        fError = QStringLiteral("Cannot write \"%1\": %2").arg(name, ErrnoText(fd >= 0 ? errno : EBADF));
        return fError;
    }
    return OpenInto(own, false, name, width, height, rate, fourcc);
}

QString TAviWriter::CheckEncoder(int width, int height, int rate, const QString& fourcc) {
    QuietLibav();
    const TCodecRow* row = FindRow(fourcc);
    if (!row) return QStringLiteral("No video compressor \"%1\" is known.").arg(fourcc);
    const AVCodec* codec = FindEncoder(*row);
    if (!codec)
        return QStringLiteral("The encoder \"%1\" is not available.").arg(QLatin1String(row->Encoder));
    if (width < 1 || height < 1 || rate < 1) return QStringLiteral("Invalid frame size or rate.");
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) return QStringLiteral("Out of memory");
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    AVDictionary* options = nullptr;
    ConfigureEncoder(context, *row, codec, width, height, rate, fourcc,
                     avi && (avi->flags & AVFMT_GLOBALHEADER), &options);
    QString why;
    const int code = OpenEncoder(context, codec, &options, why);
    av_dict_free(&options);
    avcodec_free_context(&context);
    return code < 0 ? RefusalText(codec, width, height, rate) + QStringLiteral(": ") + why : QString();
}

QString TAviWriter::OpenInto(int fd, bool created, const QString& path, int width, int height, int rate,
                             const QString& fourcc) {
    QuietLibav();
    fError.clear();
    fFrames = 0;
    fPath = path;
    fSent.clear();
    fLastSerial = 0;
    fOut = {fd, 0};
    fCreated = created;
    auto failOpen = [&](const QString& why, int code = 0) {
        Fail(why, code);
        Release();
        if (fCreated) QFile::remove(path);
        fCreated = false;
        return fError;
    };
    const TCodecRow* row = FindRow(fourcc);
    if (!row) return failOpen(QStringLiteral("No video compressor \"%1\" is known.").arg(fourcc));
    const AVCodec* codec = FindEncoder(*row);
    if (!codec) return failOpen(QStringLiteral("The encoder \"%1\" is not available.").arg(row->Encoder));
    if (width < 1 || height < 1 || rate < 1) return failOpen(QStringLiteral("Invalid frame size or rate."));

    int code = avformat_alloc_output_context2(&fFormat, nullptr, "avi", nullptr);
    if (code < 0 || !fFormat) return failOpen(QStringLiteral("Cannot make an AVI file"), code);
    fStream = avformat_new_stream(fFormat, nullptr);
    fCodec = avcodec_alloc_context3(codec);
    fPacket = av_packet_alloc();
    fLastPacket = av_packet_alloc();
    if (!fStream || !fCodec || !fPacket || !fLastPacket) return failOpen(QStringLiteral("Out of memory"));
    fCodesFramesAlone = row->CodesFramesAlone;

    AVDictionary* options = nullptr;
    ConfigureEncoder(fCodec, *row, codec, width, height, rate, fourcc,
                     fFormat->oformat->flags & AVFMT_GLOBALHEADER, &options);
    QString why;
    code = OpenEncoder(fCodec, codec, &options, why);
    av_dict_free(&options);
    if (code < 0) return failOpen(RefusalText(codec, width, height, rate) + QStringLiteral(": ") + why);
    code = avcodec_parameters_from_context(fStream->codecpar, fCodec);
    if (code < 0) return failOpen(QStringLiteral("Cannot set up the video stream"), code);
    fStream->codecpar->codec_tag = fCodec->codec_tag;
    fStream->time_base = fCodec->time_base;
    fStream->avg_frame_rate = fCodec->framerate;
    fStream->r_frame_rate = fCodec->framerate;

    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    fFormat->pb =
        buffer ? avio_alloc_context(buffer, kIoBufferSize, 1, &fOut, nullptr, WriteToFd, SeekFd) : nullptr;
    if (!fFormat->pb) {
        av_free(buffer);
        return failOpen(QStringLiteral("Out of memory"));
    }
    fFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    code = avformat_write_header(fFormat, nullptr);
    if (code < 0) return failOpen(QStringLiteral("Cannot write the AVI header of \"%1\"").arg(path), code);
    fHeaderWritten = true;
    fConverter = MakeConverter();
    return QString();
}

std::unique_ptr<TAviFrameConverter> TAviWriter::MakeConverter() const {
    if (!fCodec) return nullptr;
    return std::make_unique<TAviFrameConverter>(fCodec->width, fCodec->height, int(fCodec->pix_fmt));
}

bool TAviWriter::WriteOut(AVPacket* packet) {
    av_packet_rescale_ts(packet, fCodec->time_base, fStream->time_base);
    packet->stream_index = fStream->index;
    const int code = av_interleaved_write_frame(fFormat, packet);
    if (code < 0) return Fail(QStringLiteral("Cannot write \"%1\"").arg(fPath), code);
    return true;
}

bool TAviWriter::WritePacketAt(const AVPacket* source, int64_t pts) {
    AVPacket* copy = av_packet_clone(source);
    if (!copy) return Fail(QStringLiteral("Out of memory"), 0);
    copy->pts = copy->dts = pts;
    const bool ok = WriteOut(copy);
    av_packet_free(&copy);
    return ok;
}

bool TAviWriter::WritePackets() {
    for (;;) {
        const int code = avcodec_receive_packet(fCodec, fPacket);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
        if (code < 0) return Fail(QStringLiteral("The encoder failed"), code);
        if (fCodesFramesAlone && !fSent.empty()) {
            // The packets come in the order the frames went in, one each; the frame's repeats follow it.
            const TSent sent = fSent.front();
            fSent.pop_front();
            bool ok = WritePacketAt(fPacket, sent.Pts);
            for (int64_t k = 1; ok && k <= sent.Copies; ++k) ok = WritePacketAt(fPacket, sent.Pts + k);
            // The last frame sent may be appended again later: its packet is kept.
            if (fSent.empty()) {
                av_packet_unref(fLastPacket);
                av_packet_move_ref(fLastPacket, fPacket);
            }
            av_packet_unref(fPacket);
            if (!ok) return false;
            continue;
        }
        if (!WriteOut(fPacket)) return false;
    }
}

bool TAviWriter::Append(const TIEBitmap& picture) {
    if (!IsOpen()) return Fail(QStringLiteral("No video file is open."), 0);
    const std::shared_ptr<const TAviFrame> frame = fConverter ? fConverter->Convert(picture) : nullptr;
    if (!frame) return Fail(QStringLiteral("The picture does not fit the video."), 0);
    return AppendFrame(*frame);
}

bool TAviWriter::AppendFrame(const TAviFrame& frame) {
    if (!IsOpen()) return Fail(QStringLiteral("No video file is open."), 0);
    if (fCodesFramesAlone && frame.Serial() == fLastSerial && (!fSent.empty() || fLastPacket->data)) {
        const int64_t pts = fFrames++;
        // Its packet is written now when it has come, else with the packet when it comes.
        if (!fSent.empty()) {
            ++fSent.back().Copies;
            return true;
        }
        return WritePacketAt(fLastPacket, pts);
    }
    // A reference of its own per call: the same frame may go to the encoder many times, each with its time.
    AVFrame* send = av_frame_alloc();
    if (!send || av_frame_ref(send, frame.Frame()) < 0) {
        av_frame_free(&send);
        return Fail(QStringLiteral("Out of memory"), 0);
    }
    send->pts = fFrames;
    send->quality = fCodec->global_quality;
    send->pict_type = AV_PICTURE_TYPE_NONE;
    const int code = avcodec_send_frame(fCodec, send);
    av_frame_free(&send);
    if (code < 0) return Fail(QStringLiteral("The encoder failed"), code);
    if (fCodesFramesAlone) {
        fSent.push_back({fFrames, 0});
        fLastSerial = frame.Serial();
        av_packet_unref(fLastPacket);
    }
    ++fFrames;
    return WritePackets();
}

bool TAviWriter::Close() {
    if (!IsOpen()) return fError.isEmpty();
    bool ok = fError.isEmpty();
    if (fHeaderWritten) {
        const int code = avcodec_send_frame(fCodec, nullptr);
        if (code < 0 && code != AVERROR_EOF) ok = Fail(QStringLiteral("The encoder failed"), code);
        if (!WritePackets()) ok = false;
        const int trailer = av_write_trailer(fFormat);
        if (trailer < 0) ok = Fail(QStringLiteral("Cannot finish \"%1\"").arg(fPath), trailer);
    }
    if (fFormat->pb) {
        avio_flush(fFormat->pb);
        if (fFormat->pb->error < 0)
            ok = Fail(QStringLiteral("Cannot write \"%1\"").arg(fPath), fFormat->pb->error);
    }
    // On disk before anyone renames it over an earlier video.
    if (ok && ::fsync(fOut.Fd) != 0)
        ok = Fail(QStringLiteral("Cannot write \"%1\"").arg(fPath), AVERROR(errno));
    const int fd = fOut.Fd;
    fOut.Fd = -1;
    if (::close(fd) != 0 && ok) ok = Fail(QStringLiteral("Cannot close \"%1\"").arg(fPath), AVERROR(errno));
    Release();
    return ok;
}

TMediaFileInfo ProbeMediaFile(const QString& path, bool countFrames) {
    QuietLibav();
    TMediaFileInfo info;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, FileUrl(path).constData(), nullptr, nullptr) < 0) return info;
    info.Opened = true;
    if (avformat_find_stream_info(context, nullptr) < 0) {
        avformat_close_input(&context);
        info.Opened = false;
        return info;
    }
    int videoIndex = -1;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) info.HasAudio = true;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO || info.HasVideo) continue;
        info.HasVideo = true;
        videoIndex = int(i);
        info.VideoCodec = QString::fromLatin1(avcodec_get_name(par->codec_id));
        info.VideoFourCC = TagText(par->codec_tag);
        info.Width = par->width;
        info.Height = par->height;
        const AVRational rate =
            stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        if (rate.den > 0) info.FrameRate = av_q2d(rate);
    }
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        info.DurationMs = context->duration / (AV_TIME_BASE / 1000);
    if (countFrames && videoIndex >= 0) {
        AVPacket* packet = av_packet_alloc();
        while (packet && av_read_frame(context, packet) >= 0) {
            if (packet->stream_index == videoIndex) ++info.VideoFrames;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&context);
    return info;
}
