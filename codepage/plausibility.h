// SPDX-License-Identifier: MIT
// How plausible a decoded text is as something a person typed: a rough log-likelihood in nats,
// from how common each character is in its script and from what may follow what (a tone mark
// after a vowel, a capital letter only at the start of a word, no script changed inside a word).
// The same bytes read in different code pages give texts whose scores can be compared: the one a
// person wrote scores highest.
#pragma once

#include <string_view>

namespace kalvex::codepage::detail {

double Plausibility(std::u32string_view text);

}  // namespace kalvex::codepage::detail
