// SPDX-License-Identifier: MIT
#include "cipher/cipher.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>

#include "cipher/base64.h"
#include "cipher/base64_fast.h"
#include "cipher/key_stream.h"

namespace kalvex {

namespace {

// A multiple of 3, so that pieces join without padding.
constexpr std::size_t kPiece = 3 * 4096;

// XORs and encodes a cache-sized piece at a time: the XORed copy of the whole text never exists.
// `encode` is given each XORed piece and where its Base64 starts in the whole ciphertext.
template <typename Encode>
void ForEachPiece(std::string_view plaintext, std::int64_t keyOne, std::int64_t keyTwo,
                  Encode&& encode) {
    const std::string keyStream = MakeKeyStream(keyOne, keyTwo);
    char piece[kPiece];
    for (std::size_t pos = 0; pos < plaintext.size(); pos += kPiece) {
        const std::size_t n = std::min(kPiece, plaintext.size() - pos);
        std::memcpy(piece, plaintext.data() + pos, n);
        XorWithKeyStreamInPlace(std::span<char>(piece, n), keyStream, pos);
        encode(std::string_view(piece, n), pos / 3 * 4);
    }
}

struct KeyNumbers {
    std::int64_t keyOne = 0;
    std::int64_t keyTwo = 0;
};

KeyNumbers FreshKeys() {
    // The clock first, then the generator.
    const auto keyOne = static_cast<std::int64_t>(std::time(nullptr));
    return {keyOne, NextKeyTwo()};
}

}  // namespace

EncryptResult EncryptTextWithKeys(std::string_view plaintext, std::int64_t keyOne,
                                  std::int64_t keyTwo) {
    std::string ciphertext(Base64EncodedSize(plaintext.size()), '\0');
    ForEachPiece(plaintext, keyOne, keyTwo, [&](std::string_view bytes, std::size_t at) {
        Base64EncodeTo(bytes, ciphertext.data() + at);
    });
    return EncryptResult{keyOne, keyTwo, std::move(ciphertext)};
}

void EncryptTextWithKeys(std::string_view plaintext, std::int64_t keyOne, std::int64_t keyTwo,
                         CiphertextSink& sink) {
    sink.Begin(keyOne, keyTwo, Base64EncodedSize(plaintext.size()));
    char encoded[Base64EncodedSize(kPiece)];
    ForEachPiece(plaintext, keyOne, keyTwo, [&](std::string_view bytes, std::size_t) {
        sink.Append(std::string_view(encoded, Base64EncodeTo(bytes, encoded)));
    });
}

EncryptResult EncryptText(std::string_view plaintext) {
    const KeyNumbers keys = FreshKeys();
    return EncryptTextWithKeys(plaintext, keys.keyOne, keys.keyTwo);
}

void EncryptText(std::string_view plaintext, CiphertextSink& sink) {
    const KeyNumbers keys = FreshKeys();
    EncryptTextWithKeys(plaintext, keys.keyOne, keys.keyTwo, sink);
}

std::string DecryptText(std::int64_t keyOne, std::int64_t keyTwo, std::string_view ciphertext) {
    std::string x = Base64Decode(ciphertext);
    XorWithKeyStreamInPlace(x, MakeKeyStream(keyOne, keyTwo));
    return x;
}

std::string FormatCombinedLine(std::int64_t keyOne, std::int64_t keyTwo,
                               std::string_view ciphertext) {
    std::string line = std::to_string(keyOne);
    line += ' ';
    line += std::to_string(keyTwo);
    line += ' ';
    line += ciphertext;
    return line;
}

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
        if (magnitude > (kMaxMagnitude - digit) / 10) {
            tooBig = true;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    if (i == firstDigit || tooBig || (!negative && magnitude == kMaxMagnitude)) {
        return std::nullopt;
    }
    pos = i;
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

CombinedLine ParseCombinedLine(std::string_view line) {
    const CombinedLineView view = ParseCombinedLineView(line);
    return CombinedLine{view.keyOne, view.keyTwo, std::string(view.ciphertext), view.fieldsRead};
}

}  // namespace kalvex
