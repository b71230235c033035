// SPDX-License-Identifier: MIT
#include "cipher/cpu_features.h"

#include <cstdlib>
#include <string_view>

namespace kalvex {

// Settles which vector level the codec runs at. The CPU is probed, the result may be lowered by
// name, and BestSimdLevel keeps the outcome for the life of the process. CapSimdLevel matches its
// cap against the names returned here, so changing one changes which caps work.
const char* SimdLevelName(SimdLevel level) {
    switch (level) {
        case SimdLevel::kScalar:
            return "scalar";
        case SimdLevel::kSsse3:
            return "ssse3";
        case SimdLevel::kAvx2:
            return "avx2";
        case SimdLevel::kAvx512Vbmi:
            return "avx512vbmi";
    }
    return "unknown";
}

namespace {

SimdLevel DetectSimdLevel() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi")) {
        return SimdLevel::kAvx512Vbmi;
    }
    if (__builtin_cpu_supports("avx2")) {
        return SimdLevel::kAvx2;
    }
    if (__builtin_cpu_supports("ssse3")) {
        return SimdLevel::kSsse3;
    }
#endif
    return SimdLevel::kScalar;
}

}  // namespace

SimdLevel CapSimdLevel(SimdLevel detected, const char* cap) {
    if (cap == nullptr) {
        return detected;
    }
    // Stops below `detected`, so a higher name matches nothing: with kAvx2 detected, only "scalar"
    // and "ssse3" are compared.
    for (int l = 0; l < static_cast<int>(detected); ++l) {
        if (std::string_view(cap) == SimdLevelName(static_cast<SimdLevel>(l))) {
            return static_cast<SimdLevel>(l);
        }
    }
    return detected;
}

SimdLevel BestSimdLevel() {
    // Initialised on the first call; a later change of the environment variable has no effect.
    static const SimdLevel best = CapSimdLevel(DetectSimdLevel(), std::getenv("KALVEX_SIMD_MAX"));
    return best;
}

std::vector<SimdLevel> SupportedSimdLevels() {
    std::vector<SimdLevel> levels;
    // Relies on the enum values running from 0 without gaps.
    for (int l = 0; l <= static_cast<int>(BestSimdLevel()); ++l) {
        levels.push_back(static_cast<SimdLevel>(l));
    }
    return levels;
}

}  // namespace kalvex
