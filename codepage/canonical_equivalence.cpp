// SPDX-License-Identifier: MIT
#include "canonical_equivalence.h"

#include <algorithm>
#include <cstdint>

namespace kalvex::codepage::detail {
namespace {

// Compares strings of code points by splitting each character into its parts and putting the
// combining marks in one order. Decompose expands one character, CanonicalDecomposition runs it
// over a text and sorts each run of marks by the class CombiningClass finds, and
// CanonicallyEquivalent compares two such results. Both tables are searched by halving, so their
// rows must stay in ascending order.
struct Decomposition {
    char32_t character;
    char32_t first;
    char32_t second;  // 0 for a single character
};

struct CombiningRun {
    char32_t first;
    char32_t last;
    std::uint8_t combiningClass;
};

#include "canonical_table.inc"

int CombiningClass(char32_t c) {
    const auto* end = std::end(kCombiningRuns);
    // Gives the first run that starts after c, so only the run before it can hold c.
    const auto* run =
        std::upper_bound(std::begin(kCombiningRuns), end, c,
                         [](char32_t v, const CombiningRun& r) { return v < r.first; });
    if (run == std::begin(kCombiningRuns)) return 0;
    --run;
    return c <= run->last ? run->combiningClass : 0;
}

void Decompose(char32_t c, std::u32string& out) {
    const auto* end = std::end(kDecompositions);
    const auto* found =
        std::lower_bound(std::begin(kDecompositions), end, c,
                         [](const Decomposition& d, char32_t v) { return d.character < v; });
    if (found == end || found->character != c) {
        out += c;
        return;
    }
    // Parts can split again: in Unicode U+1EC7 is U+1EB9 and U+0302, and U+1EB9 is e and U+0323.
    Decompose(found->first, out);
    if (found->second != 0) Decompose(found->second, out);
}

}  // namespace

std::u32string CanonicalDecomposition(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size() + 4);
    for (const char32_t c : text) Decompose(c, out);
    // Each run of combining marks sorted by class, stably: marks of one class keep their order.
    for (std::size_t i = 0; i < out.size();) {
        if (CombiningClass(out[i]) == 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < out.size() && CombiningClass(out[end]) != 0) ++end;
        // U+0302 (class 230) before U+0323 (class 220) changes places here, so both typing orders
        // compare equal.
        std::stable_sort(
            out.begin() + std::ptrdiff_t(i), out.begin() + std::ptrdiff_t(end),
            [](char32_t a, char32_t b) { return CombiningClass(a) < CombiningClass(b); });
        i = end;
    }
    return out;
}

bool CanonicallyEquivalent(std::u32string_view a, std::u32string_view b) {
    return a == b || CanonicalDecomposition(a) == CanonicalDecomposition(b);
}

}  // namespace kalvex::codepage::detail
