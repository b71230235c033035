// SPDX-License-Identifier: MIT
#include "app/plain_bytes.h"

namespace kalvex {

// Gives the plaintext as bytes in the chosen encoding, either from a UTF-8 mirror handed the
// recorded edit or from a code page converter handed the whole text. Each switch of encoding drops
// the state it no longer uses.
std::string_view PlainBytes::Update(const QString& text, const EncodingChoice& choice) {
    const codepage::Encoding encoding = WrittenEncoding(choice);
    // Taken before the branch, so it runs on both paths, though only the UTF-8 mirror uses the
    // result.
    const std::optional<TextChange> change = m_edits.Take(text.size());
    if (encoding == codepage::Utf8Encoding()) {
        m_codePage.reset();
        return m_utf8.Update(text, change);
    }
    if (!m_codePage || m_codePage->GetEncoding() != encoding) {
        m_utf8 = Utf8Mirror();  // its bytes of a long text are not needed meanwhile
        m_codePage.emplace(encoding);
    }
    return m_codePage->Update(text);
}

const std::vector<LostCharacter>& PlainBytes::Lost() const {
    static const std::vector<LostCharacter> kNone;
    return m_codePage ? m_codePage->Lost() : kNone;
}

}  // namespace kalvex
