// SPDX-License-Identifier: MIT
// How one encoding writes a stretch of text: its bytes, the characters it could not hold, and
// how many bytes that takes without writing them. The mirror of the text's bytes asks it for
// the stretches an edit touched; a character's bytes may depend on the one before it (a line
// feed after a CR), never on any other.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "textbytes/plain_bytes.h"

namespace kalvex::textbytes {

class CharacterWriter {
  public:
    virtual ~CharacterWriter() = default;

    // Appends the bytes of text[from, to) to `out`, and the characters of it that the encoding
    // could not hold to `lost` (positions in `text`). Neither end splits a surrogate pair;
    // text[from - 1] is read when it exists.
    virtual void Write(const char16_t* text, qsizetype from, qsizetype to, std::string& out,
                       std::vector<LostCharacter>& lost) = 0;
    // How many bytes Write appends for text[from, to).
    virtual qsizetype ByteLength(const char16_t* text, qsizetype from, qsizetype to) = 0;
};

inline const char16_t* Chars(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.utf16());
}

}  // namespace kalvex::textbytes
