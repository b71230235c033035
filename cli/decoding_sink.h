// SPDX-License-Identifier: MIT
// Decrypted plaintext in a code page, named or found, turned into UTF-8 on its way out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cipher/stream_decryptor.h"
#include "cli/files.h"
#include "codepage/detect.h"
#include "codepage/encoding.h"
#include "codepage/stream_converter.h"
#include "held_output.h"

namespace kalvex::cli {

// How the plaintext's bytes become text: kept as they are, read in a named code page, or read in
// the one the detector finds (--encoding auto).
struct PlainReading {
    std::optional<codepage::Encoding> encoding;
    bool detect = false;
    bool verbose = false;  // say which encoding it was read in

    bool Converts() const { return encoding || detect; }
};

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

// Plaintext in a code page nobody named: held back whole (in memory, then in a scratch file),
// shown to the detector as it comes, and read at the end in the encoding it finds.
class DetectingSink : public PlaintextSink {
  public:
    DetectingSink(const codepage::Encoding& readerEncoding, PlaintextSink& text, Files& files);

    void Append(std::string_view plain) override;
    void Restart() override;
    // The plaintext has ended: hands it to `text` as UTF-8 and returns the encoding it was read
    // in. Throws DataError when no encoding reads it.
    codepage::Encoding Finish();

  private:
    codepage::Encoding m_reader;
    PlaintextSink& m_text;
    HeldOutput m_held;
    codepage::EncodingDetector m_detector;
};

}  // namespace kalvex::cli
