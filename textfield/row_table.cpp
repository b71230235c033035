// SPDX-License-Identifier: MIT
#include "row_table.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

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
// How long laying out rows at once may take where a key waits for them, and the characters
// that are at least and at most, whatever the speed so far.
constexpr double kReachMs = 8;
constexpr qsizetype kMinReachChars = 2000;
constexpr qsizetype kMaxReachChars = 64 * 1024;
// The longest paragraph whose whole layout is offered for drawing (drawing lays out longer ones
// in pieces of its own).
constexpr qsizetype kMaxParagraphLayoutChars = 3000;
// How far back a likely row start is looked for after white space.
constexpr qsizetype kWordStartChars = 256;
// Rows before the far rows that a view scrolled there takes as theirs (a wheel turn, a page).
constexpr qsizetype kShownBeforeFar = 256;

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

qsizetype RowTable::Rows::IndexOf(qsizetype position) const {
    return qsizetype(std::upper_bound(starts.begin(), starts.end(), position) - starts.begin()) - 1;
}

void RowTable::Restart() {
    m_start = Rows();
    DropTail();
    DropFar();
}

void RowTable::DropTail() {
    m_tailRows.clear();
    m_tailParagraphs.clear();
    m_tailOpenEnds.clear();
    m_tailNext = 0;
}

bool RowTable::Covers(const Rows& rows, qsizetype position) const {
    if (position < rows.starts.front()) return false;
    if (!rows.complete) return position < rows.starts.back();
    return position <= (rows.limit >= 0 ? rows.limit : m_shaper.Size());
}

// Laying out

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

bool RowTable::Push(Rows& rows, qsizetype start, bool paragraph) {
    if (&rows != &m_start) {
        rows.starts.push_back(start);
        if (paragraph) rows.paragraphs.push_back(start);
        return paragraph && m_far && &rows == &*m_far && TakeFarTail(start);
    }
    const bool tookTail = PushRow(start, paragraph);
    return MeetFar() || tookTail;
}

void RowTable::Finish(Rows& rows) {
    rows.complete = true;
    if (&rows == &m_start) {
        DropTail();
        DropFar();
    }
}

void RowTable::LayOut(Rows& rows, qsizetype chars) {
    const bool fromStart = &rows == &m_start;
    if (chars <= 0)
        chars = fromStart && m_tailNext < m_tailRows.size() ? kSmallChunkChars : kChunkChars;
    if (rows.complete) return;
    const QString& text = m_shaper.Text();
    const qsizetype size = rows.limit >= 0 ? rows.limit : text.size();
    const qsizetype from = rows.starts.back();
    if (from >= size) {
        Finish(rows);
        return;
    }
    const qsizetype paragraph = rows.paragraphs.back();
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
        auto owned = std::make_unique<QTextLayout>();
        QTextLayout& layout = *owned;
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
        bool tookBack = false;
        for (int i = 1; i < kept && !tookBack; ++i)
            tookBack = Push(rows, from + layout.lineAt(i).textStart(), false);
        // Rows taken back from before an edit end this chunk; else its open row, or its end.
        if (tookBack) {
            // nothing more
        } else if (!final) {
            Push(rows, from + layout.lineAt(lines - 1).textStart(), false);
        } else if (lineBreak >= 0) {
            Push(rows, lineBreak + BreakLengthAt(text, lineBreak), true);
        } else {
            Finish(rows);
        }
        if (final && from == paragraph && end - from <= kMaxParagraphLayoutChars && m_paragraphSink)
            m_paragraphSink(from, end, std::move(owned));
        return;
    }
}

void RowTable::LayoutChunk(qsizetype chars) { LayOut(m_start, chars); }

bool RowTable::LayoutFor(double budgetMs) {
    QElapsedTimer clock;
    clock.start();
    // Chunks sized from the speed so far, so that a slice ends close to its budget.
    for (bool first = true; !m_start.complete; first = false) {
        const double left = budgetMs - double(clock.nsecsElapsed()) / 1e6;
        const qsizetype chars = std::min(kChunkChars, qsizetype(std::max(0.0, left) / m_msPerChar));
        if (!first && chars < kSmallChunkChars) break;
        LayoutChunk(std::max(chars, kSmallChunkChars));
    }
    return m_start.complete;
}

void RowTable::EnsurePosition(qsizetype position) {
    while (!m_start.complete && m_start.starts.back() <= position) LayoutChunk();
}

bool RowTable::IsLaidOut(qsizetype position) const {
    // The last known row is still open until the layout is complete.
    return Covers(m_start, position) || (m_far && Covers(*m_far, position));
}

qsizetype RowTable::EstimatedCount() const {
    if (m_start.complete) return Count();
    const Rows& last = m_far ? *m_far : m_start;
    if (last.complete) return last.End();
    return last.End() + qsizetype(double(m_shaper.Size() - last.starts.back()) / CharsPerRow());
}

// Rows by number and position

qsizetype RowTable::RowOf(qsizetype position) {
    position = std::clamp<qsizetype>(position, 0, m_shaper.Size());
    EnsurePosition(position);
    return m_start.IndexOf(position);
}

qsizetype RowTable::RowNear(qsizetype position) {
    position = std::clamp<qsizetype>(position, 0, m_shaper.Size());
    if (Covers(m_start, position)) return m_start.IndexOf(position);
    if (m_far && Covers(*m_far, position)) return m_far->base + m_far->IndexOf(position);
    const qsizetype reach = Reach();
    if (position - m_start.starts.back() <= reach) return RowOf(position);
    if (m_far && position >= m_far->starts.back() && position - m_far->starts.back() <= reach) {
        while (!Covers(*m_far, position)) LayOut(*m_far, 0);
        return m_far->base + m_far->IndexOf(position);
    }
    if (m_far && position < m_far->starts.front() && m_far->starts.front() - position <= reach) {
        while (m_far && m_far->starts.front() > position) ExtendFarBack();
        // Now among the far rows, or among the rows from the start, which took them over.
        return RowNear(position);
    }
    StartFar(position);
    while (!Covers(*m_far, position)) LayOut(*m_far, 0);
    return m_far->base + m_far->IndexOf(position);
}

qsizetype RowTable::Clamp(qsizetype row) {
    row = std::max<qsizetype>(row, 0);
    const quint64 numbering = m_numbering;
    for (;;) {
        if (row < m_start.Count()) return row;
        if (m_far && row >= m_far->base) {
            while (!m_far->complete && m_far->End() <= row)
                LayOut(*m_far, ChunkForRows(row - m_far->End() + 1));
            return std::min(row, m_far->End() - 1);
        }
        if (m_far && row - m_start.Count() >= m_far->base - row) {
            // Nearer the far rows: they grow back to it.
            ExtendFarBack();
        } else {
            while (!m_start.complete && m_start.Count() <= row && m_numbering == numbering)
                LayoutChunk(ChunkForRows(row - m_start.Count() + 1));
        }
        // Rows numbered anew on the way: `row` means another row now, so no more layout for it.
        if (m_numbering != numbering) return std::min(row, KnownEnd(row) - 1);
        if (!m_far && (m_start.complete || row < m_start.Count()))
            return std::min(row, m_start.Count() - 1);
    }
}

void RowTable::EnsureFollowing(qsizetype row, qsizetype count) {
    const qsizetype until = row + count;
    if (m_far && row >= m_far->base) {
        while (!m_far->complete && m_far->End() <= until)
            LayOut(*m_far, ChunkForRows(until - m_far->End() + 1));
        return;
    }
    while (!m_start.complete && m_start.Count() <= until)
        LayoutChunk(ChunkForRows(until - m_start.Count() + 1));
}

qsizetype RowTable::ShownRow(qsizetype row) {
    row = std::max<qsizetype>(row, 0);
    if (row < m_start.Count() || m_start.complete) return Clamp(row);
    // Rows a short layout gets to: the view scrolls on from the rows it has.
    const qsizetype near = qsizetype(double(Reach()) / CharsPerRow());
    if (row - m_start.Count() <= near) return Clamp(row);
    if (m_far && row >= m_far->base - near && (row <= m_far->End() + near || m_far->complete))
        return Clamp(row);
    // Far from every row laid out (the scroll bar's thumb dragged there): the rows where the
    // estimate puts `row`, numbered so that the row holding that place is `row`, as the bar asked.
    const qsizetype position = EstimatedPosition(row);
    StartFar(position);
    while (!Covers(*m_far, position)) LayOut(*m_far, 0);
    m_far->base = std::max(m_start.Count(), row - m_far->IndexOf(position));
    ++m_numbering;
    return Clamp(row);
}

bool RowTable::IsAfterLastRow(qsizetype row) const {
    if (row < m_start.Count()) return false;
    const Rows& rows = RowsOf(row);
    return &rows == &m_start ? !m_far && m_start.complete : m_far->complete && row >= rows.End();
}

qsizetype RowTable::End(qsizetype row) {
    EnsureFollowing(row, 1);
    const Rows& rows = RowsOf(row);
    if (row + 1 < rows.End()) return rows.starts[size_t(row + 1 - rows.base)];
    return rows.limit >= 0 ? rows.limit : m_shaper.Size();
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
    const Rows& rows = RowsAt(position);
    return *(std::upper_bound(rows.paragraphs.begin(), rows.paragraphs.end(), position) - 1);
}

qsizetype RowTable::NextParagraphAfter(qsizetype position) const {
    const Rows& rows = RowsAt(position);
    auto it = std::upper_bound(rows.paragraphs.begin(), rows.paragraphs.end(), position);
    return it == rows.paragraphs.end() ? -1 : *it;
}

qsizetype RowTable::FirstRowFrom(qsizetype position) const {
    const Rows& rows = RowsAt(position);
    return rows.base +
           qsizetype(std::lower_bound(rows.starts.begin(), rows.starts.end(), position) -
                     rows.starts.begin());
}

// Edits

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

// Far rows

qsizetype RowTable::Reach() const {
    return std::clamp(qsizetype(kReachMs / m_msPerChar), kMinReachChars, kMaxReachChars);
}

double RowTable::CharsPerRow() const {
    const qsizetype done = m_start.starts.back();
    const qsizetype finished = Count() - 1;
    if (finished > 0 && done > 0) return double(done) / double(finished);
    const qreal average = QFontMetricsF(m_shaper.Font()).averageCharWidth();
    return average > 0 ? std::max(1.0, double(m_shaper.Width() / average)) : 80.0;
}

qsizetype RowTable::ChunkForRows(qsizetype rows) const {
    // Half as much again as the rows take, for the row dropped at the chunk's end and rows
    // shorter than estimated.
    return std::clamp(qsizetype(1.5 * double(rows + 1) * CharsPerRow()), kSmallChunkChars,
                      kChunkChars);
}

qsizetype RowTable::EstimatedNumber(qsizetype position) const {
    const double between = double(position - m_start.starts.back()) / CharsPerRow();
    return Count() - 1 + std::max<qsizetype>(1, qsizetype(std::ceil(between)));
}

qsizetype RowTable::EstimatedPosition(qsizetype row) const {
    const double after = double(row - (Count() - 1)) * CharsPerRow();
    return std::clamp(m_start.starts.back() + qsizetype(after), m_start.starts.back() + 1,
                      m_shaper.Size());
}

qsizetype RowTable::LikelyRowStart(qsizetype target, qsizetype floor) const {
    const QString& text = m_shaper.Text();
    for (qsizetype i = target; i > std::max(floor, target - kWordStartChars); --i) {
        if (text.at(i - 1).isSpace() && !text.at(i).isSpace()) return i;
    }
    const qsizetype cluster = PreviousGrapheme(text, target + 1);
    return cluster >= floor ? cluster : target;
}

void RowTable::StartFar(qsizetype position) {
    DropFar();
    const qsizetype paragraph = FindParagraphStart(m_shaper.Text(), position);
    const qsizetype open = m_start.starts.back();
    Rows far;
    far.starts = {paragraph > open && position - paragraph <= Reach()
                      ? paragraph
                      : LikelyRowStart(position - Reach() / 2, std::max(paragraph, open + 1))};
    far.paragraphs = {paragraph};
    far.base = EstimatedNumber(far.starts.front());
    m_far = std::move(far);
}

void RowTable::ExtendFarBack() {
    Rows& far = *m_far;
    const qsizetype first = far.starts.front();
    const qsizetype open = m_start.starts.back();
    const qsizetype reach = Reach();
    if (first - open <= reach) {
        // Close to the rows from the start: those are laid out up to here and take over.
        EnsurePosition(first);
        return;
    }
    const QString& text = m_shaper.Text();
    // The paragraph the rows in front belong to: the far rows' own, or the one before when they
    // start a paragraph. From its start where that is near, else from a likely row start.
    qsizetype paragraph = far.paragraphs.front();
    if (first == paragraph)
        paragraph = FindParagraphStart(text, first - BreakLengthBefore(text, first));
    Rows before;
    before.starts = {paragraph > open && first - paragraph <= reach
                         ? paragraph
                         : LikelyRowStart(first - reach / 2, std::max(paragraph, open + 1))};
    before.paragraphs = {paragraph};
    before.limit = first;
    while (!before.complete) LayOut(before, 0);
    before.starts.erase(std::lower_bound(before.starts.begin(), before.starts.end(), first),
                        before.starts.end());
    before.paragraphs.erase(
        std::lower_bound(before.paragraphs.begin(), before.paragraphs.end(), first),
        before.paragraphs.end());
    for (qsizetype p : far.paragraphs) {
        if (p >= first) before.paragraphs.push_back(p);
    }
    far.base -= before.Count();
    before.starts.insert(before.starts.end(), far.starts.begin(), far.starts.end());
    far.starts = std::move(before.starts);
    far.paragraphs = std::move(before.paragraphs);
    if (far.base < Count()) {
        // More rows than estimated: numbered after the rows from the start.
        far.base = EstimatedNumber(far.starts.front());
        ++m_numbering;
    }
}

bool RowTable::MeetFar() {
    if (!m_far) return false;
    if (m_start.complete) {
        DropFar();
        return false;
    }
    Rows& far = *m_far;
    const qsizetype open = m_start.starts.back();
    if (open >= far.starts.front()) {
        const auto at = std::lower_bound(far.starts.begin(), far.starts.end(), open);
        if (at != far.starts.end() && *at == open) {
            // From a row both start at, the far rows are the rows a layout from the start gives.
            m_start.starts.insert(m_start.starts.end(), at + 1, far.starts.end());
            for (qsizetype p : far.paragraphs) {
                if (p > open) m_start.paragraphs.push_back(p);
            }
            m_start.complete = far.complete;
            if (m_start.complete) DropTail();
            DropFar();
            return true;
        }
        if (at == far.starts.end()) {
            DropFar();
            return false;
        }
        // Far rows before the rows from the start are of no more use: those after them keep
        // their numbers.
        const qsizetype passed = at - far.starts.begin();
        const qsizetype paragraph = ParagraphOf(*at);
        far.starts.erase(far.starts.begin(), at);
        far.paragraphs.erase(
            far.paragraphs.begin(),
            std::upper_bound(far.paragraphs.begin(), far.paragraphs.end(), paragraph) - 1);
        far.base += passed;
    }
    if (far.base < Count()) {
        far.base = EstimatedNumber(far.starts.front());
        ++m_numbering;
    }
    return false;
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

void RowTable::DropFar() {
    m_farTail.reset();
    if (!m_far) return;
    m_far.reset();
    ++m_numbering;
}

}  // namespace kalvex::textfield
