// SPDX-License-Identifier: MIT
// Output held back until it is known to be final, in bounded memory whatever its size.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "cli/files.h"
#include "cli/io.h"

namespace kalvex::cli {

// Grows by remapping, never by copying, and asks for huge pages: filling fresh memory a 4 KiB
// page at a time costs more than decoding into it.
class PlainBuffer {
  public:
    PlainBuffer() = default;
    ~PlainBuffer();
    PlainBuffer(const PlainBuffer&) = delete;
    PlainBuffer& operator=(const PlainBuffer&) = delete;

    // Makes room for at least `n` bytes; what the buffer held is kept.
    void Reserve(std::size_t n);
    // Gives the memory back; what the buffer held is lost.
    void Free();
    char* Data() { return m_data; }

  private:
    char* m_data = nullptr;
    std::size_t m_capacity = 0;
};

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
    // Drops everything written so far and gives back the memory it took.
    void Free();

  private:
    Files& m_files;
    std::size_t m_limit;
    PlainBuffer m_memory;
    std::size_t m_length = 0;                // bytes in m_memory, which come after the scratch's
    std::unique_ptr<ScratchFile> m_scratch;  // made at the first overflow
};

}  // namespace kalvex::cli
