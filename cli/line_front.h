// SPDX-License-Identifier: MIT
// The two key numbers at the front of a combined line, read as the line arrives, so that no part
// of it needs keeping: however much white space or however many digits come first, a few bytes
// of state hold what is known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kalvex::cli {

// Reads "K1 K2 " byte by byte exactly as ParseCombinedLineView reads a whole line: white space,
// an optional sign and digits for each number, then white space up to the token.
class LineFrontReader {
  public:
    // Takes the bytes of `piece` that belong to the front and returns how many it took: all of
    // them while the front goes on, fewer once the token starts (at the returned index) or a key
    // number has failed to read. Takes nothing more after that.
    std::size_t Take(std::string_view piece);

    // The input ended: a number that was still being read is complete.
    void End();

    // Key numbers read so far (0, 1 or 2); final once the token has started, a number has failed
    // or End was called.
    int KeysRead() const { return m_keysRead; }
    bool TokenStarted() const { return m_phase == Phase::kToken; }
    bool Settled() const { return m_phase == Phase::kToken || m_phase == Phase::kFailed; }
    std::int64_t KeyOne() const { return m_keys[0]; }
    std::int64_t KeyTwo() const { return m_keys[1]; }

  private:
    enum class Phase { kSpace, kSign, kDigits, kTokenSpace, kToken, kFailed };

    // Ends the number being read; false if it does not read (out of range).
    bool FinishNumber();

    Phase m_phase = Phase::kSpace;
    int m_keysRead = 0;
    std::int64_t m_keys[2] = {0, 0};
    bool m_negative = false;
    bool m_tooBig = false;
    std::uint64_t m_magnitude = 0;
};

// Where a combined line's ciphertext token ends in `text`: at its first white-space byte, or at
// its end.
std::size_t TokenEnd(std::string_view text);

}  // namespace kalvex::cli
