// SPDX-License-Identifier: MIT
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks) with a tolerant decoder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvex {

inline constexpr std::uint8_t B64_SKIP = 253;     // "\n", "\r" and " ": ignored anywhere
inline constexpr std::uint8_t B64_PAD = 254;      // "="
inline constexpr std::uint8_t B64_INVALID = 255;  // everything else outside the alphabet

inline constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline constexpr std::array<std::uint8_t, 256> kBase64DecodeTable = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(B64_INVALID);
    for (std::size_t i = 0; i < kBase64Alphabet.size(); ++i) {
        table[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    table['\n'] = B64_SKIP;
    table['\r'] = B64_SKIP;
    table[' '] = B64_SKIP;
    table['='] = B64_PAD;
    return table;
}();

// Output length is 4 * ceil(n / 3). Any byte, zero included, encodes.
std::string Base64Encode(std::string_view bytes);

// Never fails. Skips "\n", "\r" and " "; drops a trailing incomplete group. Each "=" lowers a
// padding counter that is never reset, so after a group with "=" (or "==") every later group
// yields two bytes (or one). An invalid byte throws away everything decoded before it and does
// not count towards its group; decoding goes on after it.
std::string Base64Decode(std::string_view text);

}  // namespace kalvex
