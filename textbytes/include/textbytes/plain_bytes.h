// SPDX-License-Identifier: MIT
// The plaintext's bytes under an encoding: under UTF-8 exactly what was typed; under a code page
// as a Windows system writes the text of an edit control, line feeds as CR LF and each character
// the code page cannot hold as the code page's own converter replaces it. Kept between
// keystrokes and converted again only around each edit, so that typing into a long text stays
// cheap.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "codepage/encoding.h"
#include "textbytes/text_change_log.h"

namespace kalvex::textbytes {

class BytesMirror;

// A character the encoding could not hold: where it is in the text and how long it is, in UTF-16
// code units (2 for a character outside the Basic Multilingual Plane).
struct LostCharacter {
    qsizetype position = 0;
    qsizetype length = 1;
    friend bool operator==(const LostCharacter&, const LostCharacter&) = default;
};

class PlainBytes {
  public:
    PlainBytes();
    ~PlainBytes();
    PlainBytes(PlainBytes&&) noexcept;
    PlainBytes& operator=(PlainBytes&&) noexcept;

    // Each edit of the text as its field reports it: with them, an update converts only what
    // changed, and no copy of the old text is kept to compare.
    void TextReplaced(qsizetype position, qsizetype removed, qsizetype added, qsizetype sizeAfter) {
        m_edits.Record(position, removed, added, sizeAfter);
    }
    // The bytes of `text` in `encoding`; valid until the next call.
    std::string_view Update(const QString& text, const codepage::Encoding& encoding);
    // The characters that the last update could not write, in text order (none under UTF-8).
    const std::vector<LostCharacter>& Lost() const;

  private:
    TextChangeLog m_edits;  // since the last update
    std::optional<codepage::Encoding> m_encoding;
    std::unique_ptr<BytesMirror> m_mirror;  // of m_encoding
};

}  // namespace kalvex::textbytes
