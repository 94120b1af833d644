// Reading MIDI playing times and writing WAV files.
#include "platform/media/MediaFiles.h"

#include "platform/core/SafeReplace.h"

#include <QFile>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

int TPcmBuffer::LengthMs() const {
    if (sampleRate <= 0 || channels <= 0) return 0;
    const int64_t frames = int64_t(samples.size()) / channels;
    return int(frames * 1000 / sampleRate);
}

namespace {

// A bounded reader over one chunk of bytes; every read past the end marks the reader failed.
class TByteReader {
public:
    TByteReader(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
    bool Failed() const { return fFailed; }
    bool AtEnd() const { return fPos >= fSize; }
    size_t Pos() const { return fPos; }
    uint8_t Peek() {
        if (fPos >= fSize) return Fail();
        return fData[fPos];
    }
    uint8_t Byte() {
        if (fPos >= fSize) return Fail();
        return fData[fPos++];
    }
    uint32_t Big(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v = (v << 8) | Byte();
        return v;
    }
    // A variable-length quantity: at most four bytes of seven bits.
    uint32_t Vlq() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = Byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        fFailed = true;
        return 0;
    }
    void Skip(uint32_t n) {
        if (n > fSize - std::min(fPos, fSize)) {
            fFailed = true;
            fPos = fSize;
            return;
        }
        fPos += n;
    }

private:
    uint8_t Fail() {
        fFailed = true;
        return 0;
    }
    const uint8_t* fData;
    size_t fSize;
    size_t fPos = 0;
    bool fFailed = false;
};

struct TTempoChange {
    uint64_t tick;
    uint32_t microsPerQuarter;
};

struct TTrackScan {
    uint64_t endTick = 0;
    std::vector<TTempoChange> tempos;
};

// Walks the events of one track. Returns false when the track is damaged.
bool ScanTrack(TByteReader& in, TTrackScan& scan) {
    uint64_t tick = 0;
    uint8_t running = 0;
    while (!in.AtEnd()) {
        tick += in.Vlq();
        uint8_t status = in.Peek();
        if (in.Failed()) return false;
        if (status & 0x80) {
            in.Byte();
        } else {
            // Running status: the data byte belongs to the last channel message.
            if (!running) return false;
            status = running;
        }
        if (status == 0xFF) {
            const uint8_t type = in.Byte();
            const uint32_t len = in.Vlq();
            if (type == 0x51 && len >= 3) {
                const uint32_t tempo = in.Big(3);
                in.Skip(len - 3);
                if (tempo > 0) scan.tempos.push_back({tick, tempo});
            } else {
                in.Skip(len);
            }
            scan.endTick = tick;
            if (type == 0x2F) break;
        } else if (status == 0xF0 || status == 0xF7) {
            in.Skip(in.Vlq());
            running = 0;
            scan.endTick = tick;
        } else if (status >= 0xF8) {
            scan.endTick = tick; // real-time message: no data
        } else if (status >= 0xF0) {
            return false; // system common messages do not belong in a file
        } else {
            running = status;
            const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            in.Skip(dataBytes);
            scan.endTick = tick;
        }
        if (in.Failed()) return false;
    }
    return !in.Failed();
}

// Microseconds from tick 0 to endTick under a tempo map sorted by tick.
double MicrosAt(uint64_t endTick, const std::vector<TTempoChange>& tempos, int ticksPerQuarter) {
    double micros = 0;
    uint64_t tick = 0;
    uint32_t tempo = 500000; // 120 beats per minute until the first change
    for (const TTempoChange& t : tempos) {
        if (t.tick >= endTick) break;
        micros += double(t.tick - tick) * tempo / ticksPerQuarter;
        tick = t.tick;
        tempo = t.microsPerQuarter;
    }
    micros += double(endTick - tick) * tempo / ticksPerQuarter;
    return micros;
}

} // namespace

int MidiLengthMs(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    size_t size = size_t(bytes.size());
    // A RIFF "RMID" file carries the MIDI file in its "data" chunk.
    if (size >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "RMID") {
        size_t pos = 12;
        bool found = false;
        while (pos + 8 <= size) {
            const uint32_t len = uint32_t(data[pos + 4]) | uint32_t(data[pos + 5]) << 8 |
                                 uint32_t(data[pos + 6]) << 16 | uint32_t(data[pos + 7]) << 24;
            if (memcmp(data + pos, "data", 4) == 0) {
                data += pos + 8;
                size = std::min<size_t>(len, size - pos - 8);
                found = true;
                break;
            }
            pos += 8 + size_t(len) + (len & 1);
        }
        if (!found) return -1;
    }
    TByteReader file(data, size);
    if (file.Big(4) != 0x4D546864u) return -1; // "MThd"
    const uint32_t headerLen = file.Big(4);
    if (file.Failed() || headerLen < 6) return -1;
    const uint32_t format = file.Big(2);
    const uint32_t trackCount = file.Big(2);
    const uint32_t division = file.Big(2);
    file.Skip(headerLen - 6);
    if (file.Failed() || format > 2 || division == 0) return -1;

    std::vector<TTrackScan> tracks;
    while (!file.AtEnd() && tracks.size() < trackCount) {
        const uint32_t id = file.Big(4);
        const uint32_t len = file.Big(4);
        if (file.Failed()) return -1;
        const size_t start = file.Pos();
        file.Skip(len);
        if (file.Failed()) return -1;    // a chunk cut short: the file is damaged
        if (id != 0x4D54726Bu) continue; // chunks other than "MTrk" are skipped
        TByteReader track(data + start, len);
        TTrackScan scan;
        if (!ScanTrack(track, scan)) return -1;
        tracks.push_back(std::move(scan));
    }
    if (tracks.empty()) return -1;

    double micros = 0;
    if (division & 0x8000) {
        // Time code: frames per second in the high byte (negative), ticks per frame in the low byte.
        const int fps = -int(int8_t(division >> 8));
        const int ticksPerFrame = int(division & 0xFF);
        if (fps <= 0 || ticksPerFrame == 0) return -1;
        const double framesPerSecond = fps == 29 ? 29.97 : double(fps);
        uint64_t ticks = 0;
        for (const TTrackScan& t : tracks)
            ticks = format == 2 ? ticks + t.endTick : std::max(ticks, t.endTick);
        micros = double(ticks) * 1e6 / (framesPerSecond * ticksPerFrame);
    } else if (format == 2) {
        // Independent sequences played one after the other, each with its own tempo.
        for (TTrackScan& t : tracks) {
            std::stable_sort(t.tempos.begin(), t.tempos.end(),
                             [](const TTempoChange& a, const TTempoChange& b) { return a.tick < b.tick; });
            micros += MicrosAt(t.endTick, t.tempos, int(division));
        }
    } else {
        // One tempo map for the whole song, wherever its changes are stored.
        std::vector<TTempoChange> tempos;
        uint64_t endTick = 0;
        for (const TTrackScan& t : tracks) {
            tempos.insert(tempos.end(), t.tempos.begin(), t.tempos.end());
            endTick = std::max(endTick, t.endTick);
        }
        std::stable_sort(tempos.begin(), tempos.end(),
                         [](const TTempoChange& a, const TTempoChange& b) { return a.tick < b.tick; });
        micros = MicrosAt(endTick, tempos, int(division));
    }
    return int(std::min(micros / 1000.0 + 0.5, 2147483647.0));
}

int MidiFileLengthMs(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // A MIDI file of more than 64 MiB is not a song.
    if (f.size() > (qint64(64) << 20)) return -1;
    return MidiLengthMs(f.readAll());
}

QByteArray WavHeader(int sampleRate, int channels, int bitsPerSample, quint32 dataBytes) {
    QByteArray h;
    h.reserve(44);
    auto u32 = [&h](quint32 v) {
        for (int i = 0; i < 4; ++i) h.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&h](quint32 v) {
        h.append(char(v & 0xFF));
        h.append(char((v >> 8) & 0xFF));
    };
    const quint32 blockAlign = quint32(channels * bitsPerSample / 8);
    h.append("RIFF");
    u32(36 + dataBytes);
    h.append("WAVE");
    h.append("fmt ");
    u32(16);
    u16(1); // PCM
    u16(quint32(channels));
    u32(quint32(sampleRate));
    u32(quint32(sampleRate) * blockAlign);
    u16(blockAlign);
    u16(quint32(bitsPerSample));
    h.append("data");
    u32(dataBytes);
    return h;
}

bool WriteWavFile(const QString& path, const TPcmBuffer& pcm, QString* error) {
    const quint64 bytes = quint64(pcm.samples.size()) * 2;
    if (bytes > 0xFFFFFFFFull - 36) {
        if (error) *error = QStringLiteral("The recording is too long for a WAV file.");
        return false;
    }
    QByteArray file = WavHeader(pcm.sampleRate, pcm.channels, 16, quint32(bytes));
    const qsizetype headerSize = file.size();
    file.resize(headerSize + qsizetype(bytes));
    char* out = file.data() + headerSize;
    for (int16_t s : pcm.samples) {
        const auto u = uint16_t(s);
        *out++ = char(u & 0xFF);
        *out++ = char(u >> 8);
    }
    return SafeReplaceFile(path, file, error);
}

namespace {

// Reads stored bytes through a window, so that following a file's structure costs few reads.
class TStoredWindow {
public:
    TStoredWindow(const TStoredBytes& read, qint64 size) : fRead(read), fSize(size) {}
    qint64 Size() const { return fSize; }
    // The n bytes at `at`; null when fewer are stored there. Valid until the next call.
    const uint8_t* At(qint64 at, int n) {
        if (at < 0 || n <= 0 || n > kWindow || at > fSize - n) return nullptr;
        if (at < fStart || at + n > fStart + fWindow.size()) {
            fStart = at;
            fWindow = fRead(at, std::min<qint64>(kWindow, fSize - at));
            if (at + n > fStart + fWindow.size()) return nullptr;
        }
        return reinterpret_cast<const uint8_t*>(fWindow.constData()) + (at - fStart);
    }
    bool Starts(qint64 at, const char* tag) {
        const int n = int(std::strlen(tag));
        const uint8_t* p = At(at, n);
        return p && std::memcmp(p, tag, size_t(n)) == 0;
    }

private:
    static constexpr int kWindow = 64 * 1024;
    const TStoredBytes& fRead;
    qint64 fSize;
    qint64 fStart = 0;
    QByteArray fWindow;
};

uint32_t Little32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t Big32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool ChunkId(const uint8_t* p) {
    return std::all_of(p, p + 4, [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

// A RIFF file whose size field agrees with the chunks it holds; writers that stream leave the field 0 or
// all ones, and such a file tells nothing.
qint64 RiffSize(TStoredWindow& in) {
    const uint8_t* head = in.At(0, 12);
    if (!head) return -1;
    const qint64 end = 8 + qint64(Little32(head + 4));
    if (end < 12 || end > in.Size()) return -1;
    qint64 pos = 12;
    while (pos + 8 <= end) {
        const uint8_t* chunk = in.At(pos, 8);
        if (!chunk || !ChunkId(chunk)) return -1;
        const qint64 length = Little32(chunk + 4);
        pos += 8 + length + (length & 1);
    }
    // The last chunk's pad byte may be left out of the size.
    if (pos != end && pos != end + 1) return -1;
    return std::min(pos, in.Size());
}

// A Standard MIDI File: its header chunk and every chunk up to the last of the tracks it announces.
qint64 MidiSize(TStoredWindow& in) {
    const uint8_t* head = in.At(0, 14);
    if (!head) return -1;
    const qint64 headerLength = Big32(head + 4);
    const int tracks = head[10] << 8 | head[11];
    if (headerLength < 6 || tracks == 0) return -1;
    qint64 pos = 8 + headerLength;
    for (int found = 0; found < tracks;) {
        const uint8_t* chunk = in.At(pos, 8);
        if (!chunk || !ChunkId(chunk)) return -1;
        if (std::memcmp(chunk, "MTrk", 4) == 0) ++found;
        pos += 8 + qint64(Big32(chunk + 4));
        if (pos > in.Size()) return -1;
    }
    return pos;
}

// An Ogg file: pages up to the one that ends the last of its streams.
qint64 OggSize(TStoredWindow& in) {
    std::vector<uint32_t> open;
    qint64 pos = 0;
    bool begun = false;
    while (in.Starts(pos, "OggS")) {
        const uint8_t* head = in.At(pos, 27);
        if (!head || head[4] != 0) break;
        // Read before the next look, which may move the window.
        const uint8_t flags = head[5];
        const uint32_t serial = Little32(head + 14);
        const int segments = head[26];
        const uint8_t* lacing = in.At(pos + 27, segments);
        if (segments > 0 && !lacing) break;
        qint64 body = 0;
        for (int i = 0; i < segments; ++i) body += lacing[i];
        const qint64 next = pos + 27 + segments + body;
        if (next > in.Size()) break;
        if (flags & 0x02) {
            open.push_back(serial);
            begun = true;
        } else if (std::find(open.begin(), open.end(), serial) == open.end()) {
            break; // a page of a stream this file never began
        }
        pos = next;
        if (flags & 0x04) open.erase(std::remove(open.begin(), open.end(), serial), open.end());
        if (begun && open.empty()) return pos;
    }
    return begun ? pos : -1;
}

// The length of the MPEG audio frame whose header is at p; 0 for anything that is not a frame header with a
// fixed bit rate.
int MpegFrameLength(const uint8_t* p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
    const int version = (p[1] >> 3) & 3; // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    const int layer = (p[1] >> 1) & 3;   // 1: III, 2: II, 3: I
    const int rateIndex = p[2] >> 4;
    const int sampleIndex = (p[2] >> 2) & 3;
    if (version == 1 || layer == 0 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3) return 0;
    static const int kBitRates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int kSampleRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int layerIndex = 3 - layer; // 0: I, 1: II, 2: III
    const int bitRate = kBitRates[mpeg1 ? 0 : 1][layerIndex][rateIndex] * 1000;
    const int sampleRate = kSampleRates[sampleIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int padding = (p[2] >> 1) & 1;
    if (layerIndex == 0) return (12 * bitRate / sampleRate + padding) * 4;
    if (layerIndex == 2 && !mpeg1) return 72 * bitRate / sampleRate + padding;
    return 144 * bitRate / sampleRate + padding;
}

// An MPEG audio file: an ID3v2 tag (and its zero padding), a run of frames of one version, layer and
// sample rate, then APE and ID3v1 tags.
qint64 MpegAudioSize(TStoredWindow& in) {
    qint64 pos = 0;
    if (const uint8_t* id3 = in.At(0, 10); id3 && std::memcmp(id3, "ID3", 3) == 0) {
        if ((id3[6] | id3[7] | id3[8] | id3[9]) & 0x80) return -1;
        pos = 10 + (qint64(id3[6]) << 21 | qint64(id3[7]) << 14 | qint64(id3[8]) << 7 | id3[9]);
        if (id3[5] & 0x10) pos += 10; // a footer
        for (int zeros = 0; zeros < 64 * 1024; ++zeros, ++pos) {
            const uint8_t* p = in.At(pos, 1);
            if (!p || *p != 0) break;
        }
    }
    int frames = 0;
    uint8_t kind = 0;
    while (const uint8_t* p = in.At(pos, 4)) {
        const int length = MpegFrameLength(p);
        const uint8_t frameKind = uint8_t((p[1] & 0x1E) << 2 | (p[2] & 0x0C) >> 2);
        if (length == 0 || (frames > 0 && frameKind != kind) || pos + length > in.Size()) break;
        kind = frameKind;
        pos += length;
        ++frames;
    }
    if (frames == 0) return -1;
    if (const uint8_t* ape = in.At(pos, 32); ape && std::memcmp(ape, "APETAGEX", 8) == 0) {
        // A tag with a header: the header, then items and footer as long as the size field says.
        const qint64 end = pos + 32 + Little32(ape + 12);
        if ((ape[23] & 0x20) && end <= in.Size()) pos = end;
    }
    if (in.Starts(pos, "TAG") && pos + 128 <= in.Size()) pos += 128;
    return pos;
}

} // namespace

qint64 SoundFileSize(const TStoredBytes& read, qint64 available) {
    if (!read || available <= 0) return -1;
    TStoredWindow in(read, available);
    if (in.Starts(0, "RIFF")) return RiffSize(in);
    if (in.Starts(0, "MThd")) return MidiSize(in);
    if (in.Starts(0, "OggS")) return OggSize(in);
    return MpegAudioSize(in);
}
