// The random generator each transition engine owns, so effects that reseed never touch the program-wide
// generator behind random order and random effects, and two views never disturb each other.
#pragma once

#include <cstdint>

class TTransitionRandom {
public:
    explicit TTransitionRandom(uint64_t seed = 0x9E3779B97F4A7C15ull) { Seed(seed); }
    void Seed(uint64_t seed) {
        fState = seed;
        fHasSpare = false;
    }
    uint32_t Next() {
        if (fHasSpare) {
            fHasSpare = false;
            return fSpare;
        }
        // SplitMix64, both halves used: small state, so saving and restoring a seed around a frame costs
        // nothing, and the random points of a 4K frame (millions of draws) stay cheap.
        uint64_t z = (fState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        fSpare = uint32_t(z);
        fHasSpare = true;
        return uint32_t(z >> 32);
    }
    // 0..n-1; 0 when n <= 0.
    int Random(int n) { return n <= 0 ? 0 : int((uint64_t(Next()) * uint32_t(n)) >> 32); }

private:
    uint64_t fState = 0;
    uint32_t fSpare = 0;
    bool fHasSpare = false;
};
