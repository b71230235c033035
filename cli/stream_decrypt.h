// SPDX-License-Identifier: MIT
// Decryption of a ciphertext that arrives in pieces: each piece is decoded and XORed in a small
// buffer while it is still in cache, and handed on at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cipher/base64_fast.h"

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

    // Whether any invalid byte has been fed.
    bool SawInvalid() const { return m_sawInvalid; }

  private:
    std::string m_keyStream;
    PlaintextSink& m_sink;
    std::size_t m_piece;
    Base64DecodeState m_state;
    std::string m_decoded;         // one piece's plaintext
    std::uint64_t m_produced = 0;  // plaintext bytes since the start or the last invalid byte
    bool m_sawInvalid = false;
};

// Runs the decoder over `text` for the state it leaves, as if everything decoded were thrown
// away. `work` is a buffer it may resize.
void AdvanceDecodeState(Base64DecodeState& state, std::string_view text, std::string& work);

}  // namespace kalvex::cli
