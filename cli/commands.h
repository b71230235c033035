// SPDX-License-Identifier: MIT
// The work of kalvex-cli's encrypt and keystream commands, on already checked arguments
// (decrypt has a file of its own).
#pragma once

#include "cli/args.h"
#include "cli/files.h"
#include "cli/io.h"

namespace kalvex::cli {

// Streams standard input in fixed-size pieces, so memory stays flat whatever the input size.
// With an encoding, throws DataError for a character it cannot hold; nothing is written then.
void RunEncrypt(const Command& command, Input& in, Output& out, Files& files);

void RunKeyStream(const Command& command, Output& out);

}  // namespace kalvex::cli
