// SPDX-License-Identifier: MIT
// The byte-at-a-time Base64 codec: the reference that the fast codec must match exactly.
#pragma once

#include <string>
#include <string_view>

namespace kalvex {

// Same results as Base64Encode and Base64Decode (see base64.h), one byte at a time.
std::string Base64EncodePlain(std::string_view bytes);
std::string Base64DecodePlain(std::string_view text);

}  // namespace kalvex
