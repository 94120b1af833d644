// The random generator each transition engine owns, so effects that reseed never touch the program-wide
// generator behind random order and random effects, and two views never disturb each other.
#pragma once

#include <cstdint>

class TTransitionRandom {
public:
    explicit TTransitionRandom(uint64_t seed = 0x9E3779B97F4A7C15ull) { Seed(seed); }
    void Seed(uint64_t seed) { fState = seed; }
    uint64_t State() const { return fState; }
    uint32_t Next() {
        // SplitMix64: small state, so saving and restoring a seed around a frame costs nothing.
        uint64_t z = (fState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return uint32_t((z ^ (z >> 31)) >> 32);
    }
    // 0..n-1; 0 when n <= 0.
    int Random(int n) { return n <= 0 ? 0 : int((uint64_t(Next()) * uint32_t(n)) >> 32); }

private:
    uint64_t fState = 0;
};
