// SPDX-License-Identifier: MIT
// UTF-8 for the converters: checking, counting characters, reading one sequence, and the
// conversion to and from code points on either side of iconv.
#pragma once

#include <cstddef>

namespace kalvex::codepage::detail {

enum class Utf8Status { kValid, kIncomplete, kInvalid };

struct Utf8Sequence {
    Utf8Status status;
    // kValid: the sequence's length. kInvalid: the length of its maximal subpart (the longest
    // start of a well-formed sequence, at least 1), which counts as one character.
    // kIncomplete: all the bytes given, a well-formed start cut off by the end of the input.
    std::size_t length;
    char32_t codePoint;  // kValid only
};

// Reads the sequence at the start of p[0, size), size > 0.
Utf8Sequence ReadUtf8Sequence(const char* p, std::size_t size);

struct Utf8Scan {
    std::size_t validLength;  // length of the longest start made of whole valid characters
    Utf8Status status;        // what follows it: kValid when that is the end
};

Utf8Scan ScanUtf8(const char* p, std::size_t size);

struct Utf8Decoded {
    std::size_t consumed;  // bytes read
    std::size_t chars;     // code points written
    Utf8Status status;     // what stopped it: kValid for the end of the input or of the room
};

// Decodes the whole valid characters at the start of p[0, size) into `out`, which has room for
// `capacity` code points.
Utf8Decoded DecodeUtf8(const char* p, std::size_t size, char32_t* out, std::size_t capacity);

// Writes `count` code points as UTF-8 into `out`, which has room for 4 bytes each; returns the
// bytes written.
std::size_t EncodeUtf8(const char32_t* p, std::size_t count, char* out);

// Where character `index` starts in valid UTF-8.
std::size_t Utf8OffsetOfChar(const char* p, std::size_t size, std::size_t index);

// Bytes that start a character, that is, are not 10xxxxxx: the character count of valid UTF-8.
std::size_t CountUtf8Chars(const char* p, std::size_t size);

// Bytes that start a four-byte sequence: the characters outside the Basic Multilingual Plane,
// each of which takes two UTF-16 code units.
std::size_t CountUtf8FourByteLeads(const char* p, std::size_t size);

}  // namespace kalvex::codepage::detail
