// SPDX-License-Identifier: MIT
// The word-at-a-time XOR against the obvious byte loop, for every key stream length it may meet
// (and longer ones), text lengths around its 64-byte blocks, and offsets into the stream.
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>

#include "cipher/cipher.h"

namespace kalvex {
namespace {

std::string XorByteByByte(std::string bytes, std::string_view stream, std::uint64_t offset) {
    for (std::size_t i = 0; i < bytes.size() && !stream.empty(); ++i) {
        bytes[i] = static_cast<char>(bytes[i] ^ stream[(offset + i) % stream.size()]);
    }
    return bytes;
}

TEST(XorKeyStream, MatchesByteLoopForEveryStreamLengthTextLengthAndOffset) {
    std::mt19937 rng(11);
    std::string text(2000, '\0');
    for (char& c : text) {
        c = static_cast<char>(rng());
    }
    const std::string stream = "dVwfd!x9&Q*kZ_0z@r";
    for (std::size_t m = 0; m <= stream.size(); ++m) {
        const std::string_view key = std::string_view(stream).substr(0, m);
        for (std::size_t n = 0; n <= text.size(); n += (n < 300 ? 1 : 97)) {
            for (const std::uint64_t offset : {0ull, 5ull, 64ull, 1ull << 40}) {
                std::string got = text.substr(0, n);
                XorWithKeyStreamInPlace(got, key, offset);
                ASSERT_EQ(got, XorByteByByte(text.substr(0, n), key, offset))
                    << "stream " << m << ", length " << n << ", offset " << offset;
            }
        }
    }
}

}  // namespace
}  // namespace kalvex
