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
