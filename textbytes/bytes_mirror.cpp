// SPDX-License-Identifier: MIT
#include "bytes_mirror.h"

#include <QChar>
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <iterator>

#include "character_writer.h"

namespace kalvex::textbytes {
namespace {

// Below this a whole conversion is as quick as finding the place of the change.
constexpr qsizetype kSmallText = 64 * 1024;

// Characters written between two anchors as a stretch is converted. Anchors are kept at most
// twice this far apart, so an edit counts no more than that on either side to find its bytes.
constexpr qsizetype kAnchorSpacing = 2048;

// The end of a stretch of about `length` characters from `from`, at most `to`: never between the
// halves of a surrogate pair.
qsizetype StretchEnd(const char16_t* text, qsizetype from, qsizetype length, qsizetype to) {
    qsizetype end = std::min(to, from + length);
    if (end < to && QChar::isLowSurrogate(text[end]) && QChar::isHighSurrogate(text[end - 1]))
        ++end;
    return end;
}

// Bytes kept free past the end of a whole conversion, for typing at the end.
constexpr std::size_t kTypingRoomBytes = std::size_t(64) << 10;

}  // namespace

BytesMirror::BytesMirror(std::unique_ptr<CharacterWriter> writer) : m_writer(std::move(writer)) {}
BytesMirror::~BytesMirror() = default;
BytesMirror::BytesMirror(BytesMirror&&) noexcept = default;
BytesMirror& BytesMirror::operator=(BytesMirror&&) noexcept = default;

std::string_view BytesMirror::Update(const QString& text, const std::optional<TextChange>& change) {
    const char16_t* const chars = Chars(text);
    const qsizetype size = text.size();
    if (!change || change->sizeBefore != m_size || size < kSmallText) {
        m_bytes.clear();
        m_lost.clear();
        m_anchors.assign(1, Anchor{});
        m_size = 0;
        Replace(chars, size, 0, 0, size, 0, 0);
        // Room for the keys that follow, made now rather than by the first of them: at the end
        // of a long text it would copy all the bytes to a larger block, on fresh memory if the
        // heap was trimmed meanwhile.
        if (m_bytes.capacity() - m_bytes.size() < kTypingRoomBytes)
            m_bytes.reserve(m_bytes.size() + kTypingRoomBytes);
        return m_bytes;
    }
    qsizetype prefix = std::min({change->prefix, size, m_size});
    qsizetype suffix = std::min({change->suffix, size - prefix, m_size - prefix});
    // Never split a surrogate pair between what is kept and what is converted again: an edit next
    // to one half may make or break the pair. The first character kept after the edit is
    // converted again too, since its bytes may depend on the one before it.
    if (prefix > 0 && QChar::isHighSurrogate(chars[prefix - 1])) --prefix;
    if (suffix > 0) --suffix;
    if (suffix > 0 && QChar::isLowSurrogate(chars[size - suffix])) --suffix;
    const qsizetype oldEnd = m_size - suffix;
    const qsizetype newEnd = size - suffix;

    // The bytes of what was kept before the edit are counted from the last anchor before it, and
    // those kept after it back from the first anchor after it (or the end): both stretches are
    // characters the edit left as they were, so the new text has them.
    const auto before = std::prev(
        std::upper_bound(m_anchors.begin(), m_anchors.end(), prefix,
                         [](qsizetype chars, const Anchor& a) { return chars < a.chars; }));
    const auto after =
        std::lower_bound(before, m_anchors.end(), oldEnd,
                         [](const Anchor& a, qsizetype chars) { return a.chars < chars; });
    const Anchor next = after == m_anchors.end() ? Anchor{m_size, m_bytes.size()} : *after;
    const std::size_t at = before->bytes + static_cast<std::size_t>(
                                               m_writer->ByteLength(chars, before->chars, prefix));
    const std::size_t end = next.bytes - static_cast<std::size_t>(m_writer->ByteLength(
                                             chars, newEnd, next.chars + size - m_size));
    Replace(chars, size, prefix, oldEnd, newEnd, at, end);
#ifndef NDEBUG
    // The change came from the field's reports; a missed one would scramble the wrong bytes.
    std::string whole;
    std::vector<LostCharacter> wholeLost;
    m_writer->Write(chars, 0, size, whole, wholeLost);
    assert(whole == m_bytes && wholeLost == m_lost);
#endif
    return m_bytes;
}

void BytesMirror::Replace(const char16_t* text, qsizetype size, qsizetype from, qsizetype oldEnd,
                          qsizetype newEnd, std::size_t at, std::size_t end) {
    const qsizetype shift = size - m_size;
    const auto firstAfter = [&](qsizetype chars) {
        return std::size_t(
            std::upper_bound(m_anchors.begin(), m_anchors.end(), chars,
                             [](qsizetype c, const Anchor& a) { return c < a.chars; }) -
            m_anchors.begin());
    };
    // m_anchors[before] is kept as it is; from m_anchors[after] on they are kept, shifted.
    const std::size_t before = firstAfter(from) - 1;
    const std::size_t after = std::max(before + 1, firstAfter(oldEnd - 1));

    // The new characters are written a stretch at a time, an anchor candidate at the end of each;
    // straight onto the end of the bytes when nothing follows them.
    std::vector<Anchor> candidates = {m_anchors[before], {from, at}};
    const bool appending = at == m_bytes.size();
    std::string middle;
    std::string& out = appending ? m_bytes : middle;
    const std::size_t outStart = appending ? 0 : at;
    std::vector<LostCharacter> lost;
    for (qsizetype p = from; p < newEnd;) {
        const qsizetype q = StretchEnd(text, p, kAnchorSpacing, newEnd);
        m_writer->Write(text, p, q, out, lost);
        candidates.push_back({q, outStart + out.size()});
        p = q;
    }
    const std::size_t written = appending ? m_bytes.size() - at : middle.size();
    if (!appending) m_bytes.replace(at, end - at, middle);

    auto firstLost =
        std::lower_bound(m_lost.begin(), m_lost.end(), from,
                         [](const LostCharacter& l, qsizetype p) { return l.position < p; });
    auto lastLost =
        std::lower_bound(firstLost, m_lost.end(), oldEnd,
                         [](const LostCharacter& l, qsizetype p) { return l.position < p; });
    for (auto l = lastLost; l != m_lost.end(); ++l) l->position += shift;
    firstLost = m_lost.erase(firstLost, lastLost);
    m_lost.insert(firstLost, lost.begin(), lost.end());

    for (auto a = m_anchors.begin() + std::ptrdiff_t(after); a != m_anchors.end(); ++a) {
        a->chars += shift;
        a->bytes = a->bytes - (end - at) + written;  // at or past the old end
    }
    const Anchor stop = after < m_anchors.size() ? m_anchors[after] : Anchor{size, m_bytes.size()};
    // Of the candidates, those that keep the anchors at most twice the spacing apart.
    std::vector<Anchor> kept;
    Anchor last = candidates.front();
    candidates.push_back(stop);
    for (std::size_t i = 1; i + 1 < candidates.size(); ++i) {
        if (candidates[i].chars >= stop.chars) break;
        if (candidates[i].chars <= last.chars) continue;
        if (candidates[i + 1].chars - last.chars > 2 * kAnchorSpacing) {
            kept.push_back(candidates[i]);
            last = candidates[i];
        }
    }
    m_anchors.erase(m_anchors.begin() + std::ptrdiff_t(before) + 1,
                    m_anchors.begin() + std::ptrdiff_t(after));
    m_anchors.insert(m_anchors.begin() + std::ptrdiff_t(before) + 1, kept.begin(), kept.end());
    m_size = size;
}

}  // namespace kalvex::textbytes
