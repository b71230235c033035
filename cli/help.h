// SPDX-License-Identifier: MIT
// Help and version texts of kalvex-cli.
#pragma once

#include <string>
#include <string_view>

namespace kalvex::cli {

// `topic` is a command name, or empty for the general help.
std::string_view HelpText(std::string_view topic);

std::string VersionText();

// The encodings --encoding takes, one a line: the name, then its other names.
std::string EncodingsText();

}  // namespace kalvex::cli
