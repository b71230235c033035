// SPDX-License-Identifier: MIT
#include "textfield/clipboard.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>

namespace kalvex::textfield {

std::optional<QString> ClipboardText(QClipboard::Mode mode) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return std::nullopt;
    if (mode == QClipboard::Selection && !clipboard->supportsSelection()) return std::nullopt;
    const QMimeData* data = clipboard->mimeData(mode);
    if (!data) return std::nullopt;
    const QStringList formats = data->formats();
    if (formats.isEmpty()) return std::nullopt;
    // Qt's own conversion to text drops a leading byte order mark. The UTF-8 bytes, where the
    // owner offers them, are the text exactly as it was copied, byte order mark and NULs too.
    const QString utf8Text = QStringLiteral("text/plain;charset=utf-8");
    if (formats.contains(utf8Text)) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(data->data(utf8Text));
    }
    if (!data->hasText()) return std::nullopt;
    return data->text();
}

}  // namespace kalvex::textfield
