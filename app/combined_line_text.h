// SPDX-License-Identifier: MIT
// The combined line and the ciphertext as the window shows them, written while the core makes
// the ciphertext: the Base64 widened a piece at a time straight into the characters of both, the
// line after its key numbers. The ciphertext never exists as a separate string of bytes, and
// each piece is widened while it is still in the cache.
#pragma once

#include <QString>
#include <cstdint>

#include "cipher/cipher.h"

namespace kalvex {

class CombinedLineText : public CiphertextSink {
  public:
    // `line` and `ciphertext` are replaced by the new ones.
    CombinedLineText(QString& line, QString& ciphertext) : m_line(line), m_ciphertext(ciphertext) {}

    void Begin(std::int64_t keyOne, std::int64_t keyTwo, std::size_t size) override;
    void Append(std::string_view piece) override;

    std::int64_t KeyOne() const { return m_keyOne; }
    std::int64_t KeyTwo() const { return m_keyTwo; }

  private:
    QString& m_line;
    QString& m_ciphertext;
    std::int64_t m_keyOne = 0;
    std::int64_t m_keyTwo = 0;
    qsizetype m_ciphertextStart = 0;  // in the line
    qsizetype m_written = 0;          // of the ciphertext
};

}  // namespace kalvex
