// SPDX-License-Identifier: MIT
// Canonical equivalence: whether two strings of code points are the same text in different
// forms, as a letter with its accent is the same as the letter followed by the accent alone.
#pragma once

#include <string>
#include <string_view>

namespace kalvex::codepage::detail {

// The full canonical decomposition, its combining marks in canonical order. Characters outside
// the scripts the code pages hold are left as they are.
std::u32string CanonicalDecomposition(std::u32string_view text);

bool CanonicallyEquivalent(std::u32string_view a, std::u32string_view b);

}  // namespace kalvex::codepage::detail
