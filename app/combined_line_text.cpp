// SPDX-License-Identifier: MIT
#include "combined_line_text.h"

#include <cstdint>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalvex {

namespace {

// Base64 and the numbers are ASCII: as text they are the same characters, widened. Each string
// gets its own copy; Qt offers no public way for two strings to share one's end.
void Widen(std::string_view bytes, QChar* out, QChar* secondOut = nullptr) {
    auto* wide = reinterpret_cast<char16_t*>(out);
    auto* second = reinterpret_cast<char16_t*>(secondOut);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
#if defined(__SSE2__)
    // The strings are tens of megabytes that nothing reads back soon: stores that bypass the
    // cache write them without first reading every line of them in. The second string is
    // written unaligned when its alignment differs from the first's.
    while (i < bytes.size() && (reinterpret_cast<std::uintptr_t>(wide + i) & 15) != 0) {
        wide[i] = in[i];
        if (second) second[i] = in[i];
        ++i;
    }
    const bool secondAligned = second && (reinterpret_cast<std::uintptr_t>(second + i) & 15) == 0;
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i low = _mm_unpacklo_epi8(v, zero);
        const __m128i high = _mm_unpackhi_epi8(v, zero);
        _mm_stream_si128(reinterpret_cast<__m128i*>(wide + i), low);
        _mm_stream_si128(reinterpret_cast<__m128i*>(wide + i + 8), high);
        if (secondAligned) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(second + i), low);
            _mm_stream_si128(reinterpret_cast<__m128i*>(second + i + 8), high);
        } else if (second) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(second + i), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(second + i + 8), high);
        }
    }
    _mm_sfence();  // ordered before whatever reads the strings next, on any thread
#endif
    for (; i < bytes.size(); ++i) {
        wide[i] = in[i];
        if (second) second[i] = in[i];
    }
}

}  // namespace

void CombinedLineText::Begin(std::int64_t keyOne, std::int64_t keyTwo, std::size_t size) {
    m_keyOne = keyOne;
    m_keyTwo = keyTwo;
    const std::string numbers = FormatCombinedLine(keyOne, keyTwo, {});
    m_ciphertextStart = static_cast<qsizetype>(numbers.size());
    // Characters left unset until the pieces arrive.
    m_line.clear();
    m_line.resize(m_ciphertextStart + static_cast<qsizetype>(size));
    m_ciphertext.clear();
    m_ciphertext.resize(static_cast<qsizetype>(size));
    Widen(numbers, m_line.data());
    m_written = 0;
}

void CombinedLineText::Append(std::string_view piece) {
    Widen(piece, m_line.data() + m_ciphertextStart + m_written, m_ciphertext.data() + m_written);
    m_written += static_cast<qsizetype>(piece.size());
}

}  // namespace kalvex
