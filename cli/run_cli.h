// Entry point of kalvex-cli with its streams passed in, so it runs the same in-process and in
// tests.
#pragma once

#include <span>
#include <string_view>

#include "cli/io.h"

namespace kalvex::cli {

// `args` excludes the program name. Returns the exit status: 0 success, 1 read or write
// failure, 2 bad input (nothing is written to `out` then). Expects BuildKeyAlphabet to have run.
int RunCli(std::span<const std::string_view> args, Input& in, Output& out, Output& err);

}  // namespace kalvex::cli
