// SPDX-License-Identifier: MIT
// Which fonts stand in for a character the field's own font lacks, learnt ahead of the first key.
#pragma once

class QFont;

namespace kalvex::textfield {

// Qt finds the stand-in for a character the first time a script's font meets one it lacks, by
// asking fontconfig about one fallback family after another until one holds it: about 10 ms the
// first time a key is typed next to an emoji. Laying out, once per font and a little after the
// window shows, a letter beside a character that no font holds makes Qt ask about every family
// for that script at once; later lookups only check each family's character set.
void LearnFallbackFontsSoon(const QFont& font);

}  // namespace kalvex::textfield
