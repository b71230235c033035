// SPDX-License-Identifier: MIT
// Decryption of a ciphertext that arrives in pieces: each piece is decoded and XORed in a small
// buffer while it is still in cache, and handed on at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cipher/base64_fast.h"
#include "cli/io.h"

namespace kalvex::cli {

// Where the plaintext goes as it is made.
class PlaintextSink {
  public:
    virtual ~PlaintextSink() = default;
    virtual void Append(std::string_view plain) = 0;
    // An invalid byte came: everything appended so far is void, and the plaintext starts again.
    virtual void Restart() = 0;
};

class StreamDecrypter {
  public:
    // Decodes at most `piece` characters at a time. `start` is the decoder's state where the
    // ciphertext fed begins (a fresh one at the start of a ciphertext).
    StreamDecrypter(std::int64_t keyOne, std::int64_t keyTwo, PlaintextSink& sink,
                    std::size_t piece, Base64DecodeState start = {});

    void Feed(std::string_view ciphertext);

    // Runs the decoder over `ciphertext` for its state alone and starts the plaintext again: for
    // text that an invalid byte at its end (or at the end of the next text skipped) voids anyway.
    void Skip(std::string_view ciphertext);

    // Whether any invalid byte has been fed or skipped.
    bool SawInvalid() const { return m_sawInvalid; }
    // Plaintext bytes handed to the sink since the start or the last restart.
    std::uint64_t Produced() const { return m_produced; }

  private:
    std::string m_keyStream;
    PlaintextSink& m_sink;
    std::size_t m_piece;
    Base64DecodeState m_state;
    IoBuffer m_decoded;            // one piece's plaintext
    std::uint64_t m_produced = 0;  // plaintext bytes since the start or the last invalid byte
    bool m_sawInvalid = false;
};

// The most plaintext `textSize` bytes of ciphertext can give.
constexpr std::uint64_t PlainBound(std::uint64_t textSize) { return (textSize + 3) / 4 * 3; }

// Where a combined line's ciphertext token ends in `text`: at its first white-space byte, or at
// its end.
std::size_t TokenEnd(std::string_view text);

}  // namespace kalvex::cli
