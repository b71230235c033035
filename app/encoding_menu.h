// SPDX-License-Identifier: MIT
// The "文本编码" submenu that the window adds to the context menu of its multi-line fields:
// "自动", the common encodings by name and the other code pages under "其他", one checked.
#pragma once

#include <functional>
#include <optional>

#include "app/window_encoding.h"

class QMenu;

namespace kalvex {

// Adds the submenu at the end of `menu`. Choosing an entry calls `choose` with it.
void AddEncodingMenu(QMenu* menu, const EncodingChoice& inForce,
                     const std::optional<TextReading>& lastReading,
                     const std::function<void(const EncodingChoice&)>& choose);

}  // namespace kalvex
