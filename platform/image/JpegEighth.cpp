// The eighth-size decode of a baseline JPEG. Only the DC coefficient of a block reaches a pixel at this size,
// except in 4:2:0 pictures, where libjpeg-turbo makes each chroma block's 2 x 2 pixels with a reduced inverse
// DCT rather than stretching one value; those blocks are decoded whole. Every step copies libjpeg-turbo's
// arithmetic (dequantising, descaling, the range limit, the colour tables), so the pixels are the ones it
// gives, only sooner.
#include "platform/image/JpegEighth.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Coefficient k of the zig-zag order sits at kNaturalOrder[k] of the 8 x 8 block; a damaged run can push k
// past 63, and libjpeg then stores at the last place, as these extra entries do.
constexpr std::array<uint8_t, 80> kNaturalOrder = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
    40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
    47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// A coefficient's value bits to its value.
inline int Extend(int v, int s) {
    return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

constexpr int kWindowBits = 12; // the window of bits in which whole codes with their value bits are looked up

// What stepping over the AC coefficients whose codes and value bits lie whole in a window takes. A photo's
// coefficients cost about four bits each, so a window mostly holds two or three; libjpeg goes on after a
// coefficient only while the block has room left, so the first coefficient's step is kept apart for a block
// too near its end to take them all.
struct TSkip {
    uint32_t Entry = 0; // 0: the first code and its value bits do not fit the window
    static constexpr uint32_t kEnd = 1u << 12, kFirstEnd = 1u << 26;
    int Bits() const { return int(Entry & 31); }            // bits of all of them
    int Advance() const { return int((Entry >> 5) & 127); } // coefficients they move on, the end not counted
    bool End() const { return Entry & kEnd; }               // the last is the end of the block
    int FirstBits() const { return int((Entry >> 16) & 31); } // the first alone
    int FirstAdvance() const { return int((Entry >> 21) & 31); }
    bool FirstEnd() const { return Entry & kFirstEnd; }
};

// A Huffman table in the forms the decoder reads it.
struct THuffman {
    bool Dc = false; // a DC table: a symbol is the size of a difference, and none ends a block
    // Next kWindowBits bits -> one coefficient whose code and value bits fit them: bits in 0-4, the run of
    // zeros before it in 5-8, end of block in 10, the value in 16-31 (0 for a run of 16 zeros or a DC
    // difference of 0); 0 when they do not fit.
    std::array<uint32_t, 1 << kWindowBits> Value{};
    static constexpr uint32_t kValueEnd = 1u << 10;
    std::array<TSkip, 1 << kWindowBits>
        Skip{};                        // AC tables: next kWindowBits bits -> the coefficients they hold
    std::array<int32_t, 18> MaxCode{}; // largest code of each length, -1 for none; [17] ends the search
    std::array<int32_t, 17> ValOffset{};
    std::array<uint8_t, 256> Values{};

    // Builds from a table as the file gives it; false where libjpeg would refuse it.
    bool Build(const JHUFF_TBL& table, bool dc);
    // The symbol of the code at the top of `bits` (at least 16 valid), and its length; -1 for no code.
    int Slow(uint64_t bits, int& length) const {
        for (int l = 1; l <= 16; ++l) {
            const auto code = int32_t(bits >> (64 - l));
            if (code <= MaxCode[size_t(l)]) {
                length = l;
                return Values[size_t((code + ValOffset[size_t(l)]) & 0xFF)];
            }
        }
        return -1;
    }
};

bool THuffman::Build(const JHUFF_TBL& table, bool dc) {
    Dc = dc;
    int count = 0;
    for (int l = 1; l <= 16; ++l) count += table.bits[l];
    if (count > 256) return false;
    std::array<uint8_t, 257> lengths{};
    std::array<uint32_t, 257> codes{};
    for (int l = 1, p = 0; l <= 16; ++l)
        for (int i = 0; i < table.bits[l]; ++i) lengths[size_t(p++)] = uint8_t(l);
    // Canonical codes: consecutive within a length, doubled from one length to the next.
    uint32_t code = 0;
    for (int p = 0, l = lengths[0]; lengths[size_t(p)];) {
        while (lengths[size_t(p)] == l) codes[size_t(p++)] = code++;
        if (code >= (1u << l)) return false; // more codes than the length holds
        code <<= 1;
        ++l;
    }
    for (int i = 0; i < count; ++i) {
        Values[size_t(i)] = table.huffval[i];
        if (dc && table.huffval[i] > 15) return false;
    }
    for (int l = 1, p = 0; l <= 16; ++l) {
        if (table.bits[l]) {
            ValOffset[size_t(l)] = p - int32_t(codes[size_t(p)]);
            p += table.bits[l];
            MaxCode[size_t(l)] = int32_t(codes[size_t(p - 1)]);
        } else {
            MaxCode[size_t(l)] = -1;
        }
    }
    MaxCode[17] = 0x7FFFFFFF;
    Value.fill(0);
    for (int i = 0; i < count; ++i) {
        const int l = lengths[size_t(i)];
        const int r = Values[size_t(i)] >> 4, s = Values[size_t(i)] & 15;
        if (l + s > kWindowBits) continue;
        const uint32_t first = codes[size_t(i)] << (kWindowBits - l);
        for (uint32_t j = 0; j < (1u << (kWindowBits - l)); ++j) {
            uint32_t entry = uint32_t(l + s) | uint32_t(r) << 5;
            if (s) {
                const int bits = int((j >> (kWindowBits - l - s)) & ((1u << s) - 1));
                entry |= uint32_t(uint16_t(int16_t(Extend(bits, s)))) << 16;
            } else if (r != 15 && !dc) {
                entry |= kValueEnd;
            }
            Value[first + j] = entry;
        }
    }
    Skip.fill({});
    if (dc) return true;
    // A window's coefficients one after the other, as long as each lies whole in the window: the bits past
    // its end are 0 in the lookup, and a coefficient that fits the bits left took none of them.
    constexpr uint32_t kMask = (1u << kWindowBits) - 1;
    for (uint32_t window = 0; window <= kMask; ++window) {
        int used = 0, advance = 0;
        for (bool first = true;; first = false) {
            const uint32_t e = Value[(window << used) & kMask];
            const int bits = int(e & 31);
            if (!e || used + bits > kWindowBits) break;
            used += bits;
            const bool end = e & kValueEnd;
            const int step = end ? 0 : int((e >> 5) & 15) + 1; // a run of 16 zeros is 15 and its own place
            advance += step;
            uint32_t entry = uint32_t(used) | uint32_t(advance) << 5 | (end ? TSkip::kEnd : 0);
            if (first)
                entry |= uint32_t(used) << 16 | uint32_t(step) << 21 | (end ? TSkip::kFirstEnd : 0);
            else
                entry |= Skip[window].Entry & 0xFFFF0000u;
            Skip[window].Entry = entry;
            if (end) break;
        }
    }
    return true;
}

// Where a run of 0xFF fill bytes starting at p ends.
const uint8_t* PastFill(const uint8_t* p, const uint8_t* end) {
    while (p < end && *p == 0xFF) ++p;
    return p;
}

// Bits of the entropy-coded data read most significant first, kept at the top of a 64-bit word. A 0xFF data
// byte comes stuffed with a 0 after it; any other byte after 0xFF (and its fill bytes) is a marker, which
// ends the data of a restart interval. Past a marker the reader gives zero bits, as libjpeg does, and counts
// them: a decode that takes any of them has met damaged data.
struct TBitReader {
    const uint8_t* P;   // next byte to read
    const uint8_t* End; // end of the data
    uint64_t Bits = 0;
    int Count = 0;  // valid bits at the top of Bits, made-up ones included
    int MadeUp = 0; // zero bits added past a marker or the end, the last ones of the Count
    bool AtMarker = false;

    TBitReader(const uint8_t* begin, const uint8_t* end) : P(begin), End(end) {}

    // At least 56 valid bits afterwards. Eight bytes without 0xFF are taken at once (the bits of a byte only
    // partly taken in are read again, and the same, next time); others one by one.
    void Refill() {
        if (!AtMarker && End - P >= 8) {
            uint64_t word;
            std::memcpy(&word, P, 8);
            const uint64_t inverse = ~word; // a 0xFF byte is a 0 byte here
            if (((inverse - 0x0101010101010101ull) & ~inverse & 0x8080808080808080ull) == 0) {
                Bits |= __builtin_bswap64(word) >> Count;
                P += (63 - Count) >> 3;
                Count |= 56;
                return;
            }
        }
        RefillBytes();
    }
    void RefillBytes() {
        while (Count <= 56) {
            int byte = 0;
            bool real = false;
            if (!AtMarker && P < End) {
                if (*P != 0xFF) {
                    byte = *P++;
                    real = true;
                } else {
                    const uint8_t* q = PastFill(P, End);
                    if (q < End && *q == 0) {
                        byte = 0xFF;
                        P = q + 1;
                        real = true;
                    } else {
                        AtMarker = true; // P stays on the marker
                    }
                }
            }
            if (!real) MadeUp += 8;
            Bits |= uint64_t(byte) << (56 - Count);
            Count += 8;
        }
    }
    void Drop(int n) {
        Bits <<= n;
        Count -= n;
    }
    // n from 1 to 16, with at least n valid bits.
    int Take(int n) {
        const int v = int(Bits >> (64 - n));
        Drop(n);
        return v;
    }
    // Whether the decode has taken bits the data does not hold.
    bool Overrun() const { return Count < MadeUp; }
    // Ends a restart interval: what is left of its data must be the padding of its last byte, followed by
    // the restart marker of this number. Then reading starts afresh after the marker.
    bool Restart(int number) {
        if (Count - MadeUp >= 8) return false;
        // The reader may not have met the marker yet; it must come next.
        if (!AtMarker && (P >= End || *P != 0xFF)) return false;
        const uint8_t* q = PastFill(P, End);
        if (q >= End || *q != 0xD0 + number) return false;
        P = q + 1;
        Bits = 0;
        Count = MadeUp = 0;
        AtMarker = false;
        return true;
    }
};

// What reading the next coefficient found.
enum class TCoefficient { Value, End, Bad };

// Reads the next coefficient of table h: the run of zeros before it and its value (0 for a run of 16 zeros
// or a DC difference of 0), or the end of the block; Bad for bits that are no code. At least 31 valid bits
// on entry.
inline TCoefficient ReadCoefficient(TBitReader& in, const THuffman& h, int& run, int& value) {
    if (const uint32_t e = h.Value[in.Bits >> (64 - kWindowBits)]) {
        in.Drop(int(e & 31));
        if (e & THuffman::kValueEnd) return TCoefficient::End;
        run = int((e >> 5) & 15);
        value = int16_t(e >> 16);
        return TCoefficient::Value;
    }
    int length = 0;
    const int symbol = h.Slow(in.Bits, length);
    if (symbol < 0) return TCoefficient::Bad;
    in.Drop(length);
    run = symbol >> 4;
    const int s = symbol & 15;
    value = s ? Extend(in.Take(s), s) : 0;
    return s || run == 15 || h.Dc ? TCoefficient::Value : TCoefficient::End;
}

// Libjpeg's limit of an inverse DCT's output, centred on 0, to a sample: it wraps like libjpeg's table for
// values no valid picture produces.
inline uint8_t RangeLimit(int v) {
    const int w = v & 1023;
    return w < 128 ? uint8_t(w + 128) : w < 512 ? 255 : w < 896 ? 0 : uint8_t(w - 896);
}

inline int Descale(int64_t x, int n) {
    return int((x + (int64_t(1) << (n - 1))) >> n);
}

// Libjpeg-turbo's 2 x 2 inverse DCT, whose first pass reads only rows 0, 1, 3, 5 and 7 of columns 0, 1, 3, 5
// and 7. The first pass is linear up to its rounding, so each coefficient is added into its column's sums as
// it is read (every place of a block is written once at most) and the block itself is never stored.
class TBlock2x2 {
public:
    static constexpr int kConstBits = 13, kPass1Bits = 2;
    static constexpr int64_t k0720 = 5906, k0850 = 6967, k1272 = 10426, k3624 = 29692;

    TBlock2x2(int dc, const uint16_t* quant) : fQuant(quant) {
        fEven[0] = int64_t(int16_t(dc)) * quant[0] * (int64_t(1) << (kConstBits + 2));
        fOdd[0] = 0;
    }
    // The coefficient at `place` of the block (row * 8 + column), when the transform reads it.
    void Add(int place, int value) {
        const int r = place >> 3, c = place & 7;
        if (!(fColumns & (1u << c))) {
            fColumns |= 1u << c;
            if (c) fEven[c] = fOdd[c] = 0;
        }
        const int64_t z = int64_t(value) * fQuant[place];
        static constexpr int64_t kOdd[8] = {0, k3624, 0, -k1272, 0, k0850, 0, -k0720};
        if (r == 0)
            fEven[c] = z * (int64_t(1) << (kConstBits + 2));
        else
            fOdd[c] += z * kOdd[r];
    }
    void Samples(uint8_t out[4]) const {
        if (!fColumns) {
            // A block of one value: what the whole transform gives, as libjpeg's own shortcut.
            out[0] = out[1] = out[2] = out[3] = RangeLimit(Descale(fEven[0], kConstBits + 2 + 3));
            return;
        }
        int work[16] = {};
        for (unsigned columns = fColumns | 1u; columns; columns &= columns - 1) {
            const int c = __builtin_ctz(columns);
            work[c] = Descale(fEven[c] + fOdd[c], kConstBits - kPass1Bits + 2);
            work[8 + c] = Descale(fEven[c] - fOdd[c], kConstBits - kPass1Bits + 2);
        }
        for (int r = 0; r < 2; ++r) {
            const int* w = work + r * 8;
            const int64_t even = int64_t(w[0]) * (int64_t(1) << (kConstBits + 2));
            const int64_t odd = w[7] * -k0720 + w[5] * k0850 + w[3] * -k1272 + w[1] * k3624;
            out[r * 2] = RangeLimit(Descale(even + odd, kConstBits + kPass1Bits + 3 + 2));
            out[r * 2 + 1] = RangeLimit(Descale(even - odd, kConstBits + kPass1Bits + 3 + 2));
        }
    }

private:
    const uint16_t* fQuant;
    int64_t fEven[8], fOdd[8];
    unsigned fColumns = 0; // columns holding a coefficient other than 0 besides the DC
};

// One component of the scan and the samples it gives at the reduced size.
struct TComponent {
    int H = 1, V = 1;             // blocks across and down in an MCU
    int Size = 1;                 // samples across a block at this size: 1, or 2 for a whole-block decode
    int ExpandH = 1, ExpandV = 1; // how many output pixels each sample covers
    const THuffman* Dc = nullptr;
    const THuffman* Ac = nullptr;
    const uint16_t* Quant = nullptr;
    int Stride = 0; // samples in a row of the plane
    std::vector<uint8_t> Plane;
    int Predictor = 0;
};

// Steps over a block's AC coefficients, keeping libjpeg's reading of runs that pass the end of the block.
// False for bits that are no code.
inline bool SkipAc(TBitReader& in, const THuffman& h) {
    for (int k = 1; k < 64;) {
        // A window needs kWindowBits valid bits, a longer code up to 31 with its value.
        if (in.Count < kWindowBits) in.Refill();
        const TSkip e = h.Skip[in.Bits >> (64 - kWindowBits)];
        if (e.Entry) {
            const bool all = k + e.Advance() < 64;
            in.Drop(all ? e.Bits() : e.FirstBits());
            if (all ? e.End() : e.FirstEnd()) return true;
            k += all ? e.Advance() : e.FirstAdvance();
            continue;
        }
        if (in.Count < 32) in.Refill();
        int run = 0, value = 0;
        switch (ReadCoefficient(in, h, run, value)) {
        case TCoefficient::Bad:
            return false;
        case TCoefficient::End:
            return true;
        case TCoefficient::Value:
            k += run + 1; // a run of 16 zeros is 15 and its own place
        }
    }
    return true;
}

// Where the coefficient at each place of the zig-zag order goes in the block when the 2 x 2 inverse DCT reads
// it (rows and columns 0, 1, 3, 5 and 7), else 0xFF.
constexpr std::array<uint8_t, 80> k2x2Places = [] {
    std::array<uint8_t, 80> places{};
    for (size_t k = 0; k < places.size(); ++k) {
        const int r = kNaturalOrder[k] / 8, c = kNaturalOrder[k] % 8;
        places[k] = (r < 2 || r % 2) && (c < 2 || c % 2) ? kNaturalOrder[k] : 0xFF;
    }
    return places;
}();

// Reads the AC coefficients of a block that the 2 x 2 inverse DCT reads into it, as libjpeg stores them, and
// steps over the others.
inline bool ReadAc2x2(TBitReader& in, const THuffman& h, TBlock2x2& block) {
    for (int k = 1; k < 64; ++k) {
        in.Refill();
        int run = 0, value = 0;
        const TCoefficient read = ReadCoefficient(in, h, run, value);
        if (read != TCoefficient::Value) return read == TCoefficient::End;
        k += run;
        if (value && k2x2Places[size_t(k)] != 0xFF) block.Add(k2x2Places[size_t(k)], value);
    }
    return true;
}

// The DC difference of the next block added to the component's predictor. False for no code or a predictor
// libjpeg would refuse.
inline bool ReadDc(TBitReader& in, TComponent& c) {
    if (in.Count < 32) in.Refill();
    int run = 0, diff = 0;
    if (ReadCoefficient(in, *c.Dc, run, diff) != TCoefficient::Value) return false;
    c.Predictor += diff;
    return c.Predictor > -(1 << 30) && c.Predictor < (1 << 30);
}

// Decodes block (bx, by) of component c into its samples.
inline bool DecodeBlock(TBitReader& in, TComponent& c, int bx, int by) {
    if (!ReadDc(in, c)) return false;
    if (c.Size == 1) {
        if (!SkipAc(in, *c.Ac)) return false;
        const int dc = int16_t(c.Predictor) * int(c.Quant[0]);
        c.Plane[size_t(by) * size_t(c.Stride) + size_t(bx)] = RangeLimit(Descale(dc, 3));
        return true;
    }
    TBlock2x2 block(c.Predictor, c.Quant);
    if (!ReadAc2x2(in, *c.Ac, block)) return false;
    uint8_t samples[4];
    block.Samples(samples);
    uint8_t* row = &c.Plane[size_t(by) * 2 * size_t(c.Stride) + size_t(bx) * 2];
    row[0] = samples[0], row[1] = samples[1];
    row[c.Stride] = samples[2], row[c.Stride + 1] = samples[3];
    return true;
}

// Libjpeg-turbo's YCbCr to RGB tables.
struct TColourTables {
    std::array<int, 256> CrR, CbB, CrG, CbG;
    TColourTables() {
        constexpr int kScale = 16;
        constexpr int64_t kHalf = int64_t(1) << (kScale - 1);
        auto fix = [](double x) { return int64_t(x * (1 << kScale) + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const int64_t x = i - 128;
            CrR[size_t(i)] = int((fix(1.40200) * x + kHalf) >> kScale);
            CbB[size_t(i)] = int((fix(1.77200) * x + kHalf) >> kScale);
            CrG[size_t(i)] = int(-fix(0.71414) * x);
            CbG[size_t(i)] = int(-fix(0.34414) * x + kHalf);
        }
    }
};

inline int Clamp(int v) {
    return std::clamp(v, 0, 255);
}

// After the scan libjpeg reads on to the end-of-image marker, and a file whose data ends first is refused as
// cut short; bytes that are no marker it passes over. Anything else after the scan is left to libjpeg too.
bool EndOfImageFollows(const uint8_t* p, const uint8_t* end) {
    for (;;) {
        while (p < end && *p != 0xFF) ++p;
        p = PastFill(p, end);
        if (p >= end) return false;
        const uint8_t code = *p++;
        if (code == 0xD9) return true;
        if (code != 0) return false; // a stuffed zero is passed over as well
    }
}

// A table of the file built once however many components use it; null where libjpeg would refuse it.
const THuffman* BuiltTable(std::unique_ptr<THuffman>& built, const JHUFF_TBL* table, bool dc) {
    if (!built && table) {
        built = std::make_unique<THuffman>();
        if (!built->Build(*table, dc)) return nullptr;
    }
    return built.get();
}

// The scan: its components, the tables they read and the MCU grid.
struct TScan {
    std::array<std::unique_ptr<THuffman>, 4> DcTables, AcTables; // kept off the stack: 50 KB each
    std::vector<TComponent> Comps;  // in the frame's order, the colour conversion's
    std::vector<TComponent*> Order; // in the scan's order
    int McusAcross = 0, McusDown = 0;

    // False for a scan this decoder leaves to libjpeg.
    bool SetUp(const jpeg_decompress_struct& cinfo);
    // Decodes every block into the components' planes; false for damaged data.
    bool Read(const jpeg_decompress_struct& cinfo);
};

bool TScan::SetUp(const jpeg_decompress_struct& cinfo) {
    const int maxH = cinfo.max_h_samp_factor, maxV = cinfo.max_v_samp_factor;
    // One block per MCU in a single-component scan, else every component's H x V blocks.
    const bool interleaved = cinfo.comps_in_scan > 1;
    Comps.assign(size_t(cinfo.num_components), {});
    int blocksPerMcu = 0;
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
        const jpeg_component_info* info = cinfo.cur_comp_info[i];
        if (!info || info->component_index < 0 || info->component_index >= cinfo.num_components) return false;
        TComponent& c = Comps[size_t(info->component_index)];
        if (c.Dc) return false; // a component twice in the scan
        Order.push_back(&c);
        const int dcNo = info->dc_tbl_no, acNo = info->ac_tbl_no, qNo = info->quant_tbl_no;
        if (dcNo < 0 || dcNo > 3 || acNo < 0 || acNo > 3 || qNo < 0 || qNo >= NUM_QUANT_TBLS ||
            !cinfo.quant_tbl_ptrs[qNo])
            return false;
        c.Dc = BuiltTable(DcTables[size_t(dcNo)], cinfo.dc_huff_tbl_ptrs[dcNo], true);
        c.Ac = BuiltTable(AcTables[size_t(acNo)], cinfo.ac_huff_tbl_ptrs[acNo], false);
        if (!c.Dc || !c.Ac) return false;
        c.Quant = cinfo.quant_tbl_ptrs[qNo]->quantval;
        if (info->h_samp_factor < 1 || info->v_samp_factor < 1) return false;
        c.H = interleaved ? info->h_samp_factor : 1;
        c.V = interleaved ? info->v_samp_factor : 1;
        blocksPerMcu += c.H * c.V;
        if (!interleaved) {
            // A single component is drawn from its own blocks whatever its declared sampling.
            McusAcross = int(info->width_in_blocks);
            McusDown = int(info->height_in_blocks);
            continue;
        }
        // Libjpeg-turbo makes a component that was stored at half the size or less with a larger inverse DCT
        // where that spares stretching it; this decoder makes the 1 x 1 and 2 x 2 ones.
        int size = 1;
        while (size < 8 && (maxH % (info->h_samp_factor * size * 2)) == 0 &&
               (maxV % (info->v_samp_factor * size * 2)) == 0)
            size *= 2;
        if (size > 2 || maxH % (info->h_samp_factor * size) != 0 || maxV % (info->v_samp_factor * size) != 0)
            return false;
        c.Size = size;
        c.ExpandH = maxH / (info->h_samp_factor * size);
        c.ExpandV = maxV / (info->v_samp_factor * size);
    }
    if (interleaved) {
        McusAcross = int((cinfo.image_width + unsigned(maxH) * 8 - 1) / (unsigned(maxH) * 8));
        McusDown = int((cinfo.image_height + unsigned(maxV) * 8 - 1) / (unsigned(maxV) * 8));
    }
    // Libjpeg refuses MCUs of more blocks when it starts decoding.
    if (McusAcross <= 0 || McusDown <= 0 || blocksPerMcu > D_MAX_BLOCKS_IN_MCU) return false;
    const int outW = int((cinfo.image_width + 7) / 8), outH = int((cinfo.image_height + 7) / 8);
    for (TComponent& c : Comps) {
        c.Stride = McusAcross * c.H * c.Size;
        c.Plane.assign(size_t(c.Stride) * size_t(McusDown) * size_t(c.V * c.Size), 0);
        // Every output pixel must find its sample.
        if (c.Stride * c.ExpandH < outW || McusDown * c.V * c.Size * c.ExpandV < outH) return false;
    }
    return true;
}

bool TScan::Read(const jpeg_decompress_struct& cinfo) {
    const size_t mcus = size_t(McusAcross) * size_t(McusDown);
    const size_t interval = cinfo.restart_interval ? cinfo.restart_interval : mcus;
    const uint8_t* data = cinfo.src->next_input_byte;
    TBitReader in(data, data + cinfo.src->bytes_in_buffer);
    for (size_t mcu = 0, left = interval; mcu < mcus; ++mcu, --left) {
        if (left == 0) {
            if (!in.Restart(int((mcu / interval - 1) % 8))) return false;
            for (TComponent& c : Comps) c.Predictor = 0;
            left = interval;
        }
        const int mx = int(mcu % size_t(McusAcross)), my = int(mcu / size_t(McusAcross));
        for (TComponent* c : Order)
            for (int v = 0; v < c->V; ++v)
                for (int h = 0; h < c->H; ++h)
                    if (!DecodeBlock(in, *c, mx * c->H + h, my * c->V + v)) return false;
        if (in.Overrun()) return false;
    }
    return EndOfImageFollows(in.P, in.End);
}

// The planes of a greyscale (one) or YCbCr (three) picture to its pixels, with libjpeg-turbo's tables.
void ToRgb(const std::vector<TComponent>& comps, QImage& out) {
    static const TColourTables tables;
    const TComponent& l = comps[0];
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uint8_t* ly = &l.Plane[size_t(y / l.ExpandV) * size_t(l.Stride)];
        if (comps.size() == 1) {
            for (int x = 0; x < out.width(); ++x) {
                const int g = ly[x / l.ExpandH];
                line[x] = qRgb(g, g, g);
            }
            continue;
        }
        const TComponent& b = comps[1];
        const TComponent& r = comps[2];
        const uint8_t* by = &b.Plane[size_t(y / b.ExpandV) * size_t(b.Stride)];
        const uint8_t* ry = &r.Plane[size_t(y / r.ExpandV) * size_t(r.Stride)];
        for (int x = 0; x < out.width(); ++x) {
            const int yy = ly[x / l.ExpandH];
            const int cb = by[x / b.ExpandH], cr = ry[x / r.ExpandH];
            line[x] = qRgb(Clamp(yy + tables.CrR[size_t(cr)]),
                           Clamp(yy + ((tables.CbG[size_t(cb)] + tables.CrG[size_t(cr)]) >> 16)),
                           Clamp(yy + tables.CbB[size_t(cb)]));
        }
    }
}

} // namespace

bool JpegEighth::Decode(const jpeg_decompress_struct& cinfo, QImage& out) {
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE && cinfo.num_components == 1;
    const bool ycc = cinfo.jpeg_color_space == JCS_YCbCr && cinfo.num_components == 3;
    if (cinfo.progressive_mode || cinfo.arith_code || cinfo.data_precision != 8 || (!grey && !ycc) ||
        cinfo.comps_in_scan != cinfo.num_components || cinfo.Ss != 0 || cinfo.Se != 63 || cinfo.Ah != 0 ||
        cinfo.Al != 0 || !cinfo.src || cinfo.image_width == 0 || cinfo.image_height == 0 ||
        out.size() != QSize(int((cinfo.image_width + 7) / 8), int((cinfo.image_height + 7) / 8)) ||
        out.format() != QImage::Format_RGB32)
        return false;
    TScan scan;
    if (!scan.SetUp(cinfo) || !scan.Read(cinfo)) return false;
    ToRgb(scan.Comps, out);
    return true;
}
