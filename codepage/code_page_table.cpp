// SPDX-License-Identifier: MIT
#include "code_page_table.h"

namespace kalvex::codepage::detail {

// Finds a code page's row by walking kCodePages in order; an encoding whose number no row has
// falls back to index 0, the UTF-8 row.
const CodePageRow* RowOf(int codePage) {
    for (const CodePageRow& row : kCodePages) {
        if (row.encoding.codePage == codePage) return &row;
    }
    return nullptr;
}

std::size_t RowIndex(const Encoding& encoding) {
    const CodePageRow* row = RowOf(encoding.codePage);
    return row == nullptr ? 0 : std::size_t(row - kCodePages.data());
}

const CodePageRow& RowOf(const Encoding& encoding) { return kCodePages[RowIndex(encoding)]; }

}  // namespace kalvex::codepage::detail
