// SPDX-License-Identifier: MIT
#include "backward_scan.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "cipher/base64_fast.h"
#include "cli/stream_decrypt.h"

namespace kalvex::cli {

BackwardScan::BackwardScan(Input& in, std::uint64_t begin, std::uint64_t end, bool combined,
                           const StreamSizes& sizes)
    : m_reader(in, sizes.piece, sizes.window, true),
      m_begin(begin),
      m_end(end),
      m_combined(combined),
      m_piece(sizes.piece),
      m_decodedTo(begin) {
    m_result.tokenEnd = end;
}

BackwardScan::~BackwardScan() {
    m_stop.store(true, std::memory_order_relaxed);
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void BackwardScan::Start(bool onThread) {
    if (onThread) {
        try {
            m_thread = std::thread([this] { Run(); });
            return;
        } catch (const std::system_error&) {
            // No thread to be had (a process limit): the scan runs first instead.
        }
    }
    Run();
}

BackwardScan::Result BackwardScan::Wait() {
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [this] { return Done(); });
    if (m_error) {
        std::rethrow_exception(m_error);
    }
    return m_result;
}

void BackwardScan::Run() {
    try {
        Scan();
        m_reader.Close();  // its window need not stay in memory while the decoder goes on
        Finish(nullptr);
    } catch (...) {
        Finish(std::current_exception());
    }
}

void BackwardScan::Finish(std::exception_ptr error) {
    {
        std::lock_guard lock(m_mutex);
        m_error = error;
        m_done.store(true, std::memory_order_release);
    }
    m_finished.notify_all();
}

void BackwardScan::Scan() {
    const SimdLevel level = BestSimdLevel();
    std::uint64_t low = m_end;  // everything from here to the end is scanned
    while (!m_stop.load(std::memory_order_relaxed)) {
        const std::uint64_t floor = std::max(m_begin, m_decodedTo.load(std::memory_order_relaxed));
        if (low <= floor) {
            return;  // the decoder has read the rest itself
        }
        const std::uint64_t from = low - std::min<std::uint64_t>(low - floor, m_piece);
        const std::size_t size = static_cast<std::size_t>(low - from);
        std::string_view text = m_reader.At(from, size);
        if (m_combined) {
            // White space here ends the token lower down than thought: an invalid byte found
            // above it is not part of the token.
            if (const std::size_t space = TokenEnd(text); space < size) {
                m_result.tokenEnd = from + space;
                m_result.lastInvalid.reset();
                text = text.substr(0, space);
            }
        }
        if (!m_result.lastInvalid) {
            if (const std::size_t at = LastInvalidBase64ByteAt(level, text);
                at != std::string_view::npos) {
                m_result.lastInvalid = from + at;
                if (!m_combined) {
                    return;  // nothing lower down can come after it
                }
            }
        }
        low = from;
    }
}

}  // namespace kalvex::cli
