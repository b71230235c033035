// SPDX-License-Identifier: MIT
// Reading text from the clipboard or the X11 primary selection without taking anything else.
#pragma once

#include <QClipboard>
#include <QString>
#include <optional>

namespace kalvex::textfield {

// The text the clipboard (or the X11 primary selection) offers, if it offers text at all. An
// empty or foreign clipboard (no owner, an image, an unknown type) gives nothing, and nothing is
// read from it beyond the check.
std::optional<QString> ClipboardText(QClipboard::Mode mode);

}  // namespace kalvex::textfield
