// SPDX-License-Identifier: MIT
// The UTF-8 bytes of a text that changes a little at a time. Typing into a long plaintext
// converts it on every keystroke; converting only the part that changed keeps that cheap.
#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/text_change_log.h"

namespace kalvex {

class Utf8Mirror {
  public:
    // The UTF-8 form of `text`, byte for byte what QString::toUtf8 gives; valid until the next
    // call. `change` says where `text` differs from the text of the previous call; without it
    // the whole text is converted.
    std::string_view Update(const QString& text, const std::optional<TextChange>& change);

  private:
    void ConvertWhole(const QString& text);
    // Where the character at `position` of the text mirrored starts in m_bytes.
    std::size_t ByteOffset(qsizetype position) const;

    std::string m_bytes;
    qsizetype m_size = -1;  // characters of the text m_bytes holds; none yet
    // A place in m_bytes known to start a character: where the last change ended, so that the
    // next edit nearby finds its place without counting from the start.
    qsizetype m_markChars = 0;
    std::size_t m_markBytes = 0;
};

}  // namespace kalvex
