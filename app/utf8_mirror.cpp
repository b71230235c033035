// SPDX-License-Identifier: MIT
#include "app/utf8_mirror.h"

#include <QByteArray>
#include <QChar>
#include <QStringView>
#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "text_diff.h"

namespace kalvex {

namespace {

// Below this a whole conversion is as quick as finding the place of the change.
constexpr qsizetype kSmallText = 64 * 1024;

// Counted a block at a time first: the compiler turns the count into vector code.
constexpr std::size_t kBlock = 256;

// UTF-16 characters of the UTF-8 sequences that start in p[0, n): one for each, two for a
// four-byte one (a surrogate pair).
qsizetype Utf16Units(const unsigned char* p, std::size_t n) {
    qsizetype units = 0;
    for (std::size_t i = 0; i < n; ++i) units += ((p[i] & 0xC0) != 0x80) + (p[i] >= 0xF0);
    return units;
}

int SequenceUnits(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }
bool IsLead(unsigned char b) { return (b & 0xC0) != 0x80; }

// The byte `units` UTF-16 characters after the character starting at byte `from`.
std::size_t Forward(const std::string& bytes, std::size_t from, qsizetype units) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t at = from;
    // A block holds at most one unit more than its bytes (a four-byte lead at its end).
    while (units > qsizetype(kBlock) + 1 && at + kBlock <= bytes.size()) {
        units -= Utf16Units(p + at, kBlock);
        at += kBlock;
    }
    while (units > 0) {
        if (IsLead(p[at])) units -= SequenceUnits(p[at]);
        ++at;
    }
    while (at < bytes.size() && !IsLead(p[at])) ++at;
    return at;
}

// The byte `units` UTF-16 characters before the character starting at byte `from`.
std::size_t Backward(const std::string& bytes, std::size_t from, qsizetype units) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t at = from;
    while (units > qsizetype(kBlock) + 1 && at >= kBlock) {
        units -= Utf16Units(p + at - kBlock, kBlock);
        at -= kBlock;
    }
    while (units > 0) {
        --at;
        if (IsLead(p[at])) units -= SequenceUnits(p[at]);
    }
    return at;
}

}  // namespace

void Utf8Mirror::ConvertWhole(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    m_bytes.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    m_size = text.size();
    m_markChars = 0;
    m_markBytes = 0;
}

std::size_t Utf8Mirror::ByteOffset(qsizetype position) const {
    // Counted from whichever known place is nearest: the start, the mark or the end.
    const qsizetype fromMark = position - m_markChars;
    if (position <= std::abs(fromMark) && position <= m_size - position)
        return Forward(m_bytes, 0, position);
    if (m_size - position <= std::abs(fromMark))
        return Backward(m_bytes, m_bytes.size(), m_size - position);
    return fromMark >= 0 ? Forward(m_bytes, m_markBytes, fromMark)
                         : Backward(m_bytes, m_markBytes, -fromMark);
}

std::string_view Utf8Mirror::Update(const QString& text, const std::optional<TextChange>& change) {
    const qsizetype size = text.size();
    if (!change || change->sizeBefore != m_size || size < kSmallText) {
        ConvertWhole(text);
        return m_bytes;
    }
    const char16_t* const chars = Chars(text);
    qsizetype prefix = std::min({change->prefix, size, m_size});
    qsizetype suffix = std::min({change->suffix, size - prefix, m_size - prefix});
    // Never split a surrogate pair between what is kept and what is converted again: an edit next
    // to one half may make or break the pair.
    if (prefix > 0 && QChar::isHighSurrogate(chars[prefix - 1])) --prefix;
    if (suffix > 0 && QChar::isLowSurrogate(chars[size - suffix])) --suffix;

    const std::size_t at = ByteOffset(prefix);
    const qsizetype removedChars = m_size - suffix - prefix;
    const std::size_t end = removedChars <= suffix ? Forward(m_bytes, at, removedChars)
                                                   : Backward(m_bytes, m_bytes.size(), suffix);
    const QByteArray changed = QStringView(chars + prefix, size - suffix - prefix).toUtf8();
    m_bytes.replace(at, end - at, changed.constData(), static_cast<std::size_t>(changed.size()));
    m_size = size;
    m_markChars = size - suffix;
    m_markBytes = at + static_cast<std::size_t>(changed.size());
#ifndef NDEBUG
    // The change came from the field's reports; a missed one would scramble the wrong bytes.
    const QByteArray whole = text.toUtf8();
    assert(std::string_view(whole.constData(), std::size_t(whole.size())) == m_bytes);
#endif
    return m_bytes;
}

}  // namespace kalvex
