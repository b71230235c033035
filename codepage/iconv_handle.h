// SPDX-License-Identifier: MIT
// One iconv descriptor, owned: closed with its owner.
#pragma once

#include <iconv.h>

#include <string>

namespace kalvex::codepage::detail {

// Owns at most one descriptor, iconv's failure value (iconv_t)-1 standing for none. Open does
// nothing while one is held; after a failed open the handle stays closed and may be tried again,
// and the destructor closes nothing.
class IconvHandle {
  public:
    IconvHandle() = default;
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    ~IconvHandle() {
        if (IsOpen()) iconv_close(m_cd);
    }

    void Open(const std::string& toCode, const std::string& fromCode) {
        if (!IsOpen()) m_cd = iconv_open(toCode.c_str(), fromCode.c_str());
    }
    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

  private:
    iconv_t m_cd = reinterpret_cast<iconv_t>(-1);
};

}  // namespace kalvex::codepage::detail
