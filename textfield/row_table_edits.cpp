// SPDX-License-Identifier: MIT
// The row table after an edit: the rows kept, and the old rows after it taken back, shifted,
// as soon as the new layout starts a row where one of them starts.
#include "row_table.h"

#include <algorithm>

#include "paragraph_shaper.h"
#include "text_units.h"

namespace kalvex::textfield {
namespace {

// The last row kept as it was when the rows from `rows` on are laid out again after an edit at
// `position`: the row before the edit's; a row that starts inside a word may have taken its
// start from the rows before it, so a little further back then. Never further back than the
// first row of the edit's paragraph: a paragraph's rows depend on its own text alone, and the
// break before it stays as it was, unless a line feed typed at its start joined a carriage
// return before it into one break.
qsizetype KeptRow(const std::vector<qsizetype>& rows, const std::vector<qsizetype>& paragraphs,
                  const QString& text, qsizetype position) {
    const qsizetype row =
        qsizetype(std::upper_bound(rows.begin(), rows.end(), position) - rows.begin()) - 1;
    qsizetype keep = std::max<qsizetype>(0, row - 1);
    auto midWord = [&](qsizetype r) {
        const qsizetype s = rows[size_t(r)];
        return s > 0 && !text.at(s - 1).isSpace() && !IsParagraphBreak(text.at(s - 1));
    };
    while (keep > 0 && keep > row - 3 &&
           (midWord(keep) || (keep + 1 < qsizetype(rows.size()) && midWord(keep + 1))))
        --keep;
    const auto paragraph = std::upper_bound(paragraphs.begin(), paragraphs.end(), position);
    const auto joinsBreak = [&](qsizetype p) {
        return p > 0 && p < text.size() && text.at(p - 1) == u'\r' && text.at(p) == u'\n';
    };
    if (paragraph != paragraphs.begin() &&
        (*(paragraph - 1) < position || !joinsBreak(*(paragraph - 1)))) {
        const auto first = std::lower_bound(rows.begin(), rows.end(), *(paragraph - 1));
        if (first != rows.end() && *first == *(paragraph - 1))
            keep = std::max(keep, qsizetype(first - rows.begin()));
    }
    return keep;
}

// Moves row or paragraph starts along with the text after an edit.
void Shift(std::vector<qsizetype>& starts, qsizetype delta) {
    for (qsizetype& s : starts) s += delta;
}

}  // namespace

void RowTable::DropTail() {
    m_tailRows.clear();
    m_tailParagraphs.clear();
    m_tailOpenEnds.clear();
    m_tailNext = 0;
}

bool RowTable::PushRow(qsizetype start, bool paragraph) {
    m_start.starts.push_back(start);
    if (paragraph) m_start.paragraphs.push_back(start);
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
    m_start.starts.insert(m_start.starts.end(), m_tailRows.begin() + qsizetype(m_tailNext) + 1,
                          last);
    for (qsizetype p : m_tailParagraphs) {
        if (p > start && (until < 0 || p <= until)) m_start.paragraphs.push_back(p);
    }
    if (until < 0) {
        m_start.complete = m_tailComplete;
        DropTail();
    } else {
        m_tailNext = size_t(last - m_tailRows.begin());
        if (m_tailNext >= m_tailRows.size()) DropTail();
    }
    return true;
}

qsizetype RowTable::TextReplaced(qsizetype position, qsizetype removed, qsizetype added) {
    const qsizetype delta = added - removed;
    const qsizetype editEnd = position + removed;  // in the text before the edit
    auto& rows = m_start.starts;

    // Every row from the one before the edit on is laid out again.
    const qsizetype keep = KeptRow(rows, m_start.paragraphs, m_shaper.Text(), position);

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
    const qsizetype kept = rows[size_t(keep)];
    collect(rows, tail, kept + 1);
    collect(m_start.paragraphs, tailParagraphs, kept + 1);
    const bool hadTail = m_tailNext < m_tailRows.size();
    const bool oldComplete = hadTail ? m_tailComplete : m_start.complete;
    // The rows laid out so far end open unless complete.
    if (!m_start.complete && !tail.empty()) openEnds.push_back(tail.back());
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
    m_start.paragraphs.erase(
        std::upper_bound(m_start.paragraphs.begin(), m_start.paragraphs.end(), kept),
        m_start.paragraphs.end());
    m_start.complete = false;
    m_tailRows = std::move(tail);
    m_tailParagraphs = std::move(tailParagraphs);
    m_tailOpenEnds = std::move(openEnds);
    m_tailComplete = oldComplete;
    m_tailNext = 0;
    if (m_tailRows.empty()) DropTail();
    if (m_far) FarReplaced(position, removed, added);
    return keep;
}

void RowTable::FarReplaced(qsizetype position, qsizetype removed, qsizetype added) {
    Rows& far = *m_far;
    const qsizetype paragraph = far.paragraphs.front();
    const qsizetype delta = added - removed;
    if (position + removed <= paragraph - 1) {
        // Before the far rows' paragraph and its line break: they only move.
        Shift(far.starts, delta);
        Shift(far.paragraphs, delta);
        if (m_farTail) {
            Shift(m_farTail->starts, delta);
            Shift(m_farTail->paragraphs, delta);
        }
        return;
    }
    if (position < far.starts.front()) {
        // Into their paragraph before them, or its line break: their start may no longer hold.
        DropFar();
        return;
    }
    const qsizetype keep = KeptRow(far.starts, far.paragraphs, m_shaper.Text(), position);
    KeepFarTail(position + removed, delta);
    far.starts.resize(size_t(keep) + 1);
    far.paragraphs.erase(
        std::upper_bound(far.paragraphs.begin() + 1, far.paragraphs.end(), far.starts.back()),
        far.paragraphs.end());
    far.complete = false;
}

void RowTable::KeepFarTail(qsizetype editEnd, qsizetype delta) {
    const Rows& far = *m_far;
    // The first paragraph that starts after the edit; the edit left its line break before it
    // as it was, or changed only what comes before that break.
    const auto first = std::upper_bound(far.paragraphs.begin(), far.paragraphs.end(), editEnd);
    if (first != far.paragraphs.end()) {
        FarTail tail;
        tail.starts.assign(std::lower_bound(far.starts.begin(), far.starts.end(), *first),
                           far.starts.end());
        tail.paragraphs.assign(first, far.paragraphs.end());
        tail.complete = far.complete;
        m_farTail = std::move(tail);
    } else if (!m_farTail || m_farTail->paragraphs.front() <= editEnd) {
        // Nothing after the edit, and no tail from an earlier edit lying after it.
        m_farTail.reset();
        return;
    }
    // This edit's tail, or one an earlier edit left after the rows laid out since: it moves.
    Shift(m_farTail->starts, delta);
    Shift(m_farTail->paragraphs, delta);
}

bool RowTable::TakeFarTail(qsizetype start) {
    if (!m_farTail) return false;
    FarTail& tail = *m_farTail;
    if (start < tail.paragraphs.front()) return false;
    if (start == tail.paragraphs.front()) {
        Rows& far = *m_far;
        far.starts.insert(far.starts.end(), tail.starts.begin() + 1, tail.starts.end());
        far.paragraphs.insert(far.paragraphs.end(), tail.paragraphs.begin() + 1,
                              tail.paragraphs.end());
        far.complete = tail.complete;
        m_farTail.reset();
        return true;
    }
    m_farTail.reset();  // laid out past it: of no more use
    return false;
}

}  // namespace kalvex::textfield
