// SPDX-License-Identifier: MIT
// The combined line as the window shows it, written while the core makes the ciphertext: the key
// numbers, then the Base64 widened a piece at a time straight into the line's characters. The
// ciphertext never exists as a separate string of bytes, and each piece is widened while it is
// still in the cache.
#pragma once

#include <QString>
#include <cstdint>

#include "cipher/cipher.h"

namespace kalvex {

class CombinedLineText : public CiphertextSink {
  public:
    // `line` is replaced by the new line.
    explicit CombinedLineText(QString& line) : m_line(line) {}

    void Begin(std::int64_t keyOne, std::int64_t keyTwo, std::size_t size) override;
    void Append(std::string_view piece) override;

    std::int64_t KeyOne() const { return m_keyOne; }
    std::int64_t KeyTwo() const { return m_keyTwo; }
    // Where the ciphertext starts in the line.
    qsizetype CiphertextStart() const { return m_ciphertextStart; }

  private:
    QString& m_line;
    std::int64_t m_keyOne = 0;
    std::int64_t m_keyTwo = 0;
    qsizetype m_ciphertextStart = 0;
    qsizetype m_written = 0;
};

}  // namespace kalvex
