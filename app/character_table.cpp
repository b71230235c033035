// SPDX-License-Identifier: MIT
#include "character_table.h"

#include "codepage/text_conversion.h"

namespace kalvex {
namespace {

constexpr std::size_t kBasicPlane = 0x10000;

// The lead byte carries the length mark and the top bits, and every later byte six bits more:
// U+20AC gives E2 82 AC.
std::string Utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

CharacterTable::CharacterTable(const codepage::Encoding& encoding)
    : m_encoding(encoding), m_length(kBasicPlane, kUnknown), m_packed(kBasicPlane, 0) {}

std::optional<std::string> CharacterTable::Ask(char32_t c) const {
    // A lone surrogate has no valid UTF-8 form, so it is refused before the converter is asked.
    if (IsSurrogate(c)) return std::nullopt;
    codepage::EncodeResult result = codepage::Encode(Utf8Of(c), m_encoding);
    if (result.error || result.bytes.empty()) return std::nullopt;
    return std::move(result.bytes);
}

int CharacterTable::Learn(char16_t c) {
    const std::optional<std::string> bytes = Ask(c);
    int length = 0;
    if (bytes && bytes->size() <= 4) {
        length = int(bytes->size());
        std::uint32_t packed = 0;
        // Packed from the last byte back, so that the first ends up in the lowest 8 bits: 81 30
        // becomes 0x3081.
        for (int i = length - 1; i >= 0; --i) packed = (packed << 8) | std::uint8_t((*bytes)[i]);
        m_packed[c] = packed;
    } else if (bytes) {
        length = kLong;
        m_long.emplace(c, bytes);
    }
    // A missing character is stored as 0, which differs from kUnknown, so Length does not ask for
    // it again.
    m_length[c] = std::uint8_t(length);
    return length;
}

// A failed conversion is kept too, as an empty optional. The pointer stays good while other
// characters are added, since an unordered_map does not move its elements.
const std::string* CharacterTable::Long(char32_t c) {
    auto found = m_long.find(c);
    if (found == m_long.end()) found = m_long.emplace(c, Ask(c)).first;
    return found->second ? &*found->second : nullptr;
}

}  // namespace kalvex
