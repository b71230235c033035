// SPDX-License-Identifier: MIT
#include "piece_reader.h"

namespace kalvex::cli {

// Serves pieces of an input from a mapped window if one can be opened, and otherwise through a
// buffer sized once in the constructor, which At refills on each call.
IoError InputChanged() { return IoError("the input file changed while it was being read", 0); }

PieceReader::PieceReader(Input& in, std::size_t piece, std::size_t window, bool downward)
    : m_in(in), m_downward(downward), m_window(in.OpenWindow(window)) {
    if (!m_window) {
        m_buffer.resize(piece);
    }
}

std::string_view PieceReader::At(std::uint64_t offset, std::size_t n) {
    if (m_window) {
        return m_window->View(offset, n, m_downward);
    }
    // ReadAt may deliver less than asked, so reading goes on until n bytes are in.
    for (std::size_t filled = 0; filled < n;) {
        const std::size_t got = m_in.ReadAt(offset + filled, m_buffer.data() + filled, n - filled);
        if (got == 0) {
            throw InputChanged();
        }
        filled += got;
    }
    return std::string_view(m_buffer.data(), n);
}

}  // namespace kalvex::cli
