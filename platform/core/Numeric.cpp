// The program-wide pseudo-random generator.
#include "platform/core/Numeric.h"

#include <chrono>

TRandom& TRandom::Global() {
    static TRandom instance;
    return instance;
}

void TRandom::SeedFromClock() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    Seed(uint32_t(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
}
