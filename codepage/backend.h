// SPDX-License-Identifier: MIT
// What turns one run of input into output: glibc's iconv, or, for UTF-8 to UTF-8, a check and a
// copy. The stream around it (stream.h) handles pieces, positions and errors.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "codepage/encoding.h"

namespace kalvex::codepage::detail {

enum class Direction { kEncode, kDecode };

enum class StepStatus {
    kDone,        // all of the input converted
    kIncomplete,  // stopped at a character that the end of the input cuts off
    kInvalid,     // stopped at input that cannot be converted
};

struct Step {
    std::size_t consumed;
    StepStatus status;
    // Characters converted: of the input when encoding, of the output when decoding (they differ
    // where a decoder joins a letter and its accent).
    std::size_t chars;
};

struct InvalidSpan {
    std::size_t start;
    std::size_t length;
};

class Backend {
  public:
    virtual ~Backend() = default;
    // Converts from the start of `input` and appends to `out`, up to the end or to the first
    // character it cannot take.
    virtual Step Convert(std::string_view input, std::string& out) = 0;
    // Appends what the converter still holds back (a base letter that a following accent
    // could still combine with); returns the characters appended.
    virtual std::size_t Flush(std::string& out) = 0;
    // Decoding: where the invalid sequence is, given that Convert stopped at `stoppedAt` of
    // `input` with kInvalid. `start` + `length` <= input.size(), length >= 1.
    virtual InvalidSpan LocateInvalid(std::string_view input, std::size_t stoppedAt) = 0;
};

// Null when the system has no converter for the encoding.
std::unique_ptr<Backend> MakeBackend(const Encoding& encoding, Direction direction);

class FateTable;

// On glibc's iconv, under its name for the code page; null when glibc has no such converter.
// An encoder stops at a character that `fates` (given for encoders only) says is lost, as at
// one it cannot write.
std::unique_ptr<Backend> MakeIconvBackend(const std::string& codeName, Direction direction,
                                          FateTable* fates);

// glibc's name for the Windows table of a code page.
std::string IconvName(const Encoding& encoding);

}  // namespace kalvex::codepage::detail
