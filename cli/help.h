// SPDX-License-Identifier: MIT
// Help and version texts of kalvex-cli.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/args.h"

namespace kalvex::cli {

// A command's own help, or the general help when `topic` is absent.
std::string_view HelpText(std::optional<CommandId> topic);

std::string VersionText();

// The encodings --encoding takes, one a line: the name, then its other names.
std::string EncodingsText();

}  // namespace kalvex::cli
