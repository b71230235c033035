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

// The same from `in` into `out`, which do not overlap: the copy and the XOR in one pass.
[[gnu::always_inline]] inline std::size_t XorBlocksCopyBody(const char* __restrict in,
                                                            char* __restrict out,
                                                            std::size_t blocks,
                                                            const unsigned char* __restrict pattern,
                                                            std::size_t period, std::size_t at) {
    for (; blocks > 0; --blocks, in += kBlock, out += kBlock) {
        for (std::size_t w = 0; w < kBlock; w += 8) {
            std::uint64_t word;
            std::uint64_t key;
            std::memcpy(&word, in + w, 8);
            std::memcpy(&key, pattern + at + w, 8);
            word ^= key;
            std::memcpy(out + w, &word, 8);
        }
        at += kBlock;
        if (at == period) {
            at = 0;
        }
    }
    return at;
}

std::size_t XorBlocksPortable(const char* in, char* out, std::size_t blocks,
                              const unsigned char* pattern, std::size_t period, std::size_t at) {
    return in == out ? XorBlocksBody(out, blocks, pattern, period, at)
                     : XorBlocksCopyBody(in, out, blocks, pattern, period, at);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) std::size_t XorBlocksAvx2(const char* in, char* out,
                                                          std::size_t blocks,
                                                          const unsigned char* pattern,
                                                          std::size_t period, std::size_t at) {
    return in == out ? XorBlocksBody(out, blocks, pattern, period, at)
                     : XorBlocksCopyBody(in, out, blocks, pattern, period, at);
}
#endif

// Chosen with the Base64 kernels, so that one cap on the vector level governs the whole cipher.
std::size_t XorBlocks(const char* in, char* out, std::size_t blocks, const unsigned char* pattern,
                      std::size_t period, std::size_t at) {
#if defined(__x86_64__) || defined(__i386__)
    if (BestSimdLevel() >= SimdLevel::kAvx2) {
        return XorBlocksAvx2(in, out, blocks, pattern, period, at);
    }
#endif
    return XorBlocksPortable(in, out, blocks, pattern, period, at);
}

// out[i] = in[i] ^ the key stream at streamOffset + i, for n bytes; `in` and `out` are the same
// bytes or do not overlap.
void XorInto(const char* in, char* out, std::size_t n, std::string_view keyStream,
             std::uint64_t streamOffset) {
    const std::size_t m = keyStream.size();
    if (m == 0) {
        if (in != out) {
            std::memcpy(out, in, n);
        }
        return;
    }
    std::size_t k = static_cast<std::size_t>(streamOffset % m);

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
        const std::size_t at = XorBlocks(in, out, blocks, pattern, period, 0);
        in += blocks * kBlock;
        out += blocks * kBlock;
        n -= blocks * kBlock;
        k = (k + at) % m;
    }
    for (std::size_t j = 0; j < n; ++j) {
        out[j] = static_cast<char>(in[j] ^ keyStream[k]);
        if (++k == m) {
            k = 0;
        }
    }
}

}  // namespace

void XorWithKeyStreamInPlace(std::span<char> bytes, std::string_view keyStream,
                             std::uint64_t streamOffset) {
    XorInto(bytes.data(), bytes.data(), bytes.size(), keyStream, streamOffset);
}

void XorWithKeyStreamTo(std::string_view bytes, char* out, std::string_view keyStream,
                        std::uint64_t streamOffset) {
    XorInto(bytes.data(), out, bytes.size(), keyStream, streamOffset);
}

std::string XorWithKeyStream(std::string_view bytes, std::string_view keyStream) {
    std::string out(bytes);
    XorWithKeyStreamInPlace(out, keyStream);
    return out;
}

}  // namespace kalvex
