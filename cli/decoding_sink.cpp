// SPDX-License-Identifier: MIT
#include "decoding_sink.h"

#include "cli/args.h"
#include "cli/stream_sizes.h"
#include "codepage/conversion_error.h"

namespace kalvex::cli {

// Turns decrypted bytes in a code page into UTF-8 and passes them on to another PlaintextSink.
// DecodingSink converts each piece as it arrives; DetectingSink holds the pieces while its
// detector sees them, and its Finish replays them through a DecodingSink in the encoding found.
// Both need Finish after the last Append, and Restart drops what earlier bytes left behind.
DecodingSink::DecodingSink(const codepage::Encoding& encoding, PlaintextSink& text)
    : m_encoding(encoding), m_text(text) {
    m_decoder.emplace(encoding);
}

void DecodingSink::Append(std::string_view plain) {
    if (m_failed) {
        return;  // waits for a restart, or for the end to report it
    }
    m_converted.clear();
    // After a failure the decoder is fed no more, so its error is still there for Finish to
    // report.
    m_failed = !m_decoder->Feed(plain, m_converted);
    m_text.Append(m_converted);
}

void DecodingSink::Restart() {
    // A new decoder also forgets a character cut off between pieces and any error from the
    // discarded bytes.
    m_decoder.emplace(m_encoding);
    m_failed = false;
    m_text.Restart();
}

void DecodingSink::Finish() {
    if (!m_failed) {
        m_converted.clear();
        m_failed = !m_decoder->Finish(m_converted);
        m_text.Append(m_converted);
    }
    if (m_failed) {
        throw DataError("decrypted text: " +
                        codepage::DescribeError(*m_decoder->Error(), m_encoding));
    }
}

namespace {

// What is written goes on as plaintext.
class SinkOutput : public Output {
  public:
    explicit SinkOutput(PlaintextSink& sink) : m_sink(sink) {}
    void Write(std::string_view bytes) override { m_sink.Append(bytes); }

  private:
    PlaintextSink& m_sink;
};

}  // namespace

DetectingSink::DetectingSink(const codepage::Encoding& readerEncoding, PlaintextSink& text,
                             Files& files)
    : m_reader(readerEncoding),
      m_text(text),
      m_held(files, g_streamSizes.heldInMemory),
      m_detector(readerEncoding) {}

void DetectingSink::Append(std::string_view plain) {
    m_held.Write(plain);
    m_detector.Feed(plain);
}

void DetectingSink::Restart() {
    m_held.Clear();
    m_detector = codepage::EncodingDetector(m_reader);
}

codepage::Encoding DetectingSink::Finish() {
    const std::optional<codepage::Encoding> found = m_detector.Finish();
    if (!found) {
        throw DataError(
            "decrypted text: no known encoding reads it (give one with --encoding NAME)");
    }
    DecodingSink decoding(*found, m_text);
    SinkOutput out(decoding);
    m_held.ReleaseTo(out);
    // Invalid bytes met during the release only set a flag in the sink; this call is what throws
    // for them.
    decoding.Finish();
    return *found;
}

}  // namespace kalvex::cli
