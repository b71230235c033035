// SPDX-License-Identifier: MIT
// kalvex-cli run as a process: a shell script with $CLI set to the built binary.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kalvex::test {

// Runs `script` inside `folder` with $CLI set to `cli`; the script's exit status, or 128 + the
// signal that ended it.
inline int RunCliShell(const std::filesystem::path& folder, const std::string& cli,
                       const std::string& script) {
    const std::string command = "cd '" + folder.string() + "' && CLI='" + cli + "' && " + script;
    const int status = std::system(command.c_str());
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace kalvex::test
