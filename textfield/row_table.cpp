// SPDX-License-Identifier: MIT
#include "row_table.h"

#include <QElapsedTimer>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "paragraph_shaper.h"
#include "text_units.h"

namespace kalvex::textfield {
namespace {

// The longest paragraph whose whole layout is offered for drawing (drawing lays out longer ones
// in pieces of its own).
constexpr qsizetype kMaxParagraphLayoutChars = 3000;

}  // namespace

qsizetype RowTable::Rows::IndexOf(qsizetype position) const {
    return qsizetype(std::upper_bound(starts.begin(), starts.end(), position) - starts.begin()) - 1;
}

void RowTable::Restart() {
    m_start = Rows();
    DropTail();
    DropFar();
}

bool RowTable::Covers(const Rows& rows, qsizetype position) const {
    if (position < rows.starts.front()) return false;
    if (!rows.complete) return position < rows.starts.back();
    return position <= (rows.limit >= 0 ? rows.limit : m_shaper.Size());
}

// Laying out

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

}  // namespace kalvex::textfield
