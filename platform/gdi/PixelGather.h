// Fetching pixels by precomputed offsets, the inner loop of every stretched, mapped or turned copy. Where the
// processor has AVX2 (checked once, at run time) eight pixels are fetched at a time; the results do not
// depend on the processor.
#pragma once

#include <cstdint>

// out[k] = base[offs[k]] for k in [0, n).
void GatherPixels(uint32_t* out, const uint32_t* base, const int* offs, int n);

// out[k] = the rounded average of rowA[colA[k]], rowA[colB[k]], rowB[colA[k]] and rowB[colB[k]], alpha 255.
void GatherAverage4(uint32_t* out, const uint32_t* rowA, const uint32_t* rowB, const int* colA,
                    const int* colB, int n);
