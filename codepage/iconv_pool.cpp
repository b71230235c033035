// SPDX-License-Identifier: MIT
#include "iconv_pool.h"

#include <mutex>
#include <utility>
#include <vector>

namespace kalvex::codepage::detail {
namespace {

// Enough for a few streams in each direction of every encoding at once.
constexpr std::size_t kMaxIdle = 64;

struct Pool {
    std::mutex mutex;
    // One key may appear several times, once for each idle descriptor; those in use are not
    // listed.
    std::vector<std::pair<std::string, iconv_t>> idle;

    ~Pool() {
        for (const auto& entry : idle) iconv_close(entry.second);
    }
};

Pool& GetPool() {
    static Pool pool;
    return pool;
}

}  // namespace

PooledIconv::PooledIconv(const std::string& toCode, const std::string& fromCode)
    : m_key(toCode + '<' + fromCode), m_cd(reinterpret_cast<iconv_t>(-1)) {
    Pool& pool = GetPool();
    {
        const std::lock_guard lock(pool.mutex);
        for (auto it = pool.idle.begin(); it != pool.idle.end(); ++it) {
            if (it->first == m_key) {
                m_cd = it->second;
                // Removed under the same lock that found it, so two threads cannot take one
                // descriptor and mix their conversion states.
                pool.idle.erase(it);
                return;
            }
        }
    }
    // Runs with the lock released, so a slow open holds up no other thread; on failure IsOpen() is
    // false.
    m_cd = iconv_open(toCode.c_str(), fromCode.c_str());
}

PooledIconv::~PooledIconv() {
    if (!IsOpen()) return;
    // Null buffers reset the shift state, which the next holder would otherwise inherit from this
    // text.
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    Pool& pool = GetPool();
    {
        const std::lock_guard lock(pool.mutex);
        if (pool.idle.size() < kMaxIdle) {
            pool.idle.emplace_back(std::move(m_key), m_cd);
            return;
        }
    }
    iconv_close(m_cd);
}

}  // namespace kalvex::codepage::detail
