// SPDX-License-Identifier: MIT
// The plaintext's bytes under the window's encoding: under "自动" and UTF-8 exactly what was
// typed, in UTF-8; under a code page as that code page writes it (CodePageMirror), with the
// characters it lacks. Kept between keystrokes, so that typing into a long text stays cheap.
#pragma once

#include <QString>
#include <optional>
#include <string_view>
#include <vector>

#include "app/code_page_mirror.h"
#include "app/text_change_log.h"
#include "app/utf8_mirror.h"
#include "app/window_encoding.h"

namespace kalvex {

class PlainBytes {
  public:
    // Each edit of the text as the field reports it: with them, an update converts only what
    // changed, and no copy of the old text is kept to compare.
    void TextReplaced(qsizetype position, qsizetype removed, qsizetype added, qsizetype sizeAfter) {
        m_edits.Record(position, removed, added, sizeAfter);
    }
    // The bytes of `text`; valid until the next call.
    std::string_view Update(const QString& text, const EncodingChoice& choice);
    // The characters that the last update wrote as "?", in text order (none under UTF-8).
    const std::vector<LostCharacter>& Lost() const;

  private:
    TextChangeLog m_edits;  // since the last update
    Utf8Mirror m_utf8;
    std::optional<CodePageMirror> m_codePage;  // while a code page other than UTF-8 is chosen
};

}  // namespace kalvex
