// SPDX-License-Identifier: MIT
#include "cli/stream_decrypt.h"

#include <algorithm>
#include <span>

#include "cipher/cipher.h"
#include "cipher/key_stream.h"

namespace kalvex::cli {

// Decrypts Base64 text piece by piece: Feed decodes into m_decoded, XORs it there with the key
// stream and appends it to the sink. Between pieces and calls, m_state carries the decoder and
// m_produced the key stream position. piece must be above 0, or the loops would never advance.
StreamDecrypter::StreamDecrypter(std::int64_t keyOne, std::int64_t keyTwo, PlaintextSink& sink,
                                 std::size_t piece, Base64DecodeState start)
    : m_keyStream(MakeKeyStream(keyOne, keyTwo)),
      m_sink(sink),
      m_piece(piece),
      m_state(start),
      m_decoded(Base64DecodeRoom(piece)) {}

void StreamDecrypter::Feed(std::string_view ciphertext) {
    while (!ciphertext.empty()) {
        const std::string_view text = ciphertext.substr(0, m_piece);
        ciphertext.remove_prefix(text.size());
        m_state.sawInvalid = false;
        const std::size_t length = Base64DecodeContinue(m_state, text, m_decoded.Data(), 0);
        if (m_state.sawInvalid) {
            // What this piece decoded before its last invalid byte is already gone from
            // m_decoded; what came before this piece goes too.
            m_sawInvalid = true;
            // The key stream starts over too: if 20 bytes follow the last invalid one, they are
            // XORed from position 0 and m_produced becomes 20.
            m_produced = 0;
            m_sink.Restart();
        }
        XorWithKeyStreamInPlace(std::span<char>(m_decoded.Data(), length), m_keyStream, m_produced);
        m_produced += length;
        m_sink.Append(std::string_view(m_decoded.Data(), length));
    }
}

void StreamDecrypter::Skip(std::string_view ciphertext) {
    while (!ciphertext.empty()) {
        const std::string_view text = ciphertext.substr(0, m_piece);
        ciphertext.remove_prefix(text.size());
        m_state.sawInvalid = false;
        Base64DecodeContinue(m_state, text, m_decoded.Data(), 0);
        m_sawInvalid = m_sawInvalid || m_state.sawInvalid;
    }
    // Even without an invalid byte, the next Feed starts at key stream position 0, while m_state
    // carries on from the skipped text.
    m_produced = 0;
    m_sink.Restart();
}

std::size_t TokenEnd(std::string_view text) { return FirstScanSpaceAt(BestSimdLevel(), text); }

}  // namespace kalvex::cli
