/*
 * Decides at run time whether the AVX2 paths run: the processor is probed once, and a relaxed
 * atomic switch lets callers turn the paths off.
 */
#include "platform/core/Cpu.h"

#include <atomic>

namespace {

std::atomic<bool> gAvx2Allowed{true};

#ifdef QV_HAVE_AVX2_PATH
bool DetectAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

} // namespace

bool HasAvx2() {
#ifdef QV_HAVE_AVX2_PATH
    static const bool has = DetectAvx2();
    return has && gAvx2Allowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

void AllowAvx2(bool allowed) {
    gAvx2Allowed.store(allowed, std::memory_order_relaxed);
}
