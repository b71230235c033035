// SPDX-License-Identifier: MIT
// How plausible a decoded text is as something a person typed: a rough log-likelihood in nats,
// from how common each character is in its script and from what may follow what (a tone mark
// after a vowel, a capital letter only at the start of a word, no script changed inside a word).
// The same bytes read in different code pages give texts whose scores can be compared: the one a
// person wrote scores highest. A letter of a script the code page was not made for (kana read
// through GBK, Greek through Windows-1251) counts against the reading: people write their own
// script in their own code page.
#pragma once

#include <string_view>

namespace kalvex::codepage::detail {

// `codePage`: the one the text was read in (kUtf8CodePage: any script is its own).
double Plausibility(std::u32string_view text, int codePage);

}  // namespace kalvex::codepage::detail
