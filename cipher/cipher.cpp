#include "cipher/cipher.h"

#include <cstring>
#include <ctime>
#include <limits>

#include "cipher/base64.h"
#include "cipher/key_stream.h"

namespace kalvex {

void XorWithKeyStreamInPlace(std::span<char> bytes, std::string_view keyStream,
                             std::uint64_t streamOffset) {
    const std::size_t m = keyStream.size();
    if (m == 0) {
        return;
    }
    std::size_t k = static_cast<std::size_t>(streamOffset % m);
    char* p = bytes.data();
    std::size_t n = bytes.size();

    // Key streams are at most 11 bytes. Laid out over 64 periods, the stream lines up with every
    // 64-byte block of the text, so the blocks XOR as whole words (which the compiler vectorises).
    constexpr std::size_t kBlock = 64;
    constexpr std::size_t kMaxPatternStream = 16;
    if (n >= 2 * kBlock && m <= kMaxPatternStream) {
        alignas(kBlock) unsigned char pattern[kMaxPatternStream * kBlock];
        const std::size_t period = m * kBlock;
        for (std::size_t j = 0; j < period; ++j) {
            pattern[j] = static_cast<unsigned char>(keyStream[(k + j) % m]);
        }
        std::size_t at = 0;
        for (; n >= kBlock; p += kBlock, n -= kBlock) {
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
        k = (k + at) % m;
    }
    for (std::size_t j = 0; j < n; ++j) {
        p[j] = static_cast<char>(p[j] ^ keyStream[k]);
        if (++k == m) {
            k = 0;
        }
    }
}

std::string XorWithKeyStream(std::string_view bytes, std::string_view keyStream) {
    std::string out(bytes);
    XorWithKeyStreamInPlace(out, keyStream);
    return out;
}

EncryptResult EncryptTextWithKeys(std::string_view plaintext, std::int64_t keyOne,
                                  std::int64_t keyTwo) {
    std::string x(plaintext);
    XorWithKeyStreamInPlace(x, MakeKeyStream(keyOne, keyTwo));
    return EncryptResult{keyOne, keyTwo, Base64Encode(x)};
}

EncryptResult EncryptText(std::string_view plaintext) {
    // The clock first, then the generator.
    const auto keyOne = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t keyTwo = NextKeyTwo();
    return EncryptTextWithKeys(plaintext, keyOne, keyTwo);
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
