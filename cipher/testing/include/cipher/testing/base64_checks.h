// SPDX-License-Identifier: MIT
// What tests ask of a ciphertext beside decoding it: whether the decoder would find a byte it
// treats as invalid, at the best level and at a chosen one.
#pragma once

#include <string_view>

#include "cipher/cpu_features.h"

namespace kalvex {

// True if the text holds a byte that Base64Decode treats as invalid.
bool HasInvalidBase64Bytes(std::string_view text);
// The same at a chosen level, which must not be above BestSimdLevel().
bool HasInvalidBase64BytesAt(SimdLevel level, std::string_view text);

}  // namespace kalvex
