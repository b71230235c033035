// SPDX-License-Identifier: MIT
// The bytes of a text in a code page other than UTF-8, as Windows writes a text from an edit
// control: each character the code page lacks becomes "?" (as codepage::EncodeLossy writes it),
// and a line feed goes out as CR LF (one already after a CR stays as it is). Typing into a long
// text converts it on every keystroke; converting only the part that changed keeps that cheap.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/encoding.h"

namespace kalvex {

class CharacterTable;

// A character written as "?": where it is in the text and how long it is, in UTF-16 code units
// (2 for a character outside the Basic Multilingual Plane).
struct LostCharacter {
    qsizetype position = 0;
    qsizetype length = 1;
    friend bool operator==(const LostCharacter&, const LostCharacter&) = default;
};

class CodePageMirror {
  public:
    explicit CodePageMirror(const codepage::Encoding& encoding);
    ~CodePageMirror();
    CodePageMirror(CodePageMirror&&) noexcept;
    CodePageMirror& operator=(CodePageMirror&&) noexcept;

    const codepage::Encoding& GetEncoding() const;

    // The bytes of `text`; valid until the next call.
    std::string_view Update(const QString& text);
    // The characters of that text written as "?", in text order.
    const std::vector<LostCharacter>& Lost() const { return m_lost; }

  private:
    // Appends the bytes of text[from, to) to `out` and its lost characters to `lost`. Neither end
    // splits a surrogate pair; text[from - 1] tells whether a line feed at `from` follows a CR.
    void Encode(const char16_t* text, qsizetype from, qsizetype to, std::string& out,
                std::vector<LostCharacter>& lost);
    // How many bytes Encode writes for text[from, to).
    qsizetype ByteLength(const char16_t* text, qsizetype from, qsizetype to);

    std::unique_ptr<CharacterTable> m_table;
    QString m_text;  // what m_bytes holds
    std::string m_bytes;
    std::vector<LostCharacter> m_lost;
};

}  // namespace kalvex
