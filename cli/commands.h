// SPDX-License-Identifier: MIT
// The work of each kalvex-cli command, on already checked arguments.
#pragma once

#include "args.h"
#include "cli/io.h"

namespace kalvex::cli {

// Streams standard input in fixed-size pieces, so memory stays flat whatever the input size.
void RunEncrypt(const Command& command, Input& in, Output& out);

// Throws UsageError when a combined line's key numbers cannot be read; nothing is written then.
void RunDecrypt(const Command& command, Input& in, Output& out, Output& err);

void RunKeyStream(const Command& command, Output& out);

}  // namespace kalvex::cli
