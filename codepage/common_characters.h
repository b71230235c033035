// SPDX-License-Identifier: MIT
// How common an ideograph or a Hangul syllable is, in three tiers: the few hundred that make up
// most of everyday text (a short list kept here), those the national standards put in their
// first, most used level, and the rest.
#pragma once

namespace kalvex::codepage::detail {

enum class Tier { kTop, kCommon, kRare };

// For a CJK unified ideograph (U+4E00..U+9FFF), as read in `codePage`: each region writes its
// own forms, so the tiers are those of the writing its code page serves. GBK: the most used
// Simplified characters, then level 1 of GB 2312. Big5: the most used Traditional ones, then
// Big5's frequent characters. Shift_JIS: the most used kanji, then level 1 of JIS X 0208. Any
// other code page (and UTF-8): all of these. Anything else is rare.
Tier IdeographTier(char32_t c, int codePage);

// For a Hangul syllable (U+AC00..U+D7A3): the common tier is the 2,350 syllables of KS X 1001.
Tier HangulTier(char32_t c);

}  // namespace kalvex::codepage::detail
