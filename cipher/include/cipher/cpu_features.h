// SPDX-License-Identifier: MIT
// Which vector instruction sets the running CPU offers, for picking a codec kernel at run time.
#pragma once

#include <vector>

namespace kalvex {

// Ordered from slowest to fastest; each level implies the ones below it.
enum class SimdLevel { kScalar = 0, kSsse3 = 1, kAvx2 = 2, kAvx512Vbmi = 3 };

const char* SimdLevelName(SimdLevel level);

// The fastest level this CPU runs (detected once), lowered to the level named by the environment
// variable KALVEX_SIMD_MAX if that is set ("scalar", "ssse3", "avx2", "avx512vbmi"): benchmarks
// use it to time the portable path on a machine that has the vector units.
SimdLevel BestSimdLevel();

// `detected` lowered to the level named by `cap`; a null, unknown or higher name leaves it as is,
// so a cap can never select kernels the CPU lacks.
SimdLevel CapSimdLevel(SimdLevel detected, const char* cap);

// Every level this CPU runs, slowest first.
std::vector<SimdLevel> SupportedSimdLevels();

}  // namespace kalvex
