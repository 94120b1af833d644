// The processor's vector instructions: the eight-wide (AVX2) paths of the pixel loops are compiled where the
// compiler can target them (QV_HAVE_AVX2_PATH) and taken where the processor has them, checked once at run
// time. Every path computes the same pixels as the narrow ones.
#pragma once

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QV_HAVE_AVX2_PATH 1
#endif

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
