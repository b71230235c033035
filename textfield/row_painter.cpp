// SPDX-License-Identifier: MIT
#include "row_painter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "layout_cache.h"
#include "paragraph_shaper.h"
#include "row_table.h"

namespace kdlg {
namespace {

// Rows a drawing layout covers past the visible ones, so that scrolling reuses it.
constexpr qsizetype kDrawSpareRows = 8;
// Wide enough for any row: clips are bounded above and below only.
constexpr qreal kHuge = 1e9;

}  // namespace

void RowPainter::Draw(QPainter* painter, QPointF topLeft, qsizetype firstRow, qreal height,
                      qsizetype selectionStart, qsizetype selectionEnd, const QPalette& palette,
                      qsizetype cursor, const Preedit& preedit) {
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
        painter->save();
        painter->setClipRect(clip, Qt::IntersectClip);
        covering.layout->draw(painter, origin,
                              Selection(covering.start, end, m_shaper.Size() + 1, 0), clip);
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

qreal RowPainter::DrawPreeditRow(QPainter* painter, QPointF topLeft, qsizetype row,
                                 const Preedit& preedit) {
    const qsizetype start = m_rows.Start(row);
    const qsizetype end = m_rows.ContentEnd(row);
    QTextLayout layout;
    const qsizetype at = preedit.position - start;
    QList<QTextLayout::FormatRange> formats =
        Selection(start, end, preedit.position, preedit.text.size());
    for (QTextLayout::FormatRange f : preedit.formats) {
        f.start += int(at);
        formats.append(f);
    }
    const int lines =
        m_shaper.Lay(layout, start, end, m_rows.ParagraphOf(start), [&](QTextLayout& l) {
            l.setPreeditArea(int(at), preedit.text);
            l.setFormats(formats);
        });
    const QRectF rowsRect(-kHuge, topLeft.y(), 2 * kHuge,
                          qreal(std::max(1, lines)) * m_shaper.RowHeight());
    painter->save();
    painter->setClipRect(rowsRect, Qt::IntersectClip);
    layout.draw(painter, topLeft, {}, rowsRect);
    if (preedit.cursor >= 0) layout.drawCursor(painter, topLeft, int(at + preedit.cursor), 1);
    painter->restore();
    return rowsRect.height();
}

}  // namespace kdlg
