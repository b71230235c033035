// Base64Decode on any bytes: it must agree with a straightforward model of the decoding state
// machine, stay within the length any four characters can give, and undo Base64Encode.
#include <cstdint>
#include <string>
#include <string_view>

#include "cipher/base64.h"
#include "fuzz/fuzz_check.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string decoded = kalvex::Base64Decode(input);
    FUZZ_CHECK(decoded.size() <= size / 4 * 3);
    FUZZ_CHECK(decoded == ModelDecode(input));

    bool invalid = false;
    for (const char ch : input) {
        invalid = invalid ||
                  kalvex::kBase64DecodeTable[static_cast<unsigned char>(ch)] == kalvex::B64_INVALID;
    }
    FUZZ_CHECK(kalvex::HasInvalidBase64Bytes(input) == invalid);

    const std::string encoded = kalvex::Base64Encode(input);
    FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4);
    FUZZ_CHECK(!kalvex::HasInvalidBase64Bytes(encoded));
    FUZZ_CHECK(kalvex::Base64Decode(encoded) == input);
    return 0;
}
