// SPDX-License-Identifier: MIT
// Base64Decode on any bytes: at every vector level the CPU offers, and fed in two pieces, it must
// agree with the plain codec and with a straightforward model of the decoding state machine, stay
// within the length any four characters can give, and undo Base64Encode.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/base64.h"
#include "cipher/base64_fast.h"
#include "cipher/cpu_features.h"
#include "cipher/testing/base64_checks.h"
#include "cipher/testing/base64_plain.h"
#include "fuzz_check.h"

namespace {

// Written independently of the library, one byte at a time, as a second opinion.
std::string ModelDecode(std::string_view text) {
    std::string out;
    std::int64_t acc = 0;
    int count = 0;
    long long pad = 3;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        int v = 0;
        if (c >= 'A' && c <= 'Z') {
            v = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            v = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            v = c - '0' + 52;
        } else if (c == '+') {
            v = 62;
        } else if (c == '/') {
            v = 63;
        } else if (c == '\n' || c == '\r' || c == ' ') {
            continue;
        } else if (c == '=') {
            --pad;
            v = 0;
        } else {
            // Invalid: drop what came before; the byte is not part of any group.
            out.clear();
            continue;
        }
        acc = acc * 64 + v;
        if (++count == 4) {
            out.push_back(static_cast<char>((acc >> 16) & 0xFF));
            if (pad > 1) {
                out.push_back(static_cast<char>((acc >> 8) & 0xFF));
            }
            if (pad > 2) {
                out.push_back(static_cast<char>(acc & 0xFF));
            }
            acc = 0;
            count = 0;
        }
    }
    return out;
}

// The decoder fed the text in two pieces, with the state carried between them.
std::string DecodeInTwoPieces(kalvex::SimdLevel level, std::string_view text, std::size_t cut) {
    const std::string_view first = text.substr(0, cut);
    const std::string_view second = text.substr(cut);
    // Its own allocation, sized to the documented room, so a write past it is caught.
    std::vector<char> out(kalvex::Base64DecodeRoom(first.size()) +
                          kalvex::Base64DecodeRoom(second.size()));
    kalvex::Base64DecodeState state;
    std::size_t length = kalvex::Base64DecodeContinue(state, first, out.data(), 0, level);
    length = kalvex::Base64DecodeContinue(state, second, out.data(), length, level);
    FUZZ_CHECK(state.sawInvalid == kalvex::HasInvalidBase64Bytes(text));
    return std::string(out.data(), length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string decoded = kalvex::Base64Decode(input);
    FUZZ_CHECK(decoded.size() <= size / 4 * 3);
    FUZZ_CHECK(decoded == ModelDecode(input));
    FUZZ_CHECK(decoded == kalvex::Base64DecodePlain(input));

    bool invalid = false;
    for (const char ch : input) {
        invalid = invalid ||
                  kalvex::kBase64DecodeTable[static_cast<unsigned char>(ch)] == kalvex::B64_INVALID;
    }
    FUZZ_CHECK(kalvex::HasInvalidBase64Bytes(input) == invalid);

    const std::string encoded = kalvex::Base64EncodePlain(input);
    FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4);
    FUZZ_CHECK(!kalvex::HasInvalidBase64Bytes(encoded));
    FUZZ_CHECK(kalvex::Base64Encode(input) == encoded);
    FUZZ_CHECK(kalvex::Base64Decode(encoded) == input);

    const std::size_t cut = size == 0 ? 0 : data[size - 1] * 131u % (size + 1);
    for (const kalvex::SimdLevel level : kalvex::SupportedSimdLevels()) {
        FUZZ_CHECK(kalvex::Base64DecodeAt(level, input) == decoded);
        FUZZ_CHECK(kalvex::HasInvalidBase64BytesAt(level, input) == invalid);
        FUZZ_CHECK(kalvex::Base64EncodeAt(level, input) == encoded);
        FUZZ_CHECK(kalvex::Base64DecodeAt(level, encoded) == input);
        FUZZ_CHECK(DecodeInTwoPieces(level, input, cut) == decoded);
    }
    return 0;
}
