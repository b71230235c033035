// SPDX-License-Identifier: MIT
// The first place where a conversion could not go on, and a one-line description of it.
#pragma once

#include <cstdint>
#include <string>

#include "codepage/encoding.h"

namespace kalvex::codepage {

enum class ErrorKind {
    // Encoding text: a valid character that the encoding has no bytes for.
    kUnmappable,
    // Encoding text: a character that the encoding writes but reads back as another one, or
    // drops (round_trip.h). Stops the conversion like an unmappable one: it would be lost
    // without a word.
    kLost,
    // Encoding text: input that is not UTF-8 (a stray or missing continuation byte, an overlong
    // form, a surrogate, a value past U+10FFFF). Treated like an unmappable character: the
    // conversion stops there, since writing anything in its place would lose data silently.
    kInvalidUtf8,
    // Decoding bytes: a byte sequence that is not valid in the encoding.
    kInvalidBytes,
    // The system has no converter for the encoding (glibc's gconv modules are missing).
    kUnavailable,
};

struct ConversionError {
    ErrorKind kind = ErrorKind::kUnavailable;
    // Where the character or the faulty bytes start in the input, counted from 0.
    std::uint64_t byteOffset = 0;
    // Characters before that point, counted from 0: of the input text when encoding, of the text
    // decoded so far when decoding.
    std::uint64_t charIndex = 0;
    // kUnmappable, kLost: the character.
    char32_t character = 0;
    // The input bytes at fault: the character's UTF-8 (kUnmappable), or the invalid sequence
    // (at most 4 bytes; a single byte when the first byte is already wrong).
    std::string bytes;
    // The input ended inside a multi-byte character; `bytes` holds its beginning.
    bool incomplete = false;
    // kLost: what it reads back as, in UTF-8; empty when the encoding drops it.
    std::string readBack;

    friend bool operator==(const ConversionError&, const ConversionError&) = default;
};

// One line in English, without a trailing full stop or line break, e.g.
//   "character U+20AC (€) at character index 2, byte offset 6 has no Shift_JIS form"
//   "character U+00A5 (¥) at character index 0, byte offset 0 reads back from Shift_JIS as
//    U+005C (\)"
std::string DescribeError(const ConversionError& error, const Encoding& encoding);

}  // namespace kalvex::codepage
