// SPDX-License-Identifier: MIT
// Encryption, decryption and the one-line "combined" form of key one, key two and ciphertext.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kalvex {

// The two key numbers of one ciphertext, wherever they travel together.
struct KeyNumbers {
    std::int64_t keyOne = 0;
    std::int64_t keyTwo = 0;
};

// Fresh key numbers: key one the clock in seconds, read first, key two the generator's next draw.
KeyNumbers DrawFreshKeys();

struct EncryptResult {
    std::int64_t keyOne = 0;
    std::int64_t keyTwo = 0;
    std::string ciphertext;  // Base64
};

// Byte i of the result is bytes[i] ^ keyStream[i % keyStream.size()]; an empty stream changes
// nothing.
std::string XorWithKeyStream(std::string_view bytes, std::string_view keyStream);

// In-place form for data handled in pieces: `streamOffset` is the position of bytes[0] in the
// whole text, so the key stream continues where the previous piece stopped.
void XorWithKeyStreamInPlace(std::span<char> bytes, std::string_view keyStream,
                             std::uint64_t streamOffset = 0);

// The same into `out`, which holds bytes.size() bytes and does not overlap `bytes`: the copy and
// the XOR in one pass.
void XorWithKeyStreamTo(std::string_view bytes, char* out, std::string_view keyStream,
                        std::uint64_t streamOffset = 0);

// Takes a ciphertext as it is made: for a caller that keeps it in another form than these bytes
// (wide characters, say), so that a long one is never held twice.
class CiphertextSink {
  public:
    virtual ~CiphertextSink() = default;
    // First, once: the key numbers and the length of the whole ciphertext.
    virtual void Begin(std::int64_t keyOne, std::int64_t keyTwo, std::size_t size) = 0;
    // Then the ciphertext in order, a few kilobytes at a time.
    virtual void Append(std::string_view piece) = 0;
};

// Encrypts under the given key numbers.
EncryptResult EncryptTextWithKeys(std::string_view plaintext, std::int64_t keyOne,
                                  std::int64_t keyTwo);
void EncryptTextWithKeys(std::string_view plaintext, std::int64_t keyOne, std::int64_t keyTwo,
                         CiphertextSink& sink);

// Encrypts under fresh keys: key one is the clock in seconds, key two the generator's next draw.
EncryptResult EncryptText(std::string_view plaintext);
void EncryptText(std::string_view plaintext, CiphertextSink& sink);

std::string DecryptText(std::int64_t keyOne, std::int64_t keyTwo, std::string_view ciphertext);

// "keyOne keyTwo ciphertext", numbers in plain signed decimal.
std::string FormatCombinedLine(std::int64_t keyOne, std::int64_t keyTwo,
                               std::string_view ciphertext);

// White space as the C library's scanf sees it: space, \t, \n, \v, \f, \r.
constexpr bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a key number at `pos` the way scanf's "%lld" does: white space skipped, an optional sign,
// then decimal digits. On success `pos` moves past the digits. A number outside the signed 64-bit
// range does not read.
std::optional<std::int64_t> ReadKeyNumber(std::string_view text, std::size_t& pos);

// A combined line read back; the view's ciphertext points into the parsed line.
template <typename Text>
struct BasicCombinedLine {
    std::int64_t keyOne = 0;
    std::int64_t keyTwo = 0;
    Text ciphertext;
    int fieldsRead = 0;  // 0 to 3, as scanf would count them

    KeyNumbers Keys() const { return {keyOne, keyTwo}; }
};
using CombinedLine = BasicCombinedLine<std::string>;
using CombinedLineView = BasicCombinedLine<std::string_view>;

// Reads "key one, key two, token" as "%lld %lld %s" would, with no limit on the token's length.
// Reading stops at the first field that does not read: that key comes back as 0 and the token
// empty. Whatever follows the token is ignored.
CombinedLineView ParseCombinedLineView(std::string_view line);
CombinedLine ParseCombinedLine(std::string_view line);

}  // namespace kalvex
