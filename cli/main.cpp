// SPDX-License-Identifier: MIT
// kalvex-cli's process: the arguments and the standard streams handed to RunCli, whose status
// is the exit status. Everything else is in the library, where tests run it in-process.
#include <unistd.h>

#include <csignal>
#include <string_view>
#include <vector>

#include "cipher/key_stream.h"
#include "cli/io.h"
#include "cli/run_cli.h"

int main(int argc, char** argv) {
    // A closed pipe ends the process quietly, as for any filter; an inherited "ignore" would
    // turn it into write errors instead.
    std::signal(SIGPIPE, SIG_DFL);
    kalvex::BuildKeyAlphabet();

    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    kalvex::cli::FdInput in(STDIN_FILENO);
    kalvex::cli::FdOutput out(STDOUT_FILENO);
    kalvex::cli::FdOutput err(STDERR_FILENO, 4096);
    return kalvex::cli::RunCli(args, in, out, err);
}
