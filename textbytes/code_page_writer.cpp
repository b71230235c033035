// SPDX-License-Identifier: MIT
#include "code_page_writer.h"

#include <QChar>

namespace kalvex::textbytes {
namespace {

// Looks at text[i - 1] even when that lies before the stretch being written, so a line feed that
// opens a stretch right after a CR gets no second CR.
bool LineFeedNeedsCr(const char16_t* text, qsizetype i) {
    return text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r');
}

// A high surrogate in the last place before `to` counts as alone, even if its low half follows
// there.
bool IsPair(const char16_t* text, qsizetype i, qsizetype to) {
    return QChar::isHighSurrogate(text[i]) && i + 1 < to && QChar::isLowSurrogate(text[i + 1]);
}

}  // namespace

void CodePageWriter::Write(const char16_t* text, qsizetype from, qsizetype to, std::string& out,
                           std::vector<LostCharacter>& lost) {
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = text[i];
        if (LineFeedNeedsCr(text, i)) {
            out += "\r\n";
            continue;
        }
        if (IsPair(text, i, to)) {
            const CharacterTable::Written& pair =
                m_table.Long(QChar::surrogateToUcs4(c, text[i + 1]));
            out += pair.bytes;
            // Pushed in rising position, the order in which BytesMirror::Replace searches its
            // list.
            if (pair.lost) lost.push_back({i, 2});
            ++i;
            continue;
        }
        // Entry must come before Packed: it fills the packed bytes the first time a character is
        // met.
        const std::uint8_t entry = m_table.Entry(c);
        if (entry & CharacterTable::kLost) lost.push_back({i, 1});
        const int length = entry & CharacterTable::kLengthMask;
        if (length == CharacterTable::kLong) {
            out += m_table.Long(c).bytes;
        } else {
            const std::uint32_t packed = m_table.Packed(c);
            // Lowest byte first, as Learn packed them: bytes 82 A0 are held as 0xA082 and go out
            // as 82, then A0.
            for (int k = 0; k < length; ++k) out += char((packed >> (8 * k)) & 0xFF);
        }
    }
}

// Takes the same branches as Write, since BytesMirror::Update finds an edit's bytes by these
// counts; "a\n" gives 1 + 2 = 3.
qsizetype CodePageWriter::ByteLength(const char16_t* text, qsizetype from, qsizetype to) {
    qsizetype bytes = 0;
    for (qsizetype i = from; i < to; ++i) {
        if (LineFeedNeedsCr(text, i)) {
            bytes += 2;
        } else if (IsPair(text, i, to)) {
            bytes +=
                qsizetype(m_table.Long(QChar::surrogateToUcs4(text[i], text[i + 1])).bytes.size());
            ++i;
        } else {
            const int length = m_table.Entry(text[i]) & CharacterTable::kLengthMask;
            bytes += length == CharacterTable::kLong ? qsizetype(m_table.Long(text[i]).bytes.size())
                                                     : length;
        }
    }
    return bytes;
}

}  // namespace kalvex::textbytes
