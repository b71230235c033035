// SPDX-License-Identifier: MIT
#include "cipher/stream_encryptor.h"

#include <algorithm>
#include <cstring>

#include "cipher/key_stream.h"

namespace kalvex {

StreamEncryptor::StreamEncryptor(KeyNumbers keys)
    : m_keyStream(MakeKeyStream(keys.keyOne, keys.keyTwo)) {}

std::size_t StreamEncryptor::Feed(std::string_view plain, char* out) {
    std::size_t written = 0;
    while (!plain.empty()) {
        // The plaintext is the caller's: it is scrambled into a copy, a cache-sized piece at a
        // time, so that the scrambled copy of the whole text never exists.
        const std::size_t n = std::min(kPiece - m_waiting, plain.size());
        XorWithKeyStreamTo(plain.substr(0, n), m_scrambled + m_waiting, m_keyStream, m_offset);
        m_offset += n;
        plain.remove_prefix(n);
        const std::size_t have = m_waiting + n;
        const std::size_t whole = have / 3 * 3;
        written += Base64EncodeTo(std::string_view(m_scrambled, whole), out + written);
        m_waiting = have - whole;
        std::memmove(m_scrambled, m_scrambled + whole, m_waiting);
    }
    return written;
}

std::size_t StreamEncryptor::Finish(char* out) {
    const std::size_t written = Base64EncodeTo(std::string_view(m_scrambled, m_waiting), out);
    m_waiting = 0;
    return written;
}

}  // namespace kalvex
