// SPDX-License-Identifier: MIT
#include "codepage/stream_converter.h"

#include "stream.h"

namespace kalvex::codepage {

// Passes each call on to the detail::Stream it owns, which keeps all the conversion state; Encoder
// and Decoder differ only in the direction they give that stream.
StreamConverter::StreamConverter(std::unique_ptr<detail::Stream> stream)
    : m_stream(std::move(stream)) {}
// A moved-from converter holds a null stream, so it may only be destroyed or assigned to.
StreamConverter::StreamConverter(StreamConverter&&) noexcept = default;
StreamConverter& StreamConverter::operator=(StreamConverter&&) noexcept = default;
StreamConverter::~StreamConverter() = default;

bool StreamConverter::Feed(std::string_view input, std::string& out) {
    return m_stream->Feed(input, out);
}

// Needed after the last Feed: it writes out a letter still held back and fails if the input ended
// inside a character.
bool StreamConverter::Finish(std::string& out) { return m_stream->Finish(out); }

const std::optional<ConversionError>& StreamConverter::Error() const { return m_stream->Error(); }

const Encoding& StreamConverter::GetEncoding() const { return m_stream->GetEncoding(); }

Encoder::Encoder(const Encoding& encoding)
    : StreamConverter(std::make_unique<detail::Stream>(encoding, detail::Direction::kEncode)) {}

Decoder::Decoder(const Encoding& encoding)
    : StreamConverter(std::make_unique<detail::Stream>(encoding, detail::Direction::kDecode)) {}

}  // namespace kalvex::codepage
