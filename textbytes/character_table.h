// SPDX-License-Identifier: MIT
// What each character becomes in one code page, asked of the code page's converter once per
// character and then kept. A long text is then a table lookup per character, however many of its
// characters the code page lacks: the converter is slow at exactly those, since it stops at each.
#pragma once

#include <QChar>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "codepage/encoding.h"

namespace kalvex::textbytes {

class CharacterTable {
  public:
    // An entry: the number of bytes (0 to 4, or kLong for more, read through Long), with kLost
    // set when the character does not come back: the code page wrote "?", a look-alike or nothing.
    static constexpr std::uint8_t kLengthMask = 0x07;
    static constexpr std::uint8_t kLong = 0x05;
    static constexpr std::uint8_t kLost = 0x08;

    // What the code page writes for a character.
    struct Written {
        std::string bytes;
        bool lost = false;
    };

    explicit CharacterTable(const codepage::Encoding& encoding);

    // The entry of a character of the Basic Multilingual Plane, a surrogate alone included.
    std::uint8_t Entry(char16_t c) {
        const std::uint8_t entry = m_entry[c];
        return entry == kUnknown ? Learn(c) : entry;
    }
    // The bytes of a character whose entry holds 1 to 4, the first in the lowest 8 bits.
    std::uint32_t Packed(char16_t c) const { return m_packed[c]; }
    // Any character: one outside the Basic Multilingual Plane, or one of kLong.
    const Written& Long(char32_t c);

  private:
    static constexpr std::uint8_t kUnknown = 0xFF;

    std::uint8_t Learn(char16_t c);
    Written Ask(char32_t c) const;

    codepage::Encoding m_encoding;
    std::vector<std::uint8_t> m_entry;
    std::vector<std::uint32_t> m_packed;
    std::unordered_map<char32_t, Written> m_long;
};

}  // namespace kalvex::textbytes
