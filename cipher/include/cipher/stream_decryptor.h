// SPDX-License-Identifier: MIT
// Decryption of a ciphertext that arrives in pieces: each piece is decoded and XORed in a small
// buffer while it is still in cache, and handed on at once. What comes out is byte for byte what
// decrypting the whole ciphertext at once gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cipher/base64_fast.h"
#include "cipher/cipher.h"

namespace kalvex {

// Where the plaintext goes as it is made.
class PlaintextSink {
  public:
    virtual ~PlaintextSink() = default;
    virtual void Append(std::string_view plain) = 0;
    // An invalid byte came: everything appended so far is void, and the plaintext starts again.
    virtual void Restart() = 0;
};

class StreamDecryptor {
  public:
    // Decodes at most `piece` characters at a time.
    StreamDecryptor(KeyNumbers keys, PlaintextSink& sink, std::size_t piece);

    // The next characters of the ciphertext.
    void Feed(std::string_view ciphertext);

    // Runs the decoder over `ciphertext` for its state alone and starts the plaintext again: for
    // text that an invalid byte at its end (or at the end of the next text skipped) voids anyway.
    void Skip(std::string_view ciphertext);

    // Whether any invalid byte has been fed or skipped.
    bool SawInvalid() const { return m_sawInvalid; }

  private:
    struct Free {
        void operator()(char* p) const;
    };

    std::string m_keyStream;
    PlaintextSink& m_sink;
    std::size_t m_piece;
    Base64DecodeState m_state;
    // One piece's plaintext, on a page boundary: it may go straight to write(), which copies
    // from an address off a 32-byte boundary at a fraction of the speed on some machines.
    std::unique_ptr<char[], Free> m_decoded;
    std::uint64_t m_produced = 0;  // the key stream's phase: plaintext since the last restart
    bool m_sawInvalid = false;
};

}  // namespace kalvex
