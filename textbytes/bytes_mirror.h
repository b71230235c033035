// SPDX-License-Identifier: MIT
// The bytes of a text that changes a little at a time, in one encoding. Typing into a long
// plaintext needs its bytes on every keystroke; converting again only the characters an edit
// touched keeps that cheap. The edits come from the text's owner (TextChange): no copy of the
// old text is kept and nothing is compared. Where an edit's characters sit in the bytes is
// counted from the nearest of a sparse set of anchors, known places where a character starts.
#pragma once

#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textbytes/plain_bytes.h"
#include "textbytes/text_change_log.h"

namespace kalvex::textbytes {

class CharacterWriter;

class BytesMirror {
  public:
    explicit BytesMirror(std::unique_ptr<CharacterWriter> writer);
    ~BytesMirror();
    BytesMirror(BytesMirror&&) noexcept;
    BytesMirror& operator=(BytesMirror&&) noexcept;

    // The bytes of `text`; valid until the next call. `change` says where `text` differs from
    // the text of the previous call; without it the whole text is converted.
    std::string_view Update(const QString& text, const std::optional<TextChange>& change);
    // The characters of that text the encoding could not hold, in text order.
    const std::vector<LostCharacter>& Lost() const { return m_lost; }

  private:
    // The bytes of the first `chars` characters are the first `bytes` bytes.
    struct Anchor {
        qsizetype chars = 0;
        std::size_t bytes = 0;
    };

    // Replaces the old characters [from, oldEnd), whose bytes are [at, end), by text[from,
    // newEnd) of the new text, and the anchors between the two around them.
    void Replace(const char16_t* text, qsizetype size, qsizetype from, qsizetype oldEnd,
                 qsizetype newEnd, std::size_t at, std::size_t end);

    std::unique_ptr<CharacterWriter> m_writer;
    std::string m_bytes;
    std::vector<LostCharacter> m_lost;
    // In text order, the first at the start; the end of the text is one too, not listed.
    std::vector<Anchor> m_anchors;
    qsizetype m_size = -1;  // characters of the text m_bytes holds; none yet
};

}  // namespace kalvex::textbytes
