// SPDX-License-Identifier: MIT
#include "utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalvex::codepage::detail {
namespace {

// Allowed range of the second byte after each lead byte (Unicode's table of well-formed
// sequences); later bytes are always 80..BF.
struct LeadRule {
    // Bytes in the whole sequence; 0 marks a byte that cannot start one.
    std::uint8_t length;
    std::uint8_t secondLow;
    std::uint8_t secondHigh;
};

constexpr LeadRule RuleFor(std::uint8_t lead) {
    if (lead < 0x80) return {1, 0, 0};
    // 80..BF are continuation bytes, and C0 and C1 could only spell values below 0x80, which fit
    // in one byte.
    if (lead < 0xC2) return {0, 0, 0};
    if (lead < 0xE0) return {2, 0x80, 0xBF};
    // A second byte below A0 would give a value under 0x800, an overlong form. E0 and ED must be
    // tested before the general three-byte range below.
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    // ED A0 would begin at U+D800, the first surrogate.
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead < 0xF0) return {3, 0x80, 0xBF};
    // Below 90 the value would be under 0x10000 and fit in three bytes.
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead < 0xF4) return {4, 0x80, 0xBF};
    // F4 90 would begin at 0x110000, just past the last code point.
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

bool IsContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

char32_t ThreeByteValue(const std::uint8_t* s) {
    // E4 B8 AD gives 0x4000 | 0xE00 | 0x2D = U+4E2D.
    return (s[0] & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
}

// A whole three-byte sequence, neither overlong nor a surrogate; tested without a branch per
// byte, since CJK text is long runs of these.
bool IsValidThreeByte(const std::uint8_t* s) {
    const char32_t value = ThreeByteValue(s);
    // The single & does not short-circuit, and all three bytes are read in any case, so callers
    // must first check that three remain. The mask 0xF800 catches D800..DFFF in one comparison.
    return ((s[0] & 0xF0) == 0xE0) & ((s[1] & 0xC0) == 0x80) & ((s[2] & 0xC0) == 0x80) &
           (value >= 0x800) & ((value & 0xF800) != 0xD800);
}

// True when the 16 bytes at p are all ASCII (with SSE2; else 8 at a time).
bool AsciiBlock16(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // The mask gathers the top bit of each byte, which is clear in ASCII.
    return _mm_movemask_epi8(v) == 0;
#else
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    return ((a | b) & 0x8080808080808080ULL) == 0;
#endif
}

}  // namespace

// Needs at least one byte, as s[0] is read unchecked. For an invalid sequence the length covers
// only the bytes before the one that did not fit, so that byte is read afresh: E4 B8 41 is invalid
// with length 2, and 41 is then an ordinary A.
Utf8Sequence ReadUtf8Sequence(const char* p, std::size_t size) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(p);
    const LeadRule rule = RuleFor(s[0]);
    if (rule.length == 0) return {Utf8Status::kInvalid, 1, 0};
    if (rule.length == 1) return {Utf8Status::kValid, 1, s[0]};
    // Keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t value = s[0] & (0x7F >> rule.length);
    for (std::size_t i = 1; i < rule.length; ++i) {
        // Reached only while the bytes so far fit, so ED A0 is invalid rather than incomplete,
        // although it is also short.
        if (i == size) return {Utf8Status::kIncomplete, size, 0};
        const bool fits =
            i == 1 ? s[1] >= rule.secondLow && s[1] <= rule.secondHigh : IsContinuation(s[i]);
        if (!fits) return {Utf8Status::kInvalid, i, 0};
        value = (value << 6) | (s[i] & 0x3F);
    }
    return {Utf8Status::kValid, rule.length, value};
}

Utf8Scan ScanUtf8(const char* p, std::size_t size) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(p);
    std::size_t i = 0;
    while (i < size) {
        if (size - i >= 16 && AsciiBlock16(p + i)) {
            i += 16;
            continue;
        }
        const std::uint8_t lead = s[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // A run of three-byte sequences (CJK text).
        while (size - i >= 3 && IsValidThreeByte(s + i)) i += 3;
        // ASCII after the run goes back to the top, where the 16-byte test can take over;
        // otherwise a lead of another length or a malformed sequence is left for the full reader.
        if (i == size || s[i] < 0x80) continue;
        const Utf8Sequence seq = ReadUtf8Sequence(p + i, size - i);
        // The offset is where the bad sequence starts, so everything before it is valid.
        if (seq.status != Utf8Status::kValid) return {i, seq.status};
        i += seq.length;
    }
    return {size, Utf8Status::kValid};
}

Utf8Decoded DecodeUtf8(const char* p, std::size_t size, char32_t* out, std::size_t capacity) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(p);
    std::size_t i = 0;
    std::size_t k = 0;
    while (i < size && k < capacity) {
#if defined(__SSE2__)
        // Both sides need room for 16, because the block is read and written whole.
        if (size - i >= 16 && capacity - k >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            if (_mm_movemask_epi8(v) == 0) {
                // Sixteen ASCII bytes widened to sixteen code points.
                const __m128i zero = _mm_setzero_si128();
                // Interleaving with zero bytes, then with zero words, widens 8 bits to 16 and to
                // 32 in little-endian order.
                const __m128i low = _mm_unpacklo_epi8(v, zero);
                const __m128i high = _mm_unpackhi_epi8(v, zero);
                auto* d = reinterpret_cast<__m128i*>(out + k);
                _mm_storeu_si128(d, _mm_unpacklo_epi16(low, zero));
                _mm_storeu_si128(d + 1, _mm_unpackhi_epi16(low, zero));
                _mm_storeu_si128(d + 2, _mm_unpacklo_epi16(high, zero));
                _mm_storeu_si128(d + 3, _mm_unpackhi_epi16(high, zero));
                i += 16;
                k += 16;
                continue;
            }
        }
#endif
        const std::uint8_t lead = s[i];
        if (lead < 0x80) {
            out[k++] = lead;
            ++i;
            continue;
        }
        // A run of three-byte sequences (CJK text).
        while (size - i >= 3 && k < capacity && IsValidThreeByte(s + i)) {
            out[k++] = ThreeByteValue(s + i);
            i += 3;
        }
        if (i == size || k == capacity || s[i] < 0x80) continue;
        const Utf8Sequence seq = ReadUtf8Sequence(p + i, size - i);
        if (seq.status != Utf8Status::kValid) return {i, k, seq.status};
        out[k++] = seq.codePoint;
        i += seq.length;
    }
    // Also reached when `out` is full, so a valid status does not mean that all input was read;
    // the returned offset tells.
    return {i, k, Utf8Status::kValid};
}

// `out` must have room for 4 bytes per code point, and the values must be valid code points, as
// neither is checked here. U+20AC becomes E2 82 AC.
std::size_t EncodeUtf8(const char32_t* p, std::size_t count, char* out) {
    char* o = out;
    for (std::size_t k = 0; k < count; ++k) {
        const char32_t c = p[k];
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t Utf8OffsetOfChar(const char* p, std::size_t size, std::size_t index) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (IsContinuation(static_cast<std::uint8_t>(p[i]))) continue;
        // Compares before counting, so index 0 is the first lead byte. In "é€x" index 2 gives
        // offset 5; an index past the last character gives `size`.
        if (seen++ == index) return i;
    }
    return size;
}

std::size_t CountUtf8Chars(const char* p, std::size_t size) {
    std::size_t continuations = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Continuation bytes are 0x80..0xBF, below -64 as signed bytes. Per-lane counters are summed
    // before they can wrap at 255.
    const __m128i limit = _mm_set1_epi8(-64);
    while (size - i >= 16) {
        __m128i lanes = _mm_setzero_si128();
        // A lane gains at most 1 per block, so 255 blocks are the most a byte can count.
        const std::size_t blocks = std::min<std::size_t>((size - i) / 16, 255);
        for (std::size_t b = 0; b < blocks; ++b, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            // The comparison yields -1 in each matching lane, so subtracting it adds one.
            lanes = _mm_sub_epi8(lanes, _mm_cmplt_epi8(v, limit));
        }
        // Adds up the eight lanes of each half; 8 * 255 = 2040 fits the 16 bits read from the
        // upper half.
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        continuations += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                         static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    // The last bytes short of a block, or the whole text without SSE2.
    for (; i < size; ++i) {
        continuations += IsContinuation(static_cast<std::uint8_t>(p[i])) ? 1 : 0;
    }
    // Each character has exactly one byte that is not a continuation, provided the text is valid
    // UTF-8.
    return size - continuations;
}

std::size_t CountUtf8FourByteLeads(const char* p, std::size_t size) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // In valid UTF-8 only the lead of a four-byte sequence is F0 or above, so this counts the
        // characters beyond U+FFFF.
        count += static_cast<std::uint8_t>(p[i]) >= 0xF0 ? 1 : 0;
    }
    return count;
}

}  // namespace kalvex::codepage::detail
