// SPDX-License-Identifier: MIT
// The sizes kalvex-cli streams in when output cannot be written before the input has ended.
#pragma once

#include <cstddef>

namespace kalvex::cli {

// Tests shrink them, so that a few bytes cross every boundary.
struct StreamSizes {
    std::size_t piece = 256 * 1024;               // ciphertext read and decoded at a time
    std::size_t heldInMemory = 16 * 1024 * 1024;  // output held in memory, at most
    bool scanOnThread = true;  // a file's scan beside the decoder, rather than before it
    std::size_t window = 4 * 1024 * 1024;  // a file's bytes mapped at a time, by each pass
};
extern StreamSizes g_streamSizes;

}  // namespace kalvex::cli
