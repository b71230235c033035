// SPDX-License-Identifier: MIT
// Build-time tool: writes kalvex-cli's completion scripts for bash, zsh and fish into a folder,
// under the names each shell looks for.
#include <fstream>
#include <iostream>
#include <string>

#include "shell_completions.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kalvex-cli-completions DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    const struct {
        const char* name;
        std::string text;
    } scripts[] = {{"kalvex-cli", kalvex::cli::BashCompletion()},
                   {"_kalvex-cli", kalvex::cli::ZshCompletion()},
                   {"kalvex-cli.fish", kalvex::cli::FishCompletion()}};
    for (const auto& script : scripts) {
        std::ofstream out(dir + "/" + script.name, std::ios::binary);
        out << script.text;
        if (!out.flush()) {
            std::cerr << "kalvex-cli-completions: cannot write " << dir << "/" << script.name
                      << "\n";
            return 1;
        }
    }
    return 0;
}
