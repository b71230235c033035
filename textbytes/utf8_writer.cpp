// SPDX-License-Identifier: MIT
#include "utf8_writer.h"

#include <QByteArray>
#include <QChar>
#include <QStringView>

namespace kalvex::textbytes {

// Converts a range of UTF-16 text to UTF-8, or counts the bytes that takes without building them.
// The count must match what Write appends, so ByteLength mirrors toUtf8 case by case.
void Utf8Writer::Write(const char16_t* text, qsizetype from, qsizetype to, std::string& out,
                       std::vector<LostCharacter>& /*lost*/) {
    const QByteArray bytes = QStringView(text + from, to - from).toUtf8();
    out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

qsizetype Utf8Writer::ByteLength(const char16_t* text, qsizetype from, qsizetype to) {
    qsizetype bytes = 0;
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (!QChar::isSurrogate(c)) {
            bytes += 3;
        } else if (QChar::isHighSurrogate(c) && i + 1 < to && QChar::isLowSurrogate(text[i + 1])) {
            // U+1F600 is two units but adds 4 once, hence the extra step over its low half. A pair
            // cut by `to` counts as a lone half, which is all Write would be given.
            bytes += 4;
            ++i;
        } else {
            bytes += 1;  // toUtf8 writes "?" for half a pair
        }
    }
    return bytes;
}

}  // namespace kalvex::textbytes
