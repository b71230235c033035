// SPDX-License-Identifier: MIT
// Output held back until it is known to be final, in bounded memory whatever its size.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "cli/files.h"
#include "cli/io.h"

namespace kalvex::cli {

// Keeps what is written in memory up to `memoryLimit` bytes, and beyond that in a scratch file
// from `files`, made only when it is needed. Nothing reaches the real output before ReleaseTo.
class HeldOutput : public Output {
  public:
    HeldOutput(Files& files, std::size_t memoryLimit) : m_files(files), m_limit(memoryLimit) {}

    // Throws IoError when the scratch file cannot be made or written.
    void Write(std::string_view bytes) override;
    // Drops everything written so far.
    void Clear();
    // Writes everything held to `out`, in order.
    void ReleaseTo(Output& out);

  private:
    Files& m_files;
    std::size_t m_limit;
    // Taken whole at the first write, never grown or copied; the system gives it pages only as
    // they are written.
    std::unique_ptr<char[]> m_memory;
    std::size_t m_length = 0;                // bytes in m_memory, which come after the scratch's
    std::unique_ptr<ScratchFile> m_scratch;  // made at the first overflow
};

}  // namespace kalvex::cli
