// SPDX-License-Identifier: MIT
#include "cipher/cipher.h"

#include <ctime>
#include <limits>

#include "cipher/base64.h"
#include "cipher/base64_fast.h"
#include "cipher/key_stream.h"
#include "cipher/stream_encryptor.h"

namespace kalvex {

namespace {

// Ciphertext handed to a sink at a time: a few kilobytes, as the sink expects.
constexpr std::size_t kSinkPiece = 3 * 4096;

}  // namespace

// Each call moves the shared generator state on one step, so two calls within the same second get
// the same key one but draw key two from successive states.
KeyNumbers DrawFreshKeys() {
    // The clock first, then the generator.
    const auto keyOne = static_cast<std::int64_t>(std::time(nullptr));
    return {keyOne, NextKeyTwo()};
}

EncryptResult EncryptTextWithKeys(std::string_view plaintext, std::int64_t keyOne,
                                  std::int64_t keyTwo) {
    // Sized in full up front because Feed and Finish write through a raw pointer. For 4 bytes of
    // plaintext that is (4 + 2) / 3 * 4 = 8 characters: 4 from Feed, then 4 padded ones from
    // Finish.
    std::string ciphertext(Base64EncodedSize(plaintext.size()), '\0');
    StreamEncryptor encryptor({keyOne, keyTwo});
    const std::size_t fed = encryptor.Feed(plaintext, ciphertext.data());
    encryptor.Finish(ciphertext.data() + fed);
    return EncryptResult{keyOne, keyTwo, std::move(ciphertext)};
}

// Gives the same ciphertext as the string overload, but encodes through one stack buffer. An empty
// plaintext gets Begin with size 0 and no Append, since the loop does not run and Finish returns
// 0.
void EncryptTextWithKeys(std::string_view plaintext, std::int64_t keyOne, std::int64_t keyTwo,
                         CiphertextSink& sink) {
    sink.Begin(keyOne, keyTwo, Base64EncodedSize(plaintext.size()));
    StreamEncryptor encryptor({keyOne, keyTwo});
    char encoded[StreamEncryptor::Room(kSinkPiece)];
    for (std::size_t pos = 0; pos < plaintext.size(); pos += kSinkPiece) {
        const std::string_view piece = plaintext.substr(pos, kSinkPiece);
        sink.Append(std::string_view(encoded, encryptor.Feed(piece, encoded)));
    }
    if (const std::size_t last = encryptor.Finish(encoded); last > 0) {
        sink.Append(std::string_view(encoded, last));
    }
}

EncryptResult EncryptText(std::string_view plaintext) {
    const KeyNumbers keys = DrawFreshKeys();
    return EncryptTextWithKeys(plaintext, keys.keyOne, keys.keyTwo);
}

void EncryptText(std::string_view plaintext, CiphertextSink& sink) {
    const KeyNumbers keys = DrawFreshKeys();
    EncryptTextWithKeys(plaintext, keys.keyOne, keys.keyTwo, sink);
}

std::string DecryptText(std::int64_t keyOne, std::int64_t keyTwo, std::string_view ciphertext) {
    std::string x = Base64Decode(ciphertext);
    // XOR with the same key stream, again from position 0, undoes the encryption.
    XorWithKeyStreamInPlace(x, MakeKeyStream(keyOne, keyTwo));
    return x;
}

// An empty ciphertext leaves a trailing space, and the line then parses back with fieldsRead 2.
std::string FormatCombinedLine(std::int64_t keyOne, std::int64_t keyTwo,
                               std::string_view ciphertext) {
    std::string line = std::to_string(keyOne);
    line += ' ';
    line += std::to_string(keyTwo);
    line += ' ';
    line += ciphertext;
    return line;
}

// Works on a copy of the position, so a failed read leaves `pos` where it was.
std::optional<std::int64_t> ReadKeyNumber(std::string_view text, std::size_t& pos) {
    std::size_t i = pos;
    while (i < text.size() && IsScanSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t firstDigit = i;
    // Accumulate the magnitude unsigned so that INT64_MIN reads without overflow.
    constexpr std::uint64_t kMaxMagnitude =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t magnitude = 0;
    bool tooBig = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        // Tests before multiplying, so the sum cannot wrap. With magnitude 922337203685477580, a
        // next digit 8 gives exactly 2^63 and is taken, while 9 sets tooBig; later digits are
        // still consumed but cannot clear it.
        if (magnitude > (kMaxMagnitude - digit) / 10) {
            tooBig = true;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    // Having no digits, as after a lone sign, fails; 2^63 itself fits only with a minus sign.
    if (i == firstDigit || tooBig || (!negative && magnitude == kMaxMagnitude)) {
        return std::nullopt;
    }
    pos = i;
    // Negating while still unsigned is defined for 2^63 too, which becomes INT64_MIN.
    return negative ? static_cast<std::int64_t>(0 - magnitude)
                    : static_cast<std::int64_t>(magnitude);
}

CombinedLineView ParseCombinedLineView(std::string_view line) {
    CombinedLineView result;
    std::size_t pos = 0;
    const auto keyOne = ReadKeyNumber(line, pos);
    if (!keyOne) {
        return result;
    }
    result.keyOne = *keyOne;
    result.fieldsRead = 1;
    // Carries on right behind key one's last digit. No white space is required between the two, so
    // "12-3 x" gives 12 and -3.
    const auto keyTwo = ReadKeyNumber(line, pos);
    if (!keyTwo) {
        return result;
    }
    result.keyTwo = *keyTwo;
    result.fieldsRead = 2;
    while (pos < line.size() && IsScanSpace(line[pos])) {
        ++pos;
    }
    const std::size_t start = pos;
    while (pos < line.size() && !IsScanSpace(line[pos])) {
        ++pos;
    }
    if (pos > start) {
        result.ciphertext = line.substr(start, pos - start);
        result.fieldsRead = 3;
    }
    return result;
}

// Copies the token out, so the result stays valid after the line's buffer is gone.
CombinedLine ParseCombinedLine(std::string_view line) {
    const CombinedLineView view = ParseCombinedLineView(line);
    return {view.keyOne, view.keyTwo, std::string(view.ciphertext), view.fieldsRead};
}

}  // namespace kalvex
