// SPDX-License-Identifier: MIT
#include "app/utf8_mirror.h"

#include "text_diff.h"

#include <QByteArray>
#include <QStringView>
#include <algorithm>

namespace kalvex {

namespace {

// Below this a whole conversion is as quick as finding what changed.
constexpr qsizetype kSmallText = 64 * 1024;

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

bool HasSurrogate(const char16_t* p, qsizetype n) {
    bool found = false;
    for (qsizetype i = 0; i < n; ++i) found |= IsSurrogate(p[i]);
    return found;
}

// UTF-8 length of text without surrogates.
qsizetype BasicPlaneUtf8Length(const char16_t* p, qsizetype n) {
    qsizetype bytes = n;
    for (qsizetype i = 0; i < n; ++i) bytes += (p[i] >= 0x80) + (p[i] >= 0x800);
    return bytes;
}

}  // namespace

std::string_view Utf8Mirror::Update(const QString& text) {
    if (!m_basicPlaneOnly || text.size() < kSmallText || m_text.size() < kSmallText) {
        const QByteArray utf8 = text.toUtf8();
        m_bytes.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        m_text = text;
        m_basicPlaneOnly = !HasSurrogate(Chars(text), text.size());
        return m_bytes;
    }
    // The old text has no surrogate, so the common start and end split no pair in either text.
    const char16_t* const oldChars = Chars(m_text);
    const char16_t* const newChars = Chars(text);
    const qsizetype oldSize = m_text.size();
    const qsizetype newSize = text.size();
    const qsizetype prefix = CommonPrefix(oldChars, newChars, std::min(oldSize, newSize));
    const qsizetype suffix =
        CommonSuffix(oldChars, oldSize, newChars, newSize, std::min(oldSize, newSize) - prefix);
    const QStringView changed(newChars + prefix, newSize - suffix - prefix);
    const QByteArray changedUtf8 = changed.toUtf8();
    const auto at = static_cast<std::size_t>(BasicPlaneUtf8Length(oldChars, prefix));
    const auto removed = static_cast<std::size_t>(
        BasicPlaneUtf8Length(oldChars + prefix, oldSize - suffix - prefix));
    m_bytes.replace(at, removed, changedUtf8.constData(),
                    static_cast<std::size_t>(changedUtf8.size()));
    m_text = text;
    m_basicPlaneOnly = !HasSurrogate(Chars(text) + prefix, changed.size());
    return m_bytes;
}

}  // namespace kalvex
