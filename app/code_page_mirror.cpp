// SPDX-License-Identifier: MIT
#include "app/code_page_mirror.h"

#include <QChar>
#include <algorithm>

#include "character_table.h"
#include "text_diff.h"

namespace kalvex {
namespace {

// Below this a whole conversion is as quick as finding what changed.
constexpr qsizetype kSmallText = 64 * 1024;

// Looks one character back even when that lies before the range being converted, so a range that
// starts between \r and \n does not gain a second \r.
bool LineFeedNeedsCr(const char16_t* text, qsizetype i) {
    return text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r');
}

// The second half must lie before `to`; a pair cut by the end of the range counts as a lone
// surrogate.
bool IsPair(const char16_t* text, qsizetype i, qsizetype to) {
    return QChar::isHighSurrogate(text[i]) && i + 1 < to && QChar::isLowSurrogate(text[i + 1]);
}

}  // namespace

CodePageMirror::CodePageMirror(const codepage::Encoding& encoding)
    : m_table(std::make_unique<CharacterTable>(encoding)) {}

CodePageMirror::~CodePageMirror() = default;
CodePageMirror::CodePageMirror(CodePageMirror&&) noexcept = default;
CodePageMirror& CodePageMirror::operator=(CodePageMirror&&) noexcept = default;

const codepage::Encoding& CodePageMirror::GetEncoding() const { return m_table->GetEncoding(); }

// Positions in `lost` count from the start of the whole text, not from `from`, and are added in
// rising order. Update's binary searches depend on both.
void CodePageMirror::Encode(const char16_t* text, qsizetype from, qsizetype to, std::string& out,
                            std::vector<LostCharacter>& lost) {
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = text[i];
        if (LineFeedNeedsCr(text, i)) {
            out += "\r\n";
            continue;
        }
        if (IsPair(text, i, to)) {
            if (const std::string* bytes = m_table->Long(QChar::surrogateToUcs4(c, text[i + 1]))) {
                out += *bytes;
            } else {
                out += '?';
                lost.push_back({i, 2});
            }
            ++i;
            continue;
        }
        const int length = m_table->Length(c);
        if (length == 0) {
            out += '?';
            lost.push_back({i, 1});
        } else if (length == CharacterTable::kLong) {
            out += *m_table->Long(c);
        } else {
            const std::uint32_t packed = m_table->Packed(c);
            for (int k = 0; k < length; ++k) out += char((packed >> (8 * k)) & 0xFF);
        }
    }
}

// Must count exactly what Encode writes for the same range, since Update uses the result as
// offsets into m_bytes. "a\n" counts 3: one byte for the letter and two for the \r\n.
qsizetype CodePageMirror::ByteLength(const char16_t* text, qsizetype from, qsizetype to) {
    qsizetype bytes = 0;
    for (qsizetype i = from; i < to; ++i) {
        if (LineFeedNeedsCr(text, i)) {
            bytes += 2;
        } else if (IsPair(text, i, to)) {
            const std::string* pair = m_table->Long(QChar::surrogateToUcs4(text[i], text[i + 1]));
            bytes += pair ? qsizetype(pair->size()) : 1;
            ++i;
        } else {
            const int length = m_table->Length(text[i]);
            if (length == CharacterTable::kLong) {
                bytes += qsizetype(m_table->Long(text[i])->size());
            } else {
                // A length of 0 still takes one byte, the '?' that Encode writes for it.
                bytes += std::max(length, 1);
            }
        }
    }
    return bytes;
}

std::string_view CodePageMirror::Update(const QString& text) {
    const char16_t* const newChars = Chars(text);
    const qsizetype newSize = text.size();
    const qsizetype oldSize = m_text.size();
    if (newSize < kSmallText || oldSize < kSmallText) {
        m_bytes.clear();
        m_lost.clear();
        m_bytes.reserve(std::size_t(newSize) + std::size_t(newSize) / 2);
        Encode(newChars, 0, newSize, m_bytes, m_lost);
        m_text = text;
        return m_bytes;
    }
    const char16_t* const oldChars = Chars(m_text);
    // The suffix may use only what the prefix left, so the two never overlap: from "aa" to "aaa"
    // the prefix is 2 and the suffix 0.
    qsizetype prefix = CommonPrefix(oldChars, newChars, std::min(oldSize, newSize));
    qsizetype suffix =
        CommonSuffix(oldChars, oldSize, newChars, newSize, std::min(oldSize, newSize) - prefix);
    // A surrogate pair is one character, and a line feed's bytes depend on the character before
    // it: the part converted again takes in the neighbours that the edit could affect.
    if (prefix > 0 && QChar::isHighSurrogate(newChars[prefix - 1])) --prefix;
    if (suffix > 0 && QChar::isLowSurrogate(newChars[newSize - suffix])) --suffix;
    if (suffix > 0 && newChars[newSize - suffix] == u'\n') --suffix;
    const qsizetype oldEnd = oldSize - suffix;
    const qsizetype newEnd = newSize - suffix;

    // Measured on the old text, which m_bytes still matches. With 100 bytes in all, 30 in the
    // unchanged tail and 5 removed, the edit starts at byte 65.
    const qsizetype removedBytes = ByteLength(oldChars, prefix, oldEnd);
    // Whichever of the two unchanged parts is shorter is measured.
    const qsizetype at =
        prefix <= suffix
            ? ByteLength(oldChars, 0, prefix)
            : qsizetype(m_bytes.size()) - ByteLength(oldChars, oldEnd, oldSize) - removedBytes;
    std::string changed;
    std::vector<LostCharacter> changedLost;
    Encode(newChars, prefix, newEnd, changed, changedLost);
    // Both numbers are byte offsets into the old conversion, so the splice has to come before
    // anything else changes m_bytes.
    m_bytes.replace(std::size_t(at), std::size_t(removedBytes), changed);

    auto first =
        std::lower_bound(m_lost.begin(), m_lost.end(), prefix,
                         [](const LostCharacter& l, qsizetype p) { return l.position < p; });
    auto last =
        std::lower_bound(first, m_lost.end(), oldEnd,
                         [](const LostCharacter& l, qsizetype p) { return l.position < p; });
    // Losses behind the edit move with their characters: two characters inserted add 2 to each
    // position. This comes before the erase, which invalidates `last`.
    for (auto l = last; l != m_lost.end(); ++l) l->position += newSize - oldSize;
    // The erase returns the place where the new losses belong, so the list stays sorted for the
    // next call.
    first = m_lost.erase(first, last);
    m_lost.insert(first, changedLost.begin(), changedLost.end());
    // Last, because oldChars points into m_text. The view returned below refers to m_bytes and
    // holds until the next Update.
    m_text = text;
    return m_bytes;
}

}  // namespace kalvex
