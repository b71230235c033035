// SPDX-License-Identifier: MIT
// The code page conversions on any input, under every known encoding: text that encodes comes
// back as the same text (up to the characters a code page writes like another, and the accents
// that 1255 and 1258 join to their letters); any bytes decode or fail without crashing; an error
// is where the input first goes wrong; and reading in pieces cut at random points gives exactly
// what one read gives.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/conversion_error.h"
#include "codepage/encoding.h"
#include "codepage/round_trip.h"
#include "codepage/stream_converter.h"
#include "codepage/text_conversion.h"
#include "fuzz_check.h"

namespace {

using kalvex::codepage::ConversionError;
using kalvex::codepage::Decode;
using kalvex::codepage::Encode;
using kalvex::codepage::Encoding;
using kalvex::codepage::ErrorKind;

// Code points of valid UTF-8.
std::vector<char32_t> CodePoints(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out.push_back(value);
        i += length;
    }
    return out;
}

// Up to four cut points taken from the seed.
std::vector<std::string_view> Pieces(std::string_view input, std::uint32_t seed) {
    std::vector<std::string_view> pieces;
    std::size_t cuts = seed % 5;
    while (cuts-- > 0 && !input.empty()) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t at = (seed >> 8) % (input.size() + 1);
        pieces.push_back(input.substr(0, at));
        input.remove_prefix(at);
    }
    pieces.push_back(input);
    return pieces;
}

struct Outcome {
    std::string output;
    std::optional<ConversionError> error;
};

template <typename Converter>
Outcome RunPieces(const Encoding& encoding, const std::vector<std::string_view>& pieces) {
    Converter converter(encoding);
    Outcome outcome;
    bool ok = true;
    for (const std::string_view piece : pieces) ok = ok && converter.Feed(piece, outcome.output);
    ok = ok && converter.Finish(outcome.output);
    FUZZ_CHECK(ok == !converter.Error().has_value());
    outcome.error = converter.Error();
    return outcome;
}

bool JoinsAccents(const Encoding& encoding) {
    return encoding.codePage == 1255 || encoding.codePage == 1258;
}

// `back` is `text` encoded and decoded again.
void CheckRoundTrip(std::string_view text, std::string_view back, const Encoding& encoding) {
    if (text != back) {
        const std::vector<char32_t> before = CodePoints(text);
        const std::vector<char32_t> after = CodePoints(back);
        if (before.size() == after.size()) {
            // Each difference is a character read back in an equivalent form; a lost one would
            // have stopped the encoding.
            for (std::size_t i = 0; i < before.size(); ++i) {
                if (before[i] == after[i]) continue;
                FUZZ_CHECK(kalvex::codepage::RoundTripOf(before[i], encoding).fate ==
                           kalvex::codepage::Fate::kKept);
            }
        } else {
            FUZZ_CHECK(JoinsAccents(encoding));
        }
    }
    // One round trip settles the text.
    const auto again = Encode(back, encoding);
    FUZZ_CHECK(!again.error);
    FUZZ_CHECK(Decode(again.bytes, encoding).text == back);
}

// The lossy form is the text between the replaced characters, each part encoded on its own,
// with a "?" for each replaced one (the converter's own bytes for a lost one), at the positions it
// lists.
void CheckLossy(std::string_view input, const Encoding& encoding,
                const kalvex::codepage::LossyEncodeResult& lossy) {
    FUZZ_CHECK(!lossy.error);
    std::string expected;
    std::size_t from = 0;
    std::uint64_t chars = 0;
    std::uint64_t utf16 = 0;
    for (const auto& replaced : lossy.replaced) {
        const ConversionError& what = replaced.what;
        FUZZ_CHECK(what.byteOffset >= from && what.byteOffset < input.size());
        const std::string_view part = input.substr(from, what.byteOffset - from);
        const auto encoded = Encode(part, encoding);
        FUZZ_CHECK(!encoded.error);
        expected += encoded.bytes;
        expected += replaced.what.kind == ErrorKind::kLost
                        ? kalvex::codepage::RoundTripOf(replaced.what.character, encoding).bytes
                        : std::string("?");
        for (const char32_t c : CodePoints(part)) utf16 += c > 0xFFFF ? 2 : 1;
        chars += CodePoints(part).size();
        FUZZ_CHECK(what.charIndex == chars && replaced.utf16Index == utf16);
        FUZZ_CHECK(!what.bytes.empty() && input.substr(what.byteOffset).starts_with(what.bytes));
        FUZZ_CHECK(what.kind == ErrorKind::kUnmappable || what.kind == ErrorKind::kLost ||
                   what.kind == ErrorKind::kInvalidUtf8);
        chars += 1;
        utf16 += what.character > 0xFFFF ? 2 : 1;
        from = what.byteOffset + what.bytes.size();
    }
    const auto rest = Encode(input.substr(from), encoding);
    FUZZ_CHECK(!rest.error);
    FUZZ_CHECK(lossy.bytes == expected + rest.bytes);
}

void CheckEncode(std::string_view input, const Encoding& encoding, std::uint32_t seed) {
    const auto whole = Encode(input, encoding);
    const Outcome pieces = RunPieces<kalvex::codepage::Encoder>(encoding, Pieces(input, seed));
    FUZZ_CHECK(pieces.output == whole.bytes);
    FUZZ_CHECK(pieces.error == whole.error);

    const auto lossy = kalvex::codepage::EncodeLossy(input, encoding);
    CheckLossy(input, encoding, lossy);
    if (!whole.error) {
        FUZZ_CHECK(kalvex::codepage::IsValidUtf8(input));
        FUZZ_CHECK(lossy.replaced.empty());
        const auto back = Decode(whole.bytes, encoding);
        FUZZ_CHECK(!back.error);
        CheckRoundTrip(input, back.text, encoding);
        return;
    }
    const ConversionError& error = *whole.error;
    const std::string_view before = input.substr(0, error.byteOffset);
    FUZZ_CHECK(error.kind == ErrorKind::kUnmappable || error.kind == ErrorKind::kLost ||
               error.kind == ErrorKind::kInvalidUtf8);
    FUZZ_CHECK(kalvex::codepage::IsValidUtf8(before));
    FUZZ_CHECK(error.charIndex == CodePoints(before).size());
    FUZZ_CHECK(!error.bytes.empty() && input.substr(error.byteOffset).starts_with(error.bytes));
    FUZZ_CHECK(whole.bytes == Encode(before, encoding).bytes);
    const bool wellFormed = kalvex::codepage::IsValidUtf8(error.bytes);
    FUZZ_CHECK(wellFormed ==
               (error.kind == ErrorKind::kUnmappable || error.kind == ErrorKind::kLost));
    FUZZ_CHECK((error.kind == ErrorKind::kLost) ==
               (wellFormed && kalvex::codepage::IsLost(error.character, encoding)));
    FUZZ_CHECK(!wellFormed || CodePoints(error.bytes) == std::vector<char32_t>{error.character});
    FUZZ_CHECK(!error.incomplete || (error.kind == ErrorKind::kInvalidUtf8 &&
                                     error.byteOffset + error.bytes.size() == input.size()));
    // The lossy form replaces this first.
    FUZZ_CHECK(!lossy.replaced.empty() && lossy.replaced.front().what == error);
}

void CheckDecode(std::string_view input, const Encoding& encoding, std::uint32_t seed) {
    const auto whole = Decode(input, encoding);
    const Outcome pieces = RunPieces<kalvex::codepage::Decoder>(encoding, Pieces(input, seed));
    FUZZ_CHECK(pieces.output == whole.text);
    FUZZ_CHECK(pieces.error == whole.error);
    FUZZ_CHECK(kalvex::codepage::IsValidUtf8(whole.text));
    if (!whole.error) {
        // Every character read can be written back.
        const auto again = Encode(whole.text, encoding);
        FUZZ_CHECK(!again.error);
        FUZZ_CHECK(Decode(again.bytes, encoding).text == whole.text);
        return;
    }
    const ConversionError& error = *whole.error;
    FUZZ_CHECK(error.kind == ErrorKind::kInvalidBytes);
    FUZZ_CHECK(error.charIndex == CodePoints(whole.text).size());
    FUZZ_CHECK(!error.bytes.empty() && error.bytes.size() <= 4);
    FUZZ_CHECK(input.substr(error.byteOffset).starts_with(error.bytes));
    FUZZ_CHECK(!error.incomplete || error.byteOffset + error.bytes.size() == input.size());
    FUZZ_CHECK(Decode(input.substr(0, error.byteOffset), encoding).text == whole.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::uint32_t seed = data[0] | (data[1] << 8);
    const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
    for (const Encoding& encoding : kalvex::codepage::KnownEncodings()) {
        CheckEncode(input, encoding, seed);
        CheckDecode(input, encoding, seed);
    }
    return 0;
}
