// SPDX-License-Identifier: MIT
#include "decoding_sink.h"

#include "cli/args.h"
#include "codepage/conversion_error.h"

namespace kalvex::cli {

DecodingSink::DecodingSink(const codepage::Encoding& encoding, PlaintextSink& text)
    : m_encoding(encoding), m_text(text) {
    m_decoder.emplace(encoding);
}

void DecodingSink::Append(std::string_view plain) {
    if (m_failed) {
        return;  // waits for a restart, or for the end to report it
    }
    m_converted.clear();
    m_failed = !m_decoder->Feed(plain, m_converted);
    m_text.Append(m_converted);
}

void DecodingSink::Restart() {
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

}  // namespace kalvex::cli
