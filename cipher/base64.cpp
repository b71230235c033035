// SPDX-License-Identifier: MIT
#include "cipher/base64.h"

#include "cipher/base64_fast.h"
#include "cipher/testing/base64_checks.h"

namespace kalvex {

// The work is done by the fast codec (base64_fast.h); testing/base64_plain.h keeps the
// byte-at-a-time reference it is tested against.

std::string Base64Encode(std::string_view bytes) { return Base64EncodeAt(BestSimdLevel(), bytes); }

std::string Base64Decode(std::string_view text) { return Base64DecodeAt(BestSimdLevel(), text); }

bool HasInvalidBase64Bytes(std::string_view text) {
    return HasInvalidBase64BytesAt(BestSimdLevel(), text);
}

}  // namespace kalvex
