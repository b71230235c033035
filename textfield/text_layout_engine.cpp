// SPDX-License-Identifier: MIT
#include "textfield/text_layout_engine.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "layout_cache.h"
#include "paragraph_shaper.h"
#include "row_table.h"
#include "text_units.h"

namespace kdlg {
namespace {

// Rows a drawing layout covers past the visible ones, so that scrolling reuses it.
constexpr qsizetype kDrawSpareRows = 8;
constexpr qreal kHuge = 1e9;

}  // namespace

struct TextLayoutEngine::Impl {
    ParagraphShaper shaper;
    RowTable rows{shaper};
    LayoutCache cache{rows, shaper};

    void Restart() {
        rows.Restart();
        cache.Clear();
        shaper.ForgetDirections();
    }

    qsizetype Move(qsizetype position, bool left) {
        position = std::clamp<qsizetype>(position, 0, shaper.Size());
        const qsizetype row = rows.RowOf(position);
        const qsizetype first = std::max<qsizetype>(0, row - 1);
        // The layout holds the rows on both sides, so QTextLayout crosses rows itself.
        const qsizetype paragraph = rows.ParagraphOf(rows.Start(row));
        const qsizetype from = rows.Start(first) >= paragraph ? first : row;
        RowLayout& b = cache.Covering(from, row + 1, 0);
        const int at = int(position - b.start);
        const int moved =
            left ? b.layout->leftCursorPosition(at) : b.layout->rightCursorPosition(at);
        if (moved != at) return b.start + moved;
        // At the paragraph's visual edge: on to the neighbouring paragraph.
        const bool rtl = shaper.RightToLeft(paragraph);
        const bool forward = !left != rtl;
        if (forward) {
            const qsizetype rowEnd = rows.End(row);
            return rowEnd > position && rows.ContentEnd(row) == position ? rowEnd : position;
        }
        if (position == paragraph && paragraph > 0)
            return paragraph - BreakLengthBefore(shaper.Text(), paragraph);
        return position;
    }
};

TextLayoutEngine::TextLayoutEngine() : d(std::make_unique<Impl>()) { SetFont(QFont()); }

TextLayoutEngine::~TextLayoutEngine() = default;

void TextLayoutEngine::SetText(const QString* text) {
    d->shaper.SetText(text);
    d->Restart();
}

void TextLayoutEngine::TextReplaced(qsizetype position, qsizetype removed, qsizetype added) {
    d->shaper.TextReplaced(position);
    const qsizetype keep = d->rows.TextReplaced(position, removed, added);
    d->cache.TextReplaced(position, keep);
}

void TextLayoutEngine::SetFont(const QFont& font) {
    d->shaper.SetFont(font);
    d->Restart();
}

void TextLayoutEngine::SetWidth(qreal width) {
    if (width == d->shaper.Width()) return;
    d->shaper.SetWidth(width);
    d->Restart();
}

qreal TextLayoutEngine::Width() const { return d->shaper.Width(); }

bool TextLayoutEngine::IsParagraphBreak(QChar c) { return kdlg::IsParagraphBreak(c); }

bool TextLayoutEngine::IsComplete() const { return d->rows.IsComplete(); }

bool TextLayoutEngine::LayoutSome(double budgetMs) { return d->rows.LayoutFor(budgetMs); }

void TextLayoutEngine::EnsureRow(qsizetype row) { d->rows.EnsureRows(row + 2); }

void TextLayoutEngine::EnsurePosition(qsizetype position) { d->rows.EnsurePosition(position); }

bool TextLayoutEngine::IsLaidOut(qsizetype position) const { return d->rows.IsLaidOut(position); }

qsizetype TextLayoutEngine::KnownRows() const { return d->rows.Count(); }

qsizetype TextLayoutEngine::EstimatedRows() const { return d->rows.EstimatedCount(); }

qsizetype TextLayoutEngine::RowStart(qsizetype row) { return d->rows.Start(d->rows.Clamp(row)); }

qsizetype TextLayoutEngine::RowEnd(qsizetype row) { return d->rows.End(d->rows.Clamp(row)); }

qsizetype TextLayoutEngine::RowContentEnd(qsizetype row) {
    return d->rows.ContentEnd(d->rows.Clamp(row));
}

qsizetype TextLayoutEngine::RowOf(qsizetype position) { return d->rows.RowOf(position); }

std::vector<qsizetype> TextLayoutEngine::AllRowStarts() {
    while (!d->rows.IsComplete()) d->rows.LayoutChunk();
    return d->rows.Starts();
}

int TextLayoutEngine::RowHeight() const { return d->shaper.RowHeight(); }

qreal TextLayoutEngine::CursorToX(qsizetype row, qsizetype position) {
    row = d->rows.Clamp(row);
    position = std::clamp(position, d->rows.Start(row), d->rows.ContentEnd(row));
    const auto [covering, line] = d->cache.LineOf(row);
    return line.cursorToX(int(position - covering->start));
}

qsizetype TextLayoutEngine::XToCursor(qsizetype row, qreal x) {
    row = d->rows.Clamp(row);
    const auto [covering, line] = d->cache.LineOf(row);
    const qsizetype position =
        covering->start + line.xToCursor(x, QTextLine::CursorBetweenCharacters);
    return std::clamp(position, d->rows.Start(row), d->rows.ContentEnd(row));
}

QList<QGlyphRun> TextLayoutEngine::GlyphRuns(qsizetype row) {
    row = d->rows.Clamp(row);
    const auto [covering, line] = d->cache.LineOf(row);
    QList<QGlyphRun> runs = line.glyphRuns();
    const qreal top = line.y();
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions) p.ry() -= top;
        run.setPositions(positions);
    }
    return runs;
}

qsizetype TextLayoutEngine::MoveLeft(qsizetype position) { return d->Move(position, true); }

qsizetype TextLayoutEngine::MoveRight(qsizetype position) { return d->Move(position, false); }

qsizetype TextLayoutEngine::VisualRowStart(qsizetype row) {
    return d->rows.Start(d->rows.Clamp(row));
}

qsizetype TextLayoutEngine::VisualRowEnd(qsizetype row) {
    row = d->rows.Clamp(row);
    const qsizetype end = d->rows.ContentEnd(row);
    // A row that wrapped after a space: End stops before that space, as Qt's own fields do.
    if (end == d->rows.End(row) && row + 1 < d->rows.Count() && end > d->rows.Start(row) &&
        d->shaper.At(end - 1).isSpace())
        return end - 1;
    return end;
}

void TextLayoutEngine::Draw(QPainter* painter, QPointF topLeft, qsizetype firstRow, qreal height,
                            qsizetype selectionStart, qsizetype selectionEnd,
                            const QPalette& palette, qsizetype cursor, const Preedit& preedit) {
    if (!d->shaper.HasText()) return;
    const int pitch = d->shaper.RowHeight();
    const qsizetype visible = std::max<qsizetype>(1, qsizetype(std::ceil(height / pitch)));
    firstRow = d->rows.Clamp(firstRow);
    d->rows.EnsureRows(firstRow + visible + 1);
    // The row of a position, if it is laid out: one past the rows drawn is not drawn, and
    // finding its row must not lay out the whole text (a caret at the end of a long paste).
    auto shownRow = [&](qsizetype position) -> qsizetype {
        return position >= 0 && IsLaidOut(position) ? d->rows.RowOf(position) : -1;
    };
    const bool composing = !preedit.text.isEmpty();
    const qsizetype preeditRow = composing ? shownRow(preedit.position) : -1;
    const qsizetype caretRow = cursor >= 0 && !composing ? shownRow(cursor) : -1;

    QTextCharFormat selected;
    selected.setBackground(palette.brush(QPalette::Highlight));
    selected.setForeground(palette.brush(QPalette::HighlightedText));
    auto selections = [&](qsizetype start, qsizetype end, qsizetype shiftAt, qsizetype shift) {
        QList<QTextLayout::FormatRange> list;
        qsizetype s = std::max(selectionStart, start);
        qsizetype e = std::min(selectionEnd, end);
        if (s < e) {
            if (s >= shiftAt) s += shift;
            if (e > shiftAt) e += shift;
            list.append({int(s - start), int(e - s), selected});
        }
        return list;
    };

    painter->save();
    painter->setPen(palette.color(QPalette::Text));
    qreal y = topLeft.y();
    const qreal bottom = topLeft.y() + height;
    qsizetype row = firstRow;
    while (row < d->rows.Count() && y < bottom) {
        if (row == preeditRow) {
            // The row with the text being composed, laid out on its own with it.
            const qsizetype start = d->rows.Start(row);
            const qsizetype end = d->rows.ContentEnd(row);
            QTextLayout layout;
            const qsizetype at = preedit.position - start;
            QList<QTextLayout::FormatRange> formats =
                selections(start, end, preedit.position, preedit.text.size());
            for (QTextLayout::FormatRange f : preedit.formats) {
                f.start += int(at);
                formats.append(f);
            }
            const int lines =
                d->shaper.Lay(layout, start, end, d->rows.ParagraphOf(start), [&](QTextLayout& l) {
                    l.setPreeditArea(int(at), preedit.text);
                    l.setFormats(formats);
                });
            const QRectF rowsRect(-kHuge, y, 2 * kHuge, qreal(std::max(1, lines)) * pitch);
            painter->save();
            painter->setClipRect(rowsRect, Qt::IntersectClip);
            layout.draw(painter, QPointF(topLeft.x(), y), {}, rowsRect);
            if (preedit.cursor >= 0)
                layout.drawCursor(painter, QPointF(topLeft.x(), y), int(at + preedit.cursor), 1);
            painter->restore();
            y += rowsRect.height();
            ++row;
            continue;
        }
        qsizetype last = std::min<qsizetype>(d->rows.Count() - 1,
                                             row + qsizetype(std::ceil((bottom - y) / pitch)) - 1);
        if (preeditRow > row) last = std::min(last, preeditRow - 1);
        // A new layout takes spare rows, so that scrolling reuses it.
        RowLayout& b = d->cache.Covering(row, row, last - row + kDrawSpareRows);
        const qsizetype blockLast = std::min(last, b.firstRow + b.rows - 1);
        const qsizetype count = blockLast - row + 1;
        const QPointF origin(topLeft.x(), y - qreal(row - b.firstRow) * pitch);
        const qsizetype end =
            blockLast + 1 < d->rows.Count() ? d->rows.Start(blockLast + 1) : d->shaper.Size();
        // Only these rows: the block's other lines (and taller fallback glyphs) stay out.
        const QRectF clip(-kHuge, y, 2 * kHuge, qreal(count) * pitch);
        painter->save();
        painter->setClipRect(clip, Qt::IntersectClip);
        b.layout->draw(painter, origin, selections(b.start, end, d->shaper.Size() + 1, 0), clip);
        painter->restore();
        if (caretRow >= row && caretRow <= blockLast) {
            // The caret as tall as a row, not as the line's fallback fonts.
            painter->save();
            painter->setClipRect(
                QRectF(-kHuge, y + qreal(caretRow - row) * pitch, 2 * kHuge, pitch),
                Qt::IntersectClip);
            b.layout->drawCursor(painter, origin, int(cursor - b.start), 1);
            painter->restore();
        }
        y += qreal(count) * pitch;
        row = blockLast + 1;
    }
    painter->restore();
}

QRectF TextLayoutEngine::CursorRect(qsizetype firstRow, qsizetype position) {
    const qsizetype row = RowOf(position);
    return QRectF(CursorToX(row, position), qreal(row - firstRow) * d->shaper.RowHeight(), 1,
                  d->shaper.RowHeight());
}

QRectF TextLayoutEngine::CharacterRect(qsizetype firstRow, qsizetype position) {
    const qsizetype row = RowOf(position);
    const qsizetype end = d->rows.ContentEnd(row);
    qsizetype next = position + 1;
    if (next < d->shaper.Size() && d->shaper.At(position).isHighSurrogate() &&
        d->shaper.At(next).isLowSurrogate())
        ++next;
    next = std::min(next, std::max(end, position));
    const qreal x1 = CursorToX(row, position);
    const qreal x2 = CursorToX(row, next);
    return QRectF(std::min(x1, x2), qreal(row - firstRow) * d->shaper.RowHeight(),
                  std::abs(x2 - x1), d->shaper.RowHeight());
}

}  // namespace kdlg
