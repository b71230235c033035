// SPDX-License-Identifier: MIT
// What each character becomes in one code page, asked of the converter once per character and
// then kept. A long text is then a table lookup per character, however many of its characters
// the code page lacks: the converter is slow at exactly those, since it stops at each one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "codepage/encoding.h"

namespace kalvex {

class CharacterTable {
  public:
    // What Length gives for a character whose bytes are read through Long.
    static constexpr int kLong = 0xFE;

    explicit CharacterTable(const codepage::Encoding& encoding);

    const codepage::Encoding& GetEncoding() const { return m_encoding; }

    // How many bytes a character of the Basic Multilingual Plane takes, 0 when the code page
    // lacks it (a surrogate alone included), or kLong.
    int Length(char16_t c) {
        const int length = m_length[c];
        return length == kUnknown ? Learn(c) : length;
    }
    // The bytes of a character of length 1 to 4, the first in the lowest 8 bits.
    std::uint32_t Packed(char16_t c) const { return m_packed[c]; }
    // The bytes of any character, or null when the code page lacks it.
    const std::string* Long(char32_t c);

  private:
    static constexpr std::uint8_t kUnknown = 0xFF;

    int Learn(char16_t c);
    // The converter's bytes for one character; empty when it has none.
    std::optional<std::string> Ask(char32_t c) const;

    codepage::Encoding m_encoding;
    std::vector<std::uint8_t> m_length;
    std::vector<std::uint32_t> m_packed;
    std::unordered_map<char32_t, std::optional<std::string>> m_long;
};

}  // namespace kalvex
