// SPDX-License-Identifier: MIT
// A statistical charset detector (uchardet, trained on character and byte-pair frequencies of
// real texts), asked for its one best guess among the known code pages.
#pragma once

#include <optional>
#include <string_view>

namespace kalvex::codepage::detail {

// The Windows code page uchardet names for `bytes`, if it names one of the known encodings.
std::optional<int> StatisticalGuess(std::string_view bytes);

// The code page that holds what uchardet calls `charset` (case-insensitively); empty for one no
// known encoding holds.
std::optional<int> CodePageOfDetectorName(std::string_view charset);

}  // namespace kalvex::codepage::detail
