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
    out.reserve(input.size() + 16);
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

LossyEncodeResult EncodeLossy(std::string_view text, const Encoding& encoding) {
    detail::Stream stream(encoding, detail::Direction::kEncode);
    LossyEncodeResult result;
    result.bytes.reserve(text.size() + 16);
    std::size_t resumeAt = 0;
    // Characters outside the Basic Multilingual Plane before `counted`, for UTF-16 positions.
    std::size_t counted = 0;
    std::uint64_t astral = 0;
    while (!stream.Feed(text.substr(resumeAt), result.bytes) || !stream.Finish(result.bytes)) {
        const ConversionError& error = *stream.Error();
        if (error.kind == ErrorKind::kUnavailable) {
            result.bytes.clear();
            result.error = error;
            break;
        }
        astral += detail::CountUtf8FourByteLeads(text.data() + counted, error.byteOffset - counted);
        result.replaced.push_back({error, error.charIndex + astral});
        // The character itself, as one unit of the count.
        if (error.character > 0xFFFF) ++astral;
        counted = error.byteOffset + error.bytes.size();
        result.bytes += '?';
        resumeAt = counted;
        stream.SkipError();
    }
    return result;
}

bool IsValidUtf8(std::string_view bytes) {
    return detail::ScanUtf8(bytes.data(), bytes.size()).status == detail::Utf8Status::kValid;
}

}  // namespace kalvex::codepage
