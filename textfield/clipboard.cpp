// SPDX-License-Identifier: MIT
#include "textfield/clipboard.h"

#include <QGuiApplication>
#include <QMimeData>

namespace kalvex::textfield {

std::optional<QString> ClipboardText(QClipboard::Mode mode) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return std::nullopt;
    if (mode == QClipboard::Selection && !clipboard->supportsSelection()) return std::nullopt;
    const QMimeData* data = clipboard->mimeData(mode);
    if (!data || data->formats().isEmpty() || !data->hasText()) return std::nullopt;
    return data->text();
}

}  // namespace kalvex::textfield
