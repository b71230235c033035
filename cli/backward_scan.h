// SPDX-License-Identifier: MIT
// The search for a ciphertext's last invalid byte in a regular file, from the end backward, on a
// thread of its own while the decoder works forward from the start.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/io.h"
#include "cli/stream_sizes.h"
#include "piece_reader.h"

namespace kalvex::cli {

class BackwardScan {
  public:
    struct Result {
        // The last invalid byte of the ciphertext among the bytes scanned, if there is one.
        std::optional<std::uint64_t> lastInvalid;
        // For a combined line, where its token ends: the first white space among the bytes
        // scanned, or the end of the input.
        std::uint64_t tokenEnd = 0;
    };

    // Scans [begin, end) of `in` (which must be rereadable) in pieces and windows of the given
    // sizes. For a combined line only the token counts, which ends at white space.
    BackwardScan(Input& in, std::uint64_t begin, std::uint64_t end, bool combined,
                 const StreamSizes& sizes);
    ~BackwardScan();
    BackwardScan(const BackwardScan&) = delete;
    BackwardScan& operator=(const BackwardScan&) = delete;

    // Starts the scan on a thread of its own, or, with `onThread` false or when no thread can be
    // had, runs it whole here and now.
    void Start(bool onThread);

    // The decoder has read everything before `pos`: the scan need not go below it.
    void DecodedTo(std::uint64_t pos) { m_decodedTo.store(pos, std::memory_order_relaxed); }
    bool Done() const { return m_done.load(std::memory_order_acquire); }
    // Waits for the scan to end; throws what it threw (IoError).
    Result Wait();

  private:
    void Run();
    void Scan();
    void Finish(std::exception_ptr error);

    PieceReader m_reader;
    const std::uint64_t m_begin;
    const std::uint64_t m_end;
    const bool m_combined;
    const std::size_t m_piece;

    std::atomic<std::uint64_t> m_decodedTo;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::mutex m_mutex;
    std::condition_variable m_finished;
    Result m_result;  // written by the scan before m_done, read after it
    std::exception_ptr m_error;
    std::thread m_thread;
};

}  // namespace kalvex::cli
