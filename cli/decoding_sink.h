// SPDX-License-Identifier: MIT
// Decrypted plaintext in a named code page, turned into UTF-8 on its way out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/stream_decrypt.h"
#include "codepage/encoding.h"
#include "codepage/stream_converter.h"

namespace kalvex::cli {

// Bytes that are not valid in the encoding are an error only if they are still part of the
// plaintext at the end: an invalid Base64 byte further on discards them with everything else
// before it, and the conversion starts again.
class DecodingSink : public PlaintextSink {
  public:
    DecodingSink(const codepage::Encoding& encoding, PlaintextSink& text);

    void Append(std::string_view plain) override;
    void Restart() override;
    // The plaintext has ended. Throws DataError naming the first bytes that are not valid in the
    // encoding, or a character cut off at the end.
    void Finish();

  private:
    codepage::Encoding m_encoding;
    PlaintextSink& m_text;
    std::optional<codepage::Decoder> m_decoder;
    std::string m_converted;
    bool m_failed = false;
};

}  // namespace kalvex::cli
