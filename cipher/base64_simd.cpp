// SPDX-License-Identifier: MIT
// Lookups and shuffles for Base64 in vector registers: 6-bit fields are split out with multiplies,
// translated to and from ASCII by adding an offset chosen per character range, and characters
// are validated with a pair of nibble-indexed lookups. The functions carry their own target
// attribute so the rest of the build needs no -m flags.
#include "base64_simd.h"

#include <array>
#include <bit>
#include <cstdint>

#include "cipher/base64.h"
#include "cipher/cipher.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KALVEX_HAVE_X86_KERNELS 1
#endif

namespace kalvex::detail {

#ifdef KALVEX_HAVE_X86_KERNELS
namespace {

using Table16 = std::array<std::uint8_t, 16>;

// A byte is rejected when lo[byte & 15] & hi[byte >> 4] is non-zero. High nibbles that reject the
// same set of low nibbles share one class bit, and the byte sets used here need at most eight.
struct NibbleLuts {
    Table16 lo{};
    Table16 hi{};
};

template <class Accept>
constexpr NibbleLuts BuildNibbleLuts(Accept accept) {
    NibbleLuts luts;
    std::array<std::uint16_t, 8> classRejects{};
    int classes = 0;
    for (int h = 0; h < 16; ++h) {
        std::uint16_t rejects = 0;
        for (int l = 0; l < 16; ++l) {
            if (!accept(h * 16 + l)) {
                rejects = static_cast<std::uint16_t>(rejects | (1u << l));
            }
        }
        if (rejects == 0) {
            continue;
        }
        int c = 0;
        while (c < classes && classRejects[c] != rejects) {
            ++c;
        }
        if (c == classes) {
            if (classes == 8) {
                throw "more than eight byte classes";
            }
            classRejects[classes++] = rejects;
        }
        luts.hi[h] = static_cast<std::uint8_t>(1u << c);
        for (int l = 0; l < 16; ++l) {
            if ((rejects >> l) & 1) {
                luts.lo[l] = static_cast<std::uint8_t>(luts.lo[l] | (1u << c));
            }
        }
    }
    return luts;
}

// Only the 64 alphabet characters: the blocks the decode kernels may take whole.
constexpr NibbleLuts kAlphabetLuts =
    BuildNibbleLuts([](int c) { return kBase64DecodeTable[c] < 64; });
// The bytes the decoder skips, read from its table: so few that the AVX2 kernel compares a block
// with each of them, which costs less than a lookup.
constexpr std::size_t CountSkippedBytes() {
    std::size_t n = 0;
    for (int c = 0; c < 256; ++c) {
        n += kBase64DecodeTable[c] == B64_SKIP ? 1 : 0;
    }
    return n;
}
constexpr auto kSkippedBytes = [] {
    std::array<unsigned char, CountSkippedBytes()> bytes{};
    std::size_t n = 0;
    for (int c = 0; c < 256; ++c) {
        if (kBase64DecodeTable[c] == B64_SKIP) {
            bytes[n++] = static_cast<unsigned char>(c);
        }
    }
    return bytes;
}();
// Everything the decoder does not treat as invalid.
constexpr NibbleLuts kNotInvalidLuts =
    BuildNibbleLuts([](int c) { return kBase64DecodeTable[c] != B64_INVALID; });
// Everything but white space, which ends a combined line's token.
constexpr NibbleLuts kNotSpaceLuts =
    BuildNibbleLuts([](int c) { return !IsScanSpace(static_cast<char>(c)); });

// Decoding: value = c + kDecodeOffset[(c >> 4) - (c == '/')]. Within a high nibble every
// alphabet character has the same offset except '/', which the index moves to a free slot.
constexpr Table16 kDecodeOffset = [] {
    Table16 offset{};
    std::array<bool, 16> used{};
    for (int c = 0; c < 256; ++c) {
        const int v = kBase64DecodeTable[c];
        if (v >= 64) {
            continue;
        }
        const int slot = (c >> 4) - (c == '/' ? 1 : 0);
        const auto delta = static_cast<std::uint8_t>(v - c);
        if (used[slot] && offset[slot] != delta) {
            throw "alphabet characters disagree on their offset";
        }
        used[slot] = true;
        offset[slot] = delta;
    }
    return offset;
}();

// Encoding: char = v + kEncodeOffset[range(v)], where range(v) is 13 below 26 and otherwise
// v - 51 saturated at 0, so 26..51 share slot 0 and 52..63 get slots 1..12.
constexpr int EncodeRange(int v) { return v < 26 ? 13 : (v > 51 ? v - 51 : 0); }
constexpr Table16 kEncodeOffset = [] {
    Table16 offset{};
    for (int v = 0; v < 64; ++v) {
        offset[EncodeRange(v)] = static_cast<std::uint8_t>(kBase64Alphabet[v] - v);
    }
    for (int v = 0; v < 64; ++v) {
        if (static_cast<std::uint8_t>(kBase64Alphabet[v] - v) != offset[EncodeRange(v)]) {
            throw "encode ranges disagree on their offset";
        }
    }
    return offset;
}();

// Input bytes b0 b1 b2 of each group, placed so that every 32-bit word reads b1 b0 b2 b1: its low
// half then holds b0:b1 and its high half b1:b2, big-endian, ready for the multiplies.
#define KALVEX_ENCODE_SHUFFLE 1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10
// After the multiply-adds each 32-bit word holds one decoded group, least significant byte first.
#define KALVEX_DECODE_PACK 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1

// ---- SSSE3 ----

__attribute__((target("ssse3"))) __m128i Load16(const Table16& t) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data()));
}

__attribute__((target("ssse3"))) __m128i EncodeSsse3(__m128i in, __m128i offsets) {
    const __m128i v = _mm_shuffle_epi8(in, _mm_setr_epi8(KALVEX_ENCODE_SHUFFLE));
    // Fields a and c to the bottom of their 16-bit halves, b and d to the top byte.
    const __m128i ac =
        _mm_mulhi_epu16(_mm_and_si128(v, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040));
    const __m128i bd =
        _mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010));
    const __m128i idx = _mm_or_si128(ac, bd);
    __m128i range = _mm_subs_epu8(idx, _mm_set1_epi8(51));
    const __m128i below26 = _mm_cmpgt_epi8(_mm_set1_epi8(26), idx);
    range = _mm_or_si128(range, _mm_and_si128(below26, _mm_set1_epi8(13)));
    return _mm_add_epi8(idx, _mm_shuffle_epi8(offsets, range));
}

__attribute__((target("ssse3"))) __m128i Rejected16(__m128i v, __m128i lutLo, __m128i lutHi,
                                                    __m128i* hiNibbles) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    *hiNibbles = _mm_and_si128(_mm_srli_epi32(v, 4), nibble);
    const __m128i loNibbles = _mm_and_si128(v, nibble);
    return _mm_and_si128(_mm_shuffle_epi8(lutLo, loNibbles), _mm_shuffle_epi8(lutHi, *hiNibbles));
}

__attribute__((target("ssse3"))) bool AnySet16(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != 0xFFFF;
}

// ---- AVX2 ----

__attribute__((target("avx2"))) __m256i Broadcast(const Table16& t) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data())));
}

__attribute__((target("avx2"))) __m256i EncodeAvx2(__m256i in, __m256i offsets) {
    const __m256i v =
        _mm256_shuffle_epi8(in, _mm256_setr_epi8(KALVEX_ENCODE_SHUFFLE, KALVEX_ENCODE_SHUFFLE));
    const __m256i ac = _mm256_mulhi_epu16(_mm256_and_si256(v, _mm256_set1_epi32(0x0FC0FC00)),
                                          _mm256_set1_epi32(0x04000040));
    const __m256i bd = _mm256_mullo_epi16(_mm256_and_si256(v, _mm256_set1_epi32(0x003F03F0)),
                                          _mm256_set1_epi32(0x01000010));
    const __m256i idx = _mm256_or_si256(ac, bd);
    __m256i range = _mm256_subs_epu8(idx, _mm256_set1_epi8(51));
    const __m256i below26 = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), idx);
    range = _mm256_or_si256(range, _mm256_and_si256(below26, _mm256_set1_epi8(13)));
    return _mm256_add_epi8(idx, _mm256_shuffle_epi8(offsets, range));
}

__attribute__((target("avx2"))) __m256i Rejected32(__m256i v, __m256i lutLo, __m256i lutHi,
                                                   __m256i* hiNibbles) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    *hiNibbles = _mm256_and_si256(_mm256_srli_epi32(v, 4), nibble);
    const __m256i loNibbles = _mm256_and_si256(v, nibble);
    return _mm256_and_si256(_mm256_shuffle_epi8(lutLo, loNibbles),
                            _mm256_shuffle_epi8(lutHi, *hiNibbles));
}

// One bit for each byte that Rejected32 rejected.
__attribute__((target("avx2"))) std::uint32_t RejectedBits(__m256i rejected) {
    return ~static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(rejected, _mm256_setzero_si256())));
}

__attribute__((target("avx2"))) __m256i Load32(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

}  // namespace

__attribute__((target("ssse3"))) std::size_t EncodeBlocksSsse3(const unsigned char* in,
                                                               std::size_t n, char* out) {
    const __m128i offsets = Load16(kEncodeOffset);
    std::size_t i = 0;
    // Each load reads 16 bytes for the 12 it uses.
    for (; n - i >= 16; i += 12, out += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), EncodeSsse3(v, offsets));
    }
    return i;
}

__attribute__((target("ssse3"))) DecodedBlocks DecodeBlocksSsse3(const unsigned char* in,
                                                                 std::size_t n,
                                                                 unsigned char* out) {
    const __m128i lutLo = Load16(kAlphabetLuts.lo);
    const __m128i lutHi = Load16(kAlphabetLuts.hi);
    const __m128i offsets = Load16(kDecodeOffset);
    const __m128i pack = _mm_setr_epi8(KALVEX_DECODE_PACK);
    std::size_t i = 0;
    for (; n - i >= 16; i += 16, out += 12) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        __m128i hiNibbles;
        if (AnySet16(Rejected16(v, lutLo, lutHi, &hiNibbles))) {
            break;
        }
        const __m128i slash = _mm_cmpeq_epi8(v, _mm_set1_epi8('/'));
        const __m128i values =
            _mm_add_epi8(v, _mm_shuffle_epi8(offsets, _mm_add_epi8(hiNibbles, slash)));
        // Pairs of 6-bit values into 12 bits, then pairs of those into 24.
        const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
        const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(groups, pack));
    }
    return {i, i / 4 * 3};
}

__attribute__((target("ssse3"))) std::size_t SkipAcceptedSsse3(const unsigned char* in,
                                                               std::size_t n,
                                                               const NibbleLuts& luts) {
    const __m128i lutLo = Load16(luts.lo);
    const __m128i lutHi = Load16(luts.hi);
    std::size_t i = 0;
    for (; n - i >= 16; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        __m128i hiNibbles;
        if (AnySet16(Rejected16(v, lutLo, lutHi, &hiNibbles))) {
            break;
        }
    }
    return i;
}

__attribute__((target("ssse3"))) std::size_t SkipValidSsse3(const unsigned char* in,
                                                            std::size_t n) {
    return SkipAcceptedSsse3(in, n, kNotInvalidLuts);
}

__attribute__((target("ssse3"))) std::size_t SkipNonSpaceSsse3(const unsigned char* in,
                                                               std::size_t n) {
    return SkipAcceptedSsse3(in, n, kNotSpaceLuts);
}

__attribute__((target("avx2"))) std::size_t EncodeBlocksAvx2(const unsigned char* in, std::size_t n,
                                                             char* out) {
    const __m256i offsets = Broadcast(kEncodeOffset);
    std::size_t i = 0;
    // 12 bytes per 128-bit lane; the two 16-byte loads reach 28 bytes ahead.
    for (; n - i >= 28; i += 24, out += 32) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 12));
        const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), EncodeAvx2(v, offsets));
    }
    return i;
}

__attribute__((target("avx2"))) DecodedBlocks DecodeBlocksAvx2(const unsigned char* in,
                                                               std::size_t n, unsigned char* out) {
    const __m256i lutLo = Broadcast(kAlphabetLuts.lo);
    const __m256i lutHi = Broadcast(kAlphabetLuts.hi);
    const __m256i offsets = Broadcast(kDecodeOffset);
    const __m256i pack = _mm256_setr_epi8(KALVEX_DECODE_PACK, KALVEX_DECODE_PACK);
    // The 12 bytes of each lane next to each other; the last 8 bytes are scratch.
    const __m256i joinLanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const __m256i index =
        _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    std::size_t i = 0;
    std::size_t o = 0;
    while (n - i >= 32) {
        __m256i v = Load32(in + i);
        __m256i hiNibbles;
        __m256i rejected = Rejected32(v, lutLo, lutHi, &hiNibbles);
        std::size_t used = 32;
        if (!_mm256_testz_si256(rejected, rejected)) {
            // Skipped bytes take no part in a group, so a block with one run of them (a line
            // break) decodes as the 32 characters around the run.
            __m256i skipped = _mm256_setzero_si256();
            for (const unsigned char c : kSkippedBytes) {
                skipped = _mm256_or_si256(
                    skipped, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(c))));
            }
            const auto skippedBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(skipped));
            const auto rejectedBits = RejectedBits(rejected);
            if (skippedBits != rejectedBits) {
                break;  // something else: padding, an invalid byte
            }
            const int at = std::countr_zero(skippedBits);
            const std::uint32_t run = skippedBits >> at;
            const auto length = static_cast<std::size_t>(std::popcount(run));
            if ((run & (run + 1)) != 0 || n - i < 32 + length) {
                break;  // more than one run, or the input ends too soon
            }
            const __m256i after =
                _mm256_cmpgt_epi8(index, _mm256_set1_epi8(static_cast<char>(at - 1)));
            v = _mm256_blendv_epi8(v, Load32(in + i + length), after);
            rejected = Rejected32(v, lutLo, lutHi, &hiNibbles);
            if (!_mm256_testz_si256(rejected, rejected)) {
                break;
            }
            used += length;
        }
        const __m256i slash = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('/'));
        const __m256i values =
            _mm256_add_epi8(v, _mm256_shuffle_epi8(offsets, _mm256_add_epi8(hiNibbles, slash)));
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        const __m256i packed =
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, pack), joinLanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o), packed);
        i += used;
        o += 24;
    }
    return {i, o};
}

__attribute__((target("avx2"))) std::size_t SkipAcceptedAvx2(const unsigned char* in, std::size_t n,
                                                             const NibbleLuts& luts) {
    const __m256i lutLo = Broadcast(luts.lo);
    const __m256i lutHi = Broadcast(luts.hi);
    std::size_t i = 0;
    for (; n - i >= 32; i += 32) {
        __m256i hiNibbles;
        const __m256i rejected = Rejected32(Load32(in + i), lutLo, lutHi, &hiNibbles);
        if (!_mm256_testz_si256(rejected, rejected)) {
            break;
        }
    }
    return i;
}

__attribute__((target("avx2"))) std::size_t SkipValidAvx2(const unsigned char* in, std::size_t n) {
    return SkipAcceptedAvx2(in, n, kNotInvalidLuts);
}

__attribute__((target("avx2"))) std::size_t SkipNonSpaceAvx2(const unsigned char* in,
                                                             std::size_t n) {
    return SkipAcceptedAvx2(in, n, kNotSpaceLuts);
}

#undef KALVEX_ENCODE_SHUFFLE
#undef KALVEX_DECODE_PACK

// ---- AVX-512 VBMI: byte permutes across the whole register take the place of the per-lane
// shuffles, and a 64-entry permute is the whole alphabet lookup. ----

namespace {

using Table64 = std::array<std::uint8_t, 64>;

// Input bytes b0 b1 b2 of group k to 32-bit word k as b1 b0 b2 b1, as in the narrower kernels.
constexpr Table64 kSpreadGroups = [] {
    Table64 t{};
    for (int k = 0; k < 16; ++k) {
        t[4 * k] = static_cast<std::uint8_t>(3 * k + 1);
        t[4 * k + 1] = static_cast<std::uint8_t>(3 * k);
        t[4 * k + 2] = static_cast<std::uint8_t>(3 * k + 2);
        t[4 * k + 3] = static_cast<std::uint8_t>(3 * k + 1);
    }
    return t;
}();

// Bit offsets of the fields a, b, c, d within each 32-bit word b1 b0 b2 b1 (two words per
// 64-bit lane); the two bits above each field are left over and ignored by the alphabet permute.
constexpr std::uint64_t kFieldShifts = 0x3036242A1016040AULL;

constexpr Table64 kAlphabet64 = [] {
    Table64 t{};
    for (int v = 0; v < 64; ++v) {
        t[v] = static_cast<std::uint8_t>(kBase64Alphabet[v]);
    }
    return t;
}();

// Value of each 7-bit character, 0x80 for anything outside the alphabet.
constexpr std::array<std::uint8_t, 128> kValue128 = [] {
    std::array<std::uint8_t, 128> t{};
    for (int c = 0; c < 128; ++c) {
        t[c] = kBase64DecodeTable[c] < 64 ? kBase64DecodeTable[c] : 0x80;
    }
    return t;
}();

// Bytes of the 24-bit groups (one per 32-bit word, least significant first) in output order.
constexpr Table64 kGatherGroups = [] {
    Table64 t{};
    for (int k = 0; k < 16; ++k) {
        for (int r = 0; r < 3; ++r) {
            t[3 * k + r] = static_cast<std::uint8_t>(4 * k + 2 - r);
        }
    }
    return t;
}();

#define KALVEX_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// GCC 12's own VBMI intrinsics start from _mm512_undefined_epi32(), which its flow analysis then
// reports as maybe uninitialised in unoptimised builds.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

KALVEX_AVX512_TARGET __m512i Load64(const void* p) { return _mm512_loadu_si512(p); }

}  // namespace

KALVEX_AVX512_TARGET std::size_t EncodeBlocksAvx512Vbmi(const unsigned char* in, std::size_t n,
                                                        char* out) {
    const __m512i spread = Load64(kSpreadGroups.data());
    const __m512i shifts = _mm512_set1_epi64(static_cast<long long>(kFieldShifts));
    const __m512i alphabet = Load64(kAlphabet64.data());
    std::size_t i = 0;
    // Each load reads 64 bytes for the 48 it uses.
    for (; n - i >= 64; i += 48, out += 64) {
        const __m512i v = _mm512_permutexvar_epi8(spread, Load64(in + i));
        const __m512i fields = _mm512_multishift_epi64_epi8(shifts, v);
        _mm512_storeu_si512(out, _mm512_permutexvar_epi8(fields, alphabet));
    }
    return i + EncodeBlocksAvx2(in + i, n - i, out);
}

KALVEX_AVX512_TARGET DecodedBlocks DecodeBlocksAvx512Vbmi(const unsigned char* in, std::size_t n,
                                                          unsigned char* out) {
    const __m512i valueLo = Load64(kValue128.data());
    const __m512i valueHi = Load64(kValue128.data() + 64);
    const __m512i gather = Load64(kGatherGroups.data());
    const __mmask64 kept = (std::uint64_t{1} << 48) - 1;
    std::size_t i = 0;
    for (; n - i >= 64; i += 64, out += 48) {
        const __m512i v = Load64(in + i);
        const __m512i values = _mm512_permutex2var_epi8(valueLo, v, valueHi);
        // The lookup sees only 7 bits, so a byte with the top bit set is caught on its own.
        if (_mm512_movepi8_mask(_mm512_or_si512(values, v)) != 0) {
            break;
        }
        const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140));
        const __m512i groups = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
        _mm512_mask_storeu_epi8(out, kept, _mm512_permutexvar_epi8(gather, groups));
    }
    const DecodedBlocks rest = DecodeBlocksAvx2(in + i, n - i, out);
    return {i + rest.read, i / 4 * 3 + rest.written};
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#undef KALVEX_AVX512_TARGET

#else  // no x86 kernels: BestSimdLevel() is always kScalar, so these are never called

std::size_t EncodeBlocksAvx512Vbmi(const unsigned char*, std::size_t, char*) { return 0; }
DecodedBlocks DecodeBlocksAvx512Vbmi(const unsigned char*, std::size_t, unsigned char*) {
    return {};
}

std::size_t EncodeBlocksAvx2(const unsigned char*, std::size_t, char*) { return 0; }
std::size_t EncodeBlocksSsse3(const unsigned char*, std::size_t, char*) { return 0; }
DecodedBlocks DecodeBlocksAvx2(const unsigned char*, std::size_t, unsigned char*) { return {}; }
DecodedBlocks DecodeBlocksSsse3(const unsigned char*, std::size_t, unsigned char*) { return {}; }
std::size_t SkipValidAvx2(const unsigned char*, std::size_t) { return 0; }
std::size_t SkipValidSsse3(const unsigned char*, std::size_t) { return 0; }
std::size_t SkipNonSpaceAvx2(const unsigned char*, std::size_t) { return 0; }
std::size_t SkipNonSpaceSsse3(const unsigned char*, std::size_t) { return 0; }

#endif

}  // namespace kalvex::detail
