// SPDX-License-Identifier: MIT
// Pieces of a rereadable input, wherever they lie in it: seen in place where the input can be
// mapped, read into a buffer of their own where it cannot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cli/io.h"

namespace kalvex::cli {

class PieceReader {
  public:
    // Pieces of up to `piece` bytes from `in` (which must be rereadable), in mapped windows of
    // `window` bytes. `downward`: the pieces are asked for from the end of the input toward its
    // start.
    PieceReader(Input& in, std::size_t piece, std::size_t window, bool downward);

    // Bytes [offset, offset + n) of the input, n at most the piece size; valid until the next
    // call. Throws IoError when the input ends before them: the file was changed.
    std::string_view At(std::uint64_t offset, std::size_t n);
    // Unmaps the window, if there is one; At must not be called after this.
    void Close() { m_window.reset(); }

  private:
    Input& m_in;
    bool m_downward;
    std::unique_ptr<InputWindow> m_window;
    std::string m_buffer;  // where pieces are read to when there is no window
};

// The error for a file that became shorter while it was being read.
IoError InputChanged();

}  // namespace kalvex::cli
