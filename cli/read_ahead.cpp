// SPDX-License-Identifier: MIT
#include "read_ahead.h"

#include <algorithm>
#include <system_error>

namespace kalvex::cli {

namespace {

// Windows mapped at a time: the reader's, and the next ones ready for it.
constexpr std::size_t kSlots = 3;

}  // namespace

// A window of at least one byte keeps the division in From from dividing by zero.
ReadAhead::ReadAhead(Input& in, std::uint64_t from, std::uint64_t to, std::size_t window)
    : m_in(in), m_from(from), m_to(to), m_window(std::max<std::size_t>(window, 1)) {}

// m_stop is set under the mutex so that Run cannot miss it between testing and sleeping. The join
// comes before the members Run uses are destroyed.
ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool ReadAhead::Start() {
    if (m_from >= m_to) {
        return false;
    }
    m_slots = std::make_unique<Slot[]>(kSlots);
    for (std::size_t i = 0; i < kSlots; ++i) {
        m_slots[i].window = m_in.OpenWindow(m_window);
        if (!m_slots[i].window) {
            return false;
        }
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

std::uint64_t ReadAhead::WindowStart(std::int64_t index) const {
    // With m_from 10 and windows of 4 bytes, window 2 starts at 18.
    return m_from + static_cast<std::uint64_t>(index) * m_window;
}

void ReadAhead::Run() {
    for (std::int64_t index = 0; WindowStart(index) < m_to; ++index) {
        Slot& slot = m_slots[static_cast<std::size_t>(index) % kSlots];
        {
            // The slot's last window must be behind the reader before it is replaced.
            std::unique_lock lock(m_mutex);
            // Window 3 reuses slot 0, so it waits until m_reading is at least 1 and window 0 is
            // done with.
            m_changed.wait(lock, [&] {
                return m_stop || index < m_reading + static_cast<std::int64_t>(kSlots);
            });
            if (m_stop) {
                return;
            }
        }
        const std::uint64_t start = WindowStart(index);
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(m_window, m_to - start));
        std::string_view bytes;
        try {
            bytes = slot.window->View(start, size, false);
        } catch (...) {
            // The error is kept for the reader, who still gets the windows before this one.
            std::lock_guard lock(m_mutex);
            m_error = std::current_exception();
            m_failedAt = index;
            m_changed.notify_all();
            return;
        }
        // Written before the release store of index; a reader that loads the new index with
        // acquire therefore sees these bytes without locking.
        slot.bytes = bytes;
        {
            std::lock_guard lock(m_mutex);
            slot.index.store(index, std::memory_order_release);
        }
        m_changed.notify_all();
    }
}

std::string_view ReadAhead::From(std::uint64_t offset, std::size_t n) {
    const auto index = static_cast<std::int64_t>((offset - m_from) / m_window);
    Slot& slot = m_slots[static_cast<std::size_t>(index) % kSlots];
    if (index != m_current) {
        // The windows behind this one may go.
        m_current = index;
        {
            // Moving m_reading up lets Run remap older slots, which is why earlier views end here
            // and offsets must not go down.
            std::lock_guard lock(m_mutex);
            m_reading = index;
        }
        m_changed.notify_all();
    }
    // A window that is ready costs the reader no lock.
    if (slot.index.load(std::memory_order_acquire) != index) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] {
            return slot.index.load(std::memory_order_acquire) == index || m_failedAt == index;
        });
        if (m_failedAt == index) {
            std::rethrow_exception(m_error);
        }
    }
    const std::uint64_t inWindow = offset - WindowStart(index);
    // substr stops at the window's end, so fewer than n bytes may come back.
    return slot.bytes.substr(static_cast<std::size_t>(inWindow), n);
}

}  // namespace kalvex::cli
