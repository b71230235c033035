// SPDX-License-Identifier: MIT
// The Base64 codec behind Base64Encode and Base64Decode: vector kernels chosen at run time, with
// a scalar path for everything they do not handle. Results are byte for byte those of
// testing/base64_plain.h for every input, at every level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cipher/cpu_features.h"

namespace kalvex {

constexpr std::size_t Base64EncodedSize(std::size_t n) { return (n + 2) / 3 * 4; }

// Writes exactly Base64EncodedSize(bytes.size()) characters to `out`. To encode a long text in
// pieces, give every piece but the last a length that is a multiple of 3.
std::size_t Base64EncodeTo(std::string_view bytes, char* out, SimdLevel level = BestSimdLevel());

// The decoder's whole state between two pieces of one text.
struct Base64DecodeState {
    std::uint32_t acc = 0;
    int count = 0;
    std::int64_t pad = 3;  // never reset, may go far below zero
    bool sawInvalid = false;
};

// Room a decode of `n` more bytes of text may touch past the current output length: the bytes
// it appends plus a little scratch that the kernels overwrite.
constexpr std::size_t Base64DecodeRoom(std::size_t n) { return (n + 3) / 4 * 3 + 32; }

// Decodes the next piece of a text into out[length...] and returns the new output length. An
// invalid byte empties the output, so the result can be shorter than `length`. `out` must hold
// length + Base64DecodeRoom(text.size()) bytes.
std::size_t Base64DecodeContinue(Base64DecodeState& state, std::string_view text, char* out,
                                 std::size_t length, SimdLevel level = BestSimdLevel());

// Base64Encode and Base64Decode at a chosen level (for tests and benchmarks). A level above
// BestSimdLevel() must not be asked for.
std::string Base64EncodeAt(SimdLevel level, std::string_view bytes);
std::string Base64DecodeAt(SimdLevel level, std::string_view text);

// Where the first white-space byte (IsScanSpace) is in `text`, or its size if there is none:
// where a combined line's ciphertext token ends.
std::size_t FirstScanSpaceAt(SimdLevel level, std::string_view text);

// Where the last byte that the decoder treats as invalid is in `text`, or npos if there is none.
// Decoding restarts after it, so a reader that can go back over its input decodes only from there.
std::size_t LastInvalidBase64ByteAt(SimdLevel level, std::string_view text);

}  // namespace kalvex
