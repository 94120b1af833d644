// Fetching pixels by precomputed offsets, the inner loop of every stretched, mapped or turned copy. Where the
// processor has AVX2 (checked once, at run time) eight pixels are fetched at a time; the results do not
// depend on the processor.
#pragma once

#include <cstdint>

// True when the eight-wide paths are taken: the processor has AVX2 and they are allowed.
bool HasAvx2();
// Allows or forbids the eight-wide paths (allowed at start), so tests can check the others on any processor.
void AllowAvx2(bool allowed);

// Allows or forbids the eight-wide paths while it lives.
class TAvx2Allowance {
public:
    explicit TAvx2Allowance(bool allowed) { AllowAvx2(allowed); }
    ~TAvx2Allowance() { AllowAvx2(true); }
    TAvx2Allowance(const TAvx2Allowance&) = delete;
    TAvx2Allowance& operator=(const TAvx2Allowance&) = delete;
};

// out[k] = base[offs[k]] for k in [0, n).
void GatherPixels(uint32_t* out, const uint32_t* base, const int* offs, int n);

// out[k] = the rounded average of rowA[colA[k]], rowA[colB[k]], rowB[colA[k]] and rowB[colB[k]], alpha 255.
void GatherAverage4(uint32_t* out, const uint32_t* rowA, const uint32_t* rowB, const int* colA,
                    const int* colB, int n);
