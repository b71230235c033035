// SPDX-License-Identifier: MIT
#include "cipher/testing/base64_plain.h"

#include <cstdint>

#include "cipher/base64.h"

namespace kalvex {

std::string Base64EncodePlain(std::string_view bytes) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // Prefilled with '=', so the tail branches write only data characters and the padding is
    // already in place.
    std::string out((n + 2) / 3 * 4, '=');
    char* o = out.data();

    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
        *o++ = kBase64Alphabet[b0 >> 2];
        *o++ = kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *o++ = kBase64Alphabet[((b1 & 15) << 2) | (b2 >> 6)];
        *o++ = kBase64Alphabet[b2 & 63];
    }
    // For a lone 0x4D, 0x4D >> 2 = 19 and (0x4D & 3) << 4 = 16 give "TQ", which the prefill
    // completes to "TQ==".
    if (n - i == 1) {
        const unsigned b0 = in[i];
        *o++ = kBase64Alphabet[b0 >> 2];
        *o++ = kBase64Alphabet[(b0 & 3) << 4];
    } else if (n - i == 2) {
        const unsigned b0 = in[i], b1 = in[i + 1];
        *o++ = kBase64Alphabet[b0 >> 2];
        *o++ = kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *o++ = kBase64Alphabet[(b1 & 15) << 2];
    }
    return out;
}

std::string Base64DecodePlain(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);

    std::uint32_t acc = 0;
    int count = 0;
    // Signed and wide: a run of "=" may push it far below zero, and it must not wrap.
    std::int64_t pad = 3;

    for (const char ch : text) {
        std::uint8_t v = kBase64DecodeTable[static_cast<unsigned char>(ch)];
        if (v == B64_SKIP) {
            continue;
        }
        // Drops only the output so far: acc, count and pad carry on, so a group begun before the
        // invalid byte is completed by later characters.
        if (v == B64_INVALID) {
            out.clear();
            continue;
        }
        // Fills its place as a zero field. pad is not reset between groups, so padding shortens
        // later groups too.
        if (v == B64_PAD) {
            --pad;
            v = 0;
        }
        acc = (acc << 6) | v;
        if (++count == 4) {
            // Written whatever pad is: "TQ==" ends with acc 0x4D0000 and pad 1, giving just 0x4D.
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
    // One to three characters left in acc yield no output.
    return out;
}

}  // namespace kalvex
