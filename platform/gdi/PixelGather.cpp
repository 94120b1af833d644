/*
 * Fetches 32-bit pixels through precomputed index arrays: either one source pixel per output, or
 * the rounded mean of a 2 x 2 block taken from two rows and two column lists. Each public function
 * asks HasAvx2() on every call. When it returns true, a loop handles eight outputs per step with
 * hardware gathers and finishes the last n mod 8 with the scalar expression. Average4 serves the
 * scalar loops and those tails, and the vector code repeats its arithmetic lane by lane, so both
 * paths give equal results.
 */
#include "platform/gdi/PixelGather.h"

#include "platform/core/Cpu.h"

#ifdef QV_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace {

// Red and blue are summed in one word: each channel sum is at most 4 x 255 = 1020, which fits in
// ten bits, so the blue sum cannot spill into red at bit 16. The added 2 per channel makes the
// shift by 2 round half up: blues 1, 2, 2, 2 sum to 7, plus 2 is 9, shifted gives 2. The masks
// drop bits shifted across channels; input alpha is ignored and the result is opaque.
inline uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t rb = (a & 0xFF00FFu) + (b & 0xFF00FFu) + (c & 0xFF00FFu) + (d & 0xFF00FFu) + 0x20002u;
    const uint32_t g = (a & 0xFF00u) + (b & 0xFF00u) + (c & 0xFF00u) + (d & 0xFF00u) + 0x200u;
    return 0xFF000000u | ((rb >> 2) & 0xFF00FFu) | ((g >> 2) & 0xFF00u);
}

#ifdef QV_HAVE_AVX2_PATH
// Offsets are element indices, hence the byte scale 4; with n = 13 one vector step covers 0 to 7
// and the scalar tail covers 8 to 12.
__attribute__((target("avx2"))) void GatherPixelsAvx2(uint32_t* out, const uint32_t* base, const int* offs,
                                                      int n) {
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offs + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                            _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), idx, 4));
    }
    for (; k < n; ++k) out[k] = base[offs[k]];
}

__attribute__((target("avx2"))) void GatherAverage4Avx2(uint32_t* out, const uint32_t* rowA,
                                                        const uint32_t* rowB, const int* colA,
                                                        const int* colB, int n) {
    const auto* a = reinterpret_cast<const int*>(rowA);
    const auto* b = reinterpret_cast<const int*>(rowB);
    const __m256i maskRB = _mm256_set1_epi32(0xFF00FF), maskG = _mm256_set1_epi32(0xFF00);
    const __m256i roundRB = _mm256_set1_epi32(0x20002), roundG = _mm256_set1_epi32(0x200);
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i ia = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colA + k));
        const __m256i ib = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colB + k));
        const __m256i p[4] = {_mm256_i32gather_epi32(a, ia, 4), _mm256_i32gather_epi32(a, ib, 4),
                              _mm256_i32gather_epi32(b, ia, 4), _mm256_i32gather_epi32(b, ib, 4)};
        // Starting the sums at the rounding constants adds the same 2 per channel that Average4
        // adds.
        __m256i rb = roundRB, g = roundG;
        for (const __m256i& v : p) {
            rb = _mm256_add_epi32(rb, _mm256_and_si256(v, maskRB));
            g = _mm256_add_epi32(g, _mm256_and_si256(v, maskG));
        }
        const __m256i r =
            _mm256_or_si256(alpha, _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(rb, 2), maskRB),
                                                   _mm256_and_si256(_mm256_srli_epi32(g, 2), maskG)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), r);
    }
    for (; k < n; ++k) out[k] = Average4(rowA[colA[k]], rowA[colB[k]], rowB[colA[k]], rowB[colB[k]]);
}
#endif

} // namespace

// Every offs[k] must index inside base; an n of zero or less writes nothing. Without
// QV_HAVE_AVX2_PATH only the scalar loop exists.
void GatherPixels(uint32_t* out, const uint32_t* base, const int* offs, int n) {
#ifdef QV_HAVE_AVX2_PATH
    if (HasAvx2()) return GatherPixelsAvx2(out, base, offs, n);
#endif
    for (int k = 0; k < n; ++k) out[k] = base[offs[k]];
}

void GatherAverage4(uint32_t* out, const uint32_t* rowA, const uint32_t* rowB, const int* colA,
                    const int* colB, int n) {
#ifdef QV_HAVE_AVX2_PATH
    if (HasAvx2()) return GatherAverage4Avx2(out, rowA, rowB, colA, colB, n);
#endif
    for (int k = 0; k < n; ++k) out[k] = Average4(rowA[colA[k]], rowA[colB[k]], rowB[colA[k]], rowB[colB[k]]);
}
