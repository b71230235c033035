// SPDX-License-Identifier: MIT
#include "cipher/stream_decryptor.h"

#include <new>
#include <span>

#include "cipher/key_stream.h"

namespace kalvex {

namespace {

// Decrypts ciphertext piece by piece through one reusable buffer. Each piece is decoded to the
// front of the buffer, XORed at the current key stream phase and appended to the sink. Decoder
// state and phase carry over between calls, so the text has to arrive in order.
constexpr std::align_val_t kPageAlignment{4096};

}  // namespace

void StreamDecryptor::Free::operator()(char* p) const { ::operator delete[](p, kPageAlignment); }

// `piece` must be above 0, or the loops in Feed and Skip would never shorten the text.
StreamDecryptor::StreamDecryptor(KeyNumbers keys, PlaintextSink& sink, std::size_t piece)
    : m_keyStream(MakeKeyStream(keys.keyOne, keys.keyTwo)),
      m_sink(sink),
      m_piece(piece),
      m_decoded(static_cast<char*>(::operator new[](Base64DecodeRoom(piece), kPageAlignment))) {}

void StreamDecryptor::Feed(std::string_view ciphertext) {
    while (!ciphertext.empty()) {
        const std::string_view text = ciphertext.substr(0, m_piece);
        ciphertext.remove_prefix(text.size());
        m_state.sawInvalid = false;
        const std::size_t length = Base64DecodeContinue(m_state, text, m_decoded.get(), 0);
        if (m_state.sawInvalid) {
            // What this piece decoded before its last invalid byte is already gone from
            // m_decoded; what came before this piece goes too.
            m_sawInvalid = true;
            // Has to be reset before the XOR below: the bytes now in the buffer are the first of
            // the new plaintext and take the key stream from position 0.
            m_produced = 0;
            m_sink.Restart();
        }
        XorWithKeyStreamInPlace(std::span<char>(m_decoded.get(), length), m_keyStream, m_produced);
        m_produced += length;
        m_sink.Append(std::string_view(m_decoded.get(), length));
    }
}

void StreamDecryptor::Skip(std::string_view ciphertext) {
    while (!ciphertext.empty()) {
        const std::string_view text = ciphertext.substr(0, m_piece);
        ciphertext.remove_prefix(text.size());
        m_state.sawInvalid = false;
        // The decoded bytes are dropped, but acc, count and pad must advance as in Feed, because
        // the text that follows decodes from them.
        Base64DecodeContinue(m_state, text, m_decoded.get(), 0);
        m_sawInvalid = m_sawInvalid || m_state.sawInvalid;
    }
    m_produced = 0;
    m_sink.Restart();
}

}  // namespace kalvex
