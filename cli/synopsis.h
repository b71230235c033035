// SPDX-License-Identifier: MIT
// The synopses of kalvex-cli's commands and the man page's list of options, written from the
// option table: as plain text for the help, in roff for the man page.
#pragma once

#include <string>

#include "cli/option_table.h"

namespace kalvex::cli {

// Every synopsis line of `command`, wrapped, later lines indented under its first operand.
std::string SynopsisText(const CommandSpec& command);

// The man page's SYNOPSIS and OPTIONS sections, without their headings.
std::string ManSynopsis();
std::string ManOptions();

}  // namespace kalvex::cli
