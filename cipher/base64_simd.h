// SPDX-License-Identifier: MIT
// Vector block kernels for the fast Base64 codec. Each handles whole blocks from the start of its
// input and returns how many input bytes it consumed; the caller finishes the rest. Only call a
// kernel when BestSimdLevel() reaches its level.
#pragma once

#include <cstddef>

namespace kalvex::detail {

// Encode blocks of 48 (24, 12) input bytes into 64 (32, 16) characters.
std::size_t EncodeBlocksAvx512Vbmi(const unsigned char* in, std::size_t n, char* out);
std::size_t EncodeBlocksAvx2(const unsigned char* in, std::size_t n, char* out);
std::size_t EncodeBlocksSsse3(const unsigned char* in, std::size_t n, char* out);

// Input bytes a decode kernel consumed and bytes it wrote.
struct DecodedBlocks {
    std::size_t read = 0;
    std::size_t written = 0;
};

// Decode blocks of 64 (32, 16) alphabet characters into 48 (24, 12) bytes, stopping at the first
// block that holds any other byte. The AVX2 kernel (and the AVX-512 one, which ends in it) also
// takes a block with one run of skipped bytes in it, as a line break, with the characters after
// the run: wrapped text then stays in the kernel. May write up to 8 scratch bytes past the
// decoded ones.
DecodedBlocks DecodeBlocksAvx512Vbmi(const unsigned char* in, std::size_t n, unsigned char* out);
DecodedBlocks DecodeBlocksAvx2(const unsigned char* in, std::size_t n, unsigned char* out);
DecodedBlocks DecodeBlocksSsse3(const unsigned char* in, std::size_t n, unsigned char* out);

// Skip blocks of 32 (16) bytes none of which the decoder treats as invalid.
std::size_t SkipValidAvx2(const unsigned char* in, std::size_t n);
std::size_t SkipValidSsse3(const unsigned char* in, std::size_t n);

// Skip blocks of 32 (16) bytes none of which is white space (IsScanSpace).
std::size_t SkipNonSpaceAvx2(const unsigned char* in, std::size_t n);
std::size_t SkipNonSpaceSsse3(const unsigned char* in, std::size_t n);

}  // namespace kalvex::detail
