// SPDX-License-Identifier: MIT
#include "text_diff.h"

#include <cstring>

namespace kalvex {
namespace {

// Compared a block at a time first: memcmp runs far faster than a loop over characters.
constexpr qsizetype kBlock = 512;

}  // namespace

qsizetype CommonPrefix(const char16_t* a, const char16_t* b, qsizetype n) {
    qsizetype i = 0;
    while (i + kBlock <= n && std::memcmp(a + i, b + i, kBlock * sizeof(char16_t)) == 0)
        i += kBlock;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

qsizetype CommonSuffix(const char16_t* a, qsizetype na, const char16_t* b, qsizetype nb,
                       qsizetype limit) {
    qsizetype k = 0;
    while (k + kBlock <= limit &&
           std::memcmp(a + na - k - kBlock, b + nb - k - kBlock, kBlock * sizeof(char16_t)) == 0) {
        k += kBlock;
    }
    while (k < limit && a[na - 1 - k] == b[nb - 1 - k]) ++k;
    return k;
}

}  // namespace kalvex
