// SPDX-License-Identifier: MIT
// The UTF-8 bytes of a text that changes a little at a time. Typing into a long plaintext
// converts it on every keystroke; converting only the part that changed keeps that cheap.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kalvex {

class Utf8Mirror {
  public:
    // The UTF-8 form of `text`, byte for byte what QString::toUtf8 gives; valid until the next
    // call.
    std::string_view Update(const QString& text);

  private:
    QString m_text;  // what m_bytes holds
    std::string m_bytes;
    bool m_basicPlaneOnly = false;  // m_text holds no surrogate, so a character is 1 to 3 bytes
};

}  // namespace kalvex
