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
#include "iconv_pool.h"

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

    // Index of the first lost character among p[0, count), or count.
    std::size_t FirstLost(const char32_t* p, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (p[i] >= 0x80 && Of(p[i]) == Fate::kLost) return i;
        }
        return count;
    }

  private:
    static constexpr char32_t kBasicPlane = 0x10000;
    static constexpr std::uint8_t kUnknown = 0xFF;

    Fate Learn(char32_t c);

    Encoding m_encoding;
    // Threads that learn the same character at once store the same value.
    std::unique_ptr<std::atomic<std::uint8_t>[]> m_basic;
    std::mutex m_mutex;  // for learning
    std::unique_ptr<PooledIconv> m_encoder;
    std::unique_ptr<PooledIconv> m_decoder;
    std::unordered_map<char32_t, Fate> m_astral;
};

// One table per code page for the whole process.
FateTable& FateTableFor(const Encoding& encoding);

}  // namespace kalvex::codepage::detail
