// SPDX-License-Identifier: MIT
// Encryption of a plaintext that arrives in pieces of any size: the ciphertext comes out piece by
// piece, byte for byte what encrypting the whole text at once gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cipher/base64_fast.h"
#include "cipher/cipher.h"

namespace kalvex {

class StreamEncryptor {
  public:
    explicit StreamEncryptor(KeyNumbers keys);

    // The most characters Feed writes for `n` more bytes (Finish writes at most 4).
    static constexpr std::size_t Room(std::size_t n) { return Base64EncodedSize(n); }

    // Scrambles `plain`, the next bytes of the plaintext, and writes the Base64 of every whole
    // group of three bytes so far to `out`; the last one or two wait for the next piece.
    // Returns the number of characters written.
    std::size_t Feed(std::string_view plain, char* out);

    // The plaintext has ended: writes the bytes still waiting, padded. Returns 0 to 4.
    std::size_t Finish(char* out);

  private:
    // A multiple of 3 small enough to stay in cache between the XOR and the encoding.
    static constexpr std::size_t kPiece = 3 * 4096;

    std::string m_keyStream;
    std::uint64_t m_offset = 0;  // the key stream's phase: plaintext bytes scrambled so far
    std::size_t m_waiting = 0;   // scrambled bytes at the front of m_scrambled, not yet encoded
    char m_scrambled[kPiece];
};

}  // namespace kalvex
