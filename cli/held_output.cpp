// SPDX-License-Identifier: MIT
#include "held_output.h"

#include <cstring>

#include "cli/stream_sizes.h"

namespace kalvex::cli {

// Keeps written bytes in one memory block and spills the block to a scratch file when the next
// write would overflow it, so the file holds the older bytes.
StreamSizes g_streamSizes;

void HeldOutput::Write(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    // With a limit of 8 and 6 bytes held, 2 more still fit; 3 more spill the 6 first.
    if (m_length + bytes.size() > m_limit) {
        // The memory goes to disk in one piece, so the scratch file sees few large writes.
        if (!m_scratch) {
            m_scratch = m_files.CreateScratch();
        }
        m_scratch->Append(std::string_view(m_memory.get(), m_length));
        m_length = 0;
        if (bytes.size() > m_limit) {
            // Larger than the whole block, so it follows the spilled bytes directly, keeping the
            // order.
            m_scratch->Append(bytes);
            return;
        }
    }
    if (!m_memory) {
        m_memory = std::make_unique_for_overwrite<char[]>(m_limit);
    }
    std::memcpy(m_memory.get() + m_length, bytes.data(), bytes.size());
    m_length += bytes.size();
}

void HeldOutput::Clear() {
    m_length = 0;
    if (m_scratch) {
        m_scratch->Clear();
    }
}

void HeldOutput::ReleaseTo(Output& out) {
    // Scratch bytes were written before those in memory, so they go out first.
    if (m_scratch) {
        m_scratch->CopyTo(out);
    }
    out.Write(std::string_view(m_memory.get(), m_length));
}

}  // namespace kalvex::cli
