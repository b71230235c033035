// SPDX-License-Identifier: MIT
// XOR with the repeating key stream, a 64-byte block at a time.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cipher/cipher.h"
#include "cipher/cpu_features.h"

namespace kalvex {
namespace {

constexpr std::size_t kBlock = 64;
// Key streams are at most 11 bytes; longer ones take the byte loop.
constexpr std::size_t kMaxPatternStream = 16;

// XORs `blocks` 64-byte blocks of `p` with `pattern`, which repeats every `period` bytes (a
// multiple of 64) and is read from `at` on. Returns where the pattern stops. The compiler turns
// the word loop into vector instructions of whatever width the caller's target allows, once it
// knows that the text and the pattern do not overlap.
[[gnu::always_inline]] inline std::size_t XorBlocksBody(char* __restrict p, std::size_t blocks,
                                                        const unsigned char* __restrict pattern,
                                                        std::size_t period, std::size_t at) {
    for (; blocks > 0; --blocks, p += kBlock) {
        for (std::size_t w = 0; w < kBlock; w += 8) {
            std::uint64_t word;
            std::uint64_t key;
            std::memcpy(&word, p + w, 8);
            std::memcpy(&key, pattern + at + w, 8);
            word ^= key;
            std::memcpy(p + w, &word, 8);
        }
        at += kBlock;
        if (at == period) {
            at = 0;
        }
    }
    return at;
}

std::size_t XorBlocksPortable(char* p, std::size_t blocks, const unsigned char* pattern,
                              std::size_t period, std::size_t at) {
    return XorBlocksBody(p, blocks, pattern, period, at);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) std::size_t XorBlocksAvx2(char* p, std::size_t blocks,
                                                          const unsigned char* pattern,
                                                          std::size_t period, std::size_t at) {
    return XorBlocksBody(p, blocks, pattern, period, at);
}
#endif

// Chosen with the Base64 kernels, so that one cap on the vector level governs the whole cipher.
std::size_t XorBlocks(char* p, std::size_t blocks, const unsigned char* pattern, std::size_t period,
                      std::size_t at) {
#if defined(__x86_64__) || defined(__i386__)
    if (BestSimdLevel() >= SimdLevel::kAvx2) {
        return XorBlocksAvx2(p, blocks, pattern, period, at);
    }
#endif
    return XorBlocksPortable(p, blocks, pattern, period, at);
}

}  // namespace

void XorWithKeyStreamInPlace(std::span<char> bytes, std::string_view keyStream,
                             std::uint64_t streamOffset) {
    const std::size_t m = keyStream.size();
    if (m == 0) {
        return;
    }
    std::size_t k = static_cast<std::size_t>(streamOffset % m);
    char* p = bytes.data();
    std::size_t n = bytes.size();

    // Laid out over 64 of its periods, the stream lines up with every 64-byte block of the text,
    // so whole blocks XOR as words, which the compiler turns into vector instructions.
    if (n >= 2 * kBlock && m <= kMaxPatternStream) {
        alignas(kBlock) unsigned char pattern[kMaxPatternStream * kBlock];
        const std::size_t period = m * kBlock;
        for (std::size_t j = 0; j < m; ++j) {
            pattern[j] = static_cast<unsigned char>(keyStream[(k + j) % m]);
        }
        for (std::size_t filled = m; filled < period; filled *= 2) {
            std::memcpy(pattern + filled, pattern, std::min(filled, period - filled));
        }
        const std::size_t blocks = n / kBlock;
        const std::size_t at = XorBlocks(p, blocks, pattern, period, 0);
        p += blocks * kBlock;
        n -= blocks * kBlock;
        k = (k + at) % m;
    }
    for (std::size_t j = 0; j < n; ++j) {
        p[j] = static_cast<char>(p[j] ^ keyStream[k]);
        if (++k == m) {
            k = 0;
        }
    }
}

std::string XorWithKeyStream(std::string_view bytes, std::string_view keyStream) {
    std::string out(bytes);
    XorWithKeyStreamInPlace(out, keyStream);
    return out;
}

}  // namespace kalvex
