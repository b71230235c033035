// SPDX-License-Identifier: MIT
// kalvex-cli run in-process on given input and files, its status and both streams kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/files.h"
#include "cli/io.h"
#include "cli/run_cli.h"
#include "string_io.h"

namespace kalvex::cli {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline CliResult RunArgs(const std::vector<std::string_view>& args, Input& in, Files& files) {
    StringOutput out;
    StringOutput err;
    CliResult r;
    r.status = RunCli(args, in, out, err, files);
    r.out = out.Str();
    r.err = err.Str();
    return r;
}

}  // namespace kalvex::cli
