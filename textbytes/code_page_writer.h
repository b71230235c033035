// SPDX-License-Identifier: MIT
// A code page other than UTF-8, as a Windows system writes the text of an edit control: a line
// feed goes out as CR LF (one already after a CR stays as it is), and each character the code
// page cannot hold as its converter replaces it, listed as lost.
#pragma once

#include "character_table.h"
#include "character_writer.h"

namespace kalvex::textbytes {

class CodePageWriter final : public CharacterWriter {
  public:
    explicit CodePageWriter(const codepage::Encoding& encoding) : m_table(encoding) {}

    void Write(const char16_t* text, qsizetype from, qsizetype to, std::string& out,
               std::vector<LostCharacter>& lost) override;
    qsizetype ByteLength(const char16_t* text, qsizetype from, qsizetype to) override;

  private:
    CharacterTable m_table;
};

}  // namespace kalvex::textbytes
