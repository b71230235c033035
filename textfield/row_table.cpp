// SPDX-License-Identifier: MIT
#include "row_table.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>

#include "paragraph_shaper.h"
#include "text_units.h"

namespace kalvex::textfield {
namespace {

// Characters per chunk: a millisecond or so of shaping for most scripts, and one dropped row
// in about twenty.
constexpr qsizetype kChunkChars = 2000;
// The smallest chunk: a slice near the end of its budget, or the rows after an edit, where the
// old rows usually take over again within a row or two.
constexpr qsizetype kSmallChunkChars = 400;

}  // namespace

void RowTable::Restart() {
    m_rows.assign(1, 0);
    m_paragraphs.assign(1, 0);
    m_complete = false;
    DropTail();
}

void RowTable::DropTail() {
    m_tailRows.clear();
    m_tailParagraphs.clear();
    m_tailOpenEnds.clear();
    m_tailNext = 0;
}

bool RowTable::PushRow(qsizetype start, bool paragraph) {
    m_rows.push_back(start);
    if (paragraph) m_paragraphs.push_back(start);
    if (m_tailNext >= m_tailRows.size()) return false;
    while (m_tailNext < m_tailRows.size() && m_tailRows[m_tailNext] < start) ++m_tailNext;
    if (m_tailNext >= m_tailRows.size()) {
        DropTail();
        return false;
    }
    if (m_tailRows[m_tailNext] != start) return false;
    // Take the rows up to the tail's end or its first open end, whichever comes first.
    const auto open = std::lower_bound(m_tailOpenEnds.begin(), m_tailOpenEnds.end(), start);
    const qsizetype until = open != m_tailOpenEnds.end() ? *open : -1;
    const auto last = until < 0 ? m_tailRows.end()
                                : std::upper_bound(m_tailRows.begin(), m_tailRows.end(), until);
    m_rows.insert(m_rows.end(), m_tailRows.begin() + qsizetype(m_tailNext) + 1, last);
    for (qsizetype p : m_tailParagraphs) {
        if (p > start && (until < 0 || p <= until)) m_paragraphs.push_back(p);
    }
    if (until < 0) {
        m_complete = m_tailComplete;
        DropTail();
    } else {
        m_tailNext = size_t(last - m_tailRows.begin());
        if (m_tailNext >= m_tailRows.size()) DropTail();
    }
    return true;
}

void RowTable::LayoutChunk(qsizetype chars) {
    if (chars <= 0) chars = m_tailNext < m_tailRows.size() ? kSmallChunkChars : kChunkChars;
    if (m_complete) return;
    const QString& text = m_shaper.Text();
    const qsizetype size = text.size();
    const qsizetype from = m_rows.back();
    if (from >= size) {
        m_complete = true;
        DropTail();
        return;
    }
    const qsizetype paragraph = m_paragraphs.back();
    qsizetype limit = chars;
    QElapsedTimer clock;
    for (;;) {
        clock.start();
        const qsizetype scanEnd = std::min(size, from + limit);
        const qsizetype lineBreak = FindParagraphBreak(text, from, scanEnd);
        bool final = lineBreak >= 0 || scanEnd == size;
        qsizetype end = lineBreak >= 0 ? lineBreak : scanEnd;
        if (!final) {
            end = GraphemeBoundaryFrom(text, from, end);
            if (end >= size) {
                end = size;
                final = true;
            }
        }
        QTextLayout layout;
        const int lines = m_shaper.Lay(layout, from, end, paragraph);
        if (end - from >= kSmallChunkChars) {
            const double ms = double(clock.nsecsElapsed()) / 1e6 / double(end - from);
            // Slower text counts at once (a slice must not overrun its budget), faster text
            // only bit by bit.
            m_msPerChar = std::max(ms, 0.7 * m_msPerChar + 0.3 * ms);
        }
        if (!final && lines <= 1) {
            limit *= 2;  // a row longer than the chunk: grow it
            continue;
        }
        const int kept = final ? lines : lines - 1;
        for (int i = 1; i < kept; ++i) {
            if (PushRow(from + layout.lineAt(i).textStart(), false)) return;
        }
        if (!final) {
            if (PushRow(from + layout.lineAt(lines - 1).textStart(), false)) return;
        } else if (lineBreak >= 0) {
            PushRow(lineBreak + BreakLengthAt(text, lineBreak), true);
        } else {
            m_complete = true;
            DropTail();
        }
        return;
    }
}

bool RowTable::LayoutFor(double budgetMs) {
    QElapsedTimer clock;
    clock.start();
    // Chunks sized from the speed so far, so that a slice ends close to its budget.
    for (bool first = true; !m_complete; first = false) {
        const double left = budgetMs - double(clock.nsecsElapsed()) / 1e6;
        const qsizetype chars = std::min(kChunkChars, qsizetype(std::max(0.0, left) / m_msPerChar));
        if (!first && chars < kSmallChunkChars) break;
        LayoutChunk(std::max(chars, kSmallChunkChars));
    }
    return m_complete;
}

void RowTable::EnsureRows(qsizetype count) {
    while (!m_complete && Count() < count) LayoutChunk();
}

void RowTable::EnsurePosition(qsizetype position) {
    while (!m_complete && m_rows.back() <= position) LayoutChunk();
}

bool RowTable::IsLaidOut(qsizetype position) const {
    // The last known row is still open until the layout is complete.
    return m_complete || position < m_rows.back();
}

qsizetype RowTable::EstimatedCount() const {
    if (m_complete) return Count();
    const qsizetype done = m_rows.back();
    const qsizetype finished = Count() - 1;
    const qsizetype left = m_shaper.Size() - done;
    double charsPerRow;
    if (finished > 0 && done > 0) {
        charsPerRow = double(done) / double(finished);
    } else {
        const qreal average = QFontMetricsF(m_shaper.Font()).averageCharWidth();
        charsPerRow = average > 0 ? std::max(1.0, double(m_shaper.Width() / average)) : 80.0;
    }
    return Count() + qsizetype(double(left) / charsPerRow);
}

qsizetype RowTable::RowOf(qsizetype position) {
    position = std::clamp<qsizetype>(position, 0, m_shaper.Size());
    EnsurePosition(position);
    return qsizetype(std::upper_bound(m_rows.begin(), m_rows.end(), position) - m_rows.begin()) - 1;
}

qsizetype RowTable::Clamp(qsizetype row) {
    EnsureRows(row + 1);
    return std::clamp<qsizetype>(row, 0, Count() - 1);
}

qsizetype RowTable::End(qsizetype row) {
    EnsureRows(row + 2);
    return row + 1 < Count() ? Start(row + 1) : m_shaper.Size();
}

qsizetype RowTable::ContentEnd(qsizetype row) {
    const qsizetype start = Start(row);
    const qsizetype end = End(row);
    if (end == start) return end;
    if (const qsizetype lineBreak = BreakLengthBefore(m_shaper.Text(), end))
        return std::max(start, end - lineBreak);
    return m_shaper.At(end - 1) == QChar::LineSeparator ? end - 1 : end;
}

qsizetype RowTable::ParagraphOf(qsizetype position) const {
    auto it = std::upper_bound(m_paragraphs.begin(), m_paragraphs.end(), position);
    return *(it - 1);
}

qsizetype RowTable::NextParagraphAfter(qsizetype position) const {
    auto it = std::upper_bound(m_paragraphs.begin(), m_paragraphs.end(), position);
    return it == m_paragraphs.end() ? -1 : *it;
}

qsizetype RowTable::FirstRowFrom(qsizetype position) const {
    return qsizetype(std::lower_bound(m_rows.begin(), m_rows.end(), position) - m_rows.begin());
}

qsizetype RowTable::TextReplaced(qsizetype position, qsizetype removed, qsizetype added) {
    const qsizetype delta = added - removed;
    const qsizetype editEnd = position + removed;  // in the text before the edit
    auto& rows = m_rows;

    // Every row from the one before the edit on is laid out again; a row that starts inside a
    // word may have taken its start from the rows before it, so go back a little further then.
    const qsizetype row =
        qsizetype(std::upper_bound(rows.begin(), rows.end(), position) - rows.begin()) - 1;
    qsizetype keep = std::max<qsizetype>(0, row - 1);
    auto midWord = [&](qsizetype r) {
        const qsizetype s = rows[r];
        return s > 0 && !m_shaper.At(s - 1).isSpace() && !IsParagraphBreak(m_shaper.At(s - 1));
    };
    while (keep > 0 && keep > row - 3 &&
           (midWord(keep) || (keep + 1 < qsizetype(rows.size()) && midWord(keep + 1))))
        --keep;

    // The old rows after the edit, shifted, and the ones still waiting from an earlier edit.
    std::vector<qsizetype> tail;
    std::vector<qsizetype> tailParagraphs;
    std::vector<qsizetype> openEnds;
    auto collect = [&](const std::vector<qsizetype>& from, std::vector<qsizetype>& to,
                       qsizetype after) {
        for (auto it = std::lower_bound(from.begin(), from.end(), std::max(editEnd, after));
             it != from.end(); ++it) {
            to.push_back(*it + delta);
        }
    };
    const qsizetype kept = rows[keep];
    collect(rows, tail, kept + 1);
    collect(m_paragraphs, tailParagraphs, kept + 1);
    const bool hadTail = m_tailNext < m_tailRows.size();
    const bool oldComplete = hadTail ? m_tailComplete : m_complete;
    // The rows laid out so far end open unless complete.
    if (!m_complete && !tail.empty()) openEnds.push_back(tail.back());
    if (hadTail) {
        // Only what lies past the rows laid out since the earlier edit: the two lists must join
        // into one ascending list, or every further edit would copy the overlap again.
        auto past = [&](const std::vector<qsizetype>& list) {
            return list.empty() ? kept + 1 : std::max(kept + 1, list.back() - delta + 1);
        };
        std::vector<qsizetype> pending(m_tailRows.begin() + qsizetype(m_tailNext),
                                       m_tailRows.end());
        const qsizetype rowsAfter = past(tail);
        const qsizetype paragraphsAfter = past(tailParagraphs);
        const qsizetype openAfter = past(openEnds);
        collect(pending, tail, rowsAfter);
        collect(m_tailParagraphs, tailParagraphs, paragraphsAfter);
        collect(m_tailOpenEnds, openEnds, openAfter);
    }
    rows.resize(size_t(keep) + 1);
    m_paragraphs.erase(std::upper_bound(m_paragraphs.begin(), m_paragraphs.end(), kept),
                       m_paragraphs.end());
    m_complete = false;
    m_tailRows = std::move(tail);
    m_tailParagraphs = std::move(tailParagraphs);
    m_tailOpenEnds = std::move(openEnds);
    m_tailComplete = oldComplete;
    m_tailNext = 0;
    if (m_tailRows.empty()) DropTail();
    return keep;
}

}  // namespace kalvex::textfield
