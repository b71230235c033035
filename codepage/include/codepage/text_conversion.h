// SPDX-License-Identifier: MIT
// Conversion of a whole text at once, for callers that hold it in memory (the window).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/conversion_error.h"
#include "codepage/encoding.h"

namespace kalvex::codepage {

struct EncodeResult {
    std::string bytes;  // all of the text, or the part before the error
    std::optional<ConversionError> error;
};

struct DecodeResult {
    std::string text;  // all of the bytes as UTF-8, or the part before the error
    std::optional<ConversionError> error;
};

// One character that a lossy encoding could not write as itself.
struct Replacement {
    ConversionError what;      // kUnmappable, kLost or kInvalidUtf8, with its position
    std::uint64_t utf16Index;  // its position counted in UTF-16 code units, as Qt strings count
};

struct LossyEncodeResult {
    std::string bytes;
    std::vector<Replacement> replaced;  // in text order
    // Set only when the system has no converter for the encoding (kUnavailable); bytes is empty.
    std::optional<ConversionError> error;
};

// Stops at the first character the encoding cannot hold (one it has no bytes for, or one that
// would not read back as itself), or the first bytes that are not UTF-8.
EncodeResult Encode(std::string_view text, const Encoding& encoding);

// Stops at the first bytes not valid in the encoding.
DecodeResult Decode(std::string_view bytes, const Encoding& encoding);

// As the code page's own converter writes a text it cannot fully hold: "?" for each character
// it has no bytes for, and for each malformed UTF-8 sequence; a character it would write but not
// read back as itself (round_trip.h) as the converter writes it (Shift_JIS's ¥ as the backslash's
// byte, a tag character as nothing). Every such place is listed, so that the caller can show what
// each one turns into.
LossyEncodeResult EncodeLossy(std::string_view text, const Encoding& encoding);

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or values past
// U+10FFFF, and no character cut off at the end.
bool IsValidUtf8(std::string_view bytes);

}  // namespace kalvex::codepage
