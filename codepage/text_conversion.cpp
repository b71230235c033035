// SPDX-License-Identifier: MIT
#include "codepage/text_conversion.h"

#include "stream.h"
#include "utf8.h"

namespace kalvex::codepage {
namespace {

// Converts all of `input` into `out`; the error, if any.
std::optional<ConversionError> ConvertWhole(std::string_view input, const Encoding& encoding,
                                            detail::Direction direction, std::string& out) {
    detail::Stream stream(encoding, direction);
    // Only a first guess: single-byte text can grow when decoded, and `out` then reallocates.
    out.reserve(input.size() + 16);
    // Finish runs only after a successful Feed, and reports a character cut off at the very end,
    // which Feed merely holds back.
    if (stream.Feed(input, out) && stream.Finish(out)) return std::nullopt;
    return stream.Error();
}

}  // namespace

EncodeResult Encode(std::string_view text, const Encoding& encoding) {
    EncodeResult result;
    result.error = ConvertWhole(text, encoding, detail::Direction::kEncode, result.bytes);
    return result;
}

DecodeResult Decode(std::string_view bytes, const Encoding& encoding) {
    DecodeResult result;
    result.error = ConvertWhole(bytes, encoding, detail::Direction::kDecode, result.text);
    return result;
}

bool IsValidUtf8(std::string_view bytes) {
    // A sequence cut off at the end is incomplete and so not valid; empty input is valid.
    return detail::ScanUtf8(bytes.data(), bytes.size()).status == detail::Utf8Status::kValid;
}

}  // namespace kalvex::codepage
