// SPDX-License-Identifier: MIT
// Completion scripts for bash, zsh and fish, written from the option table.
#pragma once

#include <string>

namespace kalvex::cli {

std::string BashCompletion();
std::string ZshCompletion();
std::string FishCompletion();

}  // namespace kalvex::cli
