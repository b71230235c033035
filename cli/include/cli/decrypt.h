// SPDX-License-Identifier: MIT
// kalvex-cli decrypt: any size of input in bounded memory, with output exactly as if the whole
// ciphertext had been decoded at once.
#pragma once

#include <cstddef>

#include "cli/args.h"
#include "cli/files.h"
#include "cli/io.h"
#include "cli/stream_sizes.h"

namespace kalvex::cli {

// Throws UsageError when a combined line's key numbers cannot be read, and IoError when the input
// cannot be read or the scratch file cannot be made or written; nothing is written to `out` then.
void RunDecrypt(const Command& command, Input& in, Output& out, Output& err, Files& files);

}  // namespace kalvex::cli
