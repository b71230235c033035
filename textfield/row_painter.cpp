// SPDX-License-Identifier: MIT
#include "row_painter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "layout_cache.h"
#include "paragraph_shaper.h"
#include "row_table.h"

namespace kalvex::textfield {
namespace {

// Rows a drawing layout covers past the visible ones, so that scrolling reuses it.
constexpr qsizetype kDrawSpareRows = 8;
// Wide enough for any row: clips are bounded above and below only.
constexpr qreal kHuge = 1e9;

}  // namespace

void RowPainter::Draw(QPainter* painter, QPointF topLeft, qsizetype firstRow, qreal height,
                      qsizetype selectionStart, qsizetype selectionEnd, const QPalette& palette,
                      qsizetype cursor, const Preedit& preedit,
                      std::span<const MarkedRange> marks) {
    if (!m_shaper.HasText()) return;
    const int pitch = m_shaper.RowHeight();
    const qsizetype visible = std::max<qsizetype>(1, qsizetype(std::ceil(height / pitch)));
    firstRow = m_rows.Clamp(firstRow);
    m_rows.EnsureFollowing(firstRow, visible);
    // The row of a position, if it is laid out: one past the rows drawn is not drawn, and
    // finding its row must not lay out the whole text (a caret at the end of a long paste).
    auto shownRow = [&](qsizetype position) -> qsizetype {
        return position >= 0 && m_rows.IsLaidOut(position) ? m_rows.RowNear(position) : -1;
    };
    const bool composing = !preedit.text.isEmpty();
    const qsizetype preeditRow = composing ? shownRow(preedit.position) : -1;
    const qsizetype caretRow = cursor >= 0 && !composing ? shownRow(cursor) : -1;

    m_selectionStart = selectionStart;
    m_selectionEnd = selectionEnd;
    m_selected = QTextCharFormat();
    m_selected.setBackground(palette.brush(QPalette::Highlight));
    m_selected.setForeground(palette.brush(QPalette::HighlightedText));
    m_marks = marks;
    m_marked = QTextCharFormat();
    m_marked.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    m_marked.setUnderlineColor(Qt::red);

    painter->save();
    painter->setPen(palette.color(QPalette::Text));
    qreal y = topLeft.y();
    const qreal bottom = topLeft.y() + height;
    qsizetype row = firstRow;
    // The rows laid out together with the first: from the start of the text, or far ahead.
    const auto known = [&] { return m_rows.KnownEnd(firstRow); };
    while (row < known() && y < bottom) {
        if (row == preeditRow) {
            y += DrawPreeditRow(painter, QPointF(topLeft.x(), y), row, preedit);
            ++row;
            continue;
        }
        qsizetype last =
            std::min<qsizetype>(known() - 1, row + qsizetype(std::ceil((bottom - y) / pitch)) - 1);
        if (preeditRow > row) last = std::min(last, preeditRow - 1);
        // A new layout takes spare rows, so that scrolling reuses it.
        const RowLayout& covering = m_cache.Covering(row, row, last - row + kDrawSpareRows);
        const qsizetype drawnLast = std::min(last, covering.firstRow + covering.rows - 1);
        const qsizetype count = drawnLast - row + 1;
        const QPointF origin(topLeft.x(), y - qreal(row - covering.firstRow) * pitch);
        const qsizetype end =
            drawnLast + 1 < known() ? m_rows.Start(drawnLast + 1) : m_shaper.Size();
        // Only these rows: the layout's other lines (and taller fallback glyphs) stay out.
        const QRectF clip(-kHuge, y, 2 * kHuge, qreal(count) * pitch);
        QList<QTextLayout::FormatRange> formats =
            Selection(covering.start, end, m_shaper.Size() + 1, 0);
        AddMarks(formats, covering.start, end, m_shaper.Size() + 1, 0);
        painter->save();
        painter->setClipRect(clip, Qt::IntersectClip);
        covering.layout->draw(painter, origin, formats, clip);
        painter->restore();
        if (caretRow >= row && caretRow <= drawnLast) {
            // The caret as tall as a row, not as the line's fallback fonts.
            painter->save();
            painter->setClipRect(
                QRectF(-kHuge, y + qreal(caretRow - row) * pitch, 2 * kHuge, pitch),
                Qt::IntersectClip);
            covering.layout->drawCursor(painter, origin, int(cursor - covering.start), 1);
            painter->restore();
        }
        y += qreal(count) * pitch;
        row = drawnLast + 1;
    }
    painter->restore();
    m_marks = {};
}

QList<QTextLayout::FormatRange> RowPainter::Selection(qsizetype start, qsizetype end,
                                                      qsizetype shiftAt, qsizetype shift) const {
    QList<QTextLayout::FormatRange> list;
    qsizetype s = std::max(m_selectionStart, start);
    qsizetype e = std::min(m_selectionEnd, end);
    if (s < e) {
        if (s >= shiftAt) s += shift;
        if (e > shiftAt) e += shift;
        list.append({int(s - start), int(e - s), m_selected});
    }
    return list;
}

int RowPainter::LayPreeditRow(QTextLayout& layout, qsizetype row, const Preedit& preedit,
                              const QList<QTextLayout::FormatRange>& formats) const {
    const qsizetype start = m_rows.Start(row);
    return m_shaper.Lay(layout, start, m_rows.ContentEnd(row), m_rows.ParagraphOf(start),
                        [&](QTextLayout& l) {
                            l.setPreeditArea(int(preedit.position - start), preedit.text);
                            l.setFormats(formats);
                        });
}

void RowPainter::AddMarks(QList<QTextLayout::FormatRange>& list, qsizetype start, qsizetype end,
                          qsizetype shiftAt, qsizetype shift) const {
    auto mark = std::lower_bound(
        m_marks.begin(), m_marks.end(), start,
        [](const MarkedRange& m, qsizetype at) { return m.start + m.length <= at; });
    for (; mark != m_marks.end() && mark->start < end; ++mark) {
        qsizetype s = std::max(mark->start, start);
        qsizetype e = std::min(mark->start + mark->length, end);
        if (s >= e) continue;
        if (s >= shiftAt) s += shift;
        if (e > shiftAt) e += shift;
        list.append({int(s - start), int(e - s), m_marked});
    }
}

qreal RowPainter::DrawPreeditRow(QPainter* painter, QPointF topLeft, qsizetype row,
                                 const Preedit& preedit) {
    const qsizetype start = m_rows.Start(row);
    const qsizetype at = preedit.position - start;
    QList<QTextLayout::FormatRange> formats =
        Selection(start, m_rows.ContentEnd(row), preedit.position, preedit.text.size());
    AddMarks(formats, start, m_rows.ContentEnd(row), preedit.position, preedit.text.size());
    for (QTextLayout::FormatRange f : preedit.formats) {
        f.start += int(at);
        formats.append(f);
    }
    QTextLayout layout;
    const int lines = LayPreeditRow(layout, row, preedit, formats);
    const QRectF rowsRect(-kHuge, topLeft.y(), 2 * kHuge,
                          qreal(std::max(1, lines)) * m_shaper.RowHeight());
    painter->save();
    painter->setClipRect(rowsRect, Qt::IntersectClip);
    layout.draw(painter, topLeft, {}, rowsRect);
    if (preedit.cursor >= 0) layout.drawCursor(painter, topLeft, int(at + preedit.cursor), 1);
    painter->restore();
    return rowsRect.height();
}

qsizetype RowPainter::PreeditOffsetAt(qsizetype firstRow, QPointF point, const Preedit& preedit) {
    if (!m_shaper.HasText() || preedit.text.isEmpty() || !m_rows.IsLaidOut(preedit.position))
        return -1;
    firstRow = m_rows.Clamp(firstRow);
    // Numbered as Draw numbers it: from the start, the composition far down a long text would be
    // laid out up to it first.
    const qsizetype row = m_rows.RowNear(preedit.position);
    if (row < firstRow) return -1;
    QTextLayout layout;
    const int lines = LayPreeditRow(layout, row, preedit);
    const qsizetype size = preedit.text.size();
    const int pitch = m_shaper.RowHeight();
    const qreal y = point.y() - qreal(row - firstRow) * pitch;
    if (y < 0) return -1;
    if (y >= qreal(lines) * pitch) return preedit.position == m_shaper.Size() ? size : -1;
    const QTextLine line = layout.lineAt(int(y / pitch));
    const qsizetype at = preedit.position - m_rows.Start(row);
    const qsizetype offset = line.xToCursor(point.x(), QTextLine::CursorBetweenCharacters) - at;
    return offset >= 0 && offset <= size ? offset : -1;
}

}  // namespace kalvex::textfield
