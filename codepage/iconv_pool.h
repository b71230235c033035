// SPDX-License-Identifier: MIT
// iconv descriptors kept open for reuse. glibc loads a code page's module with the first
// descriptor for it and may unload it when the last one closes, so converting many short texts
// (the window converts on every keystroke) would load it again and again.
#pragma once

#include <iconv.h>

#include <string>

namespace kalvex::codepage::detail {

class PooledIconv {
  public:
    // Takes an idle descriptor for this pair of encodings, or opens one.
    PooledIconv(const std::string& toCode, const std::string& fromCode);
    PooledIconv(const PooledIconv&) = delete;
    PooledIconv& operator=(const PooledIconv&) = delete;
    // Returns the descriptor to the pool in its initial state.
    ~PooledIconv();

    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

  private:
    std::string m_key;
    iconv_t m_cd;
};

}  // namespace kalvex::codepage::detail
