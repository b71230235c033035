// SPDX-License-Identifier: MIT
// UTF-8 exactly as QString::toUtf8 writes it (a surrogate alone as "?"), every character kept.
#pragma once

#include "character_writer.h"

namespace kalvex::textbytes {

class Utf8Writer final : public CharacterWriter {
  public:
    void Write(const char16_t* text, qsizetype from, qsizetype to, std::string& out,
               std::vector<LostCharacter>& lost) override;
    qsizetype ByteLength(const char16_t* text, qsizetype from, qsizetype to) override;
};

}  // namespace kalvex::textbytes
