// SPDX-License-Identifier: MIT
#include "held_output.h"

#include "cli/stream_sizes.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

namespace kalvex::cli {

StreamSizes g_streamSizes;

namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

void AdviseHugePages(char* p, std::size_t n) {
#ifdef MADV_HUGEPAGE
    // Only a hint: without transparent huge pages the buffer still works with small ones.
    ::madvise(p, n, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

}  // namespace

PlainBuffer::~PlainBuffer() { Free(); }

void PlainBuffer::Free() {
    if (m_data != nullptr) {
        ::munmap(m_data, m_capacity);
        m_data = nullptr;
        m_capacity = 0;
    }
}

void PlainBuffer::Reserve(std::size_t n) {
    if (n <= m_capacity) {
        return;
    }
    std::size_t grown = m_capacity == 0 ? kHugePage : m_capacity;
    while (grown < n) {
        grown *= 2;
    }
    void* p = m_data == nullptr ? ::mmap(nullptr, grown, PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                : ::mremap(m_data, m_capacity, grown, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    m_data = static_cast<char*>(p);
    m_capacity = grown;
    AdviseHugePages(m_data, m_capacity);
}

void HeldOutput::Write(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    if (m_length + bytes.size() > m_limit) {
        // The memory goes to disk in one piece, so the scratch file sees few large writes.
        if (!m_scratch) {
            m_scratch = m_files.CreateScratch();
        }
        m_scratch->Append(std::string_view(m_memory.Data(), m_length));
        m_length = 0;
        if (bytes.size() > m_limit) {
            m_scratch->Append(bytes);
            return;
        }
    }
    m_memory.Reserve(m_length + bytes.size());
    std::memcpy(m_memory.Data() + m_length, bytes.data(), bytes.size());
    m_length += bytes.size();
}

void HeldOutput::Clear() {
    m_length = 0;
    if (m_scratch) {
        m_scratch->Clear();
    }
}

void HeldOutput::Free() {
    Clear();
    m_memory.Free();
    m_scratch.reset();
}

void HeldOutput::ReleaseTo(Output& out) {
    if (m_scratch) {
        m_scratch->CopyTo(out);
    }
    out.Write(std::string_view(m_memory.Data(), m_length));
}

}  // namespace kalvex::cli
