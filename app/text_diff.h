// SPDX-License-Identifier: MIT
// Where two versions of a long text start and stop differing: what the mirrors of the
// plaintext's bytes convert again after an edit.
#pragma once

#include <QString>

namespace kalvex {

// Length of the common start of a[0, n) and b[0, n).
qsizetype CommonPrefix(const char16_t* a, const char16_t* b, qsizetype n);

// Length of the common ending of a[0, na) and b[0, nb), at most `limit`.
qsizetype CommonSuffix(const char16_t* a, qsizetype na, const char16_t* b, qsizetype nb,
                       qsizetype limit);

inline const char16_t* Chars(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.utf16());
}

}  // namespace kalvex
