// SPDX-License-Identifier: MIT
// The sizes kalvex-cli streams in when output cannot be written before the input has ended.
#pragma once

#include <cstddef>

namespace kalvex::cli {

// Tests shrink them, so that a few bytes cross every boundary.
struct StreamSizes {
    // Ciphertext read and decoded at a time: the buffers of a piece stay in the core's cache.
    std::size_t piece = 128 * 1024;
    std::size_t heldInMemory = 16 * 1024 * 1024;  // output held in memory, at most
};
extern StreamSizes g_streamSizes;

}  // namespace kalvex::cli
