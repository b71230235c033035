// SPDX-License-Identifier: MIT
// The lossy encoding: what a code page's own converter writes for a text it cannot fully hold,
// "?" for each character it lacks and for each sequence that is not UTF-8, the converter's own
// bytes for each character it would not give back, each one listed. The window's plaintext bytes
// learn from it what each character becomes.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "codepage/round_trip.h"
#include "codepage/text_conversion.h"
#include "stream.h"
#include "utf8.h"

namespace kalvex::codepage {
namespace {

// After a replacement the converter is fed a little at a time, growing back to the large
// pieces: glibc's iconv converts ahead into a buffer of its own and, when a character further on
// fails, converts again up to it to find where to stop, which on a long piece costs far more
// than the character itself.
constexpr std::size_t kSmallPiece = 16;
constexpr std::size_t kLargePiece = 64 * 1024;

// Characters already found unmappable or lost: later ones are replaced without asking the
// converter, so a text that the code page barely holds costs little more than one that it holds.
class CharSet {
  public:
    bool Contains(char32_t c) const {
        return !m_bits.empty() && ((m_bits[c / 64] >> (c % 64)) & 1) != 0;
    }
    void Insert(char32_t c) {
        if (m_bits.empty()) m_bits.resize(0x110000 / 64);
        m_bits[c / 64] |= std::uint64_t{1} << (c % 64);
    }

  private:
    std::vector<std::uint64_t> m_bits;
};

// Where a piece of at most `limit` bytes from `at` ends: moved back to the start of a character
// unless it is the end of the text, so that no character is cut in two.
std::size_t PieceEnd(std::string_view text, std::size_t at, std::size_t limit) {
    if (text.size() - at <= limit) return text.size();
    std::size_t end = at + limit;
    for (int back = 0; back < 3 && end > at + 1; ++back) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) break;
        --end;
    }
    return end;
}

// UTF-16 positions of byte offsets, asked for in increasing order.
class Utf16Positions {
  public:
    explicit Utf16Positions(std::string_view text) : m_text(text) {}

    // A character outside the Basic Multilingual Plane takes two UTF-16 units; a replaced
    // malformed sequence counts as one.
    std::uint64_t Of(const ConversionError& at) {
        m_astral +=
            detail::CountUtf8FourByteLeads(m_text.data() + m_counted, at.byteOffset - m_counted);
        const std::uint64_t index = at.charIndex + m_astral;
        m_counted = at.byteOffset + at.bytes.size();
        if (at.character > 0xFFFF) ++m_astral;
        return index;
    }

  private:
    std::string_view m_text;
    std::size_t m_counted = 0;
    std::uint64_t m_astral = 0;
};

}  // namespace

LossyEncodeResult EncodeLossy(std::string_view text, const Encoding& encoding) {
    LossyEncodeResult result;
    detail::Stream stream(encoding, detail::Direction::kEncode);
    if (stream.Error()) {
        result.error = stream.Error();
        return result;
    }
    result.bytes.reserve(text.size() + 16);
    Utf16Positions utf16(text);
    CharSet refused;
    std::unordered_map<char32_t, RoundTrip> lost;  // the lost ones among them
    std::size_t at = 0;
    auto replace = [&](const ConversionError& what) {
        result.replaced.push_back({what, utf16.Of(what)});
        if (what.kind == ErrorKind::kLost) {
            auto found = lost.find(what.character);
            if (found == lost.end())
                found = lost.emplace(what.character, RoundTripOf(what.character, encoding)).first;
            result.bytes += found->second.bytes;
        } else {
            result.bytes += '?';
        }
        at = what.byteOffset + what.bytes.size();
    };
    std::size_t piece = kLargePiece;
    for (;;) {
        while (at < text.size()) {
            const detail::Utf8Sequence next =
                detail::ReadUtf8Sequence(text.data() + at, text.size() - at);
            if (next.status == detail::Utf8Status::kValid && refused.Contains(next.codePoint) &&
                !stream.HoldsCutCharacter()) {
                ConversionError what;
                what.kind = ErrorKind::kUnmappable;
                if (const auto found = lost.find(next.codePoint); found != lost.end()) {
                    what.kind = ErrorKind::kLost;
                    what.readBack = found->second.readBack;
                }
                what.byteOffset = at;
                what.charIndex = stream.CharsConverted();
                what.character = next.codePoint;
                what.bytes = text.substr(at, next.length);
                stream.SkipInput(next.length);
                replace(what);
                continue;
            }
            const std::size_t end = PieceEnd(text, at, piece);
            if (stream.Feed(text.substr(at, end - at), result.bytes)) {
                at = end;
                piece = std::min(kLargePiece, 2 * piece);
                continue;
            }
            const ConversionError what = *stream.Error();
            if (what.kind == ErrorKind::kUnmappable || what.kind == ErrorKind::kLost) {
                refused.Insert(what.character);
            }
            stream.SkipError();
            replace(what);
            piece = kSmallPiece;
        }
        // The text ends inside a character, or in a start the converter held back as one; what
        // follows the replaced part is converted as before.
        if (stream.Finish(result.bytes)) break;
        const ConversionError what = *stream.Error();
        stream.SkipError();
        replace(what);
    }
    return result;
}

}  // namespace kalvex::codepage
