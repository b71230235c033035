// SPDX-License-Identifier: MIT
// The one owner of the plaintext field's edits: it takes the edits the field reports and keeps
// the plaintext's bytes under the window's encoding up to date from them, and the encryption
// asks it for those bytes.
#pragma once

#include <QString>
#include <string_view>
#include <vector>

#include "codepage/encoding.h"
#include "textbytes/plain_bytes.h"

class QObject;

namespace kalvex::textfield {
class TextField;
}

namespace kalvex {

class PlaintextEdits {
  public:
    // Takes `field`'s edit reports from now on, for as long as `context` lives.
    void Follow(textfield::TextField* field, QObject* context);

    // The bytes of `text`, the plaintext as the last read exchange took it, in `encoding`;
    // converted again only where the edits since the last call changed it. Valid until the next
    // call.
    std::string_view Bytes(const QString& text, const codepage::Encoding& encoding) {
        return m_bytes.Update(text, encoding);
    }

    // The characters the last call's encoding could not hold, in text order.
    const std::vector<textbytes::LostCharacter>& Lost() const { return m_bytes.Lost(); }

  private:
    textbytes::PlainBytes m_bytes;
};

}  // namespace kalvex
