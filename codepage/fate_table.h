// SPDX-License-Identifier: MIT
// What becomes of each character in one code page, learned from the converter the first time
// the character is seen and then looked up: the encoder asks it of every character it writes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "codepage/encoding.h"
#include "codepage/round_trip.h"
#include "iconv_handle.h"

namespace kalvex::codepage::detail {

class FateTable {
  public:
    explicit FateTable(const Encoding& encoding);

    Fate Of(char32_t c) {
        if (c < 0x80) return Fate::kKept;  // ASCII reads back as itself in every code page here
        if (c < kBasicPlane) {
            const std::uint8_t known = m_basic[c].load(std::memory_order_relaxed);
            if (known != kUnknown) return static_cast<Fate>(known);
        }
        return Learn(c);
    }

    // Index of the first lost character among p[0, count), or count. Most characters are known
    // not to be lost: one bit each, a table small enough to stay in the nearest cache, tested
    // four characters at a time.
    std::size_t FirstLost(const char32_t* p, std::size_t count) {
        std::size_t i = 0;
        while (i + 4 <= count && (MayBeLost(p[i]) | MayBeLost(p[i + 1]) | MayBeLost(p[i + 2]) |
                                  MayBeLost(p[i + 3])) == 0) {
            i += 4;
        }
        for (; i < count; ++i) {
            if (MayBeLost(p[i]) != 0 && Of(p[i]) == Fate::kLost) return i;
        }
        return count;
    }

  private:
    static constexpr char32_t kBasicPlane = 0x10000;
    static constexpr std::uint8_t kUnknown = 0xFF;

    Fate Learn(char32_t c);

    // 1 unless `c` is known not to be lost: ASCII, or learned as kept or unmappable.
    std::uint64_t MayBeLost(char32_t c) const {
        if (c >= kBasicPlane) return 1;
        return (m_mayBeLost[c / 64].load(std::memory_order_relaxed) >> (c % 64)) & (c >= 0x80);
    }

    Encoding m_encoding;
    // Threads that learn the same character at once store the same value.
    std::unique_ptr<std::atomic<std::uint8_t>[]> m_basic;
    // A bit per character, set until it is known not to be lost.
    std::unique_ptr<std::atomic<std::uint64_t>[]> m_mayBeLost;
    std::mutex m_mutex;  // for learning
    // Its own converters rather than the pool's: the table lives to the end of the process,
    // past the pool.
    IconvHandle m_encoder;
    IconvHandle m_decoder;
    std::unordered_map<char32_t, Fate> m_astral;
};

// One table per code page for the whole process.
FateTable& FateTableFor(const Encoding& encoding);

}  // namespace kalvex::codepage::detail
