// SPDX-License-Identifier: MIT
// How common an ideograph or a Hangul syllable is, in three tiers: the few hundred that make up
// most of everyday text (a short list kept here), those the national standards put in their
// first, most used level, and the rest.
#pragma once

namespace kalvex::codepage::detail {

enum class Tier { kTop, kCommon, kRare };

// For a CJK unified ideograph (U+4E00..U+9FFF): the top tier holds the most used characters of
// Simplified and Traditional Chinese and Japanese; the common tier is level 1 of GB 2312 and of
// JIS X 0208 and the frequent characters of Big5. Anything else is rare.
Tier IdeographTier(char32_t c);

// For a Hangul syllable (U+AC00..U+D7A3): the common tier is the 2,350 syllables of KS X 1001.
Tier HangulTier(char32_t c);

}  // namespace kalvex::codepage::detail
