// SPDX-License-Identifier: MIT
#include "codepage/conversion_error.h"

#include <cstdio>

#include "utf8.h"

namespace kalvex::codepage {
namespace {

// Builds the English messages for conversion errors. DescribeError picks the sentence by the kind
// of error, and the helpers fill in its parts: the position, the characters by number and form,
// the raw bytes in hexadecimal. The input itself is not read again, so the message is only as
// exact as the fields of the ConversionError it is given.
std::string HexBytes(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        char hex[8];
        // The cast to unsigned char comes first because a plain char can be negative: the byte
        // 0xE9 would otherwise print as 0xFFFFFFE9. The separator, four characters and the final
        // null take at most six of the eight bytes.
        std::snprintf(hex, sizeof hex, "%s0x%02X", out.empty() ? "" : " ",
                      static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += hex;
    }
    return out;
}

// "U+20AC (€)"; control characters show only their number.
std::string NameCharacter(char32_t c, std::string_view utf8) {
    char number[16];
    // Pads to four digits but does not cut longer numbers: U+0041, U+1F600.
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(c));
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    return control ? std::string(number) : std::string(number) + " (" + std::string(utf8) + ")";
}

// Each character of a short UTF-8 text named as above: "U+005C (\\)", "U+0065 (e) U+0323".
std::string NameText(std::string_view utf8) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const detail::Utf8Sequence seq =
            detail::ReadUtf8Sequence(utf8.data() + at, utf8.size() - at);
        if (!out.empty()) out += ' ';
        out += NameCharacter(seq.codePoint, utf8.substr(at, seq.length));
        // The loop relies on a length of at least 1; a zero would keep it at the same place for
        // ever.
        at += seq.length;
    }
    return out;
}

std::string Where(const ConversionError& error) {
    return "character index " + std::to_string(error.charIndex) + ", byte offset " +
           std::to_string(error.byteOffset);
}

}  // namespace

std::string DescribeError(const ConversionError& error, const Encoding& encoding) {
    const std::string name(encoding.name);
    switch (error.kind) {
        case ErrorKind::kUnmappable:
            return "character " + NameCharacter(error.character, error.bytes) + " at " +
                   Where(error) + " has no " + name + " form";
        // An empty readBack means the character vanished; otherwise the message names both sides,
        // ending for instance in "reads back from Shift_JIS as U+005C (\)".
        case ErrorKind::kLost:
            return "character " + NameCharacter(error.character, error.bytes) + " at " +
                   Where(error) +
                   (error.readBack.empty()
                        ? " is dropped by " + name
                        : " reads back from " + name + " as " + NameText(error.readBack));
        case ErrorKind::kInvalidUtf8:
            return error.incomplete ? "text ends inside a UTF-8 character (" +
                                          HexBytes(error.bytes) + ") at " + Where(error)
                                    : "text is not UTF-8 at " + Where(error) + " (" +
                                          HexBytes(error.bytes) + ")";
        case ErrorKind::kInvalidBytes:
            return error.incomplete ? "input ends inside a " + name + " character (" +
                                          HexBytes(error.bytes) + ") at " + Where(error)
                                    : "bytes " + HexBytes(error.bytes) + " at " + Where(error) +
                                          " are not valid " + name;
        // Leaves the switch for the return below it, which also serves a value that no case names.
        case ErrorKind::kUnavailable:
            break;
    }
    return "this system has no converter for " + name + " (glibc's gconv modules are missing)";
}

}  // namespace kalvex::codepage
