// SPDX-License-Identifier: MIT
// kalvex-cli decrypt: any size of input in bounded memory, with output exactly as if the whole
// ciphertext had been decoded at once.
#pragma once

#include <cstddef>

#include "cli/args.h"
#include "cli/files.h"
#include "cli/io.h"

namespace kalvex::cli {

// The sizes decrypt works in. Tests shrink them, so that a few bytes cross every boundary.
struct DecryptSizes {
    std::size_t piece = 256 * 1024;               // ciphertext read and decoded at a time
    std::size_t heldInMemory = 16 * 1024 * 1024;  // plaintext held in memory, at most
    bool scanOnThread = true;  // a file's scan beside the decoder, rather than before it
};
extern DecryptSizes g_decryptSizes;

// Throws UsageError when a combined line's key numbers cannot be read, and IoError when the input
// cannot be read or the scratch file cannot be made or written; nothing is written to `out` then.
void RunDecrypt(const Command& command, Input& in, Output& out, Output& err, Files& files);

}  // namespace kalvex::cli
