// SPDX-License-Identifier: MIT
// Entry point of kalvex-cli with its streams passed in, so it runs the same in-process and in
// tests.
#pragma once

#include <span>
#include <string_view>

#include "cli/files.h"
#include "cli/io.h"

namespace kalvex::cli {

// `args` excludes the program name. Returns the exit status (cli/errors.h): 0 success, 1 when a
// file cannot be opened, read or written, 2 bad input (nothing is written to `out` then, and an
// --out file is left as it was). Files named by --in and --out, or by a TEXT that may be a file's
// name, are reached through `files` only. Fresh keys draw key two from the core's generator, which
// BuildKeyAlphabet seeds from the clock: without that (or SeedKeyTwoGenerator) every run of the
// process draws the same key two. The key stream itself does not depend on it.
int RunCli(std::span<const std::string_view> args, Input& in, Output& out, Output& err,
           Files& files);

// The same on the real file system.
int RunCli(std::span<const std::string_view> args, Input& in, Output& out, Output& err);

}  // namespace kalvex::cli
