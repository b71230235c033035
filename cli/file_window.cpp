// SPDX-License-Identifier: MIT
#include "file_window.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>

#include "piece_reader.h"

namespace kalvex::cli {

namespace {

// The address ranges mapped from input files, read by the bus-error handler: plain atomics, so
// that the handler may read them at any moment.
struct MappedRange {
    std::atomic<bool> taken{false};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
};
constexpr int kRangeSlots = 8;  // two windows are open at a time: the decoder's and the scan's
MappedRange g_mappedRanges[kRangeSlots];
struct sigaction g_previousBusAction;
std::once_flag g_busHandlerInstalled;

constexpr char kChangedMessage[] = "kalvex-cli: the input file changed while it was being read\n";

void OnBusError(int signal, siginfo_t* info, void* /*context*/) {
    if (info->si_code > 0) {  // a fault, not a signal sent by someone
        const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        for (const MappedRange& range : g_mappedRanges) {
            if (address >= range.begin.load(std::memory_order_relaxed) &&
                address < range.end.load(std::memory_order_relaxed)) {
                // The file was cut short under the mapping: a read would have found its end.
                const ssize_t written =
                    ::write(STDERR_FILENO, kChangedMessage, sizeof kChangedMessage - 1);
                (void)written;
                ::_exit(1);
            }
        }
    }
    // Not ours: whoever handled it before (by default, the end of the process) takes it again,
    // when the faulting access runs again or at once for a signal that was sent.
    ::sigaction(SIGBUS, &g_previousBusAction, nullptr);
    if (info->si_code <= 0) {
        ::raise(signal);
    }
}

void InstallBusHandler() {
    std::call_once(g_busHandlerInstalled, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previousBusAction);
    });
}

MappedRange* TakeRangeSlot() {
    for (MappedRange& range : g_mappedRanges) {
        bool expected = false;
        if (range.taken.compare_exchange_strong(expected, true)) {
            return &range;
        }
    }
    return nullptr;  // the window still works; only its bus errors go unexplained
}

class FileWindow : public InputWindow {
  public:
    FileWindow(int fd, std::uint64_t start, std::uint64_t size, std::size_t windowSize)
        : m_fd(fd),
          m_start(start),
          m_size(size),
          m_windowSize(std::max<std::size_t>(windowSize, 1)),
          m_pageSize(static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE))),
          m_range(TakeRangeSlot()) {}

    ~FileWindow() override {
        Unmap();
        if (m_range != nullptr) {
            m_range->taken.store(false);
        }
    }
    FileWindow(const FileWindow&) = delete;
    FileWindow& operator=(const FileWindow&) = delete;

    std::string_view View(std::uint64_t offset, std::size_t n, bool downward) override {
        if (n == 0) {
            return {};
        }
        if (offset < m_from || offset + n > m_to) {
            Move(offset, n, downward);
        }
        return std::string_view(m_view + offset, n);
    }

  private:
    // The whole input is mapped once; a window's pages are brought in before they are read and
    // dropped from the mapping after, which changes no mapping and so holds up no other thread.
    void Move(std::uint64_t offset, std::size_t n, bool downward) {
        const std::uint64_t span = std::max<std::uint64_t>(m_windowSize, n);
        std::uint64_t from = offset;
        std::uint64_t to = std::min(m_size, offset + span);
        if (downward) {
            to = offset + n;
            from = to > span ? to - span : 0;
        }
        // A file that has become shorter would fault under the mapping: say so now instead.
        struct stat st;
        if (::fstat(m_fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) < m_start + to) {
            throw InputChanged();
        }
        if (m_map == nullptr) {
            MapWhole();
        }
        const std::uint64_t pagesFrom = PageFloor(from);
        const std::uint64_t pagesTo = std::min(PageCeil(to), m_length);
        if (m_pagesTo > m_pagesFrom) {
            Drop(m_pagesFrom, std::min(m_pagesTo, pagesFrom));
            Drop(std::max(m_pagesFrom, pagesTo), m_pagesTo);
        }
#ifdef MADV_POPULATE_READ
        // Only a hint: without it the pages come in as they are read.
        ::madvise(m_map + pagesFrom, static_cast<std::size_t>(pagesTo - pagesFrom),
                  MADV_POPULATE_READ);
#endif
        m_pagesFrom = pagesFrom;
        m_pagesTo = pagesTo;
        m_from = from;
        m_to = to;
    }

    void MapWhole() {
        const std::uint64_t fileFrom = m_start / m_pageSize * m_pageSize;
        const auto length = static_cast<std::size_t>(m_start + m_size - fileFrom);
        void* p =
            ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, m_fd, static_cast<off_t>(fileFrom));
        if (p == MAP_FAILED) {
            const int e = errno;
            throw IoError(std::string("read error: ") + std::strerror(e), e);
        }
        m_map = static_cast<char*>(p);
        m_length = length;
        m_view = m_map + (m_start - fileFrom);
        if (m_range != nullptr) {
            m_range->begin.store(reinterpret_cast<std::uintptr_t>(m_map));
            m_range->end.store(reinterpret_cast<std::uintptr_t>(m_map) + m_length);
        }
    }

    // Takes the mapping's pages [from, to) (offsets in the mapping) out of this process's memory;
    // they stay in the page cache.
    void Drop(std::uint64_t from, std::uint64_t to) {
        if (to > from) {
            ::madvise(m_map + from, static_cast<std::size_t>(to - from), MADV_DONTNEED);
        }
    }

    // Offsets in the input to page boundaries, as offsets in the mapping.
    std::uint64_t PageFloor(std::uint64_t offset) const {
        return (m_view - m_map + offset) / m_pageSize * m_pageSize;
    }
    std::uint64_t PageCeil(std::uint64_t offset) const {
        return (m_view - m_map + offset + m_pageSize - 1) / m_pageSize * m_pageSize;
    }

    void Unmap() {
        if (m_map == nullptr) {
            return;
        }
        if (m_range != nullptr) {
            m_range->end.store(0);
            m_range->begin.store(0);
        }
        ::munmap(m_map, m_length);
        m_map = nullptr;
    }

    int m_fd;
    std::uint64_t m_start;  // where the input begins in the file
    std::uint64_t m_size;   // the input's size when it was opened
    std::size_t m_windowSize;
    std::uint64_t m_pageSize;
    MappedRange* m_range;
    char* m_map = nullptr;  // the whole input, from the page it begins in
    std::size_t m_length = 0;
    const char* m_view = nullptr;  // where the input begins in the mapping
    std::uint64_t m_from = 0;      // the window: the input's bytes [m_from, m_to) are in memory
    std::uint64_t m_to = 0;
    std::uint64_t m_pagesFrom = 0;  // and the mapping's pages [m_pagesFrom, m_pagesTo)
    std::uint64_t m_pagesTo = 0;
};

}  // namespace

std::unique_ptr<InputWindow> MapFileWindow(int fd, std::uint64_t start, std::uint64_t size,
                                           std::size_t windowSize) {
    // Some files take no mapping (those of some special file systems): they are read instead.
    const auto pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t probeAt = start / pageSize * pageSize;
    void* probe = size == 0 ? MAP_FAILED
                            : ::mmap(nullptr, static_cast<std::size_t>(pageSize), PROT_READ,
                                     MAP_PRIVATE, fd, static_cast<off_t>(probeAt));
    if (probe == MAP_FAILED) {
        return nullptr;
    }
    ::munmap(probe, static_cast<std::size_t>(pageSize));
    InstallBusHandler();
    return std::make_unique<FileWindow>(fd, start, size, windowSize);
}

}  // namespace kalvex::cli
