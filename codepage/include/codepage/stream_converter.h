// SPDX-License-Identifier: MIT
// Conversion of a stream read piece by piece: UTF-8 text to an encoding's bytes (Encoder) and
// back (Decoder). A character split between two pieces is held back until its end arrives, so
// the pieces may be cut anywhere and give the same result as the whole input at once.
//
//     kalvex::codepage::Encoder encoder(*kalvex::codepage::FindEncoding("gbk"));
//     std::string bytes;
//     while (ReadChunk(chunk)) {
//         bytes.clear();
//         if (!encoder.Feed(chunk, bytes)) return Report(*encoder.Error());
//         Write(bytes);
//     }
//     bytes.clear();
//     if (!encoder.Finish(bytes)) return Report(*encoder.Error());
//     Write(bytes);
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "codepage/conversion_error.h"
#include "codepage/encoding.h"

namespace kalvex::codepage {

namespace detail {
class Stream;
}

class StreamConverter {
  public:
    StreamConverter(StreamConverter&&) noexcept;
    StreamConverter& operator=(StreamConverter&&) noexcept;
    ~StreamConverter();

    // Converts the next piece and appends the result to `out`. Returns false at the first error,
    // which Error() then gives; `out` has received everything before it, and every later call
    // returns false at once.
    bool Feed(std::string_view input, std::string& out);
    // Ends the input: appends what the converter still holds, and fails if the input stopped
    // inside a character.
    bool Finish(std::string& out);

    const std::optional<ConversionError>& Error() const;
    const Encoding& GetEncoding() const;

  protected:
    explicit StreamConverter(std::unique_ptr<detail::Stream> stream);

  private:
    std::unique_ptr<detail::Stream> m_stream;
};

// UTF-8 text in, the encoding's bytes out. Reports the first character the encoding cannot hold
// (kUnmappable), or would write but not read back (kLost), and the first bytes that are not
// UTF-8 (kInvalidUtf8). Under UTF-8 it only checks
// the text and copies it.
class Encoder : public StreamConverter {
  public:
    explicit Encoder(const Encoding& encoding);
};

// The encoding's bytes in, UTF-8 text out. Reports the first bytes not valid in the encoding
// (kInvalidBytes).
class Decoder : public StreamConverter {
  public:
    explicit Decoder(const Encoding& encoding);
};

}  // namespace kalvex::codepage
