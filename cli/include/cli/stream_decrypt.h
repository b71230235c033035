// SPDX-License-Identifier: MIT
// Decryption of a ciphertext that arrives in pieces: each piece is decoded and XORed while it is
// still in cache, and nothing but the plaintext itself is kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cipher/base64_fast.h"

namespace kalvex::cli {

// Grows by remapping, never by copying, and asks for huge pages: filling fresh memory a 4 KiB
// page at a time costs more than decoding into it.
class PlainBuffer {
  public:
    PlainBuffer() = default;
    ~PlainBuffer();
    PlainBuffer(const PlainBuffer&) = delete;
    PlainBuffer& operator=(const PlainBuffer&) = delete;

    // Makes room for at least `n` bytes; the first size() bytes are kept.
    void Reserve(std::size_t n);
    char* data() { return data_; }
    const char* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }

  private:
    char* data_ = nullptr;
    std::size_t capacity_ = 0;
};

class StreamDecrypter {
  public:
    StreamDecrypter(std::int64_t keyOne, std::int64_t keyTwo);

    void Feed(std::string_view ciphertextPiece);

    // The plaintext so far: everything after the last invalid byte, decoded and XORed.
    std::string_view plaintext() const { return {buffer_.data(), length_}; }
    bool sawInvalid() const { return sawInvalid_; }

  private:
    std::string keyStream_;
    Base64DecodeState state_;
    PlainBuffer buffer_;
    std::size_t length_ = 0;
    bool sawInvalid_ = false;
};

}  // namespace kalvex::cli
