// SPDX-License-Identifier: MIT
// Draws the rows on screen from the layout cache: the text, the selection, the marked ranges, the
// caret and the text an input method is composing.
#pragma once

#include <QPalette>
#include <QPointF>
#include <span>

#include "textfield/text_types.h"

class QPainter;

namespace kalvex::textfield {

class LayoutCache;
class ParagraphShaper;
class RowTable;

class RowPainter {
  public:
    RowPainter(RowTable& rows, LayoutCache& cache, const ParagraphShaper& shaper)
        : m_rows(rows), m_cache(cache), m_shaper(shaper) {}

    // As TextLayoutEngine::Draw.
    void Draw(QPainter* painter, QPointF topLeft, qsizetype firstRow, qreal height,
              qsizetype selectionStart, qsizetype selectionEnd, const QPalette& palette,
              qsizetype cursor, const Preedit& preedit, std::span<const MarkedRange> marks);
    // As TextLayoutEngine::PreeditOffsetAt.
    qsizetype PreeditOffsetAt(qsizetype firstRow, QPointF point, const Preedit& preedit);

  private:
    // The selection's part of text [start, end) as a format for a layout of that text; a
    // preedit of `shift` characters at `shiftAt` moves what follows it.
    QList<QTextLayout::FormatRange> Selection(qsizetype start, qsizetype end, qsizetype shiftAt,
                                              qsizetype shift) const;
    // The row with the text being composed, laid out on its own with it (and the formats);
    // returns its number of lines.
    int LayPreeditRow(QTextLayout& layout, qsizetype row, const Preedit& preedit,
                      const QList<QTextLayout::FormatRange>& formats = {}) const;
    // The marks' part of text [start, end) as formats, shifted the same way; appended to `list`.
    void AddMarks(QList<QTextLayout::FormatRange>& list, qsizetype start, qsizetype end,
                  qsizetype shiftAt, qsizetype shift) const;
    // That row drawn; returns its height.
    qreal DrawPreeditRow(QPainter* painter, QPointF topLeft, qsizetype row, const Preedit& preedit);

    RowTable& m_rows;
    LayoutCache& m_cache;
    const ParagraphShaper& m_shaper;
    // What the drawing under way selects, and how.
    qsizetype m_selectionStart = 0;
    qsizetype m_selectionEnd = 0;
    QTextCharFormat m_selected;
    std::span<const MarkedRange> m_marks;
    QTextCharFormat m_marked;
};

}  // namespace kalvex::textfield
