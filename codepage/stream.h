// SPDX-License-Identifier: MIT
// One conversion read piece by piece: cuts the input into blocks for the backend, keeps a
// character split between pieces, counts positions and reports the first error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backend.h"
#include "codepage/conversion_error.h"
#include "codepage/encoding.h"

namespace kalvex::codepage::detail {

class Stream {
  public:
    Stream(const Encoding& encoding, Direction direction);

    bool Feed(std::string_view input, std::string& out);
    bool Finish(std::string& out);

    // Lossy encoding: steps over the reported character or sequence, counted as one character,
    // and lets the conversion go on from the byte after it.
    void SkipError();
    // Lossy encoding: steps over the next `length` bytes of input, counted as one character.
    // Only between characters (when nothing is held back).
    void SkipInput(std::size_t length);

    bool HoldsCutCharacter() const { return m_carryLength > 0; }
    std::uint64_t CharsConverted() const { return m_chars; }

    const std::optional<ConversionError>& Error() const { return m_error; }
    const Encoding& GetEncoding() const { return m_encoding; }

  private:
    // A character is at most 4 bytes; a piece that ends inside one keeps its start here.
    static constexpr std::size_t kMaxCarry = 8;

    Step Run(std::string_view input, std::string& out);
    // The error at `at` in `input`, where m_offset has come to.
    void ReportAt(std::string_view input, std::size_t at, std::string& out, bool incomplete);
    void FeedBlocks(std::string_view input, std::string& out);

    Encoding m_encoding;
    Direction m_direction;
    std::unique_ptr<Backend> m_backend;
    std::uint64_t m_offset = 0;  // input bytes converted so far
    std::uint64_t m_chars = 0;   // characters they made
    char m_carry[kMaxCarry] = {};
    std::size_t m_carryLength = 0;
    std::optional<ConversionError> m_error;
};

}  // namespace kalvex::codepage::detail
