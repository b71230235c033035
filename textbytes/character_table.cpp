// SPDX-License-Identifier: MIT
#include "character_table.h"

#include <QByteArray>
#include <QString>
#include <string_view>

#include "codepage/text_conversion.h"

namespace kalvex::textbytes {
namespace {

constexpr std::size_t kBasicPlane = 0x10000;

}  // namespace

CharacterTable::CharacterTable(const codepage::Encoding& encoding)
    : m_encoding(encoding), m_entry(kBasicPlane, kUnknown), m_packed(kBasicPlane, 0) {}

// The one place that decides what a character becomes, and whether it is lost: what the code
// page's own lossy conversion writes for it alone. A surrogate alone is no character: it is
// written as that conversion writes text that is not well formed.
CharacterTable::Written CharacterTable::Ask(char32_t c) const {
    const QByteArray utf8 =
        QChar::isSurrogate(c) ? QByteArray("\x80") : QString::fromUcs4(&c, 1).toUtf8();
    codepage::LossyEncodeResult result = codepage::EncodeLossy(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), m_encoding);
    const bool lost = result.error.has_value() || !result.replaced.empty();
    return {std::move(result.bytes), lost};
}

std::uint8_t CharacterTable::Learn(char16_t c) {
    Written written = Ask(c);
    std::uint8_t entry = written.lost ? kLost : 0;
    if (written.bytes.size() <= 4) {
        std::uint32_t packed = 0;
        for (auto b = written.bytes.rbegin(); b != written.bytes.rend(); ++b)
            packed = (packed << 8) | static_cast<std::uint8_t>(*b);
        m_packed[c] = packed;
        entry |= static_cast<std::uint8_t>(written.bytes.size());
    } else {
        entry |= kLong;
        m_long.emplace(c, std::move(written));
    }
    m_entry[c] = entry;
    return entry;
}

const CharacterTable::Written& CharacterTable::Long(char32_t c) {
    auto found = m_long.find(c);
    if (found == m_long.end()) found = m_long.emplace(c, Ask(c)).first;
    return found->second;
}

}  // namespace kalvex::textbytes
