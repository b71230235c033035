// SPDX-License-Identifier: MIT
#include "cipher/base64_fast.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base64_simd.h"
#include "cipher/base64.h"
#include "cipher/cipher.h"
#include "cipher/testing/base64_checks.h"

namespace kalvex {
namespace {

struct Kernels {
    std::size_t (*encodeBlocks)(const unsigned char*, std::size_t, char*);
    detail::DecodedBlocks (*decodeBlocks)(const unsigned char*, std::size_t, unsigned char*);
    std::size_t (*skipValid)(const unsigned char*, std::size_t);
    std::size_t (*skipNonSpace)(const unsigned char*, std::size_t);
};

std::size_t NoEncodeBlocks(const unsigned char*, std::size_t, char*) { return 0; }
detail::DecodedBlocks NoDecodeBlocks(const unsigned char*, std::size_t, unsigned char*) {
    return {};
}
std::size_t NoSkip(const unsigned char*, std::size_t) { return 0; }

Kernels KernelsFor(SimdLevel level) {
    switch (level) {
        case SimdLevel::kAvx512Vbmi:
            return {detail::EncodeBlocksAvx512Vbmi, detail::DecodeBlocksAvx512Vbmi,
                    detail::SkipValidAvx2, detail::SkipNonSpaceAvx2};
        case SimdLevel::kAvx2:
            return {detail::EncodeBlocksAvx2, detail::DecodeBlocksAvx2, detail::SkipValidAvx2,
                    detail::SkipNonSpaceAvx2};
        case SimdLevel::kSsse3:
            return {detail::EncodeBlocksSsse3, detail::DecodeBlocksSsse3, detail::SkipValidSsse3,
                    detail::SkipNonSpaceSsse3};
        case SimdLevel::kScalar:
            break;
    }
    return {NoEncodeBlocks, NoDecodeBlocks, NoSkip, NoSkip};
}

// Two output characters for every 12-bit value: half as many lookups as one per 6 bits.
constexpr auto kCharPairs = [] {
    std::array<std::array<char, 2>, 4096> pairs{};
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        pairs[i] = {kBase64Alphabet[i >> 6], kBase64Alphabet[i & 63]};
    }
    return pairs;
}();

// For the character at position j of a group, its 6 bits already placed in the group's three
// output bytes (least significant first); anything outside the alphabet sets kNotAlphabet, so one
// OR of four lookups decodes and checks a whole group.
constexpr std::uint32_t kNotAlphabet = 0x01000000;
constexpr auto kGroupTables = [] {
    std::array<std::array<std::uint32_t, 256>, 4> tables{};
    for (int c = 0; c < 256; ++c) {
        const std::uint32_t v = kBase64DecodeTable[c];
        if (v >= 64) {
            for (auto& t : tables) {
                t[c] = kNotAlphabet;
            }
            continue;
        }
        tables[0][c] = v << 2;
        tables[1][c] = (v >> 4) | ((v & 15) << 12);
        tables[2][c] = ((v >> 2) << 8) | ((v & 3) << 22);
        tables[3][c] = v << 16;
    }
    return tables;
}();

// One 16-bit copy: two byte stores through `char*` would each make the compiler assume the
// table may have changed and load it again.
void PutPair(char* out, std::uint32_t twelveBits) {
    std::memcpy(out, kCharPairs[twelveBits].data(), 2);
}

// The four characters at `p` looked up as one group (see kGroupTables). One 32-bit load: byte
// loads would be repeated after every store through `unsigned char*`.
std::uint32_t GroupBits(const unsigned char* p) {
    std::uint32_t chars;
    std::memcpy(&chars, p, 4);
    if constexpr (std::endian::native == std::endian::little) {
        return kGroupTables[0][chars & 0xFF] | kGroupTables[1][(chars >> 8) & 0xFF] |
               kGroupTables[2][(chars >> 16) & 0xFF] | kGroupTables[3][chars >> 24];
    } else {
        return kGroupTables[0][p[0]] | kGroupTables[1][p[1]] | kGroupTables[2][p[2]] |
               kGroupTables[3][p[3]];
    }
}

// Stores a group's three bytes; on little-endian machines as one 32-bit store whose fourth byte
// is scratch (inside the room Base64DecodeRoom allows) that the next group overwrites.
void PutGroup(unsigned char* out, std::uint32_t x) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &x, 4);
    } else {
        out[0] = static_cast<unsigned char>(x);
        out[1] = static_cast<unsigned char>(x >> 8);
        out[2] = static_cast<unsigned char>(x >> 16);
    }
}

std::uint64_t LoadBigEndian64(const unsigned char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    if constexpr (std::endian::native == std::endian::little) {
#if defined(__GNUC__)
        x = __builtin_bswap64(x);
#else
        std::uint64_t swapped = 0;
        for (int k = 0; k < 8; ++k, x >>= 8) {
            swapped = (swapped << 8) | (x & 0xFF);
        }
        x = swapped;
#endif
    }
    return x;
}

}  // namespace

std::size_t Base64EncodeTo(std::string_view bytes, char* out, SimdLevel level) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = KernelsFor(level).encodeBlocks(in, n, out);
    char* o = out + i / 3 * 4;

    // Six bytes per step from one 8-byte big-endian read.
    for (; n - i >= 8; i += 6, o += 8) {
        const std::uint64_t x = LoadBigEndian64(in + i);
        PutPair(o, static_cast<std::uint32_t>(x >> 52));
        PutPair(o + 2, static_cast<std::uint32_t>(x >> 40) & 0xFFF);
        PutPair(o + 4, static_cast<std::uint32_t>(x >> 28) & 0xFFF);
        PutPair(o + 6, static_cast<std::uint32_t>(x >> 16) & 0xFFF);
    }
    for (; n - i >= 3; i += 3, o += 4) {
        const std::uint32_t x = (std::uint32_t{in[i]} << 16) | (in[i + 1] << 8) | in[i + 2];
        PutPair(o, x >> 12);
        PutPair(o + 2, x & 0xFFF);
    }
    if (n - i == 1) {
        PutPair(o, std::uint32_t{in[i]} << 4);
        o[2] = '=';
        o[3] = '=';
        o += 4;
    } else if (n - i == 2) {
        const std::uint32_t x = (std::uint32_t{in[i]} << 16) | (in[i + 1] << 8);
        PutPair(o, x >> 12);
        o[2] = kBase64Alphabet[(x >> 6) & 63];
        o[3] = '=';
        o += 4;
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t Base64DecodeContinue(Base64DecodeState& state, std::string_view text, char* outChars,
                                 std::size_t length, SimdLevel level) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    auto* out = reinterpret_cast<unsigned char*>(outChars);
    const std::size_t n = text.size();
    const Kernels kernels = KernelsFor(level);
    std::size_t o = length;
    std::size_t i = 0;

    std::uint32_t acc = state.acc;
    int count = state.count;
    std::int64_t pad = state.pad;
    bool sawInvalid = state.sawInvalid;

    while (i < n) {
        // At a group boundary, whole groups of alphabet characters decode without the state
        // machine: they neither change pad nor empty the output, and pad only decides how many
        // of each group's bytes are kept.
        if (count == 0) {
            if (pad == 3) {
                const detail::DecodedBlocks done = kernels.decodeBlocks(in + i, n - i, out + o);
                i += done.read;
                o += done.written;
            }
            const std::size_t keep = pad > 2 ? 3 : (pad > 1 ? 2 : 1);
            for (; n - i >= 4; i += 4, o += keep) {
                const std::uint32_t x = GroupBits(in + i);
                if (x & kNotAlphabet) {
                    break;
                }
                PutGroup(out + o, x);
            }
            if (i == n) {
                break;
            }
        }

        // Anything else goes through the state machine one byte at a time.
        std::uint8_t v = kBase64DecodeTable[in[i++]];
        if (v == B64_SKIP) {
            continue;
        }
        if (v == B64_INVALID) {
            o = 0;
            sawInvalid = true;
            continue;
        }
        if (v == B64_PAD) {
            --pad;
            v = 0;
        }
        acc = (acc << 6) | v;
        if (++count == 4) {
            out[o++] = static_cast<unsigned char>(acc >> 16);
            if (pad > 1) {
                out[o++] = static_cast<unsigned char>(acc >> 8);
            }
            if (pad > 2) {
                out[o++] = static_cast<unsigned char>(acc);
            }
            acc = 0;
            count = 0;
        }
    }

    state.acc = acc;
    state.count = count;
    state.pad = pad;
    state.sawInvalid = sawInvalid;
    return o;
}

std::string Base64EncodeAt(SimdLevel level, std::string_view bytes) {
    std::string out(Base64EncodedSize(bytes.size()), '\0');
    Base64EncodeTo(bytes, out.data(), level);
    return out;
}

std::string Base64DecodeAt(SimdLevel level, std::string_view text) {
    std::string out(Base64DecodeRoom(text.size()), '\0');
    Base64DecodeState state;
    out.resize(Base64DecodeContinue(state, text, out.data(), 0, level));
    return out;
}

namespace {

// Passes over what the kernel `skip` accepts, up to the block where it stops; reads that block
// byte by byte and goes on. Calls `found(i)` for every byte that `wanted` holds, in order, and
// stops where it returns true. Returns that place, or the text's size.
template <typename Skip, typename Wanted, typename Found>
std::size_t ScanPastKernel(std::string_view text, Skip skip, Wanted wanted, Found found) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    constexpr std::size_t kBlock = 32;  // the widest block a kernel passes over
    for (std::size_t i = 0; i < n;) {
        i += skip(in + i, n - i);
        for (const std::size_t end = std::min(n, i + kBlock); i < end; ++i) {
            if (wanted(in[i]) && found(i)) {
                return i;
            }
        }
    }
    return n;
}

bool IsInvalidBase64Byte(unsigned char c) { return kBase64DecodeTable[c] == B64_INVALID; }

}  // namespace

bool HasInvalidBase64BytesAt(SimdLevel level, std::string_view text) {
    return ScanPastKernel(text, KernelsFor(level).skipValid, IsInvalidBase64Byte,
                          [](std::size_t) { return true; }) < text.size();
}

std::size_t FirstScanSpaceAt(SimdLevel level, std::string_view text) {
    return ScanPastKernel(
        text, KernelsFor(level).skipNonSpace,
        [](unsigned char c) { return IsScanSpace(static_cast<char>(c)); },
        [](std::size_t) { return true; });
}

std::size_t LastInvalidBase64ByteAt(SimdLevel level, std::string_view text) {
    std::size_t last = std::string_view::npos;
    ScanPastKernel(text, KernelsFor(level).skipValid, IsInvalidBase64Byte, [&](std::size_t i) {
        last = i;
        return false;
    });
    return last;
}

}  // namespace kalvex
