// SPDX-License-Identifier: MIT
// Encrypt-then-decrypt under any key numbers gives back any plaintext, and encrypting in pieces
// (as the command-line tool does with large input) gives the same bytes as encrypting at once.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "cipher/base64.h"
#include "cipher/cipher.h"
#include "cipher/key_stream.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 16) {
        return 0;
    }
    std::int64_t keyOne = 0;
    std::int64_t keyTwo = 0;
    std::memcpy(&keyOne, data, 8);
    std::memcpy(&keyTwo, data + 8, 8);
    const std::string_view plaintext(reinterpret_cast<const char*>(data) + 16, size - 16);

    const std::string keyStream = kalvex::MakeKeyStream(keyOne, keyTwo);
    FUZZ_CHECK(keyStream.size() <= 11);
    FUZZ_CHECK(keyStream.find_first_not_of(kalvex::kKeyAlphabetChars) == std::string::npos);
    // Key two enters squared, so its negation (wrapping at the 64-bit limit) gives the same stream.
    const auto negatedKeyTwo = static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(keyTwo));
    FUZZ_CHECK(keyStream == kalvex::MakeKeyStream(keyOne, negatedKeyTwo));

    const std::string scrambled = kalvex::XorWithKeyStream(plaintext, keyStream);
    FUZZ_CHECK(scrambled.size() == plaintext.size());
    const std::string ciphertext = kalvex::Base64Encode(scrambled);
    FUZZ_CHECK(kalvex::DecryptText(keyOne, keyTwo, ciphertext) == plaintext);
    FUZZ_CHECK(kalvex::EncryptTextWithKeys(plaintext, keyOne, keyTwo).ciphertext == ciphertext);

    // Split at a point taken from the data; the second piece carries on the key stream.
    const std::size_t cut = plaintext.empty() ? 0 : data[0] % (plaintext.size() + 1);
    std::string pieces(plaintext);
    kalvex::XorWithKeyStreamInPlace(std::span<char>(pieces).first(cut), keyStream, 0);
    kalvex::XorWithKeyStreamInPlace(std::span<char>(pieces).subspan(cut), keyStream, cut);
    FUZZ_CHECK(pieces == scrambled);
    return 0;
}
