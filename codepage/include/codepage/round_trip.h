// SPDX-License-Identifier: MIT
// Whether a character survives a code page: written in it and read back, does it come back?
// A character that the code page writes but reads back as another one (Shift_JIS writes ¥ as the
// backslash's byte) or drops without a word (tag characters) is lost, as surely as one it has no
// bytes for. A form that is canonically equivalent counts as the same character: a Vietnamese
// letter written as base letter and tone mark is not lost.
#pragma once

#include <string>

#include "codepage/encoding.h"

namespace kalvex::codepage {

enum class Fate {
    kKept,        // read back as itself, or in an equivalent form
    kLost,        // written, but read back as something else, or dropped
    kUnmappable,  // the code page has no bytes for it (a surrogate or a value past U+10FFFF too)
};

struct RoundTrip {
    Fate fate = Fate::kUnmappable;
    std::string bytes;     // kKept, kLost: what the code page writes for it (empty: dropped)
    std::string readBack;  // kLost: what those bytes read back as, in UTF-8 (empty: nothing)
};

// Asks the converter both ways: a few microseconds.
RoundTrip RoundTripOf(char32_t c, const Encoding& encoding);

// RoundTripOf(c).fate == Fate::kLost, remembered for the life of the process: after the first
// time a table lookup. Safe to call from any thread.
bool IsLost(char32_t c, const Encoding& encoding);

}  // namespace kalvex::codepage
