// SPDX-License-Identifier: MIT
// Case-insensitive comparison of ASCII names, independent of the C locale.
#pragma once

#include <string_view>

namespace kalvex::codepage::detail {

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

}  // namespace kalvex::codepage::detail
