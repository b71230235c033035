// SPDX-License-Identifier: MIT
// A mapped input read from front to back, with its windows' pages brought in by a thread of its
// own a little ahead of the reader, and dropped behind it: the reader finds them in place and
// spends its own time on what it reads them for. (Reading the bytes ahead as well, to have them
// in the shared cache, measured slower.)
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "cli/io.h"

namespace kalvex::cli {

class ReadAhead {
  public:
    // Bytes [from, to) of `in` in windows of `window` bytes. Nothing is mapped before Start.
    ReadAhead(Input& in, std::uint64_t from, std::uint64_t to, std::size_t window);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Starts the thread; false (and nothing started) if the input cannot be mapped or no thread
    // can be had.
    bool Start();

    // Up to n bytes from `offset` (at least one, fewer where a window ends), valid until the next
    // call. Offsets must not go down. Throws what mapping the window threw (IoError).
    std::string_view From(std::uint64_t offset, std::size_t n);

  private:
    struct Slot {
        std::unique_ptr<InputWindow> window;
        std::string_view bytes;
        std::atomic<std::int64_t> index{-1};  // the window in `bytes`, set once they are ready
    };

    void Run();
    std::uint64_t WindowStart(std::int64_t index) const;

    Input& m_in;
    const std::uint64_t m_from;
    const std::uint64_t m_to;
    const std::size_t m_window;
    std::unique_ptr<Slot[]> m_slots;
    std::int64_t m_current = -1;  // the reader's window, seen only by the reader

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::int64_t m_reading = 0;  // the window the reader is in; those below it may go
    bool m_stop = false;
    std::exception_ptr m_error;  // from the window it could not map
    std::int64_t m_failedAt = -1;
    std::thread m_thread;
};

}  // namespace kalvex::cli
