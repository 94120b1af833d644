// Number rules of the original platform: Round is round-half-to-even, MulDiv rounds halves away from zero
// and returns -1 on a zero divisor or an overflow, Random(n) draws from one program-wide generator.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

class QString;

inline int DelphiRound(double v) {
    return int(std::nearbyint(v));
}

inline int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    int64_t p = int64_t(number) * numerator;
    int64_t q = denominator;
    bool neg = (p < 0) != (q < 0);
    int64_t ap = p < 0 ? -p : p, aq = q < 0 ? -q : q;
    int64_t r = (ap + aq / 2) / aq;
    // A result outside 32 bits is reported like a zero divisor.
    if (neg ? r > int64_t(1) << 31 : r > INT32_MAX) return -1;
    return int(neg ? -r : r);
}

// Plain decimal digits only (no sign, no blanks), at most ten of them, that fit an int.
bool IsWholeNumber(const QString& text, int& value);

// The program-wide pseudo-random generator (random order, random effect).
class TRandom {
public:
    static TRandom& Global();
    void Seed(uint32_t seed) { fEngine.seed(seed); }
    void SeedFromClock();
    // 0..n-1; 0 when n <= 0.
    int Random(int n) { return n <= 0 ? 0 : int(fEngine() % uint32_t(n)); }
    uint32_t Next() { return fEngine(); }

private:
    std::mt19937 fEngine{5489u};
};
