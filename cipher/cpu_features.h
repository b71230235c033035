// Which vector instruction sets the running CPU offers, for picking a codec kernel at run time.
#pragma once

#include <vector>

namespace kalvex {

// Ordered from slowest to fastest; each level implies the ones below it.
enum class SimdLevel { kScalar = 0, kSsse3 = 1, kAvx2 = 2, kAvx512Vbmi = 3 };

const char* SimdLevelName(SimdLevel level);

// The fastest level this CPU runs (detected once).
SimdLevel BestSimdLevel();

// Every level this CPU runs, slowest first.
std::vector<SimdLevel> SupportedSimdLevels();

}  // namespace kalvex
