// SPDX-License-Identifier: MIT
#include "combined_line_text.h"

#include <cstdint>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalvex {

namespace {

// Base64 and the numbers are ASCII: as text they are the same characters, widened.
void Widen(std::string_view bytes, QChar* out) {
    auto* wide = reinterpret_cast<char16_t*>(out);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
#if defined(__SSE2__)
    // The line is tens of megabytes that nothing reads back soon: stores that bypass the cache
    // write it without first reading every line of it in.
    while (i < bytes.size() && (reinterpret_cast<std::uintptr_t>(wide + i) & 15) != 0) {
        wide[i] = in[i];
        ++i;
    }
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_stream_si128(reinterpret_cast<__m128i*>(wide + i), _mm_unpacklo_epi8(v, zero));
        _mm_stream_si128(reinterpret_cast<__m128i*>(wide + i + 8), _mm_unpackhi_epi8(v, zero));
    }
    _mm_sfence();  // ordered before whatever reads the line next, on any thread
#endif
    for (; i < bytes.size(); ++i) wide[i] = in[i];
}

}  // namespace

void CombinedLineText::Begin(std::int64_t keyOne, std::int64_t keyTwo, std::size_t size) {
    m_keyOne = keyOne;
    m_keyTwo = keyTwo;
    const std::string numbers = FormatCombinedLine(keyOne, keyTwo, {});
    m_ciphertextStart = static_cast<qsizetype>(numbers.size());
    m_line.clear();
    m_line.resize(m_ciphertextStart + static_cast<qsizetype>(size));  // characters left unset
    Widen(numbers, m_line.data());
    m_written = m_ciphertextStart;
}

void CombinedLineText::Append(std::string_view piece) {
    Widen(piece, m_line.data() + m_written);
    m_written += static_cast<qsizetype>(piece.size());
}

}  // namespace kalvex
